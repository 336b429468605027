#pragma once

#include "services/desktop_notifier.h"
#include "state/provider.h"

#include <memory>

namespace zp {

// The desktop notifier of the whole program. Start-up overrides it with the notifier on which
// setup() ran; this default was never set up, so its notifications do nothing.
inline const Provider<std::shared_ptr<DesktopNotifier>> desktopNotifierProvider{
    [](Ref &) -> std::shared_ptr<DesktopNotifier> {
        return std::make_shared<LocalDesktopNotifier>();
    }};

} // namespace zp
