/*
 * Paints a share between 0 and 1 as an arc over a full track, with one or two lines of text
 * inside. Each setter stores its value and asks for a repaint; paintEvent works out all sizes from
 * the diameter, so the same widget serves a large score and a small progress mark.
 */
#include "features/practical/score_ring.h"

#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zp {

ScoreRing::ScoreRing(int diameter, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_colour(Palette::blue)
{
    setFixedSize(diameter, diameter);
}

void ScoreRing::setValue(double share)
{
    // std::clamp would return NaN unchanged, so it is turned into 0 first.
    m_value = std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0);
    update();
}

void ScoreRing::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void ScoreRing::setTexts(const QString &centre, const QString &under)
{
    m_centre = centre;
    m_under = under;
    update();
}

void ScoreRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A diameter of 112 gives a stroke of about 9.3; 18 would give 1.5 and is raised to 4.
    const qreal stroke = std::max(4.0, m_diameter / 12.0);
    // The pen is centred on the path, so half of it is kept inside each edge.
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    p.setPen(QPen(Palette::border, stroke));
    p.drawEllipse(ring);
    if (m_value > 0.0) {
        QPen pen(m_colour, stroke);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Qt counts in sixteenths of a degree and a negative span runs clockwise: from the top,
        // 0.25 gives -1440.
        p.drawArc(ring, 90 * 16, -int(std::lround(m_value * 360.0 * 16.0)));
    }
    const TextStyle big = TextStyles::headline().withSize(std::max(14, m_diameter / 4));
    if (m_under.isEmpty()) {
        painting::elidedText(p, rect(), m_centre, big.withWeight(QFont::Bold), m_colour,
                             Qt::AlignCenter);
        return;
    }
    const QRectF top(0, 0, width(), height() * 0.58);
    const QRectF bottom(0, height() * 0.56, width(), height() * 0.22);
    painting::elidedText(p, top, m_centre, big.withWeight(QFont::Bold), m_colour,
                         Qt::AlignHCenter | Qt::AlignBottom);
    painting::elidedText(p, bottom.adjusted(stroke, 0, -stroke, 0), m_under,
                         TextStyles::smallText(), Palette::muted, Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace zp
