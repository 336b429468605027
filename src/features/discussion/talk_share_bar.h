#pragma once

#include <QColor>
#include <QWidget>

namespace zp {

// The talk-share bar: green from 0.18 to 0.40, amber outside, a marker at a quarter.
class TalkShareBar final : public QWidget {
    Q_OBJECT
public:
    explicit TalkShareBar(double share, QWidget *parent = nullptr);
    [[nodiscard]] double fill() const { return m_fill; }
    [[nodiscard]] QColor colour() const { return m_colour; }
    [[nodiscard]] static QColor colourFor(double share);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fill;
    QColor m_colour;
};

} // namespace zp
