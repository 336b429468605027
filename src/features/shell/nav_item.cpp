/*
 * Paints a sidebar row by hand and keeps its background colour in step with selection and hover.
 * Changes of either end in interactionChanged, which works out the target fill and fades m_fill
 * towards it, while painting only reads the current m_fill. The geometry helpers are shared by
 * painting, label fitting and the cut test, so all three agree on the room a label has. Compact
 * form changes the size hint, the tooltip and what is painted.
 */
#include "features/shell/nav_item.h"

#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/styled_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <QVariantAnimation>
#include <algorithm>

namespace zp {

namespace {
constexpr int kFillMs = 200;
constexpr qreal kRingWidth = 2;
constexpr int kIconInset = 10;
// The icon's slot is 4 px wider than the icon.
constexpr int kIconPad = 4;
constexpr int kLabelGap = 10;
constexpr int kLabelEnd = 8;
// How far a label may be set smaller before it is cut.
constexpr int kShrinkPx = 2;
} // namespace

NavItem::NavItem(const QString &iconName, const QString &label, bool selected, bool compact,
                 bool subItem, QWidget *parent)
    : TapButton(parent), m_iconName(iconName), m_label(label), m_selected(selected),
      m_compact(compact), m_subItem(subItem), m_fillAnimation(new QVariantAnimation(this))
{
    updateTexts();
    // Set directly, so the first paint already has the right fill without a fade.
    m_fill = targetFill();
    m_fillAnimation->setDuration(kFillMs);
    connect(m_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fill = v.value<QColor>();
        update();
    });
}

void NavItem::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    interactionChanged();
}

void NavItem::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    updateTexts();
    // The size hint depends on the compact state, so the layout must ask again. A new label leaves
    // the hint as it was, which is why setLabel only repaints.
    updateGeometry();
    update();
}

void NavItem::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    updateTexts();
    update();
}

void NavItem::updateTexts()
{
    setText(m_label);
    setAccessibleName(m_label);
    // In compact form the label is not painted, so the tooltip carries it.
    setToolTip(m_compact ? plainToolTip(m_label) : QString());
}

QColor NavItem::targetFill() const
{
    // Selection is tested first, so hovering a selected row does not change its fill.
    if (m_selected)
        return Palette::raised;
    if (isHovered())
        return Palette::panel;
    // The panel colour at zero opacity, not plain transparent, so a fade to or from hover changes
    // only the opacity and not the hue.
    return withAlpha(Palette::panel, 0.0);
}

QColor NavItem::focusRingColour()
{
    return Palette::blue;
}

void NavItem::paintFocusRing(QPainter &p, const QRectF &box)
{
    // A pen is centred on its path, so a 2 px ring is moved in by 1 px to stay inside the box; the
    // radius shrinks by the same amount.
    const qreal inset = kRingWidth / 2;
    p.setPen(QPen(focusRingColour(), kRingWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), theme::kRadius - inset,
                      theme::kRadius - inset);
}

QSize NavItem::sizeHint() const
{
    return {m_compact ? 44 : 180, m_subItem ? 34 : 40};
}

void NavItem::interactionChanged()
{
    const QColor target = targetFill();
    // The state an item is first shown in is there at once; only later changes fade.
    if (!isVisible()) {
        m_fillAnimation->stop();
        // A running fade may still be behind its goal, so the check for Running matters: if the
        // pointer leaves before the first step, m_fill already equals the new target while the
        // animation heads for the old one. Starting from m_fill avoids a jump when a fade is
        // turned round halfway.
        m_fill = target;
    } else if (target != m_fill || m_fillAnimation->state() == QAbstractAnimation::Running) {
        m_fillAnimation->stop();
        m_fillAnimation->setStartValue(m_fill);
        m_fillAnimation->setEndValue(target);
        m_fillAnimation->start();
    }
    update();
}

int NavItem::iconSize() const
{
    return m_subItem ? 16 : 20;
}

QRectF NavItem::box() const
{
    // Sub-items are indented by 20 px, but not when compact; 1 px is left free above and below.
    return QRectF(rect()).adjusted(m_subItem && !m_compact ? 20 : 0, 1, 0, -1);
}

QRectF NavItem::labelRect() const
{
    const QRectF b = box();
    // For a row 180 px wide the label starts at 0 + 10 + 20 + 4 + 10 = 44 and has 180 - 8 - 44 =
    // 128 px. A sub-item starts at 60 and has 112 px. Narrower rows stop at zero width.
    const qreal left = b.left() + kIconInset + iconSize() + kIconPad + kLabelGap;
    return {left, b.top(), std::max(0.0, b.right() - kLabelEnd - left), b.height()};
}

TextStyle NavItem::labelStyle() const
{
    TextStyle style = m_subItem ? TextStyles::body().withSize(13) : TextStyles::body();
    if (m_selected)
        style = style.withWeight(QFont::DemiBold);
    if (m_compact)
        return style;
    // The weight is set before measuring, as it affects the width. A sub-item's 13 px label may go
    // to 12 and then 11; the last step is not measured again, so the text can still be too long.
    const qreal room = labelRect().width();
    for (int shrink = 0; shrink < kShrinkPx; ++shrink) {
        if (QFontMetricsF(style.font()).horizontalAdvance(m_label) <= room)
            break;
        style = style.withSize(style.pixelSize - 1);
    }
    return style;
}

bool NavItem::isLabelCut() const
{
    if (m_compact)
        return false;
    // Measures with the style already shrunk, so a label that fits only after shrinking does not
    // count as cut.
    return QFontMetricsF(labelStyle().font()).horizontalAdvance(m_label) > labelRect().width();
}

void NavItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = this->box();
    painting::roundedBox(p, box, theme::kRadius, m_fill, std::nullopt);
    if (hasFocus())
        paintFocusRing(p, box);
    const bool lit = m_selected || isHovered();
    const QColor textColour = lit ? Palette::bright : Palette::muted;
    // The icon follows the text colour except when selected, where it turns blue.
    const QColor iconColour = m_selected ? Palette::blue : textColour;
    if (m_compact) {
        icons::paint(p, box, m_iconName, iconColour, iconSize());
        return;
    }
    const QRectF iconRect(box.left() + kIconInset, box.top(), iconSize() + kIconPad, box.height());
    icons::paint(p, iconRect, m_iconName, iconColour, iconSize());
    painting::elidedText(p, labelRect(), m_label, labelStyle(), textColour);
}

} // namespace zp
