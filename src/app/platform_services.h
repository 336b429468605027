#pragma once

#include "services/desktop_notifier.h"
#include "state/provider.h"

#include <QCoroTask>

#include <memory>
#include <vector>

// The composition root's choice of the platform's implementations for the seams that lower
// layers only declare: the stores' protector and the desktop's link opener.
[[nodiscard]] std::vector<zp::state::Override> platformOverrides();

// The platform's desktop notifier, its set-up run (a failed one leaves it silent). One file per
// platform.
[[nodiscard]] QCoro::Task<std::shared_ptr<DesktopNotifier>> setUpDesktopNotifier();
