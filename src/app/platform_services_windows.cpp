#include "app/platform_services.h"

#include "services/tray_notifier.h"

QCoro::Task<std::shared_ptr<DesktopNotifier>> setUpDesktopNotifier()
{
    // Windows has no freedesktop service; its notification area shows toasts.
    auto notifier = std::make_shared<TrayDesktopNotifier>(
        QIcon(QStringLiteral(":/assets/images/qvx_logo.png")));
    QCoro::Task<void> setup = notifier->setup();
    co_await std::move(setup);
    co_return notifier;
}
