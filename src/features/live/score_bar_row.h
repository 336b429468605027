#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace zp {

class PlainLabel;
class ShareBar;

// One score: the label in a fixed column, a bar filled to value / 100 (clamped), and the value
// by formatScore, unclamped, in a 64-px column; bar and value in the given colour.
class ScoreBarRow final : public QWidget {
    Q_OBJECT
public:
    ScoreBarRow(const QString &label, double value, bool emphasised, int labelWidth,
                const QColor &colour, QWidget *parent = nullptr);

    [[nodiscard]] QString valueText() const;
    [[nodiscard]] QColor colour() const { return m_colour; }
    [[nodiscard]] double fill() const;

private:
    PlainLabel *m_value;
    ShareBar *m_bar;
    QColor m_colour;
};

} // namespace zp
