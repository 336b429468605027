#pragma once

// Windows, monitors, the application bar and the clipboard through the Win32 API. Every operation
// works in physical screen pixels; no Qt types so it can be cross-compiled and tested on its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zp::win32 {

// A pointer-sized window handle; 0 means no window.
using WindowHandle = std::uintptr_t;

// Left, top, right, bottom in physical pixels.
struct Rect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    [[nodiscard]] double width() const { return right - left; }
    [[nodiscard]] double height() const { return bottom - top; }
    bool operator==(const Rect &) const = default;
};

struct MonitorAreas {
    Rect monitor; // the whole monitor
    Rect work;    // less the taskbar and registered app bars
};

// What SetWindowPos and MoveWindow receive for a rectangle.
struct WindowBox {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    bool operator==(const WindowBox &) const = default;
};

// Nearest whole number, halves away from zero, as a 32-bit value.
[[nodiscard]] int roundCoordinate(double value);

// Position rounded; width and height computed as doubles first, then rounded.
[[nodiscard]] WindowBox windowBox(const Rect &rect);

class WinNative final {
public:
    WinNative() = delete;

    // The primary monitor's work area.
    [[nodiscard]] static std::optional<Rect> workArea();
    [[nodiscard]] static bool windowExists(WindowHandle hwnd);
    // bringToFront, place and move act on the top-level window of the handle they are given.
    // Restores a minimised window, then asks for the foreground.
    static bool bringToFront(WindowHandle hwnd);
    // Shown, frame recalculated, not activated; without topmost a topmost window loses that state.
    static bool place(WindowHandle hwnd, const Rect &rect, bool topmost = false);
    static bool move(WindowHandle hwnd, const Rect &rect);
    [[nodiscard]] static std::optional<MonitorAreas> monitorOf(WindowHandle hwnd);
    // Registers the window as an app bar on the right edge of its monitor, `width` physical pixels
    // wide, places it topmost there and returns the strip Windows granted. Until undock the window
    // takes the strip anew when the shell says the screen's layout changed; the strip is given back
    // when the window is destroyed or the program crashes (an unhandled exception,
    // std::terminate or abort).
    static std::optional<Rect> dockRight(WindowHandle hwnd, double width);
    // Removes the app bar, if the window is one, and clears its topmost state (HWND_NOTOPMOST):
    // Qt never does that for a state it did not set itself.
    static void undock(WindowHandle hwnd);
    // The first top-level window of this process with that window class, 0 when none.
    [[nodiscard]] static WindowHandle ownWindow(std::wstring_view className);
    // The first top-level window of this process that is not an input-method helper window
    // (visible ones first), 0 when none.
    [[nodiscard]] static WindowHandle ownWindow();
    [[nodiscard]] static std::uint32_t clipboardSequence();
    static bool emptyClipboard();
    // The shared Windows folder and its system folder (System32), without a trailing backslash;
    // empty when Windows does not say. Programs of the system are started from these, never
    // looked up through the search path.
    [[nodiscard]] static std::wstring windowsFolder();
    [[nodiscard]] static std::wstring systemFolder();
};

} // namespace zp::win32
