#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <stdexcept>

// Folder names, the candidate's folders, and opening links, files and folders with the desktop.

// A failure to open something: a refused target or a program that did not start. The message is
// fit to show to the candidate.
class OpenError final : public std::runtime_error {
public:
    explicit OpenError(const QString &message);
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
};

// Starts a program detached with an argument list (never through a shell). Tests replace it to
// record what would be started.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Returns once the program has started; throws OpenError when it could not be started.
    virtual void startDetached(const QString &program, const QStringList &arguments) = 0;

    static ProcessLauncher &system();
};

// Characters Windows forbids in names and control characters become "_"; trimmed; "" -> "Exam".
[[nodiscard]] QString safeFolderName(const QString &name);

// The candidate's Desktop and Documents folders. USERPROFILE is read first (Windows, and tests
// elsewhere); without it Windows falls back to the temporary folder and Linux uses the XDG
// folders of HOME. A missing folder falls back to the profile (home) folder itself.
class DesktopPaths final {
public:
    DesktopPaths() = delete;
    [[nodiscard]] static QString desktop();
    [[nodiscard]] static QString documents();
};

// A temporary folder of this user only: the system one on Windows (already per user), a 0700
// folder in the user's cache elsewhere, never the shared /tmp. Created when missing; throws
// OpenError when it cannot be created.
[[nodiscard]] QString userTempFolder();

// The folders the program writes into: the Desktop's "ExamFiles" and the user temporary folder.
[[nodiscard]] QStringList workingFolders();

// True for absolute http and https addresses with a host, and mailto: one plain address.
[[nodiscard]] bool isOpenableUrl(const QUrl &url);
// True for a document, spreadsheet, presentation, text, PDF, image or video file name.
[[nodiscard]] bool isOpenableFileName(const QString &fileName);

// Opens a web or e-mail address in its default program; anything else is refused.
void openUrl(const QUrl &url, ProcessLauncher &launcher = ProcessLauncher::system());
// Opens a file that lies inside one of `roots` and has an openable type with its program.
void openFile(const QString &path, ProcessLauncher &launcher = ProcessLauncher::system());
void openFile(const QString &path, const QStringList &roots, ProcessLauncher &launcher);
// Opens an existing folder in the file manager.
void openFolder(const QString &path, ProcessLauncher &launcher = ProcessLauncher::system());
// Opens an HTML page that the program wrote inside `root` in the default browser.
void openLocalPage(const QString &path, const QString &root,
                   ProcessLauncher &launcher = ProcessLauncher::system());
// Opens the system's language settings (Windows only; refused elsewhere).
void openLanguageSettings(ProcessLauncher &launcher = ProcessLauncher::system());
