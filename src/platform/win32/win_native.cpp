/*
 * Translates between plain integers or floating-point rectangles and the Win32 calls that need
 * handles and whole pixels. Calls that change a window first check that its handle still exists
 * and then climb to its top-level window; those that position it also round the rectangle through
 * windowBox. Failures come back as false, zero or an empty value. No result is cached here, so
 * each call asks the system anew.
 */
#include "platform/win32/win_native.h"

#include <windows.h>

#include <climits>
#include <cmath>
#include <string>

namespace zp::win32 {
namespace {

HWND toHwnd(WindowHandle hwnd)
{
    return reinterpret_cast<HWND>(hwnd);
}

// The top-level window a handle belongs to: a handle another program reports (Word's) can be
// one of its child windows, which SetWindowPos would move inside its parent.
HWND topLevel(WindowHandle hwnd)
{
    HWND root = GetAncestor(toHwnd(hwnd), GA_ROOT);
    return root ? root : toHwnd(hwnd);
}

Rect fromRect(const RECT &rc)
{
    return {double(rc.left), double(rc.top), double(rc.right), double(rc.bottom)};
}

// Input-method windows: Wine's hidden "IME" window and the text services one of Windows.
bool isImeWindow(HWND hwnd)
{
    wchar_t name[64] = {};
    const int length = GetClassNameW(hwnd, name, int(std::size(name)));
    const std::wstring_view cls(name, length > 0 ? size_t(length) : 0);
    return cls == L"IME" || cls == L"MSCTFIME UI";
}

// Carries the process id into the window enumeration and the best candidates back out of it.
struct OwnSearch {
    DWORD pid = 0;
    HWND firstVisible = nullptr;
    HWND firstHidden = nullptr;
};

// Returning TRUE continues the enumeration and FALSE ends it. Windows with an owner, such as
// dialogs, are passed over, as are those of other processes.
BOOL CALLBACK collectOwn(HWND hwnd, LPARAM param)
{
    auto *search = reinterpret_cast<OwnSearch *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != search->pid || GetWindow(hwnd, GW_OWNER) != nullptr || isImeWindow(hwnd))
        return TRUE;
    if (IsWindowVisible(hwnd)) {
        search->firstVisible = hwnd;
        return FALSE;
    }
    // Kept only as a fallback: the search goes on, because a visible window may still follow.
    if (!search->firstHidden)
        search->firstHidden = hwnd;
    return TRUE;
}

// A folder as one of the Get*DirectoryW functions writes it: asked once for the length, then
// filled; a trailing backslash (a drive root) is dropped.
template <typename Query> std::wstring folderFrom(Query query)
{
    const UINT needed = query(nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring folder(needed, L'\0');
    // On success the count leaves out the terminating null that `needed` includes, so it is
    // smaller than `needed`. A count that is not smaller means the buffer no longer sufficed, and
    // its content is not used.
    const UINT written = query(folder.data(), needed);
    if (written == 0 || written >= needed)
        return {};
    folder.resize(written);
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

} // namespace

// Clamps before converting, because lround returns a 32-bit long on Windows and cannot represent
// larger values. So 2.5 gives 3, -2.5 gives -3 and 1e12 gives INT_MAX.
int roundCoordinate(double value)
{
    // The negated comparison is also true for NaN, which compares false with everything; it
    // becomes 0 here instead of reaching lround.
    if (!(value > double(INT_MIN)))
        return std::isnan(value) ? 0 : INT_MIN;
    if (value >= double(INT_MAX))
        return INT_MAX;
    return int(std::lround(value));
}

// Rounding the size on its own keeps it independent of the position: left 0.4 and right 10.6 give
// x 0 and cx 10, where subtracting rounded edges would give 11.
WindowBox windowBox(const Rect &rect)
{
    return {roundCoordinate(rect.left), roundCoordinate(rect.top), roundCoordinate(rect.width()),
            roundCoordinate(rect.height())};
}

std::optional<Rect> WinNative::workArea()
{
    RECT rc{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0))
        return std::nullopt;
    return fromRect(rc);
}

bool WinNative::windowExists(WindowHandle hwnd)
{
    return hwnd != 0 && IsWindow(toHwnd(hwnd));
}

bool WinNative::bringToFront(WindowHandle hwnd)
{
    if (!windowExists(hwnd))
        return false;
    HWND window = topLevel(hwnd);
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    return SetForegroundWindow(window) != 0;
}

bool WinNative::place(WindowHandle hwnd, const Rect &rect, bool topmost)
{
    if (!windowExists(hwnd))
        return false;
    HWND window = topLevel(hwnd);
    // SWP_SHOWWINDOW alone would leave a minimised window minimised, so it is restored before it
    // is positioned.
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    const WindowBox box = windowBox(rect);
    return SetWindowPos(window, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, box.x, box.y, box.cx,
                        box.cy, SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW) != 0;
}

bool WinNative::move(WindowHandle hwnd, const Rect &rect)
{
    if (!windowExists(hwnd))
        return false;
    const WindowBox box = windowBox(rect);
    return MoveWindow(topLevel(hwnd), box.x, box.y, box.cx, box.cy, TRUE) != 0;
}

std::optional<MonitorAreas> WinNative::monitorOf(WindowHandle hwnd)
{
    HMONITOR monitor = MonitorFromWindow(toHwnd(hwnd), MONITOR_DEFAULTTONEAREST);
    if (!monitor)
        return std::nullopt;
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the structure's size is filled in first.
    info.cbSize = sizeof(MONITORINFO);
    if (!GetMonitorInfoW(monitor, &info))
        return std::nullopt;
    return MonitorAreas{fromRect(info.rcMonitor), fromRect(info.rcWork)};
}

WindowHandle WinNative::ownWindow(std::wstring_view className)
{
    // A string_view need not end in a null, which FindWindowExW requires, so the name is copied.
    const std::wstring cls(className);
    const DWORD self = GetCurrentProcessId();
    HWND hit = nullptr;
    // Each search resumes after the previous hit, so windows of the same class in other programs
    // are stepped over.
    while ((hit = FindWindowExW(nullptr, hit, cls.c_str(), nullptr)) != nullptr) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hit, &pid);
        if (pid == self)
            return reinterpret_cast<WindowHandle>(hit);
    }
    return 0;
}

WindowHandle WinNative::ownWindow()
{
    OwnSearch search;
    search.pid = GetCurrentProcessId();
    // The return value is ignored because EnumWindows also returns FALSE when the callback stops
    // early on a visible window.
    EnumWindows(&collectOwn, reinterpret_cast<LPARAM>(&search));
    HWND found = search.firstVisible ? search.firstVisible : search.firstHidden;
    return reinterpret_cast<WindowHandle>(found);
}

std::uint32_t WinNative::clipboardSequence()
{
    return GetClipboardSequenceNumber();
}

bool WinNative::emptyClipboard()
{
    // Opening fails while another program has the clipboard open; there is no retry here, so the
    // caller decides whether to try again.
    if (!OpenClipboard(nullptr))
        return false;
    const bool emptied = EmptyClipboard() != 0;
    // Closed even when emptying failed, since an open clipboard would lock out other programs.
    CloseClipboard();
    return emptied;
}

std::wstring WinNative::windowsFolder()
{
    // The system's own folder, not a per-session one of a terminal server.
    return folderFrom(&GetSystemWindowsDirectoryW);
}

std::wstring WinNative::systemFolder()
{
    return folderFrom(&GetSystemDirectoryW);
}

} // namespace zp::win32
