/*
 * Builds the Windows layout from Qt's temporary folder path.
 */
#include "core/platform.h"

#include <QDir>

namespace zp {

FolderLayout platformFolderLayout()
{
    return windowsFolderLayout(QDir::tempPath());
}

} // namespace zp
