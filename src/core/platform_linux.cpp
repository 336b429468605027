/*
 * Builds the Linux layout from Qt's home path and standard locations, asked for again on each
 * call.
 */
#include "core/platform.h"

#include <QDir>
#include <QStandardPaths>

namespace zp {

FolderLayout platformFolderLayout()
{
    return linuxFolderLayout(QDir::homePath(),
                             QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

} // namespace zp
