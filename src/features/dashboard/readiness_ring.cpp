/*
 * Draws a progress arc over a grey track and animates it between values. Two numbers drive it:
 * m_value is the target, and m_shown is what is on screen at the moment. setValue moves the
 * target, the animation feeds steps to display, and paintEvent reads m_shown alone.
 */
#include "features/dashboard/readiness_ring.h"

#include "features/dashboard/readiness.h"
#include "kit/theme.h"
#include "kit/widgets/plain_label.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zp {

ReadinessRing::ReadinessRing(QWidget *parent)
    : QWidget(parent), m_colour(Palette::muted), m_percent(new PlainLabel(this))
{
    setObjectName(QStringLiteral("readiness-ring"));
    setFixedSize(kSize, kSize);
    m_percent->setObjectName(QStringLiteral("readiness-percent"));
    m_percent->setTextStyle(TextStyles::label());
    m_percent->setWordWrap(false);
    m_percent->setAlignment(Qt::AlignCenter);
    m_percent->setGeometry(rect());
    display(0);
}

ReadinessRing::~ReadinessRing() = default;

void ReadinessRing::setValue(double value)
{
    value = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    // Asking for the current target again leaves a running animation alone. m_hasValue lets a
    // first value of 0 through, which would otherwise equal the initial m_value.
    if (m_hasValue && value == m_value)
        return;
    // Starts from what is on screen, not from the old target, so a change halfway through does not
    // jump.
    const double from = m_shown;
    m_value = value;
    if (!m_hasValue) {
        m_hasValue = true;
        display(value);
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(kAnimationMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &v) { display(v.toDouble()); });
    }
    // start() does nothing on a running animation, so it has to be stopped first.
    m_animation->stop();
    m_animation->setStartValue(from);
    m_animation->setEndValue(value);
    m_animation->start();
}

void ReadinessRing::setColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    QWidget::update();
}

// The one place that changes m_shown, which keeps the label and the arc in step.
void ReadinessRing::display(double value)
{
    m_shown = value;
    m_percent->setText(percentLabel(value * 100.0));
    QWidget::update();
}

void ReadinessRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on its path, so half the stroke, 3 of 6, must be kept free or the edge
    // would be clipped.
    const qreal inset = kStroke / 2.0;
    const QRectF arc = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPen track(Palette::border, kStroke);
    p.setPen(track);
    p.drawEllipse(arc);
    if (m_shown <= 0)
        return;
    // A value of 0.25 gives a span of -1440 sixteenths, which is 90 degrees clockwise from twelve
    // to three o'clock.
    QPen pen(m_colour, kStroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // From twelve o'clock, clockwise; Qt counts sixteenths of a degree, counter-clockwise.
    p.drawArc(arc, 90 * 16, -int(std::lround(m_shown * 360.0 * 16.0)));
}

} // namespace zp
