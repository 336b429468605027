#pragma once

#include "data/update_records.h"
#include "state/provider.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

namespace zp {

class ApiClient;

// The two backend calls of the self-update: the offer and the installer's download.
class UpdateFeed {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>; // total <= 0: unknown

    virtual ~UpdateFeed() = default;
    // GET /app/update with the running version and the platform.
    [[nodiscard]] virtual QCoro::Task<UpdateInfo> checkUpdate() = 0;
    // Saves the installer at the absolute address to targetPath; nothing is left there when the
    // download fails. size is the offer's (0: not given): a download that passes it fails.
    [[nodiscard]] virtual QCoro::Task<void>
    downloadInstaller(QString url, qint64 size, QString targetPath, Progress progress) = 0;
};

// The feed over the program's backend client. It does not own the client: a call in flight
// when the client's container goes ends as cancelled with it, as every other call does.
class ApiUpdateFeed final : public UpdateFeed {
public:
    explicit ApiUpdateFeed(std::weak_ptr<ApiClient> client);

    QCoro::Task<UpdateInfo> checkUpdate() override;
    QCoro::Task<void> downloadInstaller(QString url, qint64 size, QString targetPath,
                                        Progress progress) override;

private:
    // The client while its owner keeps it; throws the cancelled failure once it is gone.
    [[nodiscard]] ApiClient &client() const;

    std::weak_ptr<ApiClient> m_client;
};

// The feed the update controller uses: the program's backend client.
[[nodiscard]] std::shared_ptr<UpdateFeed> makeApiUpdateFeed(Ref &ref);
inline const Provider<std::shared_ptr<UpdateFeed>> updateFeedProvider{
    [](Ref &ref) { return makeApiUpdateFeed(ref); }};

} // namespace zp
