/*
 * Draws the thin separator between blocks, fixing the box's thickness and leaving its length to
 * the layout.
 */
#include "features/catalog/catalog_parts.h"

#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QPainter>

namespace zp::catalog {

Divider::Divider(Qt::Orientation orientation, int extent, QWidget *parent)
    : QWidget(parent), m_orientation(orientation)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(extent);
    else
        setFixedWidth(extent);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Whole-number halving puts the line at y 14 in a box 28 high.
    if (m_orientation == Qt::Horizontal)
        p.fillRect(QRect(0, height() / 2, width(), 1), Palette::border);
    else
        p.fillRect(QRect(width() / 2, 0, 1, height()), Palette::border);
}

} // namespace zp::catalog
