#pragma once

#include "core/platform.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace zp {

// Starting programs of the system and opening links, files and folders with the desktop. What
// may be opened is decided on the real target of a path: a link is followed before its type and
// place are checked, and the target is what gets opened.

// The launcher that really starts programs.
[[nodiscard]] ProcessLauncher &systemProcessLauncher();

// The programs one platform opens things with, by absolute path where the platform has one, so
// that nothing is found through the search path.
struct OpenPrograms {
    // Opens a link, a file or a page with its default program: the arguments, then the target.
    QString opener;
    QStringList openerArguments;
    // Opens a folder in the file manager.
    QString folderBrowser;
    // Targets are handed over with backslashes.
    bool nativeSeparators = false;
    // The system's language settings can be opened (an ms-settings: address).
    bool languageSettings = false;
};

// rundll32.exe of the system folder and explorer.exe of the Windows folder.
[[nodiscard]] OpenPrograms windowsOpenPrograms(const QString &windowsFolder,
                                               const QString &systemFolder);
// xdg-open for everything.
[[nodiscard]] OpenPrograms linuxOpenPrograms();
// This platform's programs (one file per platform).
[[nodiscard]] OpenPrograms platformOpenPrograms();

// A temporary folder of this user only: the system one on Windows (already per user), a 0700
// folder in the user's cache elsewhere, never the shared /tmp. Created when missing; throws
// OpenError when it cannot be created.
[[nodiscard]] QString userTempFolder();

// The folders the program writes into: the Desktop's "ExamFiles" and the user temporary folder.
[[nodiscard]] QStringList workingFolders();

// Opens a web or e-mail address in its default program; anything else is refused.
void openUrl(const QUrl &url, ProcessLauncher &launcher = systemProcessLauncher(),
             const OpenPrograms &programs = platformOpenPrograms());
// Opens a file whose real target lies inside one of `roots` (by default workingFolders()) and
// has an openable type with its program.
void openFile(const QString &path, ProcessLauncher &launcher = systemProcessLauncher());
void openFile(const QString &path, const QStringList &roots, ProcessLauncher &launcher,
              const OpenPrograms &programs = platformOpenPrograms());
// Opens an existing folder in the file manager.
void openFolder(const QString &path, ProcessLauncher &launcher = systemProcessLauncher(),
                const OpenPrograms &programs = platformOpenPrograms());
// Opens an HTML page that the program wrote inside `root` in the default browser.
void openLocalPage(const QString &path, const QString &root,
                   ProcessLauncher &launcher = systemProcessLauncher(),
                   const OpenPrograms &programs = platformOpenPrograms());
// Opens the system's language settings (Windows only; refused elsewhere).
void openLanguageSettings(ProcessLauncher &launcher = systemProcessLauncher(),
                          const OpenPrograms &programs = platformOpenPrograms());

} // namespace zp
