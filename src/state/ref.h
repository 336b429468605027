#pragma once

#include <QPointer>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <stdexcept>

namespace zp {

class Container;
class ProviderBase;
class FamilyBase;

namespace detail {
class Element;

// Shared between an element and the Refs handed to its builds; a Ref outlives neither safely
// nor silently: once the element is gone or rebuilt, the Ref says so.
struct RefState {
    Element *element = nullptr; // null once the element is disposed
    quint64 generation = 0;     // bumped on every rebuild, invalidation and disposal
};
} // namespace detail

// A Ref used after its build was superseded (watch after the provider was rebuilt or disposed).
class StaleRefError final : public std::logic_error {
public:
    StaleRefError() : std::logic_error("provider ref used after its build was superseded") {}
};

// A provider's handle on the container during a build (and, for notifiers, in operations).
// Cheap to copy. Future builds take it by value so a coroutine may keep it across co_await;
// check isCurrent() after each co_await before acting on its behalf.
class Ref final {
public:
    explicit Ref(std::shared_ptr<detail::RefState> state);

    // Value now, and rebuild this provider when it changes. Works with providers, future
    // providers (AsyncValue), notifier providers (state) and p.select(fn).
    template <class W> auto watch(const W &watchable) const;
    // Value now, no dependency. Also reads a controller: ref.read(p.notifier()).
    template <class W> decltype(auto) read(const W &watchable) const;
    // fn(prev, next) on every change of the value, for as long as this build stands.
    template <class W, class Fn> void listen(const W &watchable, Fn &&fn) const;

    // Runs when this build is superseded (rebuild, invalidation) or the provider is disposed.
    void onDispose(std::function<void()> fn) const;

    void invalidate(const ProviderBase &provider) const;
    void invalidate(const FamilyBase &family) const; // every member of a family
    void invalidateSelf() const;
    template <class P> auto refresh(const P &provider) const; // invalidate, then read the new value

    // False once the provider was rebuilt, invalidated or disposed since this build began.
    [[nodiscard]] bool isCurrent() const;
    // Throws StaleRefError when the provider is gone.
    [[nodiscard]] Container &container() const;

private:
    detail::Element &current() const; // throws StaleRefError when not current
    detail::Element &alive() const;   // throws StaleRefError when disposed

    std::shared_ptr<detail::RefState> m_state;
    quint64 m_generation;
};

// A listener registration. The listener also ends with its context object; cancel() ends it
// earlier. Destroying the handle does not cancel.
class Subscription final {
public:
    Subscription() = default;
    Subscription(QPointer<QObject> anchor, std::shared_ptr<bool> active,
                 std::function<void()> cancel);
    void cancel();
    [[nodiscard]] bool isActive() const;

private:
    QPointer<QObject> m_anchor; // the container's; null once the container is gone
    std::shared_ptr<bool> m_active;
    std::function<void()> m_cancel;
};

} // namespace zp
