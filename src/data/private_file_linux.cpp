#include "data/private_file_os.h"

#include <QFile>

#include <unistd.h>

namespace zp {

namespace private_file::os {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

void restrictFolder(const QString &folder)
{
    // ~/.local/share is readable by others by default.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool syncToDisk(int handle)
{
    return ::fsync(handle) == 0;
}

} // namespace private_file::os

} // namespace zp
