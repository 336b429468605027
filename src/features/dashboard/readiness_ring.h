#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace zp {

class PlainLabel;

// A 64-unit progress ring in a band colour; a new value moves there over 150 ms, easing out,
// and the percentage in its centre follows the value on the way.
class ReadinessRing final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double value READ value)
    Q_PROPERTY(double shownValue READ shownValue)
    Q_PROPERTY(QColor colour READ colour)
public:
    static constexpr int kSize = 64;
    static constexpr int kStroke = 6;
    static constexpr int kAnimationMs = 150;

    explicit ReadinessRing(QWidget *parent = nullptr);
    ~ReadinessRing() override;

    // A share of the ring, clamped to 0..1. The first value is shown at once.
    void setValue(double value);
    void setColour(const QColor &colour);
    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] double shownValue() const { return m_shown; }
    [[nodiscard]] QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void display(double value);

    double m_value = 0;
    double m_shown = 0;
    bool m_hasValue = false;
    QColor m_colour;
    PlainLabel *m_percent;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace zp
