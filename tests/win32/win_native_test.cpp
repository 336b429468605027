// WinNative against Wine's user32 and shell32 on the null display driver.

#include "platform/win32/win_native.h"
#include "test_windows.h"
#include "win32_test.h"

#include <windows.h>

#include <cmath>
#include <limits>
#include <utility>

using zp::win32::Rect;
using zp::win32::WindowBox;
using zp::win32::WindowHandle;
using zp::win32::WinNative;
using zp::wintest::isTopmost;
using zp::wintest::TestWindow;
using zp::wintest::windowRect;

// Halves go away from zero on both sides, so 2.5 gives 3 where rounding to even would give 2, and
// -2.5 gives -3 where floor(x + 0.5) would give -2. Input beyond the range of int is clamped to
// its nearest end, and NaN becomes 0, since converting either straight to int is undefined.
ZP_TEST(coordinatesRoundHalfAwayFromZero)
{
    struct Row {
        double in;
        int out;
    };
    const Row rows[] = {{0.0, 0},         {0.5, 1},       {1.5, 2},        {2.5, 3},
                        {-0.5, -1},       {-1.5, -2},     {-2.5, -3},      {10.49, 10},
                        {-10.49, -10},    {1919.5, 1920}, {1e12, INT_MAX}, {-1e12, INT_MIN},
                        {std::nan(""), 0}};
    for (const Row &row : rows)
        ZP_CHECK_EQ(zp::win32::roundCoordinate(row.in), row.out);
}

ZP_TEST(windowBoxRoundsSizeAfterSubtracting)
{
    struct Row {
        Rect in;
        WindowBox out;
    };
    // The box is {left, top, width, height}, with left and top rounded on their own. The third row
    // shows the difference too: its height is 1079.5 + 0.5 = 1080, while the rounded edges 1080
    // and -1 would lie 1081 apart. Negative coordinates stand for a monitor left of or above the
    // primary one.
    const Row rows[] = {
        // width 100.0 and height 200.2 are rounded, not the rounded edges subtracted
        {{10.5, 20.4, 110.5, 220.6}, {11, 20, 100, 200}},
        {{0, 0, 1280, 800}, {0, 0, 1280, 800}},
        {{-1920.5, -0.5, -0.5, 1079.5}, {-1921, -1, 1920, 1080}},
        {{1440.25, 0, 1920, 1040}, {1440, 0, 480, 1040}},
        {{1599.6, 0.4, 1919.9, 1039.4}, {1600, 0, 320, 1039}},
    };
    for (const Row &row : rows)
        ZP_CHECK(zp::win32::windowBox(row.in) == row.out);
}

ZP_TEST(workAreaIsThePrimaryMonitorsWorkArea)
{
    const auto area = WinNative::workArea();
    ZP_REQUIRE(area.has_value());
    RECT rc{};
    // The system's own answer is the reference, so the test holds for whatever screen size the
    // display driver reports.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0);
    ZP_CHECK_EQ(area->left, double(rc.left));
    ZP_CHECK_EQ(area->bottom, double(rc.bottom));
    ZP_CHECK(area->width() > 0);
    ZP_CHECK(area->height() > 0);
}

ZP_TEST(windowExistsOnlyForLiveWindows)
{
    ZP_CHECK(!WinNative::windowExists(0));
    TestWindow window;
    ZP_REQUIRE(window.hwnd());
    // The handle is copied while the window lives, so that the same number can be asked about
    // again once it is stale.
    const WindowHandle handle = window.handle();
    ZP_CHECK(WinNative::windowExists(handle));
    window.destroy();
    ZP_CHECK(!WinNative::windowExists(handle));
}

ZP_TEST(placeRoundsAndSetsTopmostState)
{
    TestWindow window;
    ZP_REQUIRE(window.hwnd());
    // Left 10.5 becomes 11 and the width stays 100, so the right edge lands on 111. The height of
    // 200.2 becomes 200, which puts the bottom edge on 220 although 220.6 alone would round to
    // 221.
    ZP_CHECK(WinNative::place(window.handle(), {10.5, 20.4, 110.5, 220.6}, true));
    const RECT rc = windowRect(window.hwnd());
    ZP_CHECK_EQ(rc.left, 11L);
    ZP_CHECK_EQ(rc.top, 20L);
    ZP_CHECK_EQ(rc.right - rc.left, 100L);
    ZP_CHECK_EQ(rc.bottom - rc.top, 200L);
    ZP_CHECK(isTopmost(window.hwnd()));
    ZP_CHECK(IsWindowVisible(window.hwnd()));

    // Not topmost means HWND_NOTOPMOST: a topmost window loses that state.
    ZP_CHECK(WinNative::place(window.handle(), {0, 0, 500, 400}));
    ZP_CHECK(!isTopmost(window.hwnd()));
    ZP_CHECK_EQ(windowRect(window.hwnd()).right, 500L);
}

