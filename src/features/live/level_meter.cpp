#include "features/live/level_meter.h"

#include "kit/theme.h"

#include <QPainter>

#include <algorithm>

namespace zp {

using namespace Qt::StringLiterals;

LevelMeter::LevelMeter(QWidget *parent) : QWidget(parent), m_colour(Palette::blue)
{
    setObjectName(u"mic-level"_s);
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LevelMeter::set(double level, const QColor &colour)
{
    level = std::clamp(level, 0.0, 1.0);
    if (level == m_level && colour == m_colour)
        return;
    m_level = level;
    m_colour = colour;
    update();
}

void LevelMeter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::border);
    p.drawRoundedRect(rect(), 3, 3);
    if (m_level > 0.0) {
        p.setBrush(m_colour);
        p.drawRoundedRect(QRectF(0, 0, width() * m_level, height()), 3, 3);
    }
}

} // namespace zp
