#include "features/update/update_feed.h"

#include "data/api_client.h"
#include "data/providers.h"

namespace zp {

ApiUpdateFeed::ApiUpdateFeed(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

std::shared_ptr<UpdateFeed> makeApiUpdateFeed(Ref &ref)
{
    return std::make_shared<ApiUpdateFeed>(ref.read(apiClientProvider));
}

QCoro::Task<UpdateInfo> ApiUpdateFeed::checkUpdate()
{
    QCoro::Task<UpdateInfo> answer = m_client->checkUpdate();
    co_return co_await std::move(answer);
}

QCoro::Task<void> ApiUpdateFeed::downloadInstaller(QString url, qint64 size, QString targetPath,
                                                   Progress progress)
{
    QCoro::Task<void> download = m_client->downloadInstaller(
        std::move(url), size, std::move(targetPath), std::move(progress));
    co_await std::move(download);
}

} // namespace zp
