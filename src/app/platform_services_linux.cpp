#include "app/platform_services.h"

QCoro::Task<std::shared_ptr<DesktopNotifier>> setUpDesktopNotifier()
{
    auto notifier = std::make_shared<LocalDesktopNotifier>();
    QCoro::Task<void> setup = notifier->setup();
    co_await std::move(setup);
    co_return notifier;
}
