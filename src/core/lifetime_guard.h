#pragma once

#include <memory>

namespace zp {

// The one lifetime guard of an object whose coroutines may outlive it. A coroutine takes a watch
// before its first co_await and asks it after every one; once the owner has ended it (in its
// dispose, and first thing in its destructor, so that what the teardown resumes finds it gone
// too) or is destroyed, the coroutine returns without touching the owner.
class LifetimeGuard final {
public:
    // Readable after the owner is gone: it shares the flag, not the owner.
    class Watch {
    public:
        [[nodiscard]] bool gone() const { return *m_ended; }

    private:
        friend class LifetimeGuard;
        explicit Watch(std::shared_ptr<const bool> ended) : m_ended(std::move(ended)) {}
        std::shared_ptr<const bool> m_ended;
    };

    LifetimeGuard() = default;
    ~LifetimeGuard() { end(); }
    LifetimeGuard(const LifetimeGuard &) = delete;
    LifetimeGuard &operator=(const LifetimeGuard &) = delete;

    [[nodiscard]] Watch watch() const { return Watch(m_ended); }
    void end() { *m_ended = true; }
    [[nodiscard]] bool ended() const { return *m_ended; }

private:
    std::shared_ptr<bool> m_ended = std::make_shared<bool>(false);
};

} // namespace zp
