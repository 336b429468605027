/*
 * Paints a thin track with a coloured part over it, as wide as the share last given to setValue,
 * which asks for a repaint only when share or colour has changed.
 */
#include "features/typing/typing_progress_bar.h"

#include "kit/theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zp {

TypingProgressBar::TypingProgressBar(QWidget *parent) : QWidget(parent), m_colour(Palette::blue)
{
    setObjectName(QStringLiteral("typing-progress"));
    setFixedHeight(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TypingProgressBar::setValue(double share, const QColor &colour)
{
    // NaN is caught first, since std::clamp does not bring it into range.
    share = std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0);
    if (share == m_value && colour == m_colour)
        return;
    m_value = share;
    m_colour = colour;
    update();
}

void TypingProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::border);
    p.fillRect(QRectF(0, 0, width() * m_value, height()), m_colour);
}

} // namespace zp
