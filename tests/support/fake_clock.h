#pragma once

#include "core/clock.h"

#include <QPointer>

#include <vector>

namespace zp {

namespace test {

// A clock that moves only when a test advances it; due timers fire in time order.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    ~FakeClock() override;

    QDateTime now() const override;
    qint64 monotonicMs() const override { return m_ms; }
    std::unique_ptr<Timer> createTimer() override;

    // Moves time forward, firing every timer that falls due on the way, each at its own time.
    void advance(std::chrono::milliseconds by);
    void setNow(const QDateTime &wall);
    [[nodiscard]] int activeTimers() const;

private:
    friend class FakeTimer;
    QDateTime m_start;
    qint64 m_ms = 0;
    std::vector<QPointer<class FakeTimer>> m_timers;
};

class FakeTimer final : public Timer {
    Q_OBJECT
public:
    explicit FakeTimer(FakeClock *clock) : m_clock(clock) {}
    void start(std::chrono::milliseconds interval) override;
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }
    bool isSingleShot() const override { return m_singleShot; }

private:
    friend class FakeClock;
    FakeClock *m_clock;
    bool m_active = false;
    bool m_singleShot = false;
    qint64 m_interval = 0;
    qint64 m_due = 0;
};

} // namespace test

} // namespace zp
