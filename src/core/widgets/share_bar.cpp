#include "core/widgets/share_bar.h"

#include "core/theme.h"
#include "core/widgets/painting.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int kHeight = 6;
constexpr qreal kRadius = kHeight / 2.0;
} // namespace

ShareBar::ShareBar(double share, const QColor &colour, QWidget *parent)
    : QWidget(parent), m_share(std::clamp(share, 0.0, 1.0)), m_colour(colour)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShareBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painting::roundedBox(p, rect(), kRadius, Palette::border, std::nullopt);
    if (m_share > 0)
        painting::roundedBox(p, QRectF(0, 0, width() * m_share, height()), kRadius, m_colour,
                             std::nullopt);
}
