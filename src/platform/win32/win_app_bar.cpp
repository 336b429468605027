// The right-edge app bar of WinNative: registered, kept where the screen's layout puts it, and
// released when the window goes or the program crashes.

#include "platform/win32/win_native.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <vector>

namespace zp::win32 {
namespace {

constexpr UINT kAppBarCallbackMessage = WM_APP + 1;
static_assert(sizeof(void *) != 8 || sizeof(APPBARDATA) == 48);

APPBARDATA appBarData(HWND hwnd, const Rect &rect)
{
    APPBARDATA data{};
    data.cbSize = sizeof(APPBARDATA);
    data.hWnd = hwnd;
    data.uCallbackMessage = kAppBarCallbackMessage;
    data.uEdge = ABE_RIGHT;
    data.rc = {roundCoordinate(rect.left), roundCoordinate(rect.top), roundCoordinate(rect.right),
               roundCoordinate(rect.bottom)};
    return data;
}

void send(DWORD message, HWND hwnd)
{
    APPBARDATA data = appBarData(hwnd, {});
    SHAppBarMessage(message, &data);
}

// A window that was docked once keeps this window procedure in front of its own until it is
// destroyed; while `registered` it answers the shell's notices.
struct AppBar {
    HWND hwnd = nullptr;
    WNDPROC previous = nullptr;
    double width = 0;
    bool registered = false;
    bool adjusting = false;
};

// Only touched on the windows' own (GUI) thread, and read by the crash filter.
std::vector<AppBar> &appBars()
{
    static std::vector<AppBar> bars;
    return bars;
}

AppBar *find(HWND hwnd)
{
    auto &bars = appBars();
    const auto it = std::find_if(bars.begin(), bars.end(),
                                 [hwnd](const AppBar &bar) { return bar.hwnd == hwnd; });
    return it == bars.end() ? nullptr : &*it;
}

// The strip at the right edge of the window's monitor as the shell grants it now, the window
// placed topmost on it.
std::optional<Rect> reserve(HWND hwnd, double width, bool registerFirst)
{
    const auto handle = reinterpret_cast<WindowHandle>(hwnd);
    const std::optional<MonitorAreas> areas = WinNative::monitorOf(handle);
    if (!areas)
        return std::nullopt;
    const Rect &mon = areas->monitor;
    APPBARDATA data = appBarData(hwnd, {mon.right - width, mon.top, mon.right, mon.bottom});
    if (registerFirst && SHAppBarMessage(ABM_NEW, &data) == 0)
        return std::nullopt;
    SHAppBarMessage(ABM_QUERYPOS, &data);
    data.rc.left = data.rc.right - roundCoordinate(width);
    SHAppBarMessage(ABM_SETPOS, &data);
    const Rect granted{double(data.rc.left), double(data.rc.top), double(data.rc.right),
                       double(data.rc.bottom)};
    WinNative::place(handle, granted, true);
    WinNative::move(handle, granted);
    return granted;
}

LRESULT CALLBACK appBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    AppBar *bar = find(hwnd);
    if (!bar)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    const WNDPROC previous = bar->previous;
    switch (message) {
    case kAppBarCallbackMessage:
        // Another bar, the taskbar or the monitors changed: take the strip the shell gives now.
        if (wParam == ABN_POSCHANGED && bar->registered && !bar->adjusting) {
            bar->adjusting = true;
            reserve(hwnd, bar->width, false);
            bar->adjusting = false;
        }
        return 0;
    case WM_DISPLAYCHANGE: {
        const LRESULT result = CallWindowProcW(previous, hwnd, message, wParam, lParam);
        if (AppBar *still = find(hwnd); still && still->registered && !still->adjusting) {
            still->adjusting = true;
            reserve(hwnd, still->width, false);
            still->adjusting = false;
        }
        return result;
    }
    case WM_ACTIVATE:
        if (bar->registered)
            send(ABM_ACTIVATE, hwnd);
        break;
    case WM_WINDOWPOSCHANGED:
        if (bar->registered)
            send(ABM_WINDOWPOSCHANGED, hwnd);
        break;
    case WM_NCDESTROY: {
        // A window closed while docked gives its strip back.
        if (bar->registered)
            send(ABM_REMOVE, hwnd);
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        auto &bars = appBars();
        bars.erase(bars.begin() + (bar - bars.data()));
        return CallWindowProcW(previous, hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
using SignalHandler = void (*)(int);
SignalHandler g_previousAbort = SIG_DFL;

// A crash ends the process without undock; the shell would keep the strip reserved.
void releaseStrips()
{
    for (AppBar &bar : appBars()) {
        if (bar.registered) {
            bar.registered = false;
            send(ABM_REMOVE, bar.hwnd);
        }
    }
}

LONG WINAPI releaseOnCrash(EXCEPTION_POINTERS *info)
{
    releaseStrips();
    return g_previousFilter ? g_previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

// An exception nothing caught, or a noexcept broken, ends in std::terminate, not in the filter.
[[noreturn]] void releaseOnTerminate()
{
    releaseStrips();
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

// abort() (an assertion, the runtime's own checks, the default terminate) raises SIGABRT on the
// thread that called it and then ends the process without the filter.
void releaseOnAbort(int signal)
{
    releaseStrips();
    std::signal(signal, g_previousAbort);
    std::raise(signal);
}

void guardAgainstCrashes()
{
    static const bool installed = [] {
        g_previousFilter = SetUnhandledExceptionFilter(&releaseOnCrash);
        g_previousTerminate = std::set_terminate(&releaseOnTerminate);
        const SignalHandler previous = std::signal(SIGABRT, &releaseOnAbort);
        g_previousAbort = previous == SIG_ERR ? SIG_DFL : previous;
        return true;
    }();
    (void)installed;
}

// The window's messages pass through appBarProc first; false when the window cannot be hooked.
AppBar *hook(HWND hwnd)
{
    if (AppBar *bar = find(hwnd))
        return bar;
    SetLastError(0);
    const LONG_PTR previous =
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&appBarProc));
    if (previous == 0 && GetLastError() != 0)
        return nullptr;
    appBars().push_back({hwnd, reinterpret_cast<WNDPROC>(previous)});
    return &appBars().back();
}

} // namespace

std::optional<Rect> WinNative::dockRight(WindowHandle handle, double width)
{
    // MonitorFromWindow answers the nearest monitor even for a handle that is gone; an app bar
    // registered for such a handle would hold its strip until the shell notices.
    if (!windowExists(handle))
        return std::nullopt;
    HWND hwnd = reinterpret_cast<HWND>(handle);
    const std::optional<Rect> granted = reserve(hwnd, width, true);
    if (!granted)
        return std::nullopt;
    guardAgainstCrashes();
    // Without the hook the strip is still reserved; it only stops following the screen.
    if (AppBar *bar = hook(hwnd)) {
        bar->width = width;
        bar->registered = true;
    }
    return granted;
}

void WinNative::undock(WindowHandle handle)
{
    HWND hwnd = reinterpret_cast<HWND>(handle);
    if (AppBar *bar = find(hwnd))
        bar->registered = false;
    send(ABM_REMOVE, hwnd);
    if (windowExists(handle))
        SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

} // namespace zp::win32
