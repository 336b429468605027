#pragma once

// Keeps the clipboard empty while a typing test runs and counts how often something was put on it.
// The owner drives the checks: start(), then tick() every kTickMs while running(), then stop().

#include <cstdint>
#include <functional>

namespace zp::win32 {

class WinClipboardGuard final {
public:
    static constexpr int kTickMs = 60;

    // The clipboard as the guard sees it; the default is the system clipboard (WinNative).
    struct Clipboard {
        std::function<bool()> empty;
        std::function<std::uint32_t()> sequence;
    };

    WinClipboardGuard();
    explicit WinClipboardGuard(Clipboard clipboard);

    // A running guard ignores start(). Otherwise the count restarts at 0 and the clipboard is
    // emptied at once; the last sequence number seen is kept from an earlier run.
    void start();
    // One periodic check: a changed sequence number empties the clipboard again and, once a wipe
    // has ever succeeded, counts one more wipe, even when this wipe fails.
    void tick();
    // The counters keep their values so they can be read after the stop.
    void stop();

    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] int wipes() const { return m_wipes; }
    // The sequence number read right after the last successful wipe; -1 before one succeeded.
    [[nodiscard]] std::int64_t lastSequence() const { return m_lastSequence; }

private:
    void wipe();

    Clipboard m_clipboard;
    std::int64_t m_lastSequence = -1;
    int m_wipes = 0;
    bool m_running = false;
};

} // namespace zp::win32
