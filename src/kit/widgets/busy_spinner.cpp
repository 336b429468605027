/*
 * Draws a three-quarter arc that makes one turn every 900 ms while the widget is shown. The
 * animation's value is the angle in degrees; each change asks for a repaint, and paintEvent()
 * reads the angle from the animation itself. Showing starts the animation and hiding stops it, so
 * a hidden spinner does not keep asking for repaints.
 */
#include "kit/widgets/busy_spinner.h"

#include "kit/theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace zp {

BusySpinner::BusySpinner(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setObjectName(QStringLiteral("busy-spinner"));
    setFixedSize(size, size);
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(900);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

BusySpinner::~BusySpinner() = default;

void BusySpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void BusySpinner::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the size but stays at least 2 px: size 36 gives 4, size 9 still gives
    // 2.
    const qreal pen = std::max(2.0, m_size / 9.0);
    QPen stroke(Palette::blue, pen);
    stroke.setCapStyle(Qt::RoundCap);
    p.setPen(stroke);
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise, so the minus sign turns the
    // arc clockwise: 90 degrees becomes -1440.
    const int start = int(-m_turn->currentValue().toDouble() * 16);
    p.drawArc(box, start, 270 * 16);
}

} // namespace zp
