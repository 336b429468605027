#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <stdexcept>

namespace zp {

// Folder names, the candidate's folders, and the rules for what may be opened with the desktop.
// Starting programs and the openers themselves are in services/system_opener.h.

// A failure to open something: a refused target or a program that did not start. The message is
// fit to show to the candidate.
class OpenError final : public std::runtime_error {
public:
    explicit OpenError(const QString &message, bool elevationDeclined = false);
    [[nodiscard]] QString message() const { return m_message; }
    // Windows asked for an administrator to start the program, and none confirmed it.
    [[nodiscard]] bool elevationDeclined() const { return m_elevationDeclined; }

private:
    QString m_message;
    bool m_elevationDeclined = false;
};

// What the platform said of an open: the target opened (or its opener was still at it when the
// wait ran out), the opener reported that it could not open it, or that no program on this
// computer opens that kind of target.
enum class OpenerOutcome { opened, failed, noProgram };

// Starts programs with an argument list (never through a shell) and hands targets to the
// desktop. Tests replace it to record what would be started.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Returns once the program has started; throws OpenError when it could not be started.
    virtual void startDetached(const QString &program, const QStringList &arguments) = 0;
    // Runs an opener (xdg-open) and completes with its exit status, or as opened when it is still
    // running after a short wait: an opener may stay until the browser it started is closed.
    // Throws OpenError when it could not be started.
    [[nodiscard]] virtual QCoro::Task<OpenerOutcome> runOpener(QString program,
                                                               QStringList arguments) = 0;
    // Hands a file, folder or address to the Windows shell's Unicode call, which says whether it
    // opened. Throws OpenError where there is no such shell.
    [[nodiscard]] virtual QCoro::Task<OpenerOutcome> shellOpen(QString target, bool folder) = 0;
};

// Opens a web or e-mail address in the default program; completes once the platform has said
// how it went and throws OpenError with a message for the candidate when it did not open.
using UrlOpener = std::function<QCoro::Task<void>(const QUrl &)>;

// Characters Windows forbids in names and control characters become "_"; trimmed; "" -> "Exam".
[[nodiscard]] QString safeFolderName(const QString &name);

// Whether Windows opens a device, not a file, for this name whatever follows its first dot: CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9 (the superscript digits too), in any case.
[[nodiscard]] bool isWindowsDeviceName(const QString &name);

// How one platform lays out the candidate's folders. The rules below are the same everywhere;
// only these facts differ, so a Windows layout is computed (and tested) here too.
struct FolderLayout {
    QChar separator;
    // Without a profile (USERPROFILE): the candidates of each folder, first existing wins, then
    // the fallback.
    QStringList desktopCandidates;
    QStringList documentsCandidates;
    QString fallback;
};

// Windows: without a profile both folders are the system's temporary folder.
[[nodiscard]] FolderLayout windowsFolderLayout(const QString &systemTemp);
// Linux: the desktop's named (XDG) folders, then those of the home folder, then the home folder.
[[nodiscard]] FolderLayout linuxFolderLayout(const QString &home, const QString &namedDesktop,
                                             const QString &namedDocuments);
// This platform's layout (one file per platform).
[[nodiscard]] FolderLayout platformFolderLayout();

// `folder` and `name` joined with the layout's separator.
[[nodiscard]] QString joinPath(const QString &folder, const QString &name,
                               const FolderLayout &layout);

// The Desktop: of a profile, the first existing of its Desktop and OneDrive\Desktop, else the
// profile itself; without one, as the layout says.
[[nodiscard]] QString desktopFolder(const QString &profile, const FolderLayout &layout);
// The Documents folder of a profile, else the profile itself; without one, as the layout says.
[[nodiscard]] QString documentsFolder(const QString &profile, const FolderLayout &layout);

// The candidate's Desktop and Documents folders. USERPROFILE is read first (Windows, and tests
// elsewhere); without it Windows falls back to the temporary folder and Linux uses the XDG
// folders of HOME. A missing folder falls back to the profile (home) folder itself.
class DesktopPaths final {
public:
    DesktopPaths() = delete;
    [[nodiscard]] static QString desktop();
    [[nodiscard]] static QString documents();
};

// True for absolute http and https addresses with a host, and mailto: one plain address.
[[nodiscard]] bool isOpenableUrl(const QUrl &url);
// True for a document, spreadsheet, presentation, text, PDF, image or video file name.
[[nodiscard]] bool isOpenableFileName(const QString &fileName);

} // namespace zp
