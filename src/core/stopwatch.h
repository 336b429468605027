#pragma once

#include "core/clock.h"

#include <chrono>

namespace zp {

// Elapsed time that can be paused and resumed, read from a clock's monotonic time (QElapsedTimer
// cannot pause, and a fake clock drives this one in tests).
class Stopwatch {
public:
    explicit Stopwatch(const Clock &clock = Clock::system()) : m_clock(&clock) {}

    // Starts or resumes; a running stopwatch goes on.
    void start();
    // Pauses, keeping what has elapsed.
    void stop();
    // Back to zero; a running stopwatch keeps running from now.
    void reset();

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] std::chrono::milliseconds elapsed() const;

private:
    const Clock *m_clock;
    bool m_running = false;
    qint64 m_since = 0;  // monotonic ms at the last start while running
    qint64 m_banked = 0; // ms of earlier runs
};

} // namespace zp
