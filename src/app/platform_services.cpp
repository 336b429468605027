/*
 * Supplies the platform's secret protector and link opener as provider overrides, and builds the
 * desktop notifier in a coroutine. The overload without arguments asks platformNotifierKind, which
 * each platform defines for itself, and passes the answer to the overload that constructs the
 * notifier. That one hands the notifier out after its setup has been awaited.
 */
#include "app/platform_services.h"

#include "data/providers.h"
#include "data/session_providers.h"
#include "services/default_protector.h"
#include "services/system_opener.h"
#include "services/tray_notifier.h"

namespace zp {

std::vector<Override> platformOverrides()
{
    std::vector<Override> overrides;
    overrides.push_back(secretProtectorFactoryProvider.overrideWithValue(
        SecretProtectorFactory(&defaultSecretProtector)));
    overrides.push_back(urlOpenerProvider.overrideWithValue(
        UrlOpener([](const QUrl &url) { return openUrl(url); })));
    return overrides;
}

[[nodiscard]] QCoro::Task<std::shared_ptr<DesktopNotifier>> setUpDesktopNotifier(NotifierKind kind)
{
    if (kind == NotifierKind::tray) {
        auto notifier = std::make_shared<TrayDesktopNotifier>(
            QIcon(QStringLiteral(":/assets/images/qvx_logo.png")));
        // The shared pointer sits in the coroutine's frame, so the notifier stays alive while its
        // setup is suspended.
        QCoro::Task<void> setup = notifier->setup();
        co_await std::move(setup);
        co_return notifier;
    }
    auto notifier = std::make_shared<LocalDesktopNotifier>();
    QCoro::Task<void> setup = notifier->setup();
    co_await std::move(setup);
    co_return notifier;
}

[[nodiscard]] QCoro::Task<std::shared_ptr<DesktopNotifier>> setUpDesktopNotifier()
{
    return setUpDesktopNotifier(platformNotifierKind());
}

} // namespace zp
