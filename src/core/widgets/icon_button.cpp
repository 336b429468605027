#include "core/widgets/icon_button.h"

#include "core/icons.h"
#include "core/theme.h"
#include "core/widgets/painting.h"

#include <QPainter>

IconButton::IconButton(const QString &iconName, QWidget *parent)
    : QAbstractButton(parent), m_iconName(iconName)
{
    setFixedSize(theme::kIconButtonSize, theme::kIconButtonSize);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize IconButton::sizeHint() const
{
    return {theme::kIconButtonSize, theme::kIconButtonSize};
}

QColor IconButton::iconColour() const
{
    if (!isEnabled())
        return withAlpha(Palette::muted, 0.5);
    return (m_hovered || isDown()) ? Palette::bright : Palette::muted;
}

QColor IconButton::backgroundColour() const
{
    if (isEnabled() && (m_hovered || isDown()))
        return Palette::raised;
    return Qt::transparent;
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    painting::roundedBox(p, rect(), theme::kRadius, backgroundColour(), std::nullopt);
    if (hasFocus())
        painting::roundedBox(p, rect(), theme::kRadius, Palette::focusOverlay, std::nullopt);
    icons::paint(p, rect(), m_iconName, iconColour(), 18);
}

void IconButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
