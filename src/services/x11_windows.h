#pragma once

// Other programs' windows on the X server of DISPLAY, by their X window id, in physical pixels.
// Kept free of Qt types: Xlib's macros must never meet Qt's headers.

#include <cstdint>

namespace zp::x11 {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The window still exists on the server.
[[nodiscard]] bool windowExists(std::uint64_t window);
// Moves and sizes the top-level window that holds `window` (an editor's handle is often one of
// its inner windows) and maps it; false when there is no display or no such window.
bool place(std::uint64_t window, const Rect &rect);
// Raises that top-level window and gives it the keyboard focus.
bool raise(std::uint64_t window);
// A window manager runs on the server (it names its own window on the root).
[[nodiscard]] bool windowManagerRunning();
// Where that top-level window is now; false when it cannot be told.
bool geometry(std::uint64_t window, Rect *out);

} // namespace zp::x11
