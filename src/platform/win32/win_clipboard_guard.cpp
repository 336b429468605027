/*
 * Each tick compares the clipboard's sequence number with the one stored after the last successful
 * wipe, and a difference triggers another wipe.
 */
#include "platform/win32/win_clipboard_guard.h"

#include "platform/win32/win_native.h"

#include <utility>

namespace zp::win32 {

WinClipboardGuard::WinClipboardGuard()
    : WinClipboardGuard(Clipboard{&WinNative::emptyClipboard, &WinNative::clipboardSequence})
{}

WinClipboardGuard::WinClipboardGuard(Clipboard clipboard) : m_clipboard(std::move(clipboard)) {}

void WinClipboardGuard::start()
{
    if (m_running)
        return;
    m_running = true;
    m_wipes = 0;
    wipe();
}

void WinClipboardGuard::tick()
{
    if (!m_running)
        return;
    // Widened to 64 bits, an unsigned 32-bit number can never equal the initial -1, so ticks keep
    // trying until a first wipe succeeds.
    if (std::int64_t(m_clipboard.sequence()) == m_lastSequence)
        return;
    const std::int64_t previous = m_lastSequence;
    wipe();
    if (previous != -1)
        ++m_wipes;
}

void WinClipboardGuard::stop()
{
    m_running = false;
}

void WinClipboardGuard::wipe()
{
    // Emptying changes the sequence number, so it is read afterwards.
    if (m_clipboard.empty())
        m_lastSequence = m_clipboard.sequence();
}

} // namespace zp::win32
