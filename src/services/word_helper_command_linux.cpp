#include "services/word_helper_command.h"

#include <QDir>
#include <QStandardPaths>

namespace zp {

HelperCommand platformWordHelperCommand()
{
    // The candidate's own Writer settings for the test live here and are restored here.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                           QStringLiteral("/writer-profile");
    return writerHelperCommand(QDir::cleanPath(folder));
}

} // namespace zp
