#pragma once

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace zp::test {

// The end of a task started by a test: its value or its exception, once done.
template <class T> struct Outcome {
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;

    // The exception the task ended with, as E; fails the test's expectations by throwing
    // std::logic_error when it ended otherwise.
    template <class E> [[nodiscard]] E errorAs() const
    {
        try {
            if (error) {
                std::rethrow_exception(error);
            }
        } catch (const E &e) {
            return e;
        } catch (...) {
        }
        throw std::logic_error("the task did not end with the expected exception");
    }
    template <class E> [[nodiscard]] bool failedWith() const
    {
        try {
            (void)errorAs<E>();
            return true;
        } catch (const std::logic_error &) {
            return false;
        }
    }
};

template <class T> QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value = true;
        } else {
            out->value = co_await std::move(task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Starts the task now; QTRY_VERIFY(outcome->done) waits for it without a nested loop.
template <class T> std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    runInto(std::move(task), out);
    return out;
}

} // namespace zp::test
