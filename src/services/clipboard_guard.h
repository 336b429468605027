#pragma once

#include "core/clock.h"

#include <memory>

namespace zp {

// Keeps the system clipboard empty while a typing test runs and counts what was put on it after
// the first successful wipe ("clipboard_cleared"). The clipboard is checked every kTickMs.
class ClipboardGuard {
public:
    static constexpr int kTickMs = 60;

    virtual ~ClipboardGuard() = default;
    // Ignored while running; otherwise the count restarts at 0 and the clipboard is emptied.
    virtual void start() = 0;
    // Counters keep their values after the stop.
    virtual void stop() = 0;
    [[nodiscard]] virtual int wipes() const = 0;
};

// The platform's guard, ticking on timers of `clock`.
[[nodiscard]] std::unique_ptr<ClipboardGuard> createClipboardGuard(Clock &clock);

} // namespace zp
