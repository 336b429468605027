#include "services/system_opener.h"

#include "core/one_shot.h"
#include "platform/win32/win_process.h"
#include "platform/win32/win_shell.h"

#include <QCoreApplication>
#include <QDir>

#include <thread>
#include <vector>

namespace zp {

OpenPrograms platformOpenPrograms()
{
    return windowsOpenPrograms();
}

[[nodiscard]] QCoro::Task<OpenerOutcome> shellOpenTarget(QString target, bool folder)
{
    // The shell may take its time (a network drive, a handler that starts slowly): the call runs
    // on a thread of its own and its answer comes back to this one.
    OneShot<OpenerOutcome> done;
    std::thread([done, wide = target.toStdWString(), folder]() mutable {
        const win32::ShellOpenResult result = win32::shellOpen(wide, folder);
        const OpenerOutcome outcome = result.opened      ? OpenerOutcome::opened
                                      : result.noProgram ? OpenerOutcome::noProgram
                                                         : OpenerOutcome::failed;
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [done, outcome]() mutable { done.complete(outcome); }, Qt::QueuedConnection);
    }).detach();
    const OpenerOutcome outcome = co_await done.wait();
    co_return outcome;
}

void startProgramDetached(const QString &program, const QStringList &arguments)
{
    std::vector<std::wstring> wide;
    wide.reserve(size_t(arguments.size()));
    for (const QString &argument : arguments)
        wide.push_back(argument.toStdWString());
    const win32::StartResult result =
        win32::startProgram(QDir::toNativeSeparators(program).toStdWString(), wide);
    if (result.started)
        return;
    if (result.elevationDeclined)
        throw OpenError(QStringLiteral("Windows did not allow %1 to run as an administrator.")
                            .arg(QDir::toNativeSeparators(program)),
                        true);
    throw OpenError(QStringLiteral("Could not start %1: Windows error %2.")
                        .arg(QDir::toNativeSeparators(program))
                        .arg(result.error));
}

QString userTempFolder()
{
    // The system's temporary folder is already per user; the layout gives it backslashes.
    return windowsFolderLayout(QDir::tempPath()).fallback;
}

} // namespace zp
