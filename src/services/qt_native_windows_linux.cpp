#include "services/qt_native_windows.h"

#include "services/native_window_hints.h"
#include "services/x11_windows.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace zp {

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
    setWindowHint(*widget, Qt::WindowStaysOnTopHint, topmost);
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

void giveWindowFocus(QWidget &window)
{
    window.activateWindow();
    if (QGuiApplication::platformName() == u"xcb" && window.isWindow() &&
        window.testAttribute(Qt::WA_WState_Created) && !x11::windowManagerRunning())
        x11::raise(window.winId());
}

namespace {

// On an X server the program can also reach other programs' windows (the word processor of the
// typing test) by their X window id; its own window stays with Qt, which keeps its state.
class X11NativeWindows final : public NativeWindows {
public:
    explicit X11NativeWindows(std::function<QWidget *()> mainWindow) : m_own(std::move(mainWindow))
    {}

    std::optional<QRectF> workArea() override { return m_own.workArea(); }
    bool windowExists(WId window) override
    {
        return m_own.windowExists(window) || (foreign(window) && x11::windowExists(window));
    }
    bool bringToFront(WId window) override
    {
        return foreign(window) ? x11::raise(window) : m_own.bringToFront(window);
    }
    bool place(WId window, const QRectF &rect, bool topmost) override
    {
        // A foreign window is never made to stay on top: only the panel is.
        return foreign(window) ? x11::place(window, whole(rect))
                               : m_own.place(window, rect, topmost);
    }
    bool move(WId window, const QRectF &rect) override
    {
        return foreign(window) ? x11::place(window, whole(rect)) : m_own.move(window, rect);
    }
    std::optional<MonitorAreas> monitorOf(WId window) override { return m_own.monitorOf(window); }
    std::optional<QRectF> dockRight(WId window, double width) override
    {
        return m_own.dockRight(window, width);
    }
    void undock(WId window) override { m_own.undock(window); }
    WId ownWindow() override { return m_own.ownWindow(); }

private:
    bool foreign(WId window) { return window != 0 && !m_own.windowExists(window); }
    static x11::Rect whole(const QRectF &r)
    {
        return {int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
                int(std::lround(r.height()))};
    }

    QtNativeWindows m_own;
};

} // namespace

std::unique_ptr<NativeWindows> createNativeWindows(std::function<QWidget *()> mainWindow)
{
    if (QGuiApplication::platformName() == u"xcb")
        return std::make_unique<X11NativeWindows>(std::move(mainWindow));
    return std::make_unique<QtNativeWindows>(std::move(mainWindow));
}

} // namespace zp
