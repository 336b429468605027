#pragma once

// Windows, monitors and the right-edge panel strip of the platform, in physical screen pixels.
// Windows: the Win32 calls of platform/win32. Linux: the program's own windows through Qt.

#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace zp {

struct MonitorAreas {
    QRectF monitor; // the whole monitor
    QRectF work;    // less the taskbar and reserved strips
};

class NativeWindows {
public:
    virtual ~NativeWindows() = default;

    // The primary monitor's work area.
    [[nodiscard]] virtual std::optional<QRectF> workArea() = 0;
    [[nodiscard]] virtual bool windowExists(WId window) = 0;
    virtual bool bringToFront(WId window) = 0;
    // Shown and not activated; without `topmost` a window loses its stay-on-top state.
    virtual bool place(WId window, const QRectF &rect, bool topmost) = 0;
    virtual bool move(WId window, const QRectF &rect) = 0;
    [[nodiscard]] virtual std::optional<MonitorAreas> monitorOf(WId window) = 0;
    // Reserves a strip `width` wide at the right edge of the window's monitor and puts the window
    // there; none when the platform refuses or has no such mechanism.
    virtual std::optional<QRectF> dockRight(WId window, double width) = 0;
    // Releases the strip dockRight reserved, if any, and ends the stay-on-top state that dockRight
    // or a topmost place gave the window.
    virtual void undock(WId window) = 0;
    // The program's own main window, 0 when there is none.
    [[nodiscard]] virtual WId ownWindow() = 0;
};

// The platform's implementation; `mainWindow` gives the program's main window (may give null).
[[nodiscard]] std::unique_ptr<NativeWindows>
createNativeWindows(std::function<QWidget *()> mainWindow);

} // namespace zp
