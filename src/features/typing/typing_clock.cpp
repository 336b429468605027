/*
 * Draws the time character by character, each in a cell of its own. cellOf() gives the width of a
 * cell, and charLeft(), sizeHint() and paintEvent() all add up those same cells, so the measured
 * and the painted positions agree.
 */
#include "features/typing/typing_clock.h"

#include "kit/theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zp {

TypingClock::TypingClock(QWidget *parent) : QWidget(parent), m_colour(Palette::bright)
{
    setFont(TextStyles::headline().withSize(26).withWeight(QFont::Bold).font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TypingClock::setText(const QString &text)
{
    if (text == m_text)
        return;
    // Equal length is taken as equal width: "12:59" to "13:00" only repaints, while "10:00" to
    // "9:59" also asks the layout for a new size.
    const bool resized = text.size() != m_text.size();
    m_text = text;
    if (resized)
        updateGeometry();
    update();
}

void TypingClock::setColor(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

qreal TypingClock::cellOf(QChar c) const
{
    const QFontMetricsF fm(font());
    if (!c.isDigit())
        return fm.horizontalAdvance(c);
    qreal widest = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        widest = std::max(widest, fm.horizontalAdvance(QChar(d)));
    return widest;
}

qreal TypingClock::charLeft(int index) const
{
    // An index past the end gives the width of the whole text, which sizeHint() relies on.
    qreal x = 0;
    for (int i = 0; i < std::min<int>(index, int(m_text.size())); ++i)
        x += cellOf(m_text.at(i));
    return x;
}

QSize TypingClock::sizeHint() const
{
    return {int(std::ceil(charLeft(int(m_text.size())))),
            int(std::ceil(QFontMetricsF(font()).height()))};
}

void TypingClock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_colour);
    const QFontMetricsF fm(font());
    const qreal baseline = (height() - fm.height()) / 2 + fm.ascent();
    qreal x = 0;
    for (const QChar c : m_text) {
        const qreal cell = cellOf(c);
        // A digit 8 wide in a cell of 14 starts 3 from the cell's left edge.
        p.drawText(QPointF(x + (cell - fm.horizontalAdvance(c)) / 2, baseline), QString(c));
        x += cell;
    }
}

} // namespace zp
