#pragma once

#include <QColor>
#include <QWidget>

namespace zp {

// A dot in a colour beside a small grey text.
class LegendDot final : public QWidget {
    Q_OBJECT
public:
    LegendDot(const QColor &colour, const QString &text, QWidget *parent = nullptr);
    [[nodiscard]] QColor colour() const { return m_colour; }

private:
    QColor m_colour;
};

} // namespace zp
