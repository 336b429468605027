/*
 * Derives the card's whole look from one number, m_lift, which runs between 0 and 1. A change of
 * hover, focus or tappability leads to interactionChanged, which animates m_lift towards the state
 * isLifted reports. Each step stores the value, shifts the child through the margins and asks for
 * a repaint, and paintEvent works out offset, shadow and colours from it.
 */
#include "kit/widgets/hover_card.h"

#include "kit/theme.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/painting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zp {

namespace {
constexpr qreal kRise = 2;
constexpr qreal kShadowOffset = 6;
constexpr qreal kShadowBlur = 16;
constexpr int kShadowSteps = 8;
} // namespace

HoverCard::HoverCard(QWidget *parent)
    : TapButton(parent), m_layout(new QVBoxLayout(this)), m_animation(new QVariantAnimation(this))
{
    m_layout->setSpacing(0);
    // A panel's policy, not a push button's: the card takes what its layout gives it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_animation->setDuration(theme::kStateAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_lift = v.toReal();
        applyMargins();
        update();
    });
    // Untappable until it gets an action.
    setOnTap({});
    applyMargins();
}

void HoverCard::setChild(QWidget *child)
{
    replaceInLayout(m_layout, m_child, child);
}

void HoverCard::setPadding(const QMargins &padding)
{
    m_padding = padding;
    applyMargins();
}

void HoverCard::setAccent(std::optional<QColor> accent)
{
    m_accent = std::move(accent);
    update();
}

// Tells where the animation is heading, not where it is: this is true as soon as a hover starts,
// while m_lift may still be 0.
bool HoverCard::isLifted() const
{
    return isTappable() && (isHovered() || hasFocus());
}

QRect HoverCard::cardRect() const
{
    return rect().marginsRemoved(kShadowMargin);
}

void HoverCard::applyMargins()
{
    // The child rises with the card.
    const int rise = qRound(kRise * m_lift);
    const QMargins m = kShadowMargin + m_padding;
    // The bottom gains what the top loses, so the card's size hint stays the same: without
    // padding, 4 and 14 at rest become 2 and 16 when lifted.
    m_layout->setContentsMargins(m.left(), m.top() - rise, m.right(), m.bottom() + rise);
}

void HoverCard::interactionChanged()
{
    const qreal target = isLifted() ? 1.0 : 0.0;
    // Both sides get 1 added because qFuzzyCompare doesn't work against 0. A running animation is
    // not skipped even if m_lift is still at the target, as it may be heading the other way.
    if (qFuzzyCompare(m_lift + 1, target + 1) &&
        m_animation->state() != QAbstractAnimation::Running)
        return;
    m_animation->stop();
    // Starting from the current value lets a hover that ends halfway turn back without a jump.
    m_animation->setStartValue(m_lift);
    m_animation->setEndValue(target);
    m_animation->start();
}

QColor HoverCard::outlineColour() const
{
    if (m_accent)
        return painting::mix(withAlpha(*m_accent, 0.3), withAlpha(*m_accent, 0.8), m_lift);
    return painting::mix(Palette::border, withAlpha(Palette::muted, 0.6), m_lift);
}

std::pair<QColor, QColor> HoverCard::fillColours() const
{
    const QColor end = painting::mix(Palette::panel, Palette::raised, m_lift);
    if (!m_accent)
        return {end, end};
    const QColor start =
        painting::mix(withAlpha(*m_accent, 0.13), withAlpha(*m_accent, 0.22), m_lift);
    // The accent tint lies over the card's own fill, so the gradient starts opaque.
    return {painting::blend(end, start), end};
}

void HoverCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = theme::kProminentRadius;
    const QRectF card = QRectF(cardRect()).translated(0, -kRise * m_lift);

    if (m_lift > 0) {
        // A soft shadow from stacked rounded boxes, thinning out to the blur radius.
        const QRectF base = card.translated(0, kShadowOffset * m_lift);
        const qreal alpha = 0.30 * m_lift;
        for (int i = kShadowSteps; i >= 1; --i) {
            // The spread shrinks from 8 px to 1 px, and the overlapping layers add up to the
            // darkest tone near the card. At full lift the widest layer ends 4 px above the
            // resting card (-2 + 6 - 8) and 12 px below it, within kShadowMargin.
            const qreal spread = kShadowBlur / 2 * i / kShadowSteps;
            QPainterPath path;
            path.addRoundedRect(base.adjusted(-spread, -spread, spread, spread), radius + spread,
                                radius + spread);
            // At full lift each layer has an alpha of 0.30 / 8 * 1.6 = 0.06.
            p.fillPath(path, withAlpha(Palette::black, alpha / kShadowSteps * 1.6));
        }
    }

    const auto [start, end] = fillColours();
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    p.fillPath(path, gradient);
    p.setPen(QPen(outlineColour(), 1));
    // A 1 px pen is centred on its path, so half a pixel of inset keeps the stroke inside the
    // filled card.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace zp
