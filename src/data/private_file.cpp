#include "data/private_file.h"

#include "data/private_file_os.h"

#include <QDir>
#include <QFileInfo>

namespace zp {

namespace private_file {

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
    return os::writeFlushed(path, bytes);
}

bool replace(const QString &from, const QString &to)
{
    return os::replace(from, to);
}

} // namespace private_file

} // namespace zp
