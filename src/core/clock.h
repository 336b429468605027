#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <memory>

namespace zp {

// A timer behind an interface, so that timed behaviour can be driven by a fake clock in tests.
class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Timer() override = default;

    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;
    [[nodiscard]] virtual bool isSingleShot() const = 0;

Q_SIGNALS:
    void timeout();
};

// Wall time, a monotonic time and timers from one source.
class Clock {
public:
    virtual ~Clock() = default;

    [[nodiscard]] virtual QDateTime now() const = 0;
    // Milliseconds since an arbitrary start; never goes backwards.
    [[nodiscard]] virtual qint64 monotonicMs() const = 0;
    [[nodiscard]] virtual std::unique_ptr<Timer> createTimer() = 0;

    // The real clock, alive for the whole run.
    static Clock &system();
};

} // namespace zp
