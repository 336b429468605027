/*
 * Keeps time as a start moment plus elapsed milliseconds, and advance() steps the elapsed part
 * from one due timer to the next. Timers belong to their callers; the clock holds only QPointers,
 * which turn null when a timer is destroyed.
 */
#include "fake_clock.h"

#include <algorithm>

namespace zp {

namespace test {

FakeClock::FakeClock(QDateTime start) : m_start(std::move(start)) {}

FakeClock::~FakeClock() = default;

QDateTime FakeClock::now() const
{
    return m_start.addMSecs(m_ms);
}

std::unique_ptr<Timer> FakeClock::createTimer()
{
    auto timer = std::make_unique<FakeTimer>(this);
    m_timers.emplace_back(timer.get());
    return timer;
}

void FakeClock::setNow(const QDateTime &wall)
{
    // Takes off the elapsed time so that now() gives `wall` exactly while monotonicMs() does not
    // jump.
    m_start = wall.addMSecs(-m_ms);
}

int FakeClock::activeTimers() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(),
                             [](const auto &t) { return t && t->isActive(); }));
}

void FakeClock::advance(std::chrono::milliseconds by)
{
    const qint64 end = m_ms + by.count();
    for (;;) {
        // A handler may create, stop or destroy timers, so each round scans afresh and fires one.
        std::erase_if(m_timers, [](const auto &t) { return t.isNull(); });
        FakeTimer *next = nullptr;
        for (const auto &t : m_timers) {
            if (t && t->m_active && t->m_due <= end && (!next || t->m_due < next->m_due))
                next = t.data();
        }
        if (!next)
            break;
        m_ms = std::max(m_ms, next->m_due);
        // State is settled before the signal, so a handler can restart the timer. A repeating
        // interval of 0 counts as 1 ms, or the loop would never reach `end`.
        if (next->m_singleShot)
            next->m_active = false;
        else
            next->m_due = m_ms + std::max<qint64>(next->m_interval, 1);
        Q_EMIT next->timeout();
    }
    m_ms = end;
}

void FakeTimer::start(std::chrono::milliseconds interval)
{
    m_interval = interval.count();
    m_due = m_clock->m_ms + m_interval;
    m_active = true;
}

} // namespace test

} // namespace zp
