#include "core/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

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

QString joinPath(const QString &folder, const QString &name)
{
#ifdef Q_OS_WIN
    return folder + QLatin1Char('\\') + name;
#else
    return folder + QLatin1Char('/') + name;
#endif
}

// The first of `candidates` that is an existing folder, else `fallback`.
QString firstExisting(const QStringList &candidates, const QString &fallback)
{
    for (const QString &candidate : candidates) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir())
            return candidate;
    }
    return fallback;
}

QString userProfile()
{
    return qEnvironmentVariable("USERPROFILE");
}

// Whether the real location of `path` lies inside the real location of `root`; links are
// resolved first so that neither a link nor ".." leads outside.
bool isInside(const QString &path, const QString &root)
{
    const QString realPath = QFileInfo(path).canonicalFilePath();
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    if (realPath.isEmpty() || realRoot.isEmpty())
        return false;
    return realPath.startsWith(realRoot + QLatin1Char('/'));
}

void startOpener(const QString &target, ProcessLauncher &launcher)
{
#ifdef Q_OS_WIN
    launcher.startDetached(QStringLiteral("rundll32"),
                           {QStringLiteral("url.dll,FileProtocolHandler"), target});
#else
    launcher.startDetached(QStringLiteral("xdg-open"), {target});
#endif
}

} // namespace

OpenError::OpenError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{}

ProcessLauncher &ProcessLauncher::system()
{
    static SystemProcessLauncher launcher;
    return launcher;
}

QString safeFolderName(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' ||
            u == u'\\' || u == u'|' || u == u'?' || u == u'*')
            c = QLatin1Char('_');
    }
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("Exam") : out;
}

QString DesktopPaths::desktop()
{
    const QString profile = userProfile();
    if (!profile.isEmpty()) {
        return firstExisting(
            {joinPath(profile, QStringLiteral("Desktop")),
             joinPath(joinPath(profile, QStringLiteral("OneDrive")), QStringLiteral("Desktop"))},
            profile);
    }
#ifdef Q_OS_WIN
    return QDir::tempPath();
#else
    const QString home = QDir::homePath();
    return firstExisting({QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                          joinPath(home, QStringLiteral("Desktop"))},
                         home);
#endif
}

QString DesktopPaths::documents()
{
    const QString profile = userProfile();
    if (!profile.isEmpty())
        return firstExisting({joinPath(profile, QStringLiteral("Documents"))}, profile);
#ifdef Q_OS_WIN
    return QDir::tempPath();
#else
    const QString home = QDir::homePath();
    return firstExisting({QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                          joinPath(home, QStringLiteral("Documents"))},
                         home);
#endif
}

QString userTempFolder()
{
#ifdef Q_OS_WIN
    return QDir::tempPath();
#else
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        throw OpenError(QStringLiteral("There is no folder for temporary files."));
    const QString folder = cache + QStringLiteral("/tmp");
    if (!QDir().mkpath(folder))
        throw OpenError(QStringLiteral("Could not create the folder %1.").arg(folder));
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        throw OpenError(QStringLiteral("The folder %1 is not a plain folder.").arg(folder));
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw OpenError(QStringLiteral("Could not protect the folder %1.").arg(folder));
    return folder;
#endif
}

QStringList workingFolders()
{
    QStringList roots{joinPath(DesktopPaths::desktop(), QStringLiteral("ExamFiles"))};
    try {
        roots << userTempFolder();
    } catch (const OpenError &) {
        // Without a temporary folder there is nothing of ours in it to open.
    }
    return roots;
}

bool isOpenableUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty() && !url.isRelative();
    if (scheme == QLatin1String("mailto")) {
        // One plain address, as the support e-mail is written; parameters such as attach= or
        // extra recipients would let a link make the mail program send more than a letter.
        static const QRegularExpression address(QStringLiteral("^[^@\\s,;?&]+@[^@\\s,;?&]+$"));
        return url.host().isEmpty() && !url.hasQuery() && !url.hasFragment() &&
               address.match(url.path()).hasMatch();
    }
    return false;
}

bool isOpenableFileName(const QString &fileName)
{
    // Files the candidate reads or edits; nothing that runs code (no macros, scripts, shortcuts).
    static const QSet<QString> kTypes{
        QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("dotx"),
        QStringLiteral("odt"),  QStringLiteral("rtf"),  QStringLiteral("xls"),
        QStringLiteral("xlsx"), QStringLiteral("xltx"), QStringLiteral("ods"),
        QStringLiteral("csv"),  QStringLiteral("ppt"),  QStringLiteral("pptx"),
        QStringLiteral("potx"), QStringLiteral("odp"),  QStringLiteral("txt"),
        QStringLiteral("pdf"),  QStringLiteral("png"),  QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("gif"),  QStringLiteral("bmp"),
        QStringLiteral("webp"), QStringLiteral("tif"),  QStringLiteral("tiff"),
        QStringLiteral("mp4"),  QStringLiteral("m4v"),  QStringLiteral("mkv"),
        QStringLiteral("webm"), QStringLiteral("avi"),  QStringLiteral("mov"),
        QStringLiteral("wmv")};
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    return kTypes.contains(name.mid(dot + 1).toLower());
}

void openUrl(const QUrl &url, ProcessLauncher &launcher)
{
    if (!isOpenableUrl(url))
        throw OpenError(
            QStringLiteral("This link cannot be opened: only web and e-mail links are allowed."));
    startOpener(url.toString(QUrl::FullyEncoded), launcher);
}

void openFile(const QString &path, ProcessLauncher &launcher)
{
    openFile(path, workingFolders(), launcher);
}

void openFile(const QString &path, const QStringList &roots, ProcessLauncher &launcher)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw OpenError(QStringLiteral("The file %1 was not found.").arg(path));
    if (!isOpenableFileName(info.fileName()))
        throw OpenError(
            QStringLiteral("Files of this type are not opened: %1").arg(info.fileName()));
    const bool inside = std::any_of(roots.begin(), roots.end(),
                                    [&](const QString &root) { return isInside(path, root); });
    if (!inside)
        throw OpenError(QStringLiteral("Only files in the program's own folders can be opened."));
    startOpener(QDir::toNativeSeparators(info.canonicalFilePath()), launcher);
}

void openFolder(const QString &path, ProcessLauncher &launcher)
{
    const QFileInfo info(path);
    // A file given here would be run by its handler, so only folders pass.
    if (!info.isDir())
        throw OpenError(QStringLiteral("The folder %1 was not found.").arg(path));
#ifdef Q_OS_WIN
    launcher.startDetached(QStringLiteral("explorer.exe"),
                           {QDir::toNativeSeparators(info.absoluteFilePath())});
#else
    launcher.startDetached(QStringLiteral("xdg-open"), {info.absoluteFilePath()});
#endif
}

void openLocalPage(const QString &path, const QString &root, ProcessLauncher &launcher)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.suffix().toLower() != QLatin1String("html") || !isInside(path, root))
        throw OpenError(QStringLiteral("The page %1 cannot be opened.").arg(path));
    startOpener(QUrl::fromLocalFile(info.canonicalFilePath()).toString(QUrl::FullyEncoded),
                launcher);
}

void openLanguageSettings(ProcessLauncher &launcher)
{
#ifdef Q_OS_WIN
    startOpener(QStringLiteral("ms-settings:regionlanguage"), launcher);
#else
    Q_UNUSED(launcher);
    throw OpenError(QStringLiteral("The language settings can only be opened on Windows."));
#endif
}
