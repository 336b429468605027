/*
 * Declares the adapter that answers window requests through Win32. It holds no window state, only
 * the callback that finds the main window.
 */
#pragma once

#include "services/native_windows.h"

namespace zp {

// NativeWindows over the Win32 layer (platform/win32/win_native.h).
class WinNativeWindows final : public NativeWindows {
public:
    explicit WinNativeWindows(std::function<QWidget *()> mainWindow);

    std::optional<QRectF> workArea() override;
    bool windowExists(WId window) override;
    bool bringToFront(WId window) override;
    bool place(WId window, const QRectF &rect, bool topmost) override;
    bool move(WId window, const QRectF &rect) override;
    std::optional<MonitorAreas> monitorOf(WId window) override;
    std::optional<QRectF> dockRight(WId window, double width) override;
    void undock(WId window) override;
    WId ownWindow() override;

private:
    // Asked anew on each ownWindow() call, so no widget pointer is kept. It may be empty or return
    // null.
    std::function<QWidget *()> m_mainWindow;
};

} // namespace zp
