#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <stdexcept>

namespace zp {

// Folder names, the candidate's folders, and the rules for what may be opened with the desktop.
// Starting programs and the openers themselves are in services/system_opener.h.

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
};

// Characters Windows forbids in names and control characters become "_"; trimmed; "" -> "Exam".
[[nodiscard]] QString safeFolderName(const QString &name);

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
