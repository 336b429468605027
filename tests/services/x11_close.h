#pragma once

#include <cstdint>

namespace zp::test {

// Asks the top-level window that holds `window` to close, as a window manager does when its
// close button is clicked (WM_DELETE_WINDOW); false when there is no display or no such window.
bool askWindowToClose(std::uint64_t window);

} // namespace zp::test
