#pragma once

#include <QColor>
#include <QWidget>

namespace zp {

// A track in `border`, 6 px high unless told, filled from the left to a share (0 to 1) in a
// colour. As wide as its layout makes it; give it a fixed width where it stands alone.
class ShareBar final : public QWidget {
    Q_OBJECT
public:
    ShareBar(double share, const QColor &colour, QWidget *parent = nullptr, int height = 6);

    [[nodiscard]] double share() const { return m_share; }
    [[nodiscard]] QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_share;
    QColor m_colour;
};

} // namespace zp
