#include "services/system_opener.h"

#include "core/one_shot.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace zp {

namespace {

// xdg-open hands most targets over within a second; when it runs a browser itself it stays until
// that browser is closed, so a longer wait says nothing more.
constexpr std::chrono::milliseconds kOpenerWait{5000};

const QString kPageProblem = QStringLiteral("The page could not be opened.");
const QString kNoBrowser =
    QStringLiteral("The page could not be opened: no web browser is set up on this computer.");

// How an opener run ended, as its process told it.
struct RunEnd {
    std::optional<OpenerOutcome> outcome; // none: it could not be started
    QString startError;
};

// Openers still running after their wait; kept here until they end, so that none is killed or
// lost when the program quits before them.
std::set<QProcess *> &lingeringOpeners()
{
    // Never destroyed: what it holds stays reachable to the very end.
    static auto *openers = new std::set<QProcess *>;
    return *openers;
}

// xdg-open's exit status: 0 opened, 3 no program for the target's kind ("no method available"),
// anything else (a missing file, a failed handler, a crash) not opened.
OpenerOutcome outcomeOf(int code, QProcess::ExitStatus status)
{
    if (status != QProcess::NormalExit)
        return OpenerOutcome::failed;
    if (code == 0)
        return OpenerOutcome::opened;
    return code == 3 ? OpenerOutcome::noProgram : OpenerOutcome::failed;
}

class SystemProcessLauncher final : public ProcessLauncher {
public:
    explicit SystemProcessLauncher(std::chrono::milliseconds openerWait) : m_openerWait(openerWait)
    {}

    void startDetached(const QString &program, const QStringList &arguments) override
    {
        startProgramDetached(program, arguments);
    }

    [[nodiscard]] QCoro::Task<OpenerOutcome> runOpener(QString program,
                                                       QStringList arguments) override
    {
        // Without a parent: the process may outlive this wait and whoever asked.
        auto *process = new QProcess;
        process->setProgram(program);
        process->setArguments(arguments);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        OneShot<RunEnd> end;
        QObject::connect(process, &QProcess::finished, process,
                         [process, end](int code, QProcess::ExitStatus status) mutable {
                             lingeringOpeners().erase(process);
                             process->deleteLater();
                             end.complete({outcomeOf(code, status), {}});
                         });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, end](QProcess::ProcessError error) mutable {
                             if (error != QProcess::FailedToStart)
                                 return; // a crash also ends in finished
                             process->deleteLater();
                             end.complete({std::nullopt, process->errorString()});
                         });
        auto *wait = new QTimer(process);
        wait->setSingleShot(true);
        QObject::connect(wait, &QTimer::timeout, process, [process, end]() mutable {
            if (end.isDone())
                return;
            lingeringOpeners().insert(process);
            end.complete({OpenerOutcome::opened, {}});
        });
        wait->start(m_openerWait);
        process->start();
        const RunEnd result = co_await end.wait();
        if (!result.outcome)
            throw OpenError(
                QStringLiteral("Could not start %1: %2").arg(program, result.startError));
        co_return *result.outcome;
    }

    [[nodiscard]] QCoro::Task<OpenerOutcome> shellOpen(QString target, bool folder) override
    {
        return shellOpenTarget(std::move(target), folder);
    }

private:
    std::chrono::milliseconds m_openerWait;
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
    return programs.shell ? QDir::toNativeSeparators(path) : path;
}

// Opens `target` the platform's way; a reported failure is thrown as `problem`, one for want of
// a program as `noProgram` (as `problem` when empty).
[[nodiscard]] QCoro::Task<void> openTarget(QString target, bool folder, QString problem,
                                           QString noProgram, ProcessLauncher &launcher,
                                           OpenPrograms programs)
{
    // Named tasks, never temporaries in a co_await: GCC 12 mishandles those.
    OpenerOutcome outcome = OpenerOutcome::failed;
    if (programs.shell) {
        QCoro::Task<OpenerOutcome> opening = launcher.shellOpen(std::move(target), folder);
        outcome = co_await std::move(opening);
    } else {
        QStringList arguments{std::move(target)};
        QCoro::Task<OpenerOutcome> opening = launcher.runOpener(programs.opener, arguments);
        outcome = co_await std::move(opening);
    }
    if (outcome == OpenerOutcome::noProgram && !noProgram.isEmpty())
        throw OpenError(noProgram);
    if (outcome != OpenerOutcome::opened)
        throw OpenError(problem);
}

} // namespace

ProcessLauncher &systemProcessLauncher()
{
    static SystemProcessLauncher launcher(kOpenerWait);
    return launcher;
}

std::unique_ptr<ProcessLauncher> makeSystemProcessLauncher(std::chrono::milliseconds openerWait)
{
    return std::make_unique<SystemProcessLauncher>(openerWait);
}

OpenPrograms windowsOpenPrograms()
{
    OpenPrograms programs;
    programs.shell = true;
    programs.languageSettingsPage = QStringLiteral("ms-settings:regionlanguage");
    return programs;
}

