#pragma once

#include "core/platform.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace zp {

// Starting programs of the system and opening links, files and folders with the desktop. What
// may be opened is decided on the real target of a path: a link is followed before its type and
// place are checked, and the target is what gets opened.

// The launcher that really starts programs; its openers are waited for `openerWait` at most.
[[nodiscard]] ProcessLauncher &systemProcessLauncher();
[[nodiscard]] std::unique_ptr<ProcessLauncher>
makeSystemProcessLauncher(std::chrono::milliseconds openerWait);

// How one platform opens things. Linux runs an opener program found on the search path; Windows
// hands everything to the shell, so nothing is found through the search path there.
struct OpenPrograms {
    // The program that opens a link, a file, a page or a folder, given the target last.
    QString opener;
    // Targets go to the shell's Unicode call (ShellExecuteExW), with backslashes.
    bool shell = false;
    // The system's language settings: the settings page the shell opens (Windows), or the
    // desktops' settings programs with their arguments, the first one installed is run.
    QString languageSettingsPage;
    QList<QStringList> languageSettingsPrograms;
};

// The shell for everything, the language settings at "ms-settings:regionlanguage".
[[nodiscard]] OpenPrograms windowsOpenPrograms();
// xdg-open for everything; the region and keyboard settings of the desktops, those of
// `currentDesktop` (XDG_CURRENT_DESKTOP, names joined by ":") first.
[[nodiscard]] OpenPrograms linuxOpenPrograms(const QString &currentDesktop = {});
// This platform's programs (one file per platform).
[[nodiscard]] OpenPrograms platformOpenPrograms();

// This platform's shell call, for OpenPrograms::shell (one file per platform; throws OpenError
// where there is none).
[[nodiscard]] QCoro::Task<OpenerOutcome> shellOpenTarget(QString target, bool folder);

// Starts a program detached, with an argument list and no shell (one file per platform). Windows
// asks for an administrator where the program's manifest says it must run as one. Throws
// OpenError when it did not start, with elevationDeclined() when nobody confirmed that prompt.
void startProgramDetached(const QString &program, const QStringList &arguments);

// A temporary folder of this user only: the system one on Windows (already per user), a 0700
// folder in the user's cache elsewhere, never the shared /tmp. Created when missing; throws
// OpenError when it cannot be created.
[[nodiscard]] QString userTempFolder();

// The folders the program writes into: the Desktop's "ExamFiles" and the user temporary folder.
[[nodiscard]] QStringList workingFolders();

// Each opener completes once the platform has said how it went and throws OpenError, with a
// message fit for the candidate, when the target was refused or did not open.

// Opens a web or e-mail address in its default program; anything else is refused.
[[nodiscard]] QCoro::Task<void> openUrl(QUrl url,
                                        ProcessLauncher &launcher = systemProcessLauncher(),
                                        OpenPrograms programs = platformOpenPrograms());
// Opens a file whose real target lies inside one of `roots` (by default workingFolders()) and
// has an openable type with its program.
[[nodiscard]] QCoro::Task<void> openFile(QString path,
                                         ProcessLauncher &launcher = systemProcessLauncher());
[[nodiscard]] QCoro::Task<void> openFile(QString path, QStringList roots, ProcessLauncher &launcher,
                                         OpenPrograms programs = platformOpenPrograms());
// Opens an existing folder in the file manager.
[[nodiscard]] QCoro::Task<void> openFolder(QString path,
                                           ProcessLauncher &launcher = systemProcessLauncher(),
                                           OpenPrograms programs = platformOpenPrograms());
// Opens an HTML page that the program wrote inside `root` in the default browser.
[[nodiscard]] QCoro::Task<void> openLocalPage(QString path, QString root,
                                              ProcessLauncher &launcher = systemProcessLauncher(),
                                              OpenPrograms programs = platformOpenPrograms());
// Opens the system's own language settings; where none is installed, throws OpenError saying so.
[[nodiscard]] QCoro::Task<void>
openLanguageSettings(ProcessLauncher &launcher = systemProcessLauncher(),
                     OpenPrograms programs = platformOpenPrograms());

} // namespace zp
