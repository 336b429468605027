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

namespace {

// "name (n).ext", or "name (n)" without an extension.
QString numbered(const QString &name, int n)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    if (dot > 0) {
        return name.left(dot) + suffix + name.mid(dot);
    }
    return name + suffix;
}

} // namespace

QStringList starterFileNames(const SetDetail &set, const QString &folder)
{
    QStringList names;
    names.reserve(set.assets.size());
    for (const SetAsset &asset : set.assets) {
        const QString name = safeFolderName(asset.filename);
        // The backend names the file; it must stay a plain name inside the folder, and Windows
        // drops a trailing dot (so "." and "..") and opens a device for CON, NUL and the rest.
        if (name.endsWith(QLatin1Char('.')) || isWindowsDeviceName(name)) {
            throw StarterFilesError(
                QStringLiteral("The starter file name \"%1\" cannot be used").arg(asset.filename),
                QDir::toNativeSeparators(folder));
        }
        QString saved = name;
        for (int n = 2; names.contains(saved, Qt::CaseInsensitive); ++n) {
            saved = numbered(name, n);
        }
        names.append(saved);
    }
    return names;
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
    // Checked before anything is made: a name that cannot be saved leaves no folder behind.
    const QStringList names = starterFileNames(set, folder);
    if (!QDir().mkpath(folder)) {
        throw StarterFilesError(QStringLiteral("The folder could not be created"),
                                QDir::toNativeSeparators(folder));
    }
    const auto count = static_cast<double>(set.assets.size());
    for (qsizetype i = 0; i < set.assets.size(); ++i) {
        const SetAsset &asset = set.assets.at(i);
        const QString &name = names.at(i);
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
