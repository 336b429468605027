/*
 * Creates an element the first time its provider is asked for and keeps it under the provider's
 * address until it is unused or the container goes. m_elements owns the elements and m_order
 * records their creation order, so both must change together. Auto-dispose elements are checked
 * later through the event loop and dropped if nobody subscribes.
 */
#include "state/container.h"

#include <QVariant>

#include <algorithm>

namespace zp {

namespace {
Container *g_root = nullptr;
} // namespace

Container::Container(std::vector<Override> overrides) : m_overrides(std::move(overrides)) {}

Container::~Container()
{
    // Set first: clean-ups below can still read existing elements, but can neither create new ones
    // nor queue checks.
    m_destroying = true;
    if (g_root == this)
        g_root = nullptr;
    for (const QPointer<QObject> &w : m_attached) {
        if (w)
            w->setProperty(detail::kContainerProperty, QVariant());
    }
    // Newest first: a provider's clean-up may still read what it was built from.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        if (auto found = m_elements.find(*it); found != m_elements.end())
            found->second->dispose();
    }
    // A separate pass, so each element stays in the map until all have been disposed.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
        m_elements.erase(*it);
}

detail::Element &Container::element(const ProviderBase &provider)
{
    if (auto it = m_elements.find(&provider); it != m_elements.end())
        return *it->second;
    if (m_destroying)
        throw std::logic_error("container is being destroyed");
    const ProviderBase *builder = &provider;
    // The first matching override wins.
    for (const Override &o : m_overrides) {
        if (const ProviderBase *r = o.replacementFor(provider)) {
            builder = r;
            break;
        }
    }
    auto created = builder->createElement(*this);
    // The element keeps the original provider as its key even when a replacement built it, so
    // later lookups by the original find it.
    created->setKey(&provider);
    detail::Element &e = *created;
    m_elements.emplace(&provider, std::move(created));
    // Keeps the key in the list once, at the newest end.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), &provider), m_order.end());
    m_order.push_back(&provider);
    // Read once and never watched: still dropped when nobody takes it up.
    if (provider.lifetime() == Lifetime::autoDispose)
        scheduleDisposeCheck(&provider);
    return e;
}

detail::Element *Container::find(const ProviderBase &provider) const
{
    const auto it = m_elements.find(&provider);
    return it == m_elements.end() ? nullptr : it->second.get();
}

// The queued call has m_anchor as its context, so Qt drops it once m_anchor is destroyed.
void Container::scheduleDisposeCheck(const ProviderBase *key)
{
    if (m_destroying)
        return;
    // Later, not now: a widget that is being replaced unsubscribes before its successor
    // subscribes, and the value should survive that hand-over.
    QMetaObject::invokeMethod(
        &m_anchor, [this, key] { disposeIfUnused(key); }, Qt::QueuedConnection);
}

void Container::disposeIfUnused(const ProviderBase *key)
{
    // Things may have changed since the check was queued. A repeated check finds no element and
    // returns.
    const auto it = m_elements.find(key);
    if (it == m_elements.end() || it->second->hasSubscribers() || it->second->isBuilding())
        return;
    // Taken out of both containers before dispose(), so clean-up code cannot look up an element
    // that is being disposed.
    std::unique_ptr<detail::Element> e = std::move(it->second);
    m_elements.erase(it);
    m_order.erase(std::remove(m_order.begin(), m_order.end(), key), m_order.end());
    e->dispose();
}

void Container::removeListener(const ProviderBase *key, quint64 id)
{
    if (detail::Element *e = find(*key))
        e->removeListener(id);
}

void Container::invalidate(const ProviderBase &provider)
{
    // Uses find(), so invalidating does not create an element that was never built.
    if (detail::Element *e = find(provider))
        e->invalidate();
}

void Container::invalidate(const FamilyBase &family)
{
    // Collected first, so an invalidation that changes m_order cannot disturb the loop over it.
    std::vector<const ProviderBase *> members;
    for (const ProviderBase *key : m_order) {
        if (key->family() == &family)
            members.push_back(key);
    }
    for (const ProviderBase *key : members)
        invalidate(*key);
}

bool Container::isAlive(const ProviderBase &provider) const
{
    return find(provider) != nullptr;
}

Container *Container::root()
{
    return g_root;
}

void Container::setRoot(Container *container)
{
    g_root = container;
}

} // namespace zp
