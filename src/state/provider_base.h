#pragma once

#include "state/ref.h"

#include <concepts>
#include <functional>
#include <memory>

namespace zp {

// Auto-disposed providers are dropped (their builds cleaned up) once nothing watches or listens,
// at the next turn of the event loop; the next reader builds them afresh.
enum class Lifetime { keepAlive, autoDispose };

// Identity of a provider. Declare providers once, at namespace scope (`inline const`); a
// provider object is only a recipe, the values live in a Container.
class ProviderBase {
public:
    explicit ProviderBase(Lifetime lifetime) : m_lifetime(lifetime) {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    [[nodiscard]] Lifetime lifetime() const { return m_lifetime; }
    // The family this provider is a member of, or null.
    [[nodiscard]] const FamilyBase *family() const { return m_family; }

    [[nodiscard]] virtual std::unique_ptr<detail::Element> createElement(Container &c) const = 0;

private:
    template <class P, class Arg> friend class Family;
    Lifetime m_lifetime;
    const FamilyBase *m_family = nullptr;
};

class FamilyBase {
public:
    FamilyBase() = default;
    virtual ~FamilyBase() = default;
    FamilyBase(const FamilyBase &) = delete;
    FamilyBase &operator=(const FamilyBase &) = delete;

    // This family's member for the argument of `member`, a member of a family of the same type.
    [[nodiscard]] virtual const ProviderBase &counterpart(const ProviderBase &member) const = 0;
};

// A replacement for one provider or a whole family inside one Container (tests, start-up).
class Override final {
public:
    Override(const ProviderBase &target, std::shared_ptr<const ProviderBase> replacement)
        : m_provider(&target), m_replacement(std::move(replacement))
    {}
    Override(const FamilyBase &target, std::shared_ptr<const FamilyBase> replacement)
        : m_family(&target), m_familyReplacement(std::move(replacement))
    {}

    // The provider that builds `key` under this override, or null when it does not apply.
    [[nodiscard]] const ProviderBase *replacementFor(const ProviderBase &key) const
    {
        if (m_provider == &key)
            return m_replacement.get();
        if (m_family && key.family() == m_family)
            return &m_familyReplacement->counterpart(key);
        return nullptr;
    }

private:
    const ProviderBase *m_provider = nullptr;
    std::shared_ptr<const ProviderBase> m_replacement;
    const FamilyBase *m_family = nullptr;
    std::shared_ptr<const FamilyBase> m_familyReplacement;
};

// A part of a provider's value: watching it rebuilds the watcher only when the part changes.
template <class P, class R> struct Selection {
    using Source = P;
    using Value = R;
    const P *provider;
    std::function<R(const typename P::Value &)> select;
};

// Gives a provider type `select`.
template <class Derived, class V> class Selectable {
public:
    template <class Fn> [[nodiscard]] auto select(Fn fn) const
    {
        using R = std::decay_t<std::invoke_result_t<Fn, const V &>>;
        static_assert(std::equality_comparable<R>, "a selected part must be comparable");
        return Selection<Derived, R>{static_cast<const Derived *>(this), std::move(fn)};
    }
};

} // namespace zp
