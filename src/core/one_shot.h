#pragma once

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace zp {

// A result that arrives once (a page popped, a dialog closed) and can be awaited as a task.
// complete() resumes the waiter at once, on the caller's stack: call it last, after all
// bookkeeping.
template <class T> class OneShot {
public:
    OneShot() : m_state(std::make_shared<State>()) {}

    // Later calls are ignored.
    void complete(T value)
    {
        if (m_state->value)
            return;
        m_state->value.emplace(std::move(value));
        if (auto h = std::exchange(m_state->waiter, {}))
            h.resume();
    }
    [[nodiscard]] bool isDone() const { return m_state->value.has_value(); }

    // One waiter at most.
    [[nodiscard]] QCoro::Task<T> wait() const { return waitFor(m_state); }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        T await_resume() { return *state->value; }
    };
    [[nodiscard]] static QCoro::Task<T> waitFor(std::shared_ptr<State> state)
    {
        // A named awaiter: GCC 12 may destroy a temporary one twice across the suspension.
        Awaiter awaiter{std::move(state)};
        co_return co_await awaiter;
    }

    std::shared_ptr<State> m_state;
};

} // namespace zp
