#pragma once

#include <QObject>

#include <QCoroSignal>
#include <QCoroTask>

namespace zp {

namespace test {

// Holds a fake's call until the test opens it; each wait ends on the next open().
class Gate final : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// Waits for the gate to open; goes straight through without one.
[[nodiscard]] inline QCoro::Task<void> pass(Gate *gate)
{
    if (gate != nullptr)
        co_await qCoro(gate, &Gate::opened);
}

} // namespace test

} // namespace zp
