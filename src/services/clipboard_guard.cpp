/*
 * Picks the clipboard guard at compile time: the Windows adapter on Windows, the Qt one elsewhere.
 */
#include "services/clipboard_guard.h"

#include "services/qt_clipboard_guard.h"
#include "services/win_clipboard_guard_adapter.h"

std::unique_ptr<ClipboardGuard> createClipboardGuard(Clock &clock)
{
#ifdef Q_OS_WIN
    return std::make_unique<WinClipboardGuardAdapter>(clock);
#else
    return std::make_unique<QtClipboardGuard>(clock);
#endif
}
