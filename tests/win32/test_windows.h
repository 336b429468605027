#pragma once

// Plain top-level windows for the Win32 tests, destroyed with their holder.

#include <windows.h>

#include <cstdint>

namespace zp::wintest {

class TestWindow {
public:
    explicit TestWindow(const wchar_t *className = L"ZpTestWindow", bool visible = true,
                        HWND owner = nullptr)
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        RegisterClassW(&wc); // fails harmlessly when the class is already there
        // A popup, like a frameless panel, has no minimum tracking size to clamp the tests' sizes.
        m_hwnd = CreateWindowExW(0, className, L"test", WS_POPUP, 50, 60, 400, 300, owner, nullptr,
                                 wc.hInstance, nullptr);
        if (m_hwnd && visible)
            ShowWindow(m_hwnd, SW_SHOWNORMAL);
    }
    ~TestWindow() { destroy(); }
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    void destroy()
    {
        if (m_hwnd)
            DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
    }
    [[nodiscard]] HWND hwnd() const { return m_hwnd; }
    [[nodiscard]] std::uintptr_t handle() const { return reinterpret_cast<std::uintptr_t>(m_hwnd); }

private:
    HWND m_hwnd = nullptr;
};

inline RECT windowRect(HWND hwnd)
{
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    return rc;
}

inline bool isTopmost(HWND hwnd)
{
    return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

} // namespace zp::wintest
