/*
 * Paints one share of talk as a rounded bar; fill and colour are settled once in the constructor,
 * so painting only reads them.
 */
#include "features/discussion/talk_share_bar.h"

#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zp {

QColor TalkShareBar::colourFor(double share)
{
    return share >= 0.18 && share <= 0.40 ? Palette::green : Palette::amber;
}

// NaN passes through std::clamp unchanged, hence the test. The colour comes from the unclamped
// share: 1.3 gives a full amber bar, NaN an empty one.
TalkShareBar::TalkShareBar(double share, QWidget *parent)
    : QWidget(parent), m_fill(std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0)),
      m_colour(colourFor(share))
{
    // 14 px of bar and the marker's 2 px above and below.
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TalkShareBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 2, width(), 14);
    painting::roundedBox(p, track, 7, Palette::border, std::nullopt);
    if (m_fill > 0)
        painting::roundedBox(p, QRectF(0, 2, width() * m_fill, 14), 7, m_colour, std::nullopt);
    // Centred on the quarter: at width 200 it covers 49 to 51.
    p.fillRect(QRectF(width() / 4.0 - 1, 0, 2, height()), Palette::bright);
}

} // namespace zp
