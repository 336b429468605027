#pragma once

#include <QColor>
#include <QWidget>

namespace zp {

// A 6-px rounded bar on a line-coloured track.
class LevelMeter final : public QWidget {
public:
    explicit LevelMeter(QWidget *parent);
    void set(double level, const QColor &colour);
    [[nodiscard]] double level() const { return m_level; }
    [[nodiscard]] QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_level = 0.0;
    QColor m_colour;
};

} // namespace zp
