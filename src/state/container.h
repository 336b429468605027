#pragma once

#include "state/element.h"
#include "state/provider_base.h"
#include "state/ref.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

class QWidget;

namespace zp {

namespace detail {

// The property of a widget that names the container attached to it.
inline constexpr const char *kContainerProperty = "zpStateContainer";

// How a watchable thing (a provider, a selection, a controller handle) is read and listened to.
// Specialised for Selection here and for NotifierHandle in notifier_provider.h.
template <class W> struct Watch {
    using Value = typename W::Value;
    static const ProviderBase &key(const W &w) { return w; }
    static const Value &get(const W &, Element &e)
    {
        return static_cast<TypedElement<Value> &>(e).value();
    }
    static std::function<bool(const void *)> filter(const W &, const Value &) { return {}; }
    template <class Fn>
    static std::function<void(const void *, const void *)> adapt(const W &, const Value &, Fn fn)
    {
        return [fn = std::move(fn)](const void *prev, const void *next) {
            fn(*static_cast<const Value *>(prev), *static_cast<const Value *>(next));
        };
    }
};

template <class P, class R> struct Watch<Selection<P, R>> {
    using Value = R;
    using SourceValue = typename P::Value;
    static const ProviderBase &key(const Selection<P, R> &s) { return *s.provider; }
    static R get(const Selection<P, R> &s, Element &e)
    {
        return s.select(static_cast<TypedElement<SourceValue> &>(e).value());
    }
    static std::function<bool(const void *)> filter(const Selection<P, R> &s, const R &current)
    {
        auto last = std::make_shared<R>(current);
        return [select = s.select, last](const void *next) {
            R part = select(*static_cast<const SourceValue *>(next));
            if (part == *last)
                return false;
            *last = std::move(part);
            return true;
        };
    }
    template <class Fn>
    static std::function<void(const void *, const void *)> adapt(const Selection<P, R> &s,
                                                                 const R &current, Fn fn)
    {
        auto last = std::make_shared<R>(current);
        return [select = s.select, last, fn = std::move(fn)](const void *, const void *next) {
            R part = select(*static_cast<const SourceValue *>(next));
            if (part == *last)
                return;
            R prev = std::exchange(*last, part);
            fn(prev, part);
        };
    }
};

} // namespace detail

// Holds the live values of providers. One root container per run (main) and one per test;
// overrides replace single providers or whole families inside this container only.
class Container final {
public:
    explicit Container(std::vector<Override> overrides = {});
    ~Container();
    Container(const Container &) = delete;
    Container &operator=(const Container &) = delete;

    // The value now (a copy for providers; a reference for p.notifier()).
    template <class W> decltype(auto) read(const W &watchable);

    // fn(prev, next) on every change, until `context` is destroyed or the handle cancelled.
    template <class W, class Fn> Subscription listen(const W &watchable, QObject *context, Fn fn);
    // fn(value) now and on every change, until `context` is destroyed or the handle cancelled.
    template <class W, class Fn> Subscription watch(const W &watchable, QObject *context, Fn fn);

    // Drops the value; rebuilt at once when watched, else on the next read.
    void invalidate(const ProviderBase &provider);
    void invalidate(const FamilyBase &family);
    template <class P> auto refresh(const P &provider)
    {
        invalidate(provider);
        return read(provider);
    }

    // Whether the provider has a live value in this container (tests of auto-dispose).
    [[nodiscard]] bool isAlive(const ProviderBase &provider) const;

    // The container of the whole program (set by main); null when none.
    static Container *root();
    static void setRoot(Container *container);
    // Makes this the container of `widget` and everything inside it.
    void attach(QWidget *widget);
    // The container attached to `widget` or its nearest ancestor, else the root one. Throws
    // std::logic_error when there is none.
    static Container &of(const QWidget *widget);

    // Internal, for Ref and elements.
    detail::Element &element(const ProviderBase &provider);
    [[nodiscard]] detail::Element *find(const ProviderBase &provider) const;
    void scheduleDisposeCheck(const ProviderBase *key);
    [[nodiscard]] bool isDestroying() const { return m_destroying; }
    [[nodiscard]] QObject *anchor() { return &m_anchor; }
    template <class W, class Fn>
    Subscription addListener(const W &watchable, QObject *context, detail::Element *holder, Fn fn,
                             bool fireNow);

private:
    void removeListener(const ProviderBase *key, quint64 id);
    void disposeIfUnused(const ProviderBase *key);

    std::vector<Override> m_overrides;
    std::unordered_map<const ProviderBase *, std::unique_ptr<detail::Element>> m_elements;
    std::vector<const ProviderBase *> m_order; // creation order, for orderly destruction
    QObject m_anchor;
    std::vector<QPointer<QObject>> m_attached;
    bool m_destroying = false;
};

template <class W> decltype(auto) Container::read(const W &watchable)
{
    using T = detail::Watch<W>;
    detail::Element &e = element(T::key(watchable));
    if constexpr (std::is_reference_v<decltype(T::get(watchable, e))> &&
                  !std::is_const_v<std::remove_reference_t<decltype(T::get(watchable, e))>>)
        return T::get(watchable, e); // a controller
    else
        return std::decay_t<decltype(T::get(watchable, e))>(T::get(watchable, e));
}

template <class W, class Fn>
Subscription Container::addListener(const W &watchable, QObject *context, detail::Element *holder,
                                    Fn fn, bool fireNow)
{
    using T = detail::Watch<W>;
    const ProviderBase &key = T::key(watchable);
    detail::Element &e = element(key);
    const auto current = T::get(watchable, e); // builds; a build error propagates
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    auto guarded = [guard, hasContext, fn](const auto &prev, const auto &next) {
        if (hasContext && !guard)
            return;
        fn(prev, next);
    };
    auto active = std::make_shared<bool>(false);
    const quint64 id = detail::newId();
    QMetaObject::Connection connection;
    if (context) {
        connection = QObject::connect(context, &QObject::destroyed, &m_anchor,
                                      [this, k = &key, id] { removeListener(k, id); });
    }
    e.addListener(id, T::adapt(watchable, current, guarded), active, connection);
    if (holder)
        holder->holdListen(&e, id);
    if (fireNow)
        guarded(current, current);
    return Subscription(&m_anchor, active, [this, k = &key, id] { removeListener(k, id); });
}

template <class W, class Fn>
Subscription Container::listen(const W &watchable, QObject *context, Fn fn)
{
    return addListener(watchable, context, nullptr, std::move(fn), false);
}

template <class W, class Fn>
Subscription Container::watch(const W &watchable, QObject *context, Fn fn)
{
    return addListener(
        watchable, context, nullptr,
        [fn = std::move(fn)](const auto &, const auto &next) { fn(next); }, true);
}

// Ref's templates need the complete Container.

template <class W> auto Ref::watch(const W &watchable) const
{
    using T = detail::Watch<W>;
    detail::Element &self = current();
    detail::Element &source = self.container().element(T::key(watchable));
    auto value = std::decay_t<decltype(T::get(watchable, source))>(T::get(watchable, source));
    source.addDependent(&self, T::filter(watchable, value));
    self.recordSource(&source);
    return value;
}

template <class W> decltype(auto) Ref::read(const W &watchable) const
{
    return alive().container().read(watchable);
}

template <class W, class Fn> void Ref::listen(const W &watchable, Fn &&fn) const
{
    detail::Element &self = current();
    self.container().addListener(watchable, nullptr, &self, std::forward<Fn>(fn), false);
}

template <class P> auto Ref::refresh(const P &provider) const
{
    return alive().container().refresh(provider);
}

} // namespace zp
