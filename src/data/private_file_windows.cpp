#include "data/private_file_os.h"

#include "platform/win32/win_files.h"

namespace zp {

namespace private_file::os {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdWString());
}

void restrictFolder(const QString &)
{
    // Windows profiles are per user already.
}

bool syncToDisk(int handle)
{
    return zp::win32::commitToDisk(handle);
}

} // namespace private_file::os

} // namespace zp
