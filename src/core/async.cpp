/*
 * Runs coroutine steps so that their exceptions end as log lines: startDetached wraps the task in
 * awaitLogged, which awaits it and hands whatever it catches to logFailure.
 */
#include "core/async.h"

namespace zp {

void logFailure(const QLoggingCategory &category, const char *what, std::exception_ptr error)
{
    try {
        // Rethrowing is how the type behind the pointer is found; error must not be null here.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qCWarning(category, "%s failed: %s", what, e.what());
    } catch (...) {
        qCWarning(category, "%s failed", what);
    }
}

[[nodiscard]] QCoro::Task<void> awaitLogged(QCoro::Task<void> step,
                                            const QLoggingCategory &category, const char *what)
{
    try {
        // category is a reference kept across the suspension, so it must outlive the step too.
        co_await std::move(step);
    } catch (...) {
        logFailure(category, what, std::current_exception());
    }
}

void startDetached(QCoro::Task<void> task, const QLoggingCategory &category, const char *what)
{
    // Dropping the handle leaves the coroutine running to its end.
    QCoro::Task<void> guarded = awaitLogged(std::move(task), category, what);
    (void)guarded;
}

} // namespace zp
