// The app bar's life beyond dockRight and undock, on Wine: the shell's notices of a changed screen
// layout and a crash. A program of its own, so that its first dock installs the crash guard in
// front of a filter this test controls.

#include "platform/win32/win_native.h"
#include "test_windows.h"
#include "win32_test.h"

#include <windows.h>

#include <shellapi.h>

using zp::win32::Rect;
using zp::win32::WindowHandle;
using zp::win32::WinNative;
using zp::wintest::isTopmost;
using zp::wintest::windowRect;

namespace {

int g_filterCalls = 0;
DWORD g_filterCode = 0;

LONG WINAPI recordingFilter(EXCEPTION_POINTERS *info)
{
    ++g_filterCalls;
    g_filterCode = info->ExceptionRecord->ExceptionCode;
    return EXCEPTION_CONTINUE_SEARCH;
}

constexpr UINT kCounted = WM_USER + 5;
int g_counted = 0;

LRESULT CALLBACK countingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kCounted) {
        ++g_counted;
        return 17;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A window with a procedure of its own, as Qt's windows have.
class OwnProcWindow {
public:
    OwnProcWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &countingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ZpOwnProcWindow";
        RegisterClassW(&wc);
        m_hwnd = CreateWindowExW(0, wc.lpszClassName, L"panel", WS_POPUP | WS_VISIBLE, 50, 60, 400,
                                 300, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~OwnProcWindow()
    {
        if (m_hwnd)
            DestroyWindow(m_hwnd);
    }
    OwnProcWindow(const OwnProcWindow &) = delete;
    OwnProcWindow &operator=(const OwnProcWindow &) = delete;

    [[nodiscard]] HWND hwnd() const { return m_hwnd; }
    [[nodiscard]] WindowHandle handle() const { return reinterpret_cast<WindowHandle>(m_hwnd); }

private:
    HWND m_hwnd = nullptr;
};

bool sameRect(const RECT &rc, const Rect &r)
{
    return double(rc.left) == r.left && double(rc.top) == r.top && double(rc.right) == r.right &&
           double(rc.bottom) == r.bottom;
}

void moveAway(HWND hwnd)
{
    SetWindowPos(hwnd, nullptr, 10, 10, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

// First in this program: no dock before it has installed the guard.
ZP_TEST(crashGivesTheStripBackAndCallsTheEarlierFilter)
{
    const LPTOP_LEVEL_EXCEPTION_FILTER harness = SetUnhandledExceptionFilter(&recordingFilter);
    OwnProcWindow window;
    ZP_REQUIRE(WinNative::dockRight(window.handle(), 320).has_value());
    const LPTOP_LEVEL_EXCEPTION_FILTER guard = SetUnhandledExceptionFilter(harness);
    ZP_REQUIRE(guard != nullptr);
    ZP_REQUIRE(guard != &recordingFilter);

    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    CONTEXT context{};
    EXCEPTION_POINTERS pointers{&record, &context};
    ZP_CHECK_EQ(guard(&pointers), LONG(EXCEPTION_CONTINUE_SEARCH));
    ZP_CHECK_EQ(g_filterCalls, 1);
    ZP_CHECK_EQ(g_filterCode, DWORD(EXCEPTION_ACCESS_VIOLATION));
    // Released: a window that is still an app bar could not be registered again.
    ZP_CHECK(WinNative::dockRight(window.handle(), 320).has_value());
    WinNative::undock(window.handle());
}

ZP_TEST(stripFollowsTheScreenLayoutUntilUndocked)
{
    OwnProcWindow window;
    const auto granted = WinNative::dockRight(window.handle(), 320);
    ZP_REQUIRE(granted.has_value());

    // The shell's notice that another bar or the taskbar moved, and a changed display.
    moveAway(window.hwnd());
    SendMessageW(window.hwnd(), WM_APP + 1, ABN_POSCHANGED, 0);
    ZP_CHECK(sameRect(windowRect(window.hwnd()), *granted));
    moveAway(window.hwnd());
    SendMessageW(window.hwnd(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
    ZP_CHECK(sameRect(windowRect(window.hwnd()), *granted));
    ZP_CHECK(isTopmost(window.hwnd()));
    // Other notices leave it where it is.
    moveAway(window.hwnd());
    SendMessageW(window.hwnd(), WM_APP + 1, ABN_STATECHANGE, 0);
    ZP_CHECK_EQ(windowRect(window.hwnd()).left, 10L);

    WinNative::undock(window.handle());
    moveAway(window.hwnd());
    SendMessageW(window.hwnd(), WM_APP + 1, ABN_POSCHANGED, 0);
    SendMessageW(window.hwnd(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
    ZP_CHECK_EQ(windowRect(window.hwnd()).left, 10L);
    ZP_CHECK(!isTopmost(window.hwnd()));

    // Docked again, it follows again, at the new width.
    const auto again = WinNative::dockRight(window.handle(), 480);
    ZP_REQUIRE(again.has_value());
    moveAway(window.hwnd());
    SendMessageW(window.hwnd(), WM_APP + 1, ABN_POSCHANGED, 0);
    ZP_CHECK(sameRect(windowRect(window.hwnd()), *again));
    WinNative::undock(window.handle());
}

ZP_TEST(windowKeepsItsOwnProcedure)
{
    OwnProcWindow window;
    g_counted = 0;
    ZP_REQUIRE(WinNative::dockRight(window.handle(), 320).has_value());
    ZP_CHECK_EQ(SendMessageW(window.hwnd(), kCounted, 0, 0), LRESULT(17));
    WinNative::undock(window.handle());
    ZP_CHECK_EQ(SendMessageW(window.hwnd(), kCounted, 0, 0), LRESULT(17));
    ZP_CHECK_EQ(g_counted, 2);
}

ZP_TEST(windowDestroyedWhileDockedLeavesNoHook)
{
    // Its procedure is given back as it goes; a later window of the same class docks afresh.
    {
        OwnProcWindow window;
        ZP_REQUIRE(WinNative::dockRight(window.handle(), 320).has_value());
    }
    OwnProcWindow next;
    const auto granted = WinNative::dockRight(next.handle(), 320);
    ZP_REQUIRE(granted.has_value());
    moveAway(next.hwnd());
    SendMessageW(next.hwnd(), WM_APP + 1, ABN_POSCHANGED, 0);
    ZP_CHECK(sameRect(windowRect(next.hwnd()), *granted));
    WinNative::undock(next.handle());
}
