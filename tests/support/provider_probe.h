#pragma once

#include "state/container.h"

#include <QObject>
#include <QString>

#include <functional>
#include <utility>

namespace zp {

namespace test {

// One future provider as a table of provider cases sees it: what to watch (counting the reloads
// the watcher sees), when its value has settled, and the backend path it asks.
struct Probe {
    QString path;
    std::function<void(Container &, QObject *, int *reloads)> watch;
    std::function<bool(Container &)> settled;
};

template <class P> Probe probeOf(const P &provider, QString path)
{
    const P *p = &provider;
    return Probe{std::move(path),
                 [p](Container &c, QObject *ctx, int *reloads) {
                     c.watch(*p, ctx, [reloads](const auto &v) {
                         if (v.isReloading())
                             ++*reloads;
                     });
                 },
                 [p](Container &c) {
                     const auto v = c.read(*p);
                     return v.hasValue() && !v.isLoading();
                 }};
}

} // namespace test

} // namespace zp
