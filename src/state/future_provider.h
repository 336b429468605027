#pragma once

#include "core/async.h"
#include "state/async_value.h"
#include "state/container.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace zp {

// An asynchronous build whose value is AsyncValue<T>. Auto-disposed by default. Watch what the
// fetch depends on before the first co_await; a rebuild starts a new fetch and the result of an
// older one is dropped. A thrown exception (before or after a co_await) becomes the error state.
// Never retried by itself: invalidate() or refresh() to fetch again.
//
//   inline const FutureProvider<Dashboard> dashboardProvider{
//       [](Ref ref) -> QCoro::Task<Dashboard> { auto api = ref.watch(apiProvider); ... }};
template <class T>
class FutureProvider final : public ProviderBase,
                             public Selectable<FutureProvider<T>, AsyncValue<T>> {
public:
    using Value = AsyncValue<T>;
    using Build = std::function<QCoro::Task<T>(Ref)>;
    template <class Arg> using FamilyBuild = std::function<QCoro::Task<T>(Ref, Arg)>;
    static constexpr Lifetime kDefaultLifetime = Lifetime::autoDispose;

    explicit FutureProvider(Build build, Lifetime lifetime = kDefaultLifetime)
        : ProviderBase(lifetime), m_build(std::move(build))
    {}

    [[nodiscard]] Override overrideWith(Build build) const
    {
        return Override(*this, std::make_shared<FutureProvider>(std::move(build), lifetime()));
    }

    template <class Arg> static Build bind(const FamilyBuild<Arg> &build, const Arg &arg)
    {
        return [build, arg](Ref ref) { return build(std::move(ref), arg); };
    }

    std::unique_ptr<detail::Element> createElement(Container &c) const override;

private:
    Build m_build;
};

namespace detail {

template <class T> class FutureElement final : public TypedElement<AsyncValue<T>> {
public:
    FutureElement(Container &c, Lifetime lifetime, typename FutureProvider<T>::Build build)
        : TypedElement<AsyncValue<T>>(c, lifetime), m_build(std::move(build))
    {}

    void succeed(T value) { this->setValue(AsyncValue<T>::data(std::move(value))); }
    void fail(std::exception_ptr error)
    {
        const AsyncValue<T> *now = this->peek();
        this->setValue(now ? now->failed(std::move(error))
                           : AsyncValue<T>::error(std::move(error)));
    }

protected:
    void build() override
    {
        const AsyncValue<T> *now = this->peek();
        this->setValue(now ? now->reloading() : AsyncValue<T>::loading());
        std::optional<QCoro::Task<T>> task;
        try {
            task.emplace(m_build(Ref(this->refState())));
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        startDetached(settle(this->refState(), this->refState()->generation, std::move(*task)),
                      lcState(), "a future provider's build");
    }

private:
    // Detached; it outlives the element if it must and then drops the result.
    [[nodiscard]] static QCoro::Task<> settle(std::shared_ptr<RefState> guard, quint64 generation,
                                              QCoro::Task<T> task)
    {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        if (guard->element == nullptr || guard->generation != generation)
            co_return; // superseded: rebuilt, invalidated or disposed
        auto *self = static_cast<FutureElement *>(guard->element);
        try {
            if (error)
                self->fail(error);
            else
                self->succeed(std::move(*value));
        } catch (const std::exception &e) {
            // Nothing may escape into the event loop; a listener that throws is a bug.
            logThrowingListener(e.what());
        } catch (...) {
            logThrowingListener(nullptr);
        }
    }

    typename FutureProvider<T>::Build m_build;
};

} // namespace detail

template <class T>
std::unique_ptr<detail::Element> FutureProvider<T>::createElement(Container &c) const
{
    return std::make_unique<detail::FutureElement<T>>(c, lifetime(), m_build);
}

} // namespace zp
