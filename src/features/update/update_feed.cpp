#include "features/update/update_feed.h"

#include "data/api_client.h"
#include "data/api_failure.h"
#include "data/providers.h"

namespace zp {

ApiUpdateFeed::ApiUpdateFeed(std::weak_ptr<ApiClient> client) : m_client(std::move(client)) {}

ApiClient &ApiUpdateFeed::client() const
{
    // Only a borrow: a strong reference kept across an await would keep the client, its network
    // and its request alive past the container that owns them.
    const std::shared_ptr<ApiClient> owned = m_client.lock();
    if (!owned)
        throw api_failure::toApiException({FailureKind::cancelled});
    return *owned;
}

std::shared_ptr<UpdateFeed> makeApiUpdateFeed(Ref &ref)
{
    return std::make_shared<ApiUpdateFeed>(ref.read(apiClientProvider));
}

QCoro::Task<UpdateInfo> ApiUpdateFeed::checkUpdate()
{
    QCoro::Task<UpdateInfo> answer = client().checkUpdate();
    co_return co_await std::move(answer);
}

QCoro::Task<void> ApiUpdateFeed::downloadInstaller(QString url, qint64 size, QString targetPath,
                                                   Progress progress)
{
    QCoro::Task<void> download = client().downloadInstaller(
        std::move(url), size, std::move(targetPath), std::move(progress));
    co_await std::move(download);
}

} // namespace zp
