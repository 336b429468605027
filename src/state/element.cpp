/*
 * Runs the build cycle of one provider's live value and spreads its changes. A read goes through
 * ensureFresh(), which builds a stale element; invalidate() ends the current build and rebuilds at
 * once only if there are subscribers. Each rebuild starts with cleanup(), which takes this element
 * off its sources, so the edges always come from the latest build. A changed value goes out
 * through notifyChanged(), which invalidates dependents and then calls listeners.
 */
#include "state/element.h"

#include "state/container.h"

#include <QLoggingCategory>

#include <algorithm>

namespace zp::detail {

Q_LOGGING_CATEGORY(lcState, "zp.state")

void logThrowingListener(const char *reason)
{
    if (reason)
        qCCritical(lcState, "A listener of a future provider threw: %s", reason);
    else
        qCCritical(lcState, "A listener of a future provider threw");
}

quint64 newId()
{
    static quint64 id = 0;
    return ++id;
}

Element::Element(Container &container, Lifetime lifetime)
    : m_container(container), m_lifetime(lifetime), m_refState(std::make_shared<RefState>())
{
    m_refState->element = this;
}

Element::~Element()
{
    m_refState->element = nullptr;
}

bool Element::hasSubscribers() const
{
    return !m_dependents.empty() || !m_listeners.empty();
}

void Element::ensureFresh()
{
    // Still building here means the build has reached itself: A reads B, whose build reads A
    // again.
    if (m_building)
        throw std::logic_error("provider dependency cycle");
    if (m_stale)
        rebuild();
}

void Element::invalidate()
{
    if (m_building)
        throw std::logic_error("provider invalidated during its own build");
    cleanup();
    m_stale = true;
    if (hasSubscribers())
        rebuild();
}

void Element::rebuild()
{
    cleanup();
    // Cleared before build(), so a failed build also counts as fresh: later reads rethrow the
    // recorded error until something invalidates the element.
    m_stale = false;
    m_building = true;
    try {
        build();
    } catch (...) {
        recordBuildError(std::current_exception());
    }
    // Must precede afterBuild(): listeners told there may read this element, and ensureFresh()
    // would report a cycle.
    m_building = false;
    afterBuild();
}

void Element::cleanup()
{
    // Outdates pending async results: a fetch begun at generation 4 finds 5 and drops its value.
    ++m_refState->generation;
    // Disposers may touch other providers; take them out first so a nested call sees none.
    auto disposers = std::move(m_disposers);
    m_disposers.clear();
    for (auto &fn : disposers)
        fn();
    auto sources = std::move(m_sources);
    m_sources.clear();
    for (Element *source : sources)
        source->removeDependent(this);
    auto held = std::move(m_heldListens);
    m_heldListens.clear();
    for (auto &[source, id] : held)
        source->removeListener(id);
}

void Element::addDependent(Element *dependent, std::function<bool(const void *)> changed)
{
    m_dependents.push_back({newId(), dependent, std::move(changed)});
}

void Element::removeDependent(Element *dependent)
{
    const auto before = m_dependents.size();
    // Watching a source twice leaves two edges; the first call erases both, and the second finds
    // none and skips the unused check.
    std::erase_if(m_dependents, [dependent](const Edge &e) { return e.dependent == dependent; });
    if (m_dependents.size() != before)
        checkUnused();
}

void Element::addListener(quint64 id, std::function<void(const void *, const void *)> notify,
                          std::shared_ptr<bool> active, QMetaObject::Connection contextConnection)
{
    *active = true;
    m_listeners.push_back({id, std::move(notify), std::move(active), contextConnection});
}

void Element::removeListener(quint64 id)
{
    const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                 [id](const Listener &l) { return l.id == id; });
    if (it == m_listeners.end())
        return;
    *it->active = false;
    QObject::disconnect(it->contextConnection);
    m_listeners.erase(it);
    checkUnused();
}

void Element::checkUnused()
{
    // Only schedules a check, as a rebuilding dependent drops its edge in cleanup() and may add it
    // again in build().
    if (m_lifetime == Lifetime::autoDispose && !hasSubscribers())
        m_container.scheduleDisposeCheck(m_key);
}

void Element::notifyChanged(const void *prev, const void *next)
{
    if (m_container.isDestroying())
        return;
    // Dependents first, so listeners that read them see fresh values. Each entry is checked
    // again before use: a rebuild or a listener may have removed it meanwhile.
    const auto edges = m_dependents;
    for (const Edge &edge : edges) {
        // A rebuilt dependent watches again under a new edge id, so it is not invalidated twice
        // for one change.
        const bool stillThere = std::any_of(m_dependents.begin(), m_dependents.end(),
                                            [&edge](const Edge &e) { return e.id == edge.id; });
        if (!stillThere)
            continue;
        if (edge.changed && !edge.changed(next))
            continue;
        edge.dependent->invalidate();
    }
    // Copied because a listener may add or remove others while running; one added now first hears
    // the next change.
    std::vector<std::pair<quint64, std::function<void(const void *, const void *)>>> listeners;
    listeners.reserve(m_listeners.size());
    for (const Listener &l : m_listeners)
        listeners.emplace_back(l.id, l.notify);
    for (auto &[id, notify] : listeners) {
        const bool stillThere = std::any_of(m_listeners.begin(), m_listeners.end(),
                                            [id = id](const Listener &l) { return l.id == id; });
        if (stillThere)
            notify(prev, next);
    }
}

void Element::dispose()
{
    cleanup();
    for (Listener &l : m_listeners) {
        *l.active = false;
        QObject::disconnect(l.contextConnection);
    }
    m_listeners.clear();
    m_dependents.clear();
    // Refs and unfinished fetches share this state and may outlive the element; null tells them it
    // is gone.
    m_refState->element = nullptr;
}

} // namespace zp::detail
