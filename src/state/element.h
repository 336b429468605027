#pragma once

// Internal: the live node of one provider inside a Container. Not for use outside src/state.

#include "state/provider_base.h"
#include "state/ref.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zp::detail {

Q_DECLARE_LOGGING_CATEGORY(lcState)

// Logs a listener of a future provider that threw; `reason` may be null. Kept out of line: the
// logging macros cannot sit in a coroutine frame of a header template.
void logThrowingListener(const char *reason);

// Unique ids for edges and listeners.
[[nodiscard]] quint64 newId();

class Element {
public:
    Element(Container &container, Lifetime lifetime);
    virtual ~Element();
    Element(const Element &) = delete;
    Element &operator=(const Element &) = delete;

    void setKey(const ProviderBase *key) { m_key = key; }
    [[nodiscard]] const ProviderBase *key() const { return m_key; }
    [[nodiscard]] Container &container() const { return m_container; }
    [[nodiscard]] const std::shared_ptr<RefState> &refState() const { return m_refState; }
    [[nodiscard]] bool isBuilding() const { return m_building; }
    [[nodiscard]] bool hasSubscribers() const;

    // Builds when stale (first use, or invalidated while nobody watched). Throws on a cycle.
    void ensureFresh();
    // Drops the current build; rebuilds at once when someone watches or listens.
    void invalidate();

    // Dependency edges: `dependent` watched this element. `changed` (may be empty) filters
    // changes for a selected part.
    void addDependent(Element *dependent, std::function<bool(const void *next)> changed);
    void recordSource(Element *source) { m_sources.push_back(source); }

    struct Listener {
        quint64 id = 0;
        std::function<void(const void *prev, const void *next)> notify;
        std::shared_ptr<bool> active;
        QMetaObject::Connection contextConnection;
    };
    // `id` from newId(); `active` turns false when the listener is removed.
    void addListener(quint64 id, std::function<void(const void *, const void *)> notify,
                     std::shared_ptr<bool> active, QMetaObject::Connection contextConnection);
    void removeListener(quint64 id);
    void holdListen(Element *source, quint64 id) { m_heldListens.push_back({source, id}); }

    void addDisposer(std::function<void()> fn) { m_disposers.push_back(std::move(fn)); }

    // Final clean-up before the container deletes this element.
    void dispose();

protected:
    virtual void build() = 0;
    // After build(): deliver the one change a build made, if any.
    virtual void afterBuild() = 0;
    virtual void recordBuildError(std::exception_ptr error) = 0;
    void notifyChanged(const void *prev, const void *next);

private:
    void rebuild();
    void cleanup(); // ends the current build: disposers, edges, held listens, generation
    void removeDependent(Element *dependent);
    void checkUnused();

    Container &m_container;
    const ProviderBase *m_key = nullptr;
    Lifetime m_lifetime;
    std::shared_ptr<RefState> m_refState;
    bool m_stale = true;
    bool m_building = false;

    struct Edge {
        quint64 id;
        Element *dependent;
        std::function<bool(const void *)> changed;
    };
    std::vector<Edge> m_dependents;
    std::vector<Element *> m_sources;
    std::vector<Listener> m_listeners;
    std::vector<std::pair<Element *, quint64>> m_heldListens;
    std::vector<std::function<void()>> m_disposers;
};

// An element holding a value of type V.
template <class V> class TypedElement : public Element {
public:
    using Element::Element;

    // Builds when needed; rethrows a build's exception.
    [[nodiscard]] const V &value()
    {
        ensureFresh();
        if (m_error)
            std::rethrow_exception(m_error);
        if (!m_value)
            throw std::logic_error("provider has no value");
        return *m_value;
    }
    [[nodiscard]] const V *peek() const { return m_value ? &*m_value : nullptr; }

    // Replaces the value; listeners and dependents hear of it unless it equals the old one.
    // Inside a build the change is delivered once, when the build ends.
    void setValue(V next)
    {
        m_error = nullptr;
        if constexpr (std::equality_comparable<V>) {
            if (m_value && *m_value == next)
                return;
        }
        if (isBuilding()) {
            if (!m_hasPending) {
                m_hasPending = true;
                m_beforeBuild = std::move(m_value);
            }
            m_value = std::move(next);
            return;
        }
        std::optional<V> prev = std::move(m_value);
        m_value = std::move(next);
        if (prev) {
            // Copies: a listener may replace the value while others are still being told.
            const V before = std::move(*prev);
            const V after = *m_value;
            notifyChanged(&before, &after);
        }
    }

protected:
    void afterBuild() override
    {
        if (!m_hasPending)
            return;
        m_hasPending = false;
        std::optional<V> prev = std::move(m_beforeBuild);
        m_beforeBuild.reset();
        if (!prev || !m_value)
            return;
        if constexpr (std::equality_comparable<V>) {
            if (*prev == *m_value)
                return;
        }
        const V after = *m_value;
        notifyChanged(&*prev, &after);
    }
    void recordBuildError(std::exception_ptr error) override { m_error = std::move(error); }

private:
    std::optional<V> m_value;
    std::exception_ptr m_error;
    bool m_hasPending = false;
    std::optional<V> m_beforeBuild;
};

} // namespace zp::detail
