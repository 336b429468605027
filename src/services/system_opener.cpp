#include "services/system_opener.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace zp {

namespace {

class SystemProcessLauncher final : public ProcessLauncher {
public:
    void startDetached(const QString &program, const QStringList &arguments) override
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (!process.startDetached())
            throw OpenError(
                QStringLiteral("Could not start %1: %2").arg(program, process.errorString()));
    }
};

// The real location of `path`: links and ".." resolved; empty when it does not exist.
QString realPath(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Whether the real location `real` lies inside the real location of `root`, so that neither a
// link nor ".." leads outside.
bool isInside(const QString &real, const QString &root)
{
    const QString realRoot = realPath(root);
    if (real.isEmpty() || realRoot.isEmpty())
        return false;
    return real.startsWith(realRoot + QLatin1Char('/'));
}

QString handOver(const QString &path, const OpenPrograms &programs)
{
    return programs.nativeSeparators ? QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'))
                                     : path;
}

void startOpener(const QString &target, ProcessLauncher &launcher, const OpenPrograms &programs)
{
    launcher.startDetached(programs.opener, QStringList(programs.openerArguments) << target);
}

} // namespace

ProcessLauncher &systemProcessLauncher()
{
    static SystemProcessLauncher launcher;
    return launcher;
}

OpenPrograms windowsOpenPrograms(const QString &windowsFolder, const QString &systemFolder)
{
    const FolderLayout layout = windowsFolderLayout({});
    const auto inFolder = [&](QString folder, const QString &program) {
        // Without the folder there is no program to start: never one found on the search path.
        if (folder.isEmpty())
            return QString();
        folder.replace(QLatin1Char('/'), layout.separator);
        while (folder.endsWith(layout.separator))
            folder.chop(1);
        return joinPath(folder, program, layout);
    };
    OpenPrograms programs;
    programs.opener = inFolder(systemFolder, QStringLiteral("rundll32.exe"));
    programs.openerArguments = {QStringLiteral("url.dll,FileProtocolHandler")};
    programs.folderBrowser = inFolder(windowsFolder, QStringLiteral("explorer.exe"));
    programs.nativeSeparators = true;
    programs.languageSettings = true;
    return programs;
}

OpenPrograms linuxOpenPrograms()
{
    OpenPrograms programs;
    programs.opener = QStringLiteral("xdg-open");
    programs.folderBrowser = QStringLiteral("xdg-open");
    return programs;
}

QStringList workingFolders()
{
    QStringList roots{
        joinPath(DesktopPaths::desktop(), QStringLiteral("ExamFiles"), platformFolderLayout())};
    try {
        roots << userTempFolder();
    } catch (const OpenError &) {
        // Without a temporary folder there is nothing of ours in it to open.
    }
    return roots;
}

void openUrl(const QUrl &url, ProcessLauncher &launcher, const OpenPrograms &programs)
{
    if (!isOpenableUrl(url))
        throw OpenError(
            QStringLiteral("This link cannot be opened: only web and e-mail links are allowed."));
    startOpener(url.toString(QUrl::FullyEncoded), launcher, programs);
}

void openFile(const QString &path, ProcessLauncher &launcher)
{
    openFile(path, workingFolders(), launcher);
}

void openFile(const QString &path, const QStringList &roots, ProcessLauncher &launcher,
              const OpenPrograms &programs)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw OpenError(QStringLiteral("The file %1 was not found.").arg(path));
    // The type that counts is the target's: a link's own name says nothing of what it opens.
    const QString real = realPath(path);
    if (!isOpenableFileName(info.fileName()) || !isOpenableFileName(real))
        throw OpenError(
            QStringLiteral("Files of this type are not opened: %1").arg(info.fileName()));
    const bool inside = std::any_of(roots.begin(), roots.end(),
                                    [&](const QString &root) { return isInside(real, root); });
    if (!inside)
        throw OpenError(QStringLiteral("Only files in the program's own folders can be opened."));
    startOpener(handOver(real, programs), launcher, programs);
}

void openFolder(const QString &path, ProcessLauncher &launcher, const OpenPrograms &programs)
{
    const QFileInfo info(path);
    // A file given here would be run by its handler, so only folders pass.
    if (!info.isDir())
        throw OpenError(QStringLiteral("The folder %1 was not found.").arg(path));
    launcher.startDetached(programs.folderBrowser, {handOver(info.absoluteFilePath(), programs)});
}

void openLocalPage(const QString &path, const QString &root, ProcessLauncher &launcher,
                   const OpenPrograms &programs)
{
    const QFileInfo info(path);
    const QString real = realPath(path);
    const auto isPage = [](const QString &name) {
        return QFileInfo(name).suffix().toLower() == QLatin1String("html");
    };
    if (!info.isFile() || !isPage(path) || !isPage(real) || !isInside(real, root))
        throw OpenError(QStringLiteral("The page %1 cannot be opened.").arg(path));
    startOpener(QUrl::fromLocalFile(real).toString(QUrl::FullyEncoded), launcher, programs);
}

void openLanguageSettings(ProcessLauncher &launcher, const OpenPrograms &programs)
{
    if (!programs.languageSettings)
        throw OpenError(QStringLiteral("The language settings can only be opened on Windows."));
    startOpener(QStringLiteral("ms-settings:regionlanguage"), launcher, programs);
}

} // namespace zp
