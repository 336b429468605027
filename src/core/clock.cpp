/*
 * Implements the real clock and its timers over Qt. Wall time is read afresh on each call,
 * monotonic time counts from the clock's construction, and a timer passes on the timeout of the
 * QTimer it wraps.
 */
#include "core/clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace zp {

namespace {

class SystemTimer final : public Timer {
public:
    SystemTimer()
    {
        // Qt's default coarse timers may be about 5% off; precise ones aim for millisecond
        // accuracy.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Timer::timeout);
    }
    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }
    bool isSingleShot() const override { return m_timer.isSingleShot(); }

private:
    QTimer m_timer;
};

class SystemClock final : public Clock {
public:
    SystemClock() { m_elapsed.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_elapsed.elapsed(); }
    std::unique_ptr<Timer> createTimer() override { return std::make_unique<SystemTimer>(); }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

Clock &Clock::system()
{
    // Built on the first call, which is also where monotonicMs starts counting.
    static SystemClock clock;
    return clock;
}

} // namespace zp
