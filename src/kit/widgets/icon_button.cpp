/*
 * Paints a square button in layers: background, focus tint, then icon. The colours are worked out
 * at each paint from the enabled, hovered and pressed state, so only the icon name is stored.
 */
#include "kit/widgets/icon_button.h"

#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QPainter>

namespace zp {

IconButton::IconButton(const QString &iconName, QWidget *parent)
    : TapButton(parent), m_iconName(iconName)
{
    setFixedSize(theme::kIconButtonSize, theme::kIconButtonSize);
}

void IconButton::setIconName(const QString &iconName)
{
    if (iconName == m_iconName)
        return;
    m_iconName = iconName;
    update();
}

QSize IconButton::sizeHint() const
{
    return {theme::kIconButtonSize, theme::kIconButtonSize};
}

QColor IconButton::iconColour() const
{
    // Tested first, so a disabled button stays dim even under the pointer.
    if (!isEnabled())
        return withAlpha(Palette::muted, 0.5);
    return (isHovered() || isDown()) ? Palette::bright : Palette::muted;
}

QColor IconButton::backgroundColour() const
{
    if (isEnabled() && (isHovered() || isDown()))
        return Palette::raised;
    return Qt::transparent;
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    painting::roundedBox(p, rect(), theme::kRadius, backgroundColour(), std::nullopt);
    // The focus tint goes over the background but under the icon, which keeps its full colour.
    if (hasFocus())
        painting::roundedBox(p, rect(), theme::kRadius, Palette::focusOverlay, std::nullopt);
    icons::paint(p, rect(), m_iconName, iconColour(), 18);
}

} // namespace zp
