#pragma once

#include "services/desktop_notifier.h"
#include "state/provider.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace zp {

// The composition root's choice of the platform's implementations for the seams that lower
// layers only declare: the stores' protector and the desktop's link opener.
[[nodiscard]] std::vector<Override> platformOverrides();

// The desktop notifiers: the notification area's balloons (toasts on Windows) or the
// freedesktop notification service.
enum class NotifierKind { tray, freedesktop };

// The platform's kind. One file per platform.
[[nodiscard]] NotifierKind platformNotifierKind();

// A notifier of that kind, its set-up run (a failed one leaves it silent).
[[nodiscard]] QCoro::Task<std::shared_ptr<DesktopNotifier>> setUpDesktopNotifier(NotifierKind kind);
// The platform's notifier.
[[nodiscard]] QCoro::Task<std::shared_ptr<DesktopNotifier>> setUpDesktopNotifier();

} // namespace zp
