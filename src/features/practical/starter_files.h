#pragma once

#include "core/clock.h"
#include "data/practical_records.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace zp {

// A file-system failure while saving starter files: what went wrong and the path it concerns.
class StarterFilesError final : public std::exception {
public:
    StarterFilesError(QString message, QString path);
    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    [[nodiscard]] const QString &path() const noexcept { return m_path; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_path;
    QByteArray m_utf8;
};

class ApiClient;

using DownloadProgress = std::function<void(qint64 received, qint64 total)>;
// Saves one asset of a set to target, no larger than its size when known; throws the backend's
// ApiException or a file failure.
using AssetDownload =
    std::function<QCoro::Task<void>(qint64 setId, qint64 assetId, std::optional<qint64> sizeBytes,
                                    QString target, DownloadProgress onProgress)>;

// ApiClient::downloadAsset: streamed through "<target>.part", 120 s without data ends it.
[[nodiscard]] AssetDownload assetDownloadThrough(ApiClient &api);

// The names the set's assets are saved under, in the set's order: each its safeFolderName, and
// one that Windows would take for an earlier one (letter case aside) numbered " (2)", " (3)"…
// before its extension, so that no download overwrites another. Throws StarterFilesError, with
// `folder`, for a name Windows would not save as it is: "." and "..", a device name (CON, NUL,
// COM1…) or a name that ends in a dot.
[[nodiscard]] QStringList starterFileNames(const SetDetail &set, const QString &folder = {});

// Downloads a set's starter files into a folder of their own.
class StarterFiles {
public:
    virtual ~StarterFiles() = default;
    // The folder holding the files, or none for a set without assets.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>>
    prepare(SetDetail set, std::function<void(double)> onProgress) = 0;
};

// "<Desktop>/ExamFiles/<safe title> - YYYY-MM-DD HH-mm", one folder per preparation.
class DesktopStarterFiles final : public StarterFiles {
public:
    explicit DesktopStarterFiles(ApiClient &api, Clock &clock = Clock::system());
    explicit DesktopStarterFiles(AssetDownload download, Clock &clock = Clock::system());

    [[nodiscard]] QCoro::Task<std::optional<QString>>
    prepare(SetDetail set, std::function<void(double)> onProgress) override;

    [[nodiscard]] QString folderFor(const SetDetail &set, const QDateTime &when) const;

private:
    AssetDownload m_download;
    Clock &m_clock;
};

} // namespace zp
