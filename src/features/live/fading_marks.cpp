#include "features/live/fading_marks.h"

#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QPainter>

#include <algorithm>

namespace zp {

MarkFrame::MarkFrame(qreal radius, QWidget *parent)
    : QFrame(parent), m_radius(radius), m_outline(Palette::border)
{
    setProperty("outline", m_outline);
    setProperty("outlineWidth", m_width);
}

void MarkFrame::setLook(const QColor &outline, int width)
{
    if (outline == m_outline && width == m_width)
        return;
    m_outline = outline;
    m_width = width;
    // What tests and assistive tools read.
    setProperty("outline", outline);
    setProperty("outlineWidth", width);
    update();
}

void MarkFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A pill never rounds more than half the height inside its outline.
    const qreal radius = std::min(m_radius, (height() - m_width) / 2.0);
    painting::roundedBox(p, rect(), radius, std::nullopt, m_outline, m_width);
}

MarkAvatar::MarkAvatar(const QString &initials, QWidget *parent)
    : QLabel(initials, parent), m_fill(Palette::raised), m_text(Palette::muted)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setProperty("fill", m_fill);
}

void MarkAvatar::setColours(const QColor &fill, const QColor &text)
{
    if (fill == m_fill && text == m_text)
        return;
    m_fill = fill;
    m_text = text;
    setProperty("fill", fill);
    update();
}

void MarkAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawEllipse(QRectF(rect()));
    p.setPen(m_text);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace zp
