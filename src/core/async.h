#pragma once

// The one way to run a coroutine that nobody awaits, and to await a step whose failure must not
// stop its caller.
//
// Lifetime rule for member coroutines: a QPointer to the owner, taken before the first co_await
// and checked after every one (an owner that can end before it dies: its LifetimeGuard instead).

#include <QLoggingCategory>

#include <QCoroTask>

#include <exception>

namespace zp {

// Awaits the step; a failure is logged under the category as "<what> failed: <reason>" and goes
// no further. `what` must outlive the step (a string literal).
[[nodiscard]] QCoro::Task<void> awaitLogged(QCoro::Task<void> step,
                                            const QLoggingCategory &category, const char *what);

// Starts the task and returns at its first suspension. A failure is logged as with awaitLogged;
// no exception ever reaches the event loop.
void startDetached(QCoro::Task<void> task, const QLoggingCategory &category, const char *what);

namespace detail {
template <typename T> [[nodiscard]] QCoro::Task<void> discardResult(QCoro::Task<T> task)
{
    (void)co_await std::move(task);
}
} // namespace detail

// The same for a task with a result that nobody needs.
template <typename T>
void startDetached(QCoro::Task<T> task, const QLoggingCategory &category, const char *what)
{
    startDetached(detail::discardResult(std::move(task)), category, what);
}

// Writes "<what> failed: <reason>" for the exception being handled.
void logFailure(const QLoggingCategory &category, const char *what, std::exception_ptr error);

} // namespace zp