ZP_TEST(childHandlesActOnTheirTopLevelWindow)
{
    TestWindow top;
    TestWindow other;
    HWND child = CreateWindowExW(0, L"ZpTestWindow", L"document", WS_CHILD | WS_VISIBLE, 5, 6, 50,
                                 40, top.hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ZP_REQUIRE(child != nullptr);
    const auto handle = reinterpret_cast<WindowHandle>(child);
    // The offset counts from the outer corner of the parent, so a frame would add to the 5 and 6
    // given at creation. It is therefore measured before the moves and compared with itself
    // afterwards.
    const auto childOffset = [&] {
        const RECT parent = windowRect(top.hwnd());
        const RECT own = windowRect(child);
        return std::pair(own.left - parent.left, own.top - parent.top);
    };
    const auto offset = childOffset();

    // The child's handle is passed, but the top-level window must take the rectangle: 700 by 600
    // at (200, 100), so its bottom edge is 700.
    ZP_CHECK(WinNative::place(handle, {200, 100, 900, 700}));
    const RECT placed = windowRect(top.hwnd());
    ZP_CHECK_EQ(placed.left, 200L);
    ZP_CHECK_EQ(placed.bottom, 700L);
    ZP_CHECK(WinNative::move(handle, {210, 110, 810, 610}));
    ZP_CHECK_EQ(windowRect(top.hwnd()).right, 810L);
    // The child kept its place inside the window.
    ZP_CHECK(childOffset() == offset);

    // Minimised and behind another window, the parent has to be both restored and activated before
    // the two checks below can pass.
    ShowWindow(top.hwnd(), SW_MINIMIZE);
    SetForegroundWindow(other.hwnd());
    ZP_CHECK(WinNative::bringToFront(handle));
    ZP_CHECK(!IsIconic(top.hwnd()));
    ZP_CHECK(GetForegroundWindow() == top.hwnd());
}

ZP_TEST(placeShowsAHiddenWindowWithoutActivatingIt)
{
    TestWindow active;
    // Another window is given the foreground before the hidden one exists, so the last check can
    // tell showing from activating.
    SetForegroundWindow(active.hwnd());
    TestWindow hidden(L"ZpTestWindow", false);
    ZP_REQUIRE(hidden.hwnd());
    ZP_CHECK(WinNative::place(hidden.handle(), {100, 100, 300, 300}));
    ZP_CHECK(IsWindowVisible(hidden.hwnd()));
    ZP_CHECK(GetForegroundWindow() != hidden.hwnd());
}

ZP_TEST(placeRestoresAMinimisedWindow)
{
    TestWindow window;
    ShowWindow(window.hwnd(), SW_MINIMIZE);
    // Without a window that is really minimised, the checks after place() would prove nothing
    // about restoring.
    ZP_REQUIRE(IsIconic(window.hwnd()));
    ZP_CHECK(WinNative::place(window.handle(), {40, 30, 440, 330}));
    ZP_CHECK(!IsIconic(window.hwnd()));
    ZP_CHECK_EQ(windowRect(window.hwnd()).left, 40L);
}

ZP_TEST(moveRoundsLikePlace)
{
    TestWindow window;
    ZP_CHECK(WinNative::move(window.handle(), {10.5, 20.4, 110.5, 220.6}));
    const RECT rc = windowRect(window.hwnd());
    ZP_CHECK_EQ(rc.left, 11L);
    ZP_CHECK_EQ(rc.top, 20L);
    ZP_CHECK_EQ(rc.right - rc.left, 100L);
    ZP_CHECK_EQ(rc.bottom - rc.top, 200L);
}

ZP_TEST(operationsOnNoWindowFail)
{
    TestWindow window;
    const WindowHandle gone = window.handle();
    window.destroy();
    // Zero and the handle of a destroyed window must be refused alike: false from the three
    // operations that return a bool, an empty optional from dockRight().
    for (const WindowHandle hwnd : {WindowHandle(0), gone}) {
        ZP_CHECK(!WinNative::place(hwnd, {0, 0, 100, 100}, true));
        ZP_CHECK(!WinNative::move(hwnd, {0, 0, 100, 100}));
        ZP_CHECK(!WinNative::bringToFront(hwnd));
        ZP_CHECK(!WinNative::dockRight(hwnd, 320).has_value());
    }
}

ZP_TEST(bringToFrontRestoresAndActivates)
{
    TestWindow first;
    TestWindow second;
    SetForegroundWindow(second.hwnd());
    ShowWindow(first.hwnd(), SW_MINIMIZE);
    ZP_CHECK(WinNative::bringToFront(first.handle()));
    ZP_CHECK(!IsIconic(first.hwnd()));
    ZP_CHECK(GetForegroundWindow() == first.hwnd());
}

ZP_TEST(monitorOfGivesTheWindowsMonitor)
{
    TestWindow window;
    const auto areas = WinNative::monitorOf(window.handle());
    ZP_REQUIRE(areas.has_value());
    ZP_CHECK(areas->monitor.width() > 0);
    ZP_CHECK(areas->monitor.height() > 0);
    // The work area lies within the monitor.
    ZP_CHECK(areas->work.left >= areas->monitor.left);
    ZP_CHECK(areas->work.top >= areas->monitor.top);
    ZP_CHECK(areas->work.right <= areas->monitor.right);
    ZP_CHECK(areas->work.bottom <= areas->monitor.bottom);
    // The primary monitor's work area is what workArea() reports for a window on it.
    ZP_CHECK(areas->work == *WinNative::workArea());
}

ZP_TEST(dockRightRegistersAStripAtTheRightEdge)
{
    TestWindow window;
    const auto areas = WinNative::monitorOf(window.handle());
    ZP_REQUIRE(areas.has_value());
    // The fraction is there to show rounding: 320.4 is granted as 320. The areas were read before
    // docking, because docking may shrink the work area, and the strip is measured against the
    // monitor's right edge.
    const auto granted = WinNative::dockRight(window.handle(), 320.4);
    ZP_REQUIRE(granted.has_value());
    ZP_CHECK_EQ(granted->right, areas->monitor.right);
    ZP_CHECK_EQ(granted->width(), 320.0);
    ZP_CHECK(isTopmost(window.hwnd()));
    // The window must already fill the granted rectangle when dockRight() returns. Its edges are
    // whole numbers, so comparing doubles for equality is exact.
    const RECT rc = windowRect(window.hwnd());
    ZP_CHECK_EQ(double(rc.left), granted->left);
    ZP_CHECK_EQ(double(rc.right), granted->right);
    ZP_CHECK_EQ(double(rc.top), granted->top);
    ZP_CHECK_EQ(double(rc.bottom), granted->bottom);

    // Wine answers the app-bar messages but keeps the work area whole; Windows takes the strip out.
    const auto after = WinNative::monitorOf(window.handle());
    ZP_REQUIRE(after.has_value());
    ZP_CHECK(after->work.right == areas->work.right || after->work.right <= granted->left);

    // A window that is still an app bar cannot be registered twice.
    ZP_CHECK(!WinNative::dockRight(window.handle(), 320).has_value());
    // Once removed it can dock again.
    WinNative::undock(window.handle());
    ZP_CHECK(WinNative::dockRight(window.handle(), 480).has_value());
    // The registration is taken back while the window still exists, so no strip outlives it.
    WinNative::undock(window.handle());
}

ZP_TEST(undockClearsTopmostAndKeepsThePlace)
{
    // Docked (an app bar, topmost) and placed topmost without an app bar.
    for (const bool docked : {true, false}) {
        TestWindow window;
        if (docked)
            ZP_REQUIRE(WinNative::dockRight(window.handle(), 320).has_value());
        else
            ZP_REQUIRE(WinNative::place(window.handle(), {600, 0, 920, 700}, true));
        ZP_REQUIRE(isTopmost(window.hwnd()));
        // Read after docking or placing, since both move the window; undock() is then held to this
        // rectangle, not to the one the window was created with.
        const RECT before = windowRect(window.hwnd());
        WinNative::undock(window.handle());
        ZP_CHECK(!isTopmost(window.hwnd()));
        const RECT after = windowRect(window.hwnd());
        ZP_CHECK_EQ(after.left, before.left);
        ZP_CHECK_EQ(after.right, before.right);
        ZP_CHECK_EQ(after.bottom, before.bottom);
        ZP_CHECK(IsWindowVisible(window.hwnd()));
    }
}

ZP_TEST(undockOfAWindowThatIsNoAppBarIsHarmless)
{
    TestWindow window;
    // Neither call may leave anything behind that makes the dockRight() below refuse the window as
    // already registered.
    WinNative::undock(window.handle());
    WinNative::undock(0);
    ZP_CHECK(WinNative::dockRight(window.handle(), 320).has_value());
    WinNative::undock(window.handle());
}

ZP_TEST(ownWindowByClassIgnoresOtherClasses)
{
    ZP_CHECK_EQ(WinNative::ownWindow(L"ZpMainWindow"), WindowHandle(0));
    TestWindow other(L"ZpOtherWindow");
    ZP_CHECK_EQ(WinNative::ownWindow(L"ZpMainWindow"), WindowHandle(0));
    TestWindow main(L"ZpMainWindow");
    ZP_CHECK_EQ(WinNative::ownWindow(L"ZpMainWindow"), main.handle());
    // The answer follows the live windows: a handle found earlier must not be given again after
    // its window is gone.
    main.destroy();
    ZP_CHECK_EQ(WinNative::ownWindow(L"ZpMainWindow"), WindowHandle(0));
}

ZP_TEST(ownWindowSkipsInputMethodAndOwnedWindows)
{
    // This holds only while the process has no other window that would qualify, so one left over
    // from elsewhere would fail it.
    ZP_CHECK_EQ(WinNative::ownWindow(), WindowHandle(0));

    // With a window Wine adds a hidden "IME" window of the thread; below it in the Z order, a
    // hidden main window comes second in the enumeration.
    TestWindow hidden(L"ZpHiddenWindow", false);
    // Only the Z order changes. Left on top, the window could come first in the enumeration, and
    // simply taking the first one would pass.
    SetWindowPos(hidden.hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ZP_CHECK_EQ(WinNative::ownWindow(), hidden.handle());

    // A visible window wins over hidden ones; a window owned by it (a popup) is not the main one.
    TestWindow main(L"ZpMainWindow");
    // Windows keeps an owned window above its owner, so the popup is met before the main window
    // and must be skipped for having an owner.
    TestWindow owned(L"ZpPopupWindow", true, main.hwnd());
    ZP_CHECK_EQ(WinNative::ownWindow(), main.handle());
}

ZP_TEST(systemProgramsLieInTheWindowsAndSystemFolders)
{
    const std::wstring windows = WinNative::windowsFolder();
    const std::wstring system = WinNative::systemFolder();
    ZP_REQUIRE(!windows.empty());
    ZP_REQUIRE(!system.empty());
    // Callers append a backslash and the program's name, as the checks at the end do, so neither
    // folder may end in one.
    ZP_CHECK(windows.back() != L'\\');
    ZP_CHECK(system.back() != L'\\');
    // System32 lies inside the Windows folder.
    ZP_CHECK(system.size() > windows.size() + 1);
    // Only the leading part is compared, ignoring case. With C:\Windows and C:\Windows\System32
    // that is 10 characters, and the character at index 10 must be the backslash, which rules out
    // a sibling such as C:\Windows2.
    ZP_CHECK(CompareStringOrdinal(system.c_str(), int(windows.size()), windows.c_str(),
                                  int(windows.size()), TRUE) == CSTR_EQUAL);
    ZP_CHECK(system[windows.size()] == L'\\');
    // What the openers start is really there.
    const auto isFile = [](const std::wstring &path) {
        // A folder of that name does not count as a program. The failure value has all bits set,
        // so it is tested before the directory flag is read.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    ZP_CHECK(isFile(system + L"\\rundll32.exe"));
    ZP_CHECK(isFile(windows + L"\\explorer.exe"));
}
