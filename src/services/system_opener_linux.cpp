/*
 * Chooses the programs for opening things from the desktop's name, starts them detached, and
 * prepares a per-user folder for temporary files. Failures reach the caller as OpenError.
 */
#include "services/system_opener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace zp {

OpenPrograms platformOpenPrograms()
{
    return linuxOpenPrograms(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

[[nodiscard]] QCoro::Task<OpenerOutcome> shellOpenTarget(QString, bool)
{
    throw OpenError(QStringLiteral("Only Windows has a shell to open this with."));
    // Never reached, but it makes the function a coroutine, so the exception above arrives when
    // the task is awaited.
    co_return OpenerOutcome::failed;
}

void startProgramDetached(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The child outlives this call, so it gets none of this program's own streams.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        throw OpenError(
            QStringLiteral("Could not start %1: %2").arg(program, process.errorString()));
}

QString userTempFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        throw OpenError(QStringLiteral("There is no folder for temporary files."));
    const QString folder = cache + QStringLiteral("/tmp");
    if (!QDir().mkpath(folder))
        throw OpenError(QStringLiteral("Could not create the folder %1.").arg(folder));
    const QFileInfo info(folder);
    // mkpath also succeeds on an existing path, and isDir() follows links, so a link to a folder
    // needs its own test.
    if (info.isSymLink() || !info.isDir())
        throw OpenError(QStringLiteral("The folder %1 is not a plain folder.").arg(folder));
    // Applied on every call, so an existing folder with wider permissions is narrowed too.
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw OpenError(QStringLiteral("Could not protect the folder %1.").arg(folder));
    return folder;
}

} // namespace zp
