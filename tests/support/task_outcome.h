#pragma once

#include <QCoro/QCoroTask>

#include <exception>

namespace zp::test {

// How a task ended: set once it has run to its end, with the exception it threw, if any.
struct Outcome {
    bool done = false;
    std::exception_ptr error;
};

// Awaits `task` and keeps its end; QCoro::waitFor hangs on a task that ends without suspending.
inline QCoro::Task<void> keep(QCoro::Task<void> task, Outcome *outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

} // namespace zp::test