OpenPrograms linuxOpenPrograms(const QString &currentDesktop)
{
    struct Settings {
        QStringList desktops;
        QStringList command;
    };
    // Where a desktop adds a keyboard layout (the Nepali one among them).
    const QList<Settings> known{
        {{QStringLiteral("GNOME"), QStringLiteral("Unity")},
         {QStringLiteral("gnome-control-center"), QStringLiteral("keyboard")}},
        {{QStringLiteral("KDE")},
         {QStringLiteral("systemsettings"), QStringLiteral("kcm_keyboard")}},
        {{QStringLiteral("KDE")},
         {QStringLiteral("systemsettings5"), QStringLiteral("kcm_keyboard")}},
        {{QStringLiteral("X-Cinnamon"), QStringLiteral("Cinnamon")},
         {QStringLiteral("cinnamon-settings"), QStringLiteral("keyboard")}},
        {{QStringLiteral("Budgie")},
         {QStringLiteral("budgie-control-center"), QStringLiteral("keyboard")}},
        {{QStringLiteral("MATE")}, {QStringLiteral("mate-keyboard-properties")}},
        {{QStringLiteral("XFCE")}, {QStringLiteral("xfce4-keyboard-settings")}},
        {{QStringLiteral("LXQt")}, {QStringLiteral("lxqt-config-input")}},
    };
    const QStringList current = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const auto isCurrent = [&](const Settings &settings) {
        return std::any_of(
            settings.desktops.begin(), settings.desktops.end(),
            [&](const QString &d) { return current.contains(d, Qt::CaseInsensitive); });
    };
    OpenPrograms programs;
    programs.opener = QStringLiteral("xdg-open");
    for (const Settings &settings : known)
        if (isCurrent(settings))
            programs.languageSettingsPrograms << settings.command;
    for (const Settings &settings : known)
        if (!isCurrent(settings))
            programs.languageSettingsPrograms << settings.command;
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

[[nodiscard]] QCoro::Task<void> openUrl(QUrl url, ProcessLauncher &launcher, OpenPrograms programs)
{
    if (!isOpenableUrl(url))
        throw OpenError(
            QStringLiteral("This link cannot be opened: only web and e-mail links are allowed."));
    const QString noProgram =
        url.scheme() == QLatin1String("mailto")
            ? QStringLiteral("The e-mail could not be started: no e-mail program is set up on "
                             "this computer.")
            : kNoBrowser;
    QCoro::Task<void> opening = openTarget(url.toString(QUrl::FullyEncoded), false, kPageProblem,
                                           noProgram, launcher, std::move(programs));
    co_await std::move(opening);
}

[[nodiscard]] QCoro::Task<void> openFile(QString path, ProcessLauncher &launcher)
{
    QCoro::Task<void> opening = openFile(std::move(path), workingFolders(), launcher);
    co_await std::move(opening);
}

[[nodiscard]] QCoro::Task<void> openFile(QString path, QStringList roots, ProcessLauncher &launcher,
                                         OpenPrograms programs)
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
    QCoro::Task<void> opening =
        openTarget(handOver(real, programs), false,
                   QStringLiteral("The file %1 could not be opened.").arg(info.fileName()),
                   QStringLiteral("The file %1 could not be opened: no program on this computer "
                                  "opens this kind of file.")
                       .arg(info.fileName()),
                   launcher, programs);
    co_await std::move(opening);
}

[[nodiscard]] QCoro::Task<void> openFolder(QString path, ProcessLauncher &launcher,
                                           OpenPrograms programs)
{
    const QFileInfo info(path);
    // A file given here would be run by its handler, so only folders pass.
    if (!info.isDir())
        throw OpenError(QStringLiteral("The folder %1 was not found.").arg(path));
    const QString target = handOver(info.absoluteFilePath(), programs);
    QCoro::Task<void> opening =
        openTarget(target, true, QStringLiteral("The folder %1 could not be opened.").arg(target),
                   QString(), launcher, programs);
    co_await std::move(opening);
}

[[nodiscard]] QCoro::Task<void> openLocalPage(QString path, QString root, ProcessLauncher &launcher,
                                              OpenPrograms programs)
{
    const QFileInfo info(path);
    const QString real = realPath(path);
    const auto isPage = [](const QString &name) {
        return QFileInfo(name).suffix().toLower() == QLatin1String("html");
    };
    if (!info.isFile() || !isPage(path) || !isPage(real) || !isInside(real, root))
        throw OpenError(QStringLiteral("The page %1 cannot be opened.").arg(path));
    // The Windows shell takes the page as it takes a file, by its path: a percent-encoded file
    // address of a folder outside the ASCII range is a path it does not find.
    const QString target = programs.shell ? handOver(real, programs)
                                          : QUrl::fromLocalFile(real).toString(QUrl::FullyEncoded);
    QCoro::Task<void> opening =
        openTarget(target, false, kPageProblem, kNoBrowser, launcher, std::move(programs));
    co_await std::move(opening);
}

[[nodiscard]] QCoro::Task<void> openLanguageSettings(ProcessLauncher &launcher,
                                                     OpenPrograms programs)
{
    const QString problem = QStringLiteral("The language settings could not be opened.");
    // A page of the system's own, never through the link opener and its allow-list.
    if (programs.shell) {
        if (programs.languageSettingsPage.isEmpty())
            throw OpenError(problem);
        QCoro::Task<OpenerOutcome> opening =
            launcher.shellOpen(programs.languageSettingsPage, false);
        if (co_await std::move(opening) != OpenerOutcome::opened)
            throw OpenError(problem);
        co_return;
    }
    for (const QStringList &command : std::as_const(programs.languageSettingsPrograms)) {
        const QString program = QStandardPaths::findExecutable(command.value(0));
        if (program.isEmpty())
            continue;
        const QStringList arguments = command.mid(1);
        QCoro::Task<OpenerOutcome> opening = launcher.runOpener(program, arguments);
        if (co_await std::move(opening) != OpenerOutcome::opened)
            throw OpenError(problem);
        co_return;
    }
    throw OpenError(QStringLiteral("No language settings were found on this computer. Add the "
                                   "Nepali keyboard in your desktop's own settings."));
}

} // namespace zp
