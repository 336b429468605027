#include "features/practical/starter_files.h"

#include "core/platform.h"
#include "data/api_client.h"

#include <QDir>

namespace zp {

AssetDownload assetDownloadThrough(ApiClient &api)
{
    ApiClient *client = &api;
    return [client](qint64 setId, qint64 assetId, std::optional<qint64> sizeBytes, QString target,
                    DownloadProgress onProgress) {
        return client->downloadAsset(setId, assetId, std::move(target), std::move(onProgress),
                                     sizeBytes);
    };
}

StarterFilesError::StarterFilesError(QString message, QString path)
    : m_message(std::move(message)), m_path(std::move(path)),
      m_utf8((m_message + QStringLiteral(" (") + m_path + QStringLiteral(")")).toUtf8())
{}

DesktopStarterFiles::DesktopStarterFiles(ApiClient &api, Clock &clock)
    : DesktopStarterFiles(assetDownloadThrough(api), clock)
{}

DesktopStarterFiles::DesktopStarterFiles(AssetDownload download, Clock &clock)
    : m_download(std::move(download)), m_clock(clock)
{}

QString DesktopStarterFiles::folderFor(const SetDetail &set, const QDateTime &when) const
{
    const QString name = safeFolderName(set.title) + QStringLiteral(" - ") +
                         when.toString(QStringLiteral("yyyy-MM-dd HH-mm"));
    return QDir(DesktopPaths::desktop()).filePath(QStringLiteral("ExamFiles/") + name);
}

QCoro::Task<std::optional<QString>>
DesktopStarterFiles::prepare(SetDetail set, std::function<void(double)> onProgress)
{
    if (set.assets.isEmpty()) {
        co_return std::nullopt;
    }
    // Copies, so that nothing of this object is touched after an await.
    const AssetDownload download = m_download;
    const QString folder = folderFor(set, m_clock.now());
    if (!QDir().mkpath(folder)) {
        throw StarterFilesError(QStringLiteral("The folder could not be created"),
                                QDir::toNativeSeparators(folder));
    }
    const auto count = static_cast<double>(set.assets.size());
    for (qsizetype i = 0; i < set.assets.size(); ++i) {
        const SetAsset &asset = set.assets.at(i);
        const QString name = safeFolderName(asset.filename);
        // The backend names the file; it must stay a plain name inside the folder.
        if (name == QStringLiteral(".") || name == QStringLiteral("..")) {
            throw StarterFilesError(
                QStringLiteral("The starter file name \"%1\" cannot be used").arg(asset.filename),
                QDir::toNativeSeparators(folder));
        }
        const auto position = static_cast<double>(i);
        // Named, never a temporary inside the co_await: GCC 12 destroys such a closure twice.
        const DownloadProgress progress = [onProgress, position, count](qint64 received,
                                                                        qint64 total) {
            const double part =
                total < 1 ? 0.0 : static_cast<double>(received) / static_cast<double>(total);
            onProgress((position + part) / count);
        };
        QCoro::Task<void> saving =
            download(set.id, asset.id, asset.sizeBytes, QDir(folder).filePath(name), progress);
        co_await saving;
    }
    onProgress(1.0);
    co_return folder;
}

} // namespace zp
