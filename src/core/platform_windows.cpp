#include "core/platform.h"

#include <QDir>

FolderLayout platformFolderLayout()
{
    return windowsFolderLayout(QDir::tempPath());
}
