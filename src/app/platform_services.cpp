#include "app/platform_services.h"

#include "data/providers.h"
#include "data/session_providers.h"
#include "services/default_protector.h"
#include "services/system_opener.h"

std::vector<zp::state::Override> platformOverrides()
{
    std::vector<zp::state::Override> overrides;
    overrides.push_back(secretProtectorFactoryProvider.overrideWithValue(
        SecretProtectorFactory(&defaultSecretProtector)));
    overrides.push_back(
        urlOpenerProvider.overrideWithValue(UrlOpener([](const QUrl &url) { openUrl(url); })));
    return overrides;
}
