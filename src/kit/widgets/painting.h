#pragma once

#include "kit/theme.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

#include <optional>

namespace zp {

// Small painting helpers shared by the self-painted controls.
namespace painting {

inline constexpr Qt::Edges kAllEdges = Qt::TopEdge | Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge;

// A rounded box with an optional fill and an optional outline, `outlineWidth` px wide, drawn
// inside `rect` on the pixel grid.
void roundedBox(QPainter &p, const QRectF &rect, qreal radius, const std::optional<QColor> &fill,
                const std::optional<QColor> &outline, qreal outlineWidth = 1.0);

// A box as the theme's style sheet draws a bordered one (a field, a menu): the fill inside the
// middle of the outline, then a 1-px outline on `edges` in straight pixel rows with arc corners.
// Drawn so, a painted box matches the styled fields beside it to the pixel. Round corners need the
// outline on every edge or on none; corners that do not fit the rectangle are square.
void sheetBox(QPainter &p, const QRect &rect, int radius, const std::optional<QColor> &fill,
              const std::optional<QColor> &outline, Qt::Edges edges = kAllEdges);

// `text` on one line in `style`, cut with an ellipsis to `rect`'s width.
void elidedText(QPainter &p, const QRectF &rect, const QString &text, const TextStyle &style,
                const QColor &colour, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// The colour `over` laid on top of `under` (source-over).
[[nodiscard]] QColor blend(const QColor &under, const QColor &over);

// Linear mix of two colours, t in 0..1.
[[nodiscard]] QColor mix(const QColor &a, const QColor &b, qreal t);

} // namespace painting

} // namespace zp
