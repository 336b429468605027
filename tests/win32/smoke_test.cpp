// The Win32 environment the layer relies on: a work area and a window of our own that can be found
// by process id.

#include "win32_test.h"

#include <windows.h>

#include <vector>

namespace {

LRESULT CALLBACK plainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND createWindow()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = &plainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZpSmokeWindow";
    // The result is not checked here: without the class, CreateWindowExW returns null, and the
    // test's ZP_REQUIRE stops on that.
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"smoke", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300,
                           nullptr, nullptr, wc.hInstance, nullptr);
}

// EnumWindows calls this for each top-level window, with the caller's vector passed through lp.
// Returning TRUE keeps the search going, so windows of other processes are skipped without ending
// it.
BOOL CALLBACK collectOwn(HWND hwnd, LPARAM lp)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId())
        reinterpret_cast<std::vector<HWND> *>(lp)->push_back(hwnd);
    return TRUE;
}

} // namespace

ZP_TEST(workAreaIsNonEmpty)
{
    RECT area{};
    // Ends the test on failure, as the zeroed rectangle would say nothing about the work area.
    ZP_REQUIRE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    ZP_CHECK(area.right - area.left > 0);
    ZP_CHECK(area.bottom - area.top > 0);
}

ZP_TEST(ownWindowIsFoundByProcessId)
{
    HWND hwnd = createWindow();
    ZP_REQUIRE(hwnd != nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);

    std::vector<HWND> own;
    EnumWindows(&collectOwn, reinterpret_cast<LPARAM>(&own));
    bool found = false;
    // The process may own other top-level windows too, so the list is searched for this handle,
    // not compared by length.
    for (HWND w : own)
        found = found || w == hwnd;
    ZP_CHECK(found);
    DestroyWindow(hwnd);
}
