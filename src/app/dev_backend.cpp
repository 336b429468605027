/*
 * Swaps the base URL of the built configuration for the one in the environment, provided both pass
 * the same loopback test.
 */
#include "app/dev_backend.h"

#include <QHostAddress>
#include <QUrl>

namespace zp {

namespace {
bool isLoopbackHttp(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("http") || !url.path().isEmpty())
        return false;
    // QHostAddress reads numeric addresses without a name lookup, so a host name, even localhost,
    // gives a null address and is refused.
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}
} // namespace

std::optional<AppConfig> devBackendConfig()
{
    const QString wanted = qEnvironmentVariable("ZP_DEV_BACKEND_URL");
    if (wanted.isEmpty())
        return std::nullopt;
    AppConfig config = AppConfig::fromBuild();
    if (!isLoopbackHttp(QUrl(config.baseUrl)) || !isLoopbackHttp(QUrl(wanted)))
        return std::nullopt;
    config.baseUrl = wanted;
    return config;
}

} // namespace zp
