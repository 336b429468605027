#pragma once

#include <QCoroTask>
#include <QString>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace zp {

// The one way a test awaits a task. QCoro::waitFor never returns when the task throws and hangs
// on a task that ends without suspending, so tests start the task here and let the event loop
// turn until it has ended (QTRY_VERIFY(outcome->done), or finish()).
namespace test {

// How a task ended: set once it has run to its end, with its value or the exception it threw.
template <class T = void> struct Outcome {
    // A void task's value is `true` once it ended without an exception.
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

    bool done = false;
    std::optional<Value> value;
    std::exception_ptr error;

    [[nodiscard]] bool failed() const { return error != nullptr; }

    // The exception the task ended with, as E; throws std::logic_error when it ended otherwise,
    // which fails the test that expected E.
    template <class E> [[nodiscard]] E errorAs() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
        }
        throw std::logic_error("the task did not end with the expected exception");
    }

    // The message of the exception it ended with when that was an E; none otherwise.
    template <class E> [[nodiscard]] std::optional<QString> messageOf() const
    {
        if (!failedWith<E>())
            return std::nullopt;
        return errorAs<E>().message();
    }

    template <class E> [[nodiscard]] bool failedWith() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const E &) {
            return true;
        } catch (...) {
        }
        return false;
    }
};

namespace detail {

// Shared ownership: a test that gives up early must not leave the task writing into a dead
// outcome.
template <class T>
[[nodiscard]] QCoro::Task<void> keepEnd(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value = true;
        } else {
            out->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

} // namespace detail

// Starts the task now and keeps how it ends.
template <class T> [[nodiscard]] std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    // Not awaited: the task runs on through the event loop and fills `out` as it ends.
    (void)detail::keepEnd(std::move(task), out);
    return out;
}

inline constexpr int kTaskTimeoutMs = 20000;

// Runs the task to its end on the event loop: its value, or its exception rethrown; throws
// std::runtime_error when it has not ended within the time-out.
template <class T> T finish(QCoro::Task<T> task, int timeoutMs = kTaskTimeoutMs)
{
    auto out = start(std::move(task));
    if (!QTest::qWaitFor([&out] { return out->done; }, timeoutMs))
        throw std::runtime_error("the task did not end in time");
    if (out->error)
        std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out->value);
}

// Whether the task ended within the time-out without an exception.
template <class T> [[nodiscard]] bool succeeds(QCoro::Task<T> task, int timeoutMs = kTaskTimeoutMs)
{
    auto out = start(std::move(task));
    return QTest::qWaitFor([&out] { return out->done; }, timeoutMs) && !out->error;
}

} // namespace test

} // namespace zp
