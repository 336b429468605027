#pragma once

#include "state/container.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace zp {

namespace detail {
template <class N> class NotifierElement;
}

// Base of a controller that owns an immutable state and replaces it whole. The controller may
// also derive from QObject. It lives as long as its provider; build() runs again (on the same
// object) whenever something it watched changes, after the previous build's onDispose callbacks.
//
//   class ActivePostController final : public Notifier<std::optional<qint64>> {
//   public:
//       State build(Ref &ref) override { ref.watch(tokenProvider); return std::nullopt; }
//       void choose(qint64 id) { setState(id); }
//   };
template <class S> class Notifier {
public:
    using State = S;
    virtual ~Notifier() = default;

    // The first state, and the state after every rebuild.
    virtual S build(Ref &ref) = 0;

    // Throws std::logic_error before the first build.
    [[nodiscard]] const S &state() const
    {
        if (!m_element || !m_element->peek())
            throw std::logic_error("notifier has no state yet");
        return *m_element->peek();
    }

protected:
    Notifier() = default;
    // Replaces the state; listeners hear of it unless it equals the old one.
    void setState(S next)
    {
        if (!m_element)
            throw std::logic_error("notifier is not attached to a container");
        m_element->setValue(std::move(next));
    }
    // The current build's Ref, to read, watch or invalidate other providers in operations.
    [[nodiscard]] Ref ref() const
    {
        if (!m_element)
            throw std::logic_error("notifier is not attached to a container");
        return Ref(m_element->refState());
    }

private:
    template <class N> friend class detail::NotifierElement;
    detail::TypedElement<S> *m_element = nullptr;
};

template <class N> class NotifierProvider;

// `p.notifier()`: read it to reach the controller: ref.read(authProvider.notifier()).login(...)
template <class N> struct NotifierHandle {
    const NotifierProvider<N> *provider;
};

// A provider whose value is the state of a controller N (a Notifier<S>). Kept alive by default.
template <class N>
class NotifierProvider final : public ProviderBase,
                               public Selectable<NotifierProvider<N>, typename N::State> {
public:
    using Value = typename N::State;
    using Factory = std::function<std::unique_ptr<N>()>;
    static constexpr Lifetime kDefaultLifetime = Lifetime::keepAlive;

    explicit NotifierProvider(Lifetime lifetime = kDefaultLifetime)
        : NotifierProvider([] { return std::make_unique<N>(); }, lifetime)
    {}
    explicit NotifierProvider(Factory factory, Lifetime lifetime = kDefaultLifetime)
        : ProviderBase(lifetime), m_factory(std::move(factory))
    {}

    [[nodiscard]] NotifierHandle<N> notifier() const { return {this}; }

    // Tests: a fake controller (a subclass of N), e.g. [] { return std::make_unique<Fake>(); }.
    [[nodiscard]] Override overrideWith(Factory factory) const
    {
        return Override(*this, std::make_shared<NotifierProvider>(std::move(factory), lifetime()));
    }

    std::unique_ptr<detail::Element> createElement(Container &c) const override;

private:
    Factory m_factory;
};

namespace detail {

template <class N> class NotifierElement final : public TypedElement<typename N::State> {
public:
    NotifierElement(Container &c, Lifetime lifetime, typename NotifierProvider<N>::Factory factory)
        : TypedElement<typename N::State>(c, lifetime), m_factory(std::move(factory))
    {}
    ~NotifierElement() override
    {
        // The controller goes first, while its element can still answer state().
        m_notifier.reset();
    }

    N &notifier()
    {
        this->ensureFresh();
        return *m_notifier;
    }

protected:
    void build() override
    {
        if (!m_notifier) {
            m_notifier = m_factory();
            static_cast<Notifier<typename N::State> &>(*m_notifier).m_element = this;
        }
        Ref ref(this->refState());
        this->setValue(m_notifier->build(ref));
    }

private:
    typename NotifierProvider<N>::Factory m_factory;
    std::unique_ptr<N> m_notifier;
};

template <class N> struct Watch<NotifierHandle<N>> {
    static const ProviderBase &key(const NotifierHandle<N> &h) { return *h.provider; }
    static N &get(const NotifierHandle<N> &, Element &e)
    {
        return static_cast<NotifierElement<N> &>(e).notifier();
    }
};

} // namespace detail

template <class N>
std::unique_ptr<detail::Element> NotifierProvider<N>::createElement(Container &c) const
{
    return std::make_unique<detail::NotifierElement<N>>(c, lifetime(), m_factory);
}

} // namespace zp
