/*
 * Forwards window requests to the Win32 layer, converting Qt window ids and rectangles on the way
 * in and results on the way back. A missing result stays an empty optional, and success flags pass
 * through unchanged. Only ownWindow() decides something itself: it prefers the main window
 * supplied by the callback.
 */
#include "services/win_native_windows.h"

#include "platform/win32/win_native.h"
#include "services/native_window_hints.h"

namespace zp {

namespace {

using zp::win32::WinNative;

// The native rectangle holds edges, not a size: one at (100, 50) sized 800 by 600 becomes 100, 50,
// 900, 650.
zp::win32::Rect toNative(const QRectF &r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRectF fromNative(const zp::win32::Rect &r)
{
    return {r.left, r.top, r.width(), r.height()};
}

zp::win32::WindowHandle handle(WId window)
{
    return zp::win32::WindowHandle(window);
}

} // namespace

WinNativeWindows::WinNativeWindows(std::function<QWidget *()> mainWindow)
    : m_mainWindow(std::move(mainWindow))
{}

std::optional<QRectF> WinNativeWindows::workArea()
{
    const auto area = WinNative::workArea();
    return area ? std::optional<QRectF>(fromNative(*area)) : std::nullopt;
}

bool WinNativeWindows::windowExists(WId window)
{
    return WinNative::windowExists(handle(window));
}

bool WinNativeWindows::bringToFront(WId window)
{
    return WinNative::bringToFront(handle(window));
}

bool WinNativeWindows::place(WId window, const QRectF &rect, bool topmost)
{
    return WinNative::place(handle(window), toNative(rect), topmost);
}

bool WinNativeWindows::move(WId window, const QRectF &rect)
{
    return WinNative::move(handle(window), toNative(rect));
}

std::optional<MonitorAreas> WinNativeWindows::monitorOf(WId window)
{
    const auto areas = WinNative::monitorOf(handle(window));
    if (!areas)
        return std::nullopt;
    return MonitorAreas{fromNative(areas->monitor), fromNative(areas->work)};
}

std::optional<QRectF> WinNativeWindows::dockRight(WId window, double width)
{
    const auto granted = WinNative::dockRight(handle(window), width);
    // The caller gets the rectangle the Win32 layer reports, not one worked out from the width
    // asked for.
    return granted ? std::optional<QRectF>(fromNative(*granted)) : std::nullopt;
}

void WinNativeWindows::undock(WId window)
{
    WinNative::undock(handle(window));
}

WId WinNativeWindows::ownWindow()
{
    // The main window's own handle: Qt's window class names change between Qt versions.
    QWidget *main = m_mainWindow ? m_mainWindow() : nullptr;
    // A widget embedded in another is not a window, and winId() would give a handle for that
    // child. Such a widget, a null one or an empty callback leads to the Win32 layer's answer
    // instead.
    if (main && main->isWindow())
        return main->winId();
    return WId(WinNative::ownWindow());
}

void giveWindowFocus(QWidget &window)
{
    // The same native window throughout, so Windows lets the program take the foreground back.
    window.activateWindow();
}

std::unique_ptr<NativeWindows> createNativeWindows(std::function<QWidget *()> mainWindow)
{
    return std::make_unique<WinNativeWindows>(std::move(mainWindow));
}

} // namespace zp
