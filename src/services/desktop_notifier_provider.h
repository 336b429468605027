#pragma once

#include "services/desktop_notifier.h"
#include "state/provider.h"

#include <memory>

// The desktop notifier of the whole program. Start-up overrides it with the notifier on which
// setup() ran; this default was never set up, so its notifications do nothing.
inline const zp::state::Provider<std::shared_ptr<DesktopNotifier>> desktopNotifierProvider{
    [](zp::state::Ref &) -> std::shared_ptr<DesktopNotifier> {
        return std::make_shared<LocalDesktopNotifier>();
    }};
