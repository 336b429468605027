#pragma once

#include "state/provider_base.h"

#include <QHashFunctions>

#include <concepts>
#include <functional>
#include <memory>
#include <unordered_map>

namespace zp {

namespace detail {
// Keys hash with qHash when there is one (found by ADL for own structs), else std::hash.
template <class Arg> struct FamilyKeyHash {
    size_t operator()(const Arg &arg) const
    {
        if constexpr (requires {
                          {
                              qHash(arg, size_t{0})
                              } -> std::convertible_to<size_t>;
                      })
            return qHash(arg, size_t{0});
        else
            return std::hash<Arg>{}(arg);
    }
};
} // namespace detail

// Providers of kind P keyed by an argument (an id, a text, an enum, a small comparable struct).
// family(arg) gives the member for that argument; each member lives, rebuilds and is disposed on
// its own; invalidating the family invalidates every member.
//
//   inline const Family<FutureProvider<PracticalAttempt>, qint64> attemptProvider{
//       [](Ref ref, qint64 id) -> QCoro::Task<PracticalAttempt> { ... }};
//   ref.watch(attemptProvider(7));
template <class P, class Arg> class Family final : public FamilyBase {
public:
    using Build = typename P::template FamilyBuild<Arg>;

    explicit Family(Build build, Lifetime lifetime = P::kDefaultLifetime)
        : m_build(std::move(build)), m_lifetime(lifetime)
    {}

    // The member for `arg`; the same object for equal arguments.
    const P &operator()(const Arg &arg) const
    {
        auto it = m_members.find(arg);
        if (it == m_members.end()) {
            auto member = std::make_unique<P>(P::bind(m_build, arg), m_lifetime);
            member->m_family = this;
            it = m_members.emplace(arg, std::move(member)).first;
        }
        return *it->second;
    }

    [[nodiscard]] Override overrideWith(Build build) const
    {
        return Override(static_cast<const FamilyBase &>(*this),
                        std::make_shared<Family>(std::move(build), m_lifetime));
    }

    const ProviderBase &counterpart(const ProviderBase &member) const override
    {
        const auto &original = static_cast<const Family &>(*member.family());
        for (const auto &[arg, p] : original.m_members) {
            if (p.get() == &member)
                return (*this)(arg);
        }
        throw std::logic_error("provider is not a member of this family");
    }

private:
    Build m_build;
    Lifetime m_lifetime;
    mutable std::unordered_map<Arg, std::unique_ptr<P>, detail::FamilyKeyHash<Arg>> m_members;
};

} // namespace zp
