// The app bar's life beyond dockRight and undock, on Wine: the shell's notices of a changed screen
// layout and a crash (an exception, std::terminate, abort). A program of its own, so that its
// first dock installs the crash guard in front of a filter this test controls; the terminate and
// abort cases run in a copy of it that really ends that way.

#include "platform/win32/win_native.h"
#include "test_marks.h"
#include "test_windows.h"
#include "win32_test.h"

#include <windows.h>

#include <shellapi.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>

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

constexpr wchar_t kCrashVariable[] = L"ZP_APP_BAR_CRASH";
constexpr wchar_t kMarkVariable[] = L"ZP_APP_BAR_MARK";

// In the copy, once the guard has run: a second bar asks for the same strip, which the shell
// clips against every bar still registered before it. Writes "<granted right> <monitor right>".
[[noreturn]] void probeStripAndExit()
{
    HWND probe = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(probe, MONITOR_DEFAULTTOPRIMARY), &monitor);
    APPBARDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = probe;
    data.uCallbackMessage = WM_APP + 2;
    data.uEdge = ABE_RIGHT;
    data.rc = {monitor.rcMonitor.right - 320, monitor.rcMonitor.top, monitor.rcMonitor.right,
               monitor.rcMonitor.bottom};
    SHAppBarMessage(ABM_NEW, &data);
    SHAppBarMessage(ABM_QUERYPOS, &data);
    const std::wstring text =
        std::to_wstring(data.rc.right) + L" " + std::to_wstring(monitor.rcMonitor.right);
    SHAppBarMessage(ABM_REMOVE, &data);
    zp::wintest::writeMark(zp::wintest::markOfThisCopy(kMarkVariable).value_or(std::wstring()),
                           text);
    ExitProcess(0);
}

void probeOnAbort(int)
{
    probeStripAndExit();
}

// The copy docks a window and ends by std::terminate or abort, before any test runs. Its own
// handlers come first, so the guard installed by the dock has them to call after itself.
const bool g_crashingCopy = [] {
    wchar_t how[16] = {};
    if (GetEnvironmentVariableW(kCrashVariable, how, 16) == 0)
        return false;
    const bool terminate = std::wstring(how) == L"terminate";
    if (terminate)
        std::set_terminate(&probeStripAndExit);
    else
        std::signal(SIGABRT, &probeOnAbort);
    auto *window = new OwnProcWindow;
    if (!WinNative::dockRight(window->handle(), 320))
        ExitProcess(2);
    if (terminate)
        std::terminate();
    std::abort();
}();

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

ZP_TEST(terminateAndAbortGiveTheStripBack)
{
    ZP_REQUIRE(!g_crashingCopy);
    const std::wstring self = zp::wintest::thisProgram();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    for (const std::wstring how : {L"terminate", L"abort"}) {
        const std::wstring mark = std::wstring(temp) + L"zp-app-bar-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" + how + L".txt";
        DeleteFileW(mark.c_str());
        ZP_REQUIRE(SetEnvironmentVariableW(kCrashVariable, how.c_str()));
        ZP_REQUIRE(SetEnvironmentVariableW(kMarkVariable, mark.c_str()));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::wstring commandLine = L"\"" + self + L"\"";
        const bool started =
            CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &process) != FALSE;
        SetEnvironmentVariableW(kCrashVariable, nullptr);
        SetEnvironmentVariableW(kMarkVariable, nullptr);
        ZP_REQUIRE(started);
        ZP_CHECK_EQ(WaitForSingleObject(process.hProcess, 30000), DWORD(WAIT_OBJECT_0));
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);

        // The copy's own handler ran after the guard, and found the strip free.
        const std::wstring text = zp::wintest::readMark(mark);
        DeleteFileW(mark.c_str());
        long granted = -1;
        long monitorRight = -2;
        ZP_CHECK_EQ(swscanf(text.c_str(), L"%ld %ld", &granted, &monitorRight), 2);
        if (granted != monitorRight)
            ::zp::wintest::fail(__FILE__, __LINE__,
                                "the strip was still held after " +
                                    std::string(how.begin(), how.end()));
    }
}
