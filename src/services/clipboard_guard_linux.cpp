#include "services/clipboard_guard.h"

#include "services/qt_clipboard_guard.h"

std::unique_ptr<ClipboardGuard> createClipboardGuard(Clock &clock)
{
    return std::make_unique<QtClipboardGuard>(clock);
}
