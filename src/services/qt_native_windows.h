#pragma once

#include "services/native_windows.h"

namespace zp {

// NativeWindows over Qt for platforms without the Win32 calls: it reaches only the program's own
// main window, and there is no mechanism to reserve a strip of the screen (dockRight gives none).
class QtNativeWindows final : public NativeWindows {
public:
    explicit QtNativeWindows(std::function<QWidget *()> mainWindow);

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
    // The main window when `window` is its handle, else null (a foreign window).
    [[nodiscard]] QWidget *own(WId window) const;
    void setGeometryPhysical(QWidget *widget, const QRectF &rect);

    std::function<QWidget *()> m_mainWindow;
};

} // namespace zp
