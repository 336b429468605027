#include "data/private_file_os.h"

#include "platform/win32/win_files.h"

#include <QDir>

namespace zp {

namespace private_file::os {

namespace {

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

void restrictFolder(const QString &)
{
    // Windows profiles are per user already.
}

bool writeFlushed(const QString &path, const QByteArray &bytes)
{
    // Through Win32 handles, never Qt's C runtime descriptor: Qt and the program need not share
    // one runtime.
    return win32::writeFileFlushed(native(path), bytes.constData(), size_t(bytes.size()));
}

bool replace(const QString &from, const QString &to)
{
    return win32::replaceFile(native(from), native(to));
}

} // namespace private_file::os

} // namespace zp
