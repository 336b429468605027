/*
 * Makes the Qt clipboard guard the platform's, on the caller's clock.
 */
#include "services/clipboard_guard.h"

#include "services/qt_clipboard_guard.h"

namespace zp {

std::unique_ptr<ClipboardGuard> createClipboardGuard(Clock &clock)
{
    return std::make_unique<QtClipboardGuard>(clock);
}

} // namespace zp
