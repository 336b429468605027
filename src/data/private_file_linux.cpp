#include "data/private_file_os.h"

#include <QFile>

#include <cstdio>

#include <unistd.h>

namespace zp {

namespace private_file::os {

void restrictFolder(const QString &folder)
{
    // ~/.local/share is readable by others by default.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool writeFlushed(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Permissions given at open apply only to a new file; a left-over one would keep its own.
    if (file.exists() && !file.remove()) {
        return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                   QFile::ReadOwner | QFile::WriteOwner)) {
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        return false;
    }
    const bool synced = ::fsync(file.handle()) == 0;
    file.close();
    return synced && file.error() == QFileDevice::NoError;
}

bool replace(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace private_file::os

} // namespace zp
