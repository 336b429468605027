#include "features/update/update_feed.h"

#include "core/config.h"
#include "data/api_client.h"

ApiUpdateFeed::ApiUpdateFeed(ApiClient &client) : m_client(client) {}

QCoro::Task<UpdateInfo> ApiUpdateFeed::checkUpdate()
{
    ApiClient::Request request;
    request.path = QStringLiteral("/app/update");
    request.query.addQueryItem(QStringLiteral("version"), m_client.config().appVersion);
    request.query.addQueryItem(QStringLiteral("platform"), AppConfig::platform());
    co_return UpdateInfo::fromJson(co_await m_client.fetchJson(std::move(request)));
}

QCoro::Task<void> ApiUpdateFeed::downloadInstaller(QString url, QString targetPath,
                                                   Progress progress)
{
    ApiClient::Request request;
    request.path = std::move(url);
    request.timeouts = m_client.timeouts().installerDownload;
    co_await m_client.download(std::move(request), std::move(targetPath), std::move(progress));
}
