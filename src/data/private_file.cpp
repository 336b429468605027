#include "data/private_file.h"

#include "data/private_file_os.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <system_error>

namespace zp {

namespace private_file {
namespace {

constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

bool ensureFolder(const QString &folder)
{
    if (folder.isEmpty()) {
        return false;
    }
    if (QFileInfo(folder).isDir()) {
        return true;
    }
    if (!QDir().mkpath(folder)) {
        return false;
    }
    os::restrictFolder(folder);
    return true;
}

bool writeFlushed(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Permissions given at open apply only to a new file; a left-over one would keep its own.
    if (file.exists() && !file.remove()) {
        return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerFile)) {
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        return false;
    }
    const bool synced = os::syncToDisk(file.handle());
    file.close();
    return synced && file.error() == QFileDevice::NoError;
}

bool replace(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(os::fsPath(from), os::fsPath(to), error);
    return !error;
}

} // namespace private_file

} // namespace zp
