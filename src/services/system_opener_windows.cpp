#include "services/system_opener.h"

#include "platform/win32/win_native.h"

#include <QDir>

namespace zp {

using zp::win32::WinNative;

OpenPrograms platformOpenPrograms()
{
    return windowsOpenPrograms(QString::fromStdWString(WinNative::windowsFolder()),
                               QString::fromStdWString(WinNative::systemFolder()));
}

QString userTempFolder()
{
    // The system's temporary folder is already per user; the layout gives it backslashes.
    return windowsFolderLayout(QDir::tempPath()).fallback;
}

} // namespace zp
