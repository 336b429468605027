/*
 * Draws one centred line of text and picks the font size at paint time from the width the layout
 * gave. The height comes from the style alone, so shrinking the text never moves its neighbours.
 */
#include "features/typing/fit_text.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zp {

FitText::FitText(const TextStyle &style, QWidget *parent)
    : QWidget(parent), m_style(style), m_colour(style.colour)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void FitText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void FitText::setColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

QSize FitText::sizeHint() const
{
    return {QFontMetrics(m_style.font()).horizontalAdvance(m_text), m_style.lineHeightPx()};
}

QSize FitText::minimumSizeHint() const
{
    return {0, m_style.lineHeightPx()};
}

void FitText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QFont font = m_style.font();
    const qreal natural = QFontMetricsF(font).horizontalAdvance(m_text);
    // A 20 px font whose text needs 200 in a width of 150 becomes floor(20 * 150 / 200) = 15 px.
    // Text that still does not fit at 8 px is drawn wider than the widget.
    if (natural > width() && natural > 0) {
        // Down to a floor so that a crowded cell stays readable.
        font.setPixelSize(std::max(8, int(std::floor(font.pixelSize() * width() / natural))));
    }
    p.setFont(font);
    p.setPen(m_colour);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace zp
