/*
 * Paints a one-line tag: an outlined box, an optional icon and a text that is elided when space
 * runs short. The size hints and paintEvent share padding() and the icon constants, so the space
 * asked for matches the space painted in. Changing the label asks for a new layout, while changing
 * the colour just repaints.
 */
#include "kit/widgets/tag_badge.h"

#include "core/text_bounds.h"
#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QFontMetricsF>
#include <QPainter>

namespace zp {

namespace {
// Both count towards the size hints and the painting, so a change here moves them together.
constexpr int kIconSize = 14;
constexpr int kIconGap = 4;
} // namespace

TagBadge::TagBadge(const QString &label, const QColor &colour, const QString &iconName, bool large,
                   QWidget *parent)
    : QWidget(parent), m_label(shownText(label, kShownLineLimit)), m_colour(colour),
      m_iconName(iconName), m_large(large)
{
    // Maximum makes the hint the upper limit of the width; a layout may still shrink the tag to
    // minimumSizeHint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(m_label);
}

void TagBadge::setLabel(const QString &label)
{
    // One line, measured whole: held to a line's worth.
    m_label = shownText(label, kShownLineLimit);
    setAccessibleName(m_label);
    // The hint depends on the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void TagBadge::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

QMargins TagBadge::padding() const
{
    return m_large ? QMargins(10, 3, 10, 3) : QMargins(8, 2, 8, 2);
}

QColor TagBadge::outlineColour() const
{
    // A muted tag gets the plain border colour; other colours outline themselves at 70 %.
    return m_colour == Palette::muted ? Palette::border : withAlpha(m_colour, 0.7);
}

std::optional<QColor> TagBadge::fillColour() const
{
    if (m_large && m_colour != Palette::muted)
        return withAlpha(m_colour, 0.12);
    return std::nullopt;
}

QSize TagBadge::sizeHint() const
{
    const TextStyle &style = TextStyles::smallText();
    const qreal text = QFontMetricsF(style.font()).horizontalAdvance(m_label);
    const int icon = m_iconName.isEmpty() ? 0 : kIconSize + kIconGap;
    const QMargins m = padding();
    // Rounded up, so a fraction of a pixel does not elide the text: 41.2 px counts as 42, and a
    // small tag with an icon is 42 + 18 + 16 = 76 wide.
    return {int(std::ceil(text)) + icon + m.left() + m.right(),
            std::max(style.lineHeightPx(), kIconSize) + m.top() + m.bottom()};
}

QSize TagBadge::minimumSizeHint() const
{
    const QMargins m = padding();
    const int icon = m_iconName.isEmpty() ? 0 : kIconSize + kIconGap;
    // Leaves 12 px for the text: a small tag with an icon can shrink to 18 + 16 + 12 = 46.
    return {icon + m.left() + m.right() + 12, sizeHint().height()};
}

void TagBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    painting::roundedBox(p, rect(), radius(), fillColour(), outlineColour());
    QRectF inner = QRectF(rect()).marginsRemoved(padding());
    if (!m_iconName.isEmpty()) {
        icons::paint(
            p, QRectF(inner.left(), inner.center().y() - kIconSize / 2.0, kIconSize, kIconSize),
            m_iconName, m_colour, kIconSize);
        // Takes off the same icon and gap that sizeHint added, leaving the text its measured
        // width.
        inner.setLeft(inner.left() + kIconSize + kIconGap);
    }
    painting::elidedText(p, inner, m_label, TextStyles::smallText(), m_colour);
}

} // namespace zp
