#include "services/qt_native_windows.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

QRectF scaled(const QRect &logical, qreal ratio)
{
    return {logical.x() * ratio, logical.y() * ratio, logical.width() * ratio,
            logical.height() * ratio};
}

// Physical to logical once, rounded as the Win32 side rounds (halves away from zero).
QRect toLogical(const QRectF &physical, qreal ratio)
{
    const QRectF logical(physical.x() / ratio, physical.y() / ratio, physical.width() / ratio,
                         physical.height() / ratio);
    return {int(std::lround(logical.x())), int(std::lround(logical.y())),
            int(std::lround(logical.width())), int(std::lround(logical.height()))};
}

} // namespace

QtNativeWindows::QtNativeWindows(std::function<QWidget *()> mainWindow)
    : m_mainWindow(std::move(mainWindow))
{}

std::optional<QRectF> QtNativeWindows::workArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return scaled(screen->availableGeometry(), screen->devicePixelRatio());
}

QWidget *QtNativeWindows::own(WId window) const
{
    if (window == 0 || !m_mainWindow)
        return nullptr;
    QWidget *main = m_mainWindow();
    // winId() would create a native window; only a window that has one can match a handle.
    if (!main || !main->testAttribute(Qt::WA_WState_Created) || main->winId() != window)
        return nullptr;
    return main;
}

bool QtNativeWindows::windowExists(WId window)
{
    return own(window) != nullptr;
}

bool QtNativeWindows::bringToFront(WId window)
{
    QWidget *widget = own(window);
    if (!widget)
        return false;
    if (widget->isMinimized())
        widget->showNormal();
    widget->raise();
    widget->activateWindow();
    return true;
}

void QtNativeWindows::setGeometryPhysical(QWidget *widget, const QRectF &rect)
{
    widget->setGeometry(toLogical(rect, widget->devicePixelRatioF()));
}

bool QtNativeWindows::place(WId window, const QRectF &rect, bool topmost)
{
    QWidget *widget = own(window);
    if (!widget)
        return false;
    if (widget->isMinimized())
        widget->showNormal();
    // Changing window flags hides the window: show it again before placing it.
    if (widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topmost)
        widget->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (!widget->isVisible()) {
        widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
        widget->show();
        widget->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    setGeometryPhysical(widget, rect);
    return true;
}

bool QtNativeWindows::move(WId window, const QRectF &rect)
{
    QWidget *widget = own(window);
    if (!widget)
        return false;
    setGeometryPhysical(widget, rect);
    return true;
}

std::optional<MonitorAreas> QtNativeWindows::monitorOf(WId window)
{
    QWidget *widget = own(window);
    const QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        return std::nullopt;
    const qreal ratio = screen->devicePixelRatio();
    return MonitorAreas{scaled(screen->geometry(), ratio),
                        scaled(screen->availableGeometry(), ratio)};
}

std::optional<QRectF> QtNativeWindows::dockRight(WId, double)
{
    return std::nullopt;
}

void QtNativeWindows::undock(WId) {}

WId QtNativeWindows::ownWindow()
{
    QWidget *main = m_mainWindow ? m_mainWindow() : nullptr;
    if (!main || !main->isWindow())
        return 0;
    return main->winId();
}

std::unique_ptr<NativeWindows> createNativeWindows(std::function<QWidget *()> mainWindow)
{
    return std::make_unique<QtNativeWindows>(std::move(mainWindow));
}
