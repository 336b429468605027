/*
 * Paints one icon in a square whose side is fixed at construction; name and colour can change
 * later, and each setter schedules a repaint.
 */
#include "kit/widgets/icon_glyph.h"

#include "kit/icons.h"

#include <QPainter>

namespace zp {

IconGlyph::IconGlyph(const QString &name, const QColor &colour, int size, QWidget *parent)
    : QWidget(parent), m_name(name), m_colour(colour), m_size(size)
{
    setFixedSize(size, size);
}

void IconGlyph::setName(const QString &name)
{
    m_name = name;
    update();
}

void IconGlyph::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void IconGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    icons::paint(p, rect(), m_name, m_colour, m_size);
}

} // namespace zp
