#pragma once

#include "services/clipboard_guard.h"

namespace zp::test {

// A guard that only records whether it runs; the test sets the wipe count.
class FakeClipboardGuard final : public ClipboardGuard {
public:
    bool running = false;
    int starts = 0;
    int stops = 0;
    int wipeCount = 0;

    void start() override
    {
        if (running)
            return;
        running = true;
        ++starts;
    }
    void stop() override
    {
        running = false;
        ++stops;
    }
    [[nodiscard]] int wipes() const override { return wipeCount; }
};

} // namespace zp::test
