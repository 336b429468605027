/*
 * Carries out the window layer's operations on one QWidget, rounding logical pixels to whole ones.
 * The widget is not owned: once it is gone, operations on it do nothing and the getters answer
 * false, an empty rectangle or 1.0. Title bar, buttons and stay-on-top are window flags set
 * through setFlag(), whereas refusing to close works through an event filter on the widget.
 */
#include "features/exam/widget_window_layer.h"

#include "services/native_window_hints.h"

#include <QCloseEvent>
#include <QScreen>

#include <cmath>

namespace zp {

namespace {

// Rounds to the nearest integer, halves away from zero: 10.5 becomes 11, where a plain cast would
// give 10.
int whole(double v)
{
    return int(std::lround(v));
}

} // namespace

WidgetWindowLayer::WidgetWindowLayer(QWidget *window, QObject *parent)
    : WindowLayer(parent), m_window(window)
{
    if (m_window)
        m_window->installEventFilter(this);
}

bool WidgetWindowLayer::isMaximized() const
{
    return m_window && m_window->isMaximized();
}

bool WidgetWindowLayer::isMinimized() const
{
    return m_window && m_window->isMinimized();
}

void WidgetWindowLayer::unmaximize()
{
    if (m_window)
        m_window->showNormal();
}

QRectF WidgetWindowLayer::bounds() const
{
    // geometry() leaves out the window frame, as setGeometry() does, so bounds read here can be
    // set again unchanged.
    return m_window ? QRectF(m_window->geometry()) : QRectF();
}

void WidgetWindowLayer::setBounds(const QRectF &b)
{
    if (m_window)
        m_window->setGeometry(whole(b.x()), whole(b.y()), whole(b.width()), whole(b.height()));
}

void WidgetWindowLayer::setSize(const QSizeF &size)
{
    if (m_window)
        m_window->resize(whole(size.width()), whole(size.height()));
}

void WidgetWindowLayer::alignTopRight()
{
    if (!m_window || !m_window->screen())
        return;
    const QRect area = m_window->screen()->availableGeometry();
    // QRect::right() is left plus width minus 1, hence the + 1: with an area 1920 wide from 0 and
    // a 400 wide window, x is 1520. The current width counts, so resize first.
    m_window->move(area.right() + 1 - m_window->width(), area.top());
}

void WidgetWindowLayer::setMinimumSize(const QSizeF &size)
{
    if (m_window)
        m_window->setMinimumSize(whole(size.width()), whole(size.height()));
}

void WidgetWindowLayer::setFlag(Qt::WindowType flag, bool on)
{
    if (m_window)
        setWindowHint(*m_window, flag, on);
}

void WidgetWindowLayer::setTitleBarHidden(bool hidden)
{
    setFlag(Qt::FramelessWindowHint, hidden);
}

void WidgetWindowLayer::setResizable(bool resizable)
{
    // A frameless window offers no edge to drag; without the maximise button it cannot be
    // resized from the title bar either. A fixed size would also refuse our own placing.
    setFlag(Qt::WindowMaximizeButtonHint, resizable);
}

void WidgetWindowLayer::setMinimizable(bool minimizable)
{
    setFlag(Qt::WindowMinimizeButtonHint, minimizable);
}

void WidgetWindowLayer::setPreventClose(bool prevent)
{
    m_preventClose = prevent;
}

void WidgetWindowLayer::setAlwaysOnTop(bool onTop)
{
    setFlag(Qt::WindowStaysOnTopHint, onTop);
}

void WidgetWindowLayer::focus()
{
    if (m_window)
        giveWindowFocus(*m_window);
}

double WidgetWindowLayer::devicePixelRatio() const
{
    return m_window ? m_window->devicePixelRatioF() : 1.0;
}

bool WidgetWindowLayer::eventFilter(QObject *watched, QEvent *event)
{
    // Ignoring the event refuses the close, and returning true keeps it from the widget's own
    // handler.
    if (watched == m_window && event->type() == QEvent::Close && m_preventClose) {
        event->ignore();
        Q_EMIT closeRequested();
        return true;
    }
    return WindowLayer::eventFilter(watched, event);
}

} // namespace zp
