/*
 * Paints a round arrow with a label beside it and fades both between a resting and an active look.
 * interactionChanged() runs the animation from the present m_active to 0 or 1; each step stores
 * the value and asks for a repaint, and paintEvent() mixes its colours from it. sizeHint() and
 * paintEvent() use the same padding, circle and gap, so the two must change together.
 */
#include "kit/widgets/back_pill.h"

#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

namespace zp {

namespace {
constexpr int kCircle = 32;
constexpr int kGap = 10;
constexpr QMargins kPadding{0, 4, 12, 4};
} // namespace

BackPill::BackPill(const QString &label, std::function<void()> onTap, QWidget *parent)
    : TapButton(parent), m_label(label), m_animation(new QVariantAnimation(this))
{
    // Qt reads a single ampersand in button text as a mnemonic marker, so it is doubled here;
    // m_label keeps the plain text that is measured and painted.
    QString text = label;
    setText(text.replace(QLatin1Char('&'), QLatin1String("&&")));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_animation->setDuration(theme::kStateAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_active = v.toReal();
        update();
    });
    setOnTap(std::move(onTap));
}

QColor BackPill::foreground() const
{
    return painting::mix(Palette::muted, Palette::bright, m_active);
}

QSize BackPill::sizeHint() const
{
    const qreal text = QFontMetricsF(TextStyles::label().font()).horizontalAdvance(m_label);
    // Rounded up so that a fractional text width is not elided: 50.2 becomes 51, and the pill is 0
    // + 32 + 10 + 51 + 12 = 105 wide.
    return {kPadding.left() + kCircle + kGap + int(std::ceil(text)) + kPadding.right(),
            kPadding.top() + kCircle + kPadding.bottom()};
}

void BackPill::interactionChanged()
{
    const qreal target = isActive() ? 1.0 : 0.0;
    m_animation->stop();
    // Starting from the present value lets a fade that is reversed halfway turn back without a
    // jump.
    m_animation->setStartValue(m_active);
    m_animation->setEndValue(target);
    m_animation->start();
}

void BackPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(kPadding.left(), kPadding.top(), kCircle, kCircle);
    p.setBrush(withAlpha(Palette::raised, m_active));
    p.setPen(QPen(painting::mix(Palette::border, Palette::muted, m_active), 1));
    // The half-pixel inset keeps the one-pixel outline inside the circle's box.
    p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    const QColor fg = foreground();
    icons::paint(p, circle, u"arrow_back", fg, 16);
    const QRectF textRect(circle.right() + kGap, 0,
                          width() - circle.right() - kGap - kPadding.right(), height());
    painting::elidedText(p, textRect, m_label, TextStyles::label(), fg);
}

} // namespace zp
