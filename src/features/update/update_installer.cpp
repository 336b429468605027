/*
 * Provides the local half of the self-update: the download folder, the file name rules, the hash
 * and the start of the installer. ProcessUpdateInstaller does the work, and a platform class adds
 * only its preparation through prepareForLaunch. The caller asks for workDir first, saves the file
 * there, may hash it, and launches last, because a successful launch ends the program. Failures to
 * create the folder, read the file or start it are thrown.
 */
#include "features/update/update_installer.h"

#include "data/private_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <QCoroTimer>

#include <chrono>
#include <stdexcept>

namespace zp {

namespace {

constexpr char kFolderName[] = "ZorimPelvarSkillTest-update";
// Hashing yields to the event loop after every slice; 4 MiB keeps a slice well under a frame.
constexpr qint64 kHashSlice = 4 * 1024 * 1024;

QString defaultWorkDir()
{
    return joinPath(userTempFolder(), QString::fromLatin1(kFolderName), platformFolderLayout());
}

} // namespace

bool isAcceptableInstallerName(const QString &name)
{
    if (name.isEmpty() || name.size() > kMaxInstallerNameLength) {
        return false;
    }
    // Covers "." and "..." as well: Windows drops trailing dots and spaces, so the saved file
    // would not be the one checked.
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) {
        return false;
    }
    // A colon names an alternate data stream on NTFS ("x.exe:zone"), not the file itself.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':'))) {
        return false;
    }
    // Control characters such as tab or line feed are refused wherever they stand in the name.
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return !isWindowsDeviceName(name);
}

QStringList installerArguments()
{
    // Separate list entries, passed on as they are, so none needs quoting. Every platform's
    // installer gets the same list.
    return {QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
            QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS"),
            QStringLiteral("/RELAUNCH=1")};
}

ProcessUpdateInstaller::ProcessUpdateInstaller(QString workDir, ProcessLauncher &launcher,
                                               Quit quit)
    : m_workDir(std::move(workDir)), m_launcher(launcher), m_quit(std::move(quit))
{
    // Calling an empty std::function throws, which here would happen after the installer had
    // already started.
    if (!m_quit) {
        m_quit = [] { QCoreApplication::exit(0); };
    }
}

QString ProcessUpdateInstaller::workDir()
{
    // An empty folder comes from the constructors without a workDir and selects the default. The
    // folder is ensured on each call, so one deleted in the meantime is made again.
    const QString folder = m_workDir.isEmpty() ? defaultWorkDir() : m_workDir;
    if (!private_file::ensureFolder(folder)) {
        throw std::runtime_error("the download folder could not be created");
    }
    return folder;
}

QCoro::Task<QString> ProcessUpdateInstaller::sha256(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(file.errorString().toStdString());
    }
    // The file is hashed piece by piece, so memory use stays at one slice whatever its size. An
    // empty file skips the loop and gives the hash of no data.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        const QByteArray slice = file.read(kHashSlice);
        // An empty slice alone is not an error; together with a file error it is, and going on
        // could repeat the failing read without end.
        if (slice.isEmpty() && file.error() != QFileDevice::NoError) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        hash.addData(slice);
        // No pause after the last slice: 10 MiB are read as 4, 4 and 2 MiB with two pauses, and a
        // file of up to 4 MiB has none.
        if (!file.atEnd()) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
    }
    co_return QString::fromLatin1(hash.result().toHex());
}

void ProcessUpdateInstaller::remove(const QString &path)
{
    QFile::remove(path);
}

// Nothing to prepare by default; WindowsUpdateInstaller keeps this version.
void ProcessUpdateInstaller::prepareForLaunch(const QString &) {}

QCoro::Task<void> ProcessUpdateInstaller::launchAndQuit(QString path)
{
    // When this or the start throws, m_quit is not reached and the program keeps running to show
    // the failure.
    prepareForLaunch(path);
    m_launcher.startDetached(path, installerArguments()); // throws OpenError when it cannot start
    m_quit();
    // Makes the function a coroutine, so what it throws is stored in the task and reaches the
    // caller at its co_await.
    co_return;
}

WindowsUpdateInstaller::WindowsUpdateInstaller(ProcessLauncher &launcher, Quit quit)
    : ProcessUpdateInstaller(QString(), launcher, std::move(quit))
{}

WindowsUpdateInstaller::WindowsUpdateInstaller(QString workDir, ProcessLauncher &launcher,
                                               Quit quit)
    : ProcessUpdateInstaller(std::move(workDir), launcher, std::move(quit))
{}

LinuxUpdateInstaller::LinuxUpdateInstaller(ProcessLauncher &launcher, Quit quit)
    : ProcessUpdateInstaller(QString(), launcher, std::move(quit))
{}

LinuxUpdateInstaller::LinuxUpdateInstaller(QString workDir, ProcessLauncher &launcher, Quit quit)
    : ProcessUpdateInstaller(std::move(workDir), launcher, std::move(quit))
{}

void LinuxUpdateInstaller::prepareForLaunch(const QString &path)
{
    // Replaces the whole permission set: the owner may read, write and execute (0700), and group
    // and others get nothing.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QFile::setPermissions(path, ownerOnly)) {
        throw std::runtime_error("the installer could not be made executable");
    }
}

} // namespace zp
