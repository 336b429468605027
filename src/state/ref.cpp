/*
 * Ties a Ref to the one build it was made for: the constructor copies the element's generation
 * number, and a later mismatch marks the Ref as stale. Registering cleanup and invalidating ask
 * just that the element still exists, so an operation begun by an earlier build can still use
 * them.
 */
#include "state/ref.h"

#include "state/container.h"

namespace zp {

Ref::Ref(std::shared_ptr<detail::RefState> state)
    : m_state(std::move(state)), m_generation(m_state->generation)
{}

bool Ref::isCurrent() const
{
    // With generation 3 copied at construction, a rebuild that bumps the shared count to 4 makes
    // this false.
    return m_state->element != nullptr && m_state->generation == m_generation;
}

detail::Element &Ref::current() const
{
    if (!isCurrent())
        throw StaleRefError();
    return *m_state->element;
}

detail::Element &Ref::alive() const
{
    if (m_state->element == nullptr)
        throw StaleRefError();
    return *m_state->element;
}

Container &Ref::container() const
{
    return alive().container();
}

void Ref::onDispose(std::function<void()> fn) const
{
    detail::Element &self = alive();
    if (!isCurrent()) {
        // The build it belongs to is over already: clean up at once.
        fn();
        return;
    }
    self.addDisposer(std::move(fn));
}

void Ref::invalidate(const ProviderBase &provider) const
{
    alive().container().invalidate(provider);
}

void Ref::invalidate(const FamilyBase &family) const
{
    alive().container().invalidate(family);
}

void Ref::invalidateSelf() const
{
    detail::Element &self = alive();
    if (self.isBuilding())
        throw std::logic_error("provider invalidated during its own build");
    self.invalidate();
}

Subscription::Subscription(QPointer<QObject> anchor, std::shared_ptr<bool> active,
                           std::function<void()> cancel)
    : m_anchor(std::move(anchor)), m_active(std::move(active)), m_cancel(std::move(cancel))
{}

void Subscription::cancel()
{
    // A default-made handle has no anchor and no flag, so its empty m_cancel is not called.
    if (isActive())
        m_cancel();
}

bool Subscription::isActive() const
{
    return m_anchor && m_active && *m_active;
}

} // namespace zp
