#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zp {

// A result a test hands over by hand: fetches co_await it, the test calls resolve() or reject().
template <class T> class Pending {
public:
    Pending() : m_state(std::make_shared<State>()) {}
    Pending(const Pending &) = delete;
    Pending &operator=(const Pending &) = delete;
    // An abandoned result fails its waiter, so no coroutine is left hanging.
    ~Pending()
    {
        if (m_state->waiter)
            reject(std::make_exception_ptr(std::runtime_error("abandoned")));
    }

    void resolve(T value)
    {
        m_state->value.emplace(std::move(value));
        wake();
    }
    void reject(std::exception_ptr error)
    {
        m_state->error = std::move(error);
        wake();
    }
    [[nodiscard]] bool awaited() const { return bool(m_state->waiter); }

    struct Awaiter {
        std::shared_ptr<typename Pending::State> state;
        bool await_ready() const { return state->value || state->error; }
        void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
        T await_resume()
        {
            if (state->error)
                std::rethrow_exception(state->error);
            return *state->value;
        }
    };
    Awaiter operator co_await() const { return Awaiter{m_state}; }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };
    void wake()
    {
        if (auto h = std::exchange(m_state->waiter, {}))
            h.resume();
    }
    std::shared_ptr<State> m_state;
};

} // namespace zp
