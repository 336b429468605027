/*
 * Paints the whole of a widget one pixel high in the border colour; the width is left to the
 * layout.
 */
#include "kit/widgets/divider.h"

#include "kit/theme.h"

#include <QPainter>

namespace zp {

Divider::Divider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Palette::border);
}

} // namespace zp
