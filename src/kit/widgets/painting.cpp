/*
 * Draws boxes and one-line text with the caller's painter, and computes colours out of two others.
 * The drawing functions save the painter's state and restore it before they return, so the pen,
 * brush, font and render hints set here do not reach the caller's later drawing. One box is
 * stroked as a single rounded path; the other builds its outline edge by edge from filled pixel
 * rows and arcs. The colour functions work on floating-point channels and keep no state.
 */
#include "kit/widgets/painting.h"

#include "core/text_bounds.h"

#include <QFontMetricsF>
#include <QPainterPath>

namespace zp {

namespace painting {

void roundedBox(QPainter &p, const QRectF &rect, qreal radius, const std::optional<QColor> &fill,
                const std::optional<QColor> &outline, qreal outlineWidth)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (fill && fill->alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        p.fillPath(path, *fill);
    }
    if (outline && outline->alpha() > 0) {
        // A stroke straddles its path, so the path moves in by half the pen: at width 1 the left
        // line is centred on 0.5 and fills the pixel from 0 to 1.
        const qreal inset = outlineWidth / 2;
        p.setPen(QPen(*outline, outlineWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset,
                          radius - inset);
    }
    p.restore();
}

void sheetBox(QPainter &p, const QRect &rect, int radius, const std::optional<QColor> &fill,
              const std::optional<QColor> &outline, Qt::Edges edges)
{
    // Two corners of radius 8 need 16 px: in a box 15 px high the straight side rows would come
    // out -1 long.
    if (2 * radius > rect.width() || 2 * radius > rect.height())
        radius = 0;
    const QRectF r(rect);
    p.save();
    if (fill && radius == 0) {
        p.fillRect(rect, *fill);
    } else if (fill) {
        // The fill reaches the middle of the outline, so the outline's soft corner pixels lie on
        // it.
        const qreal half = outline && edges ? 0.5 : 0.0;
        QPainterPath path;
        path.addRoundedRect(r.adjusted(half, half, -half, -half), radius - half, radius - half);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, *fill);
    }
    // With no outline to draw, `half` stayed 0 above, so the fill already covers the whole
    // rectangle.
    if (!outline || !edges) {
        p.restore();
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const qreal x = r.x();
    const qreal y = r.y();
    const qreal w = r.width();
    const qreal h = r.height();
    const qreal rr = radius;
    // Radius 8 gives a circle 15 px across; set in by 0.5 on each side, it spans the 16 px of two
    // corners.
    const qreal d = 2 * rr - 1; // the corner circle through the outline's middle
    QPen arcPen(*outline, 1, Qt::SolidLine, Qt::SquareCap);
    const auto edge = [&](const QRectF &row) {
        p.setPen(Qt::NoPen);
        p.setBrush(*outline);
        p.drawRect(row);
    };
    const auto arc = [&](qreal left, qreal top, int startDeg, int spanDeg) {
        if (radius == 0)
            return;
        p.setPen(arcPen);
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: 135 with a
        // span of 45 runs from the top left diagonal to the left side.
        p.drawArc(QRectF(left + 0.5, top + 0.5, d, d), startDeg * 16, spanDeg * 16);
    };
    // Each edge takes its half of the two corners at its ends; the order is the sheet's, as the
    // soft pixels where two halves meet add up.
    if (edges & Qt::BottomEdge) {
        edge(QRectF(x + rr, y + h - 1, w - 2 * rr, 1));
        arc(x, y + h - 2 * rr, -90, -45);
        arc(x + w - 2 * rr, y + h - 2 * rr, -90, 45);
    }
    if (edges & Qt::RightEdge) {
        edge(QRectF(x + w - 1, y + rr, 1, h - 2 * rr));
        arc(x + w - 2 * rr, y, 45, -45);
        arc(x + w - 2 * rr, y + h - 2 * rr, 315, 45);
    }
    if (edges & Qt::LeftEdge) {
        edge(QRectF(x, y + rr, 1, h - 2 * rr));
        arc(x, y, 135, 45);
        arc(x, y + h - 2 * rr, 180, 45);
    }
    if (edges & Qt::TopEdge) {
        edge(QRectF(x + rr, y, w - 2 * rr, 1));
        arc(x, y, 135, -45);
        arc(x + w - 2 * rr, y, 45, 45);
    }
    p.restore();
}

void elidedText(QPainter &p, const QRectF &rect, const QString &text, const TextStyle &style,
                const QColor &colour, Qt::Alignment alignment)
{
    p.save();
    const QFont font = style.font();
    p.setFont(font);
    p.setPen(colour);
    const QString shown = QFontMetricsF(font).elidedText(shownText(text, kShownLineLimit),
                                                         Qt::ElideRight, rect.width());
    p.drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
    p.restore();
}

QColor blend(const QColor &under, const QColor &over)
{
    const qreal a = over.alphaF();
    const qreal b = under.alphaF() * (1 - a);
    const qreal outA = a + b;
    // Two fully transparent colours would make `channel` divide by zero.
    if (outA <= 0)
        return QColor(0, 0, 0, 0);
    // Dividing by the joint alpha gives back unpremultiplied channels: white at alpha 0.5 over
    // opaque black has a = 0.5, b = 0.5 and outA = 1, an opaque mid grey.
    const auto channel = [&](qreal o, qreal u) { return (o * a + u * b) / outA; };
    return QColor::fromRgbF(float(channel(over.redF(), under.redF())),
                            float(channel(over.greenF(), under.greenF())),
                            float(channel(over.blueF(), under.blueF())), float(outA));
}

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    // Alpha is mixed like the other channels: from 0.2 to 0.6 at t = 0.25 gives 0.3.
    const auto lerp = [t](float x, float y) { return float(x + (y - x) * t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()),
                            lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
}

} // namespace painting

} // namespace zp
