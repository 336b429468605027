// The self-update endpoints of ApiClient.
#include "data/api_client.h"

namespace zp {

// Sends the running version and platform, both from the configuration, so the server can tell
// which build is asking.
QCoro::Task<UpdateInfo> ApiClient::checkUpdate()
{
    Request request = Request::call("GET", QStringLiteral("/app/update"));
    request.query.addQueryItem(QStringLiteral("version"), m_config.appVersion);
    request.query.addQueryItem(QStringLiteral("platform"),
                               QString::fromLatin1(AppConfig::kPlatform));
    return fetchRecord<UpdateInfo>(std::move(request));
}

// The address is passed in by the caller and used as it is, where the other calls build a path of
// their own.
QCoro::Task<void> ApiClient::downloadInstaller(QString url, qint64 size, QString targetPath,
                                               DownloadProgress progress)
{
    Request request = Request::call("GET", std::move(url));
    request.timeouts = m_timeouts.installerDownload;
    // A size of 0 or less sets no expected length, so the download runs without one.
    if (size > 0) {
        request.expectedBytes = size;
    }
    return download(std::move(request), std::move(targetPath), std::move(progress));
}

} // namespace zp
