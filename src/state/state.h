#pragma once

// The provider container: include this one header.
//
// - Provider<T>: a value built from a Ref.   FutureProvider<T>: an async build, AsyncValue<T>.
// - NotifierProvider<N>: a controller N (Notifier<State>) that replaces its state whole.
// - Family<P, Arg>: providers of kind P keyed by an argument.
// - p.select(fn): watch a part of a value; the watcher rebuilds only when the part changes.
// - Container: holds the values; overrides for tests; Container::of(widget) from widgets.
//   Widgets subscribe with container.watch(p, this, fn) / listen(p, this, fn(prev, next)),
//   which end when the widget is destroyed.

#include "state/async_value.h"
#include "state/container.h"
#include "state/family.h"
#include "state/future_provider.h"
#include "state/notifier_provider.h"
#include "state/provider.h"
#include "state/ref.h"

namespace zp {} // namespace zp
