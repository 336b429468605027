#pragma once

#include "services/system_opener.h"
#include "state/provider.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace zp {

// Where the installer is saved, how it is checked and how it is started.
class UpdateInstaller {
public:
    virtual ~UpdateInstaller() = default;

    // The download folder, created with its parents.
    [[nodiscard]] virtual QString workDir() = 0;
    // The file's SHA-256 as 64 lower-case hex digits; read in slices so the window stays live.
    [[nodiscard]] virtual QCoro::Task<QString> sha256(QString path) = 0;
    // Deletes the file; errors are ignored.
    virtual void remove(const QString &path) = 0;
    // Starts the installer detached with the silent switches and ends the program with code 0.
    // Throws when it could not be started.
    [[nodiscard]] virtual QCoro::Task<void> launchAndQuit(QString path) = 0;
};

// The installer's switches, in this order.
[[nodiscard]] QStringList installerArguments();

// The longest installer file name taken, in UTF-16 units.
inline constexpr qsizetype kMaxInstallerNameLength = 128;

// Whether a file name (no folder part) may be saved and started as the installer. The same rules
// hold on every platform, so an offer refused on Windows is refused everywhere: no "." or "..",
// no Windows device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, with or without an extension), no
// dot or space at the end, no control character, no folder separator or colon, at most
// kMaxInstallerNameLength.
[[nodiscard]] bool isAcceptableInstallerName(const QString &name);

// The installer as a desktop program: a per-user download folder, started with
// ProcessLauncher (no shell). On Windows that is the setup program; elsewhere the downloaded file
// is made executable first (the development feed serves a script).
class ProcessUpdateInstaller : public UpdateInstaller {
public:
    using Quit = std::function<void()>;

    // quit defaults to QCoreApplication::exit(0).
    explicit ProcessUpdateInstaller(QString workDir, ProcessLauncher &launcher, Quit quit = {});

    QString workDir() override;
    [[nodiscard]] QCoro::Task<QString> sha256(QString path) override;
    void remove(const QString &path) override;
    [[nodiscard]] QCoro::Task<void> launchAndQuit(QString path) override;

protected:
    // Called just before the start; throws when the file cannot be started.
    virtual void prepareForLaunch(const QString &path);

private:
    QString m_workDir;
    ProcessLauncher &m_launcher;
    Quit m_quit;
};

// The setup program in "ZorimPelvarSkillTest-update" of the temporary folder.
class WindowsUpdateInstaller final : public ProcessUpdateInstaller {
public:
    explicit WindowsUpdateInstaller(ProcessLauncher &launcher = systemProcessLauncher(),
                                    Quit quit = {});
    // Tests put the download folder elsewhere.
    WindowsUpdateInstaller(QString workDir, ProcessLauncher &launcher, Quit quit);
};

// A downloaded installer in "ZorimPelvarSkillTest-update" of the user's own temporary folder,
// made executable (owner only) before it starts.
class LinuxUpdateInstaller final : public ProcessUpdateInstaller {
public:
    explicit LinuxUpdateInstaller(ProcessLauncher &launcher = systemProcessLauncher(),
                                  Quit quit = {});
    // Tests put the download folder elsewhere.
    LinuxUpdateInstaller(QString workDir, ProcessLauncher &launcher, Quit quit);

protected:
    void prepareForLaunch(const QString &path) override;
};

// The installer of this platform (one file per platform).
[[nodiscard]] std::shared_ptr<UpdateInstaller> makePlatformUpdateInstaller();

inline const Provider<std::shared_ptr<UpdateInstaller>> updateInstallerProvider{
    [](Ref &) { return makePlatformUpdateInstaller(); }};

} // namespace zp
