#pragma once

#include "state/container.h"

#include <functional>
#include <memory>

namespace zp {

// A value built by a function of a Ref; kept for the life of the container unless declared
// Lifetime::autoDispose. Rebuilt when something it watched changes. A build that throws leaves
// no value: reading rethrows until a rebuild succeeds.
//
//   inline const Provider<int> answerProvider{[](Ref &) { return 42; }};
template <class T> class Provider final : public ProviderBase, public Selectable<Provider<T>, T> {
public:
    using Value = T;
    using Build = std::function<T(Ref &)>;
    template <class Arg> using FamilyBuild = std::function<T(Ref &, const Arg &)>;
    static constexpr Lifetime kDefaultLifetime = Lifetime::keepAlive;

    explicit Provider(Build build, Lifetime lifetime = kDefaultLifetime)
        : ProviderBase(lifetime), m_build(std::move(build))
    {}

    [[nodiscard]] Override overrideWith(Build build) const
    {
        return Override(*this, std::make_shared<Provider>(std::move(build), lifetime()));
    }
    [[nodiscard]] Override overrideWithValue(T value) const
    {
        return overrideWith([value = std::move(value)](Ref &) { return value; });
    }

    template <class Arg> static Build bind(const FamilyBuild<Arg> &build, const Arg &arg)
    {
        return [build, arg](Ref &ref) { return build(ref, arg); };
    }

    std::unique_ptr<detail::Element> createElement(Container &c) const override;

private:
    Build m_build;
};

namespace detail {
template <class T> class ProviderElement final : public TypedElement<T> {
public:
    ProviderElement(Container &c, const Provider<T> &provider, typename Provider<T>::Build build)
        : TypedElement<T>(c, provider.lifetime()), m_build(std::move(build))
    {}

protected:
    void build() override
    {
        Ref ref(this->refState());
        this->setValue(m_build(ref));
    }

private:
    typename Provider<T>::Build m_build;
};
} // namespace detail

template <class T> std::unique_ptr<detail::Element> Provider<T>::createElement(Container &c) const
{
    return std::make_unique<detail::ProviderElement<T>>(c, *this, m_build);
}

} // namespace zp
