/*
 * Paints a rounded, tinted square with an icon in the same colour; integer division sizes the
 * icon, so 40 px holds 20 and 45 px holds 22.
 */
#include "kit/widgets/icon_tile.h"

#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QPainter>

namespace zp {

IconTile::IconTile(const QString &iconName, const QColor &colour, int size, QWidget *parent)
    : QWidget(parent), m_iconName(iconName), m_colour(colour), m_size(size)
{
    setFixedSize(size, size);
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    painting::roundedBox(p, rect(), theme::kRadius, withAlpha(m_colour, 0.16), std::nullopt);
    icons::paint(p, rect(), m_iconName, m_colour, m_size / 2);
}

} // namespace zp
