/*
 * Paints a rounded track over the whole widget and a second rounded box on top of it, as wide as
 * the share.
 */
#include "kit/widgets/share_bar.h"

#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QPainter>

#include <algorithm>

namespace zp {

// Values outside the range are clamped: 1.3 becomes 1 and -0.2 becomes 0.
ShareBar::ShareBar(double share, const QColor &colour, QWidget *parent, int height)
    : QWidget(parent), m_share(std::clamp(share, 0.0, 1.0)), m_colour(colour)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShareBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = height() / 2.0;
    painting::roundedBox(p, rect(), radius, Palette::border, std::nullopt);
    // A share of 0.25 in a 200 px bar fills 50 px; zero paints the track alone.
    if (m_share > 0)
        painting::roundedBox(p, QRectF(0, 0, width() * m_share, height()), radius, m_colour,
                             std::nullopt);
}

} // namespace zp
