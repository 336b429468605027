/*
 * Paints a translucent disc with either an icon or a short text on it, both in the disc's base
 * colour; an empty icon name selects the text.
 */
#include "kit/widgets/icon_circle.h"

#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QPainter>

namespace zp {

IconCircle::IconCircle(const QString &iconName, const QColor &colour, int diameter, QWidget *parent)
    : QWidget(parent), m_iconName(iconName), m_colour(colour)
{
    setFixedSize(diameter, diameter);
}

IconCircle *IconCircle::withText(const QString &text, const QColor &colour, int diameter,
                                 QWidget *parent)
{
    // The empty icon name is what makes paintEvent draw m_text.
    auto *circle = new IconCircle(QString(), colour, diameter, parent);
    circle->m_text = text;
    return circle;
}

void IconCircle::setFillOpacity(double opacity)
{
    m_fill = opacity;
    update();
}

void IconCircle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The opacity applies to the disc alone; icon and text use m_colour as given.
    p.setBrush(withAlpha(m_colour, m_fill));
    p.drawEllipse(rect());
    if (!m_iconName.isEmpty())
        icons::paint(p, rect(), m_iconName, m_colour, width() / 2);
    else
        painting::elidedText(p, rect(), m_text, TextStyles::label(), m_colour, Qt::AlignCenter);
}

} // namespace zp
