#include "services/system_opener.h"

#include "core/navigation/one_shot.h"
#include "platform/win32/win_shell.h"

#include <QCoreApplication>
#include <QDir>

#include <thread>

namespace zp {

OpenPrograms platformOpenPrograms()
{
    return windowsOpenPrograms();
}

QCoro::Task<OpenerOutcome> shellOpenTarget(QString target, bool folder)
{
    // The shell may take its time (a network drive, a handler that starts slowly): the call runs
    // on a thread of its own and its answer comes back to this one.
    OneShot<bool> done;
    std::thread([done, wide = target.toStdWString(), folder]() mutable {
        const win32::ShellOpenResult result = win32::shellOpen(wide, folder);
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [done, opened = result.opened]() mutable { done.complete(opened); },
                Qt::QueuedConnection);
    }).detach();
    const bool opened = co_await done.wait();
    co_return opened ? OpenerOutcome::opened : OpenerOutcome::failed;
}

QString userTempFolder()
{
    // The system's temporary folder is already per user; the layout gives it backslashes.
    return windowsFolderLayout(QDir::tempPath()).fallback;
}

} // namespace zp
