// Both platforms' installers started through a recording launcher: a Windows build starts its
// setup program as downloaded, a Linux one makes the file executable first.
#include "features/update/update_installer.h"
#include "recording_launcher.h"

#include "task_outcome.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zp;

using zp::test::RecordingLauncher;
using zp::test::start;

namespace {

// Chosen per data row and not by the build, so both installers are tested on whichever system runs
// the tests.
enum class Platform { windows, linux };

// The launcher and the counter are taken by reference, so both must outlive the returned
// installer. The tests declare them first for that reason.
std::unique_ptr<ProcessUpdateInstaller> installerFor(Platform platform, const QString &folder,
                                                     ProcessLauncher &launcher, int &quits)
{
    auto quit = [&quits] { ++quits; };
    if (platform == Platform::windows)
        return std::make_unique<WindowsUpdateInstaller>(folder, launcher, quit);
    return std::make_unique<LinuxUpdateInstaller>(folder, launcher, quit);
}

} // namespace

// Lets QTest store the enum in a data column and fetch it again. It must stand at global scope,
// before the first use.
Q_DECLARE_METATYPE(Platform)

class TestUpdateInstallers final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set before each test function, because QTest drops the pattern when one ends.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void launchStartsTheSetupAndQuits_data()
    {
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<bool>("madeExecutable");
        QTest::newRow("windows") << Platform::windows << false;
        QTest::newRow("linux") << Platform::linux << true;
    }
    void launchStartsTheSetupAndQuits()
    {
        QFETCH(Platform, platform);
        QFETCH(bool, madeExecutable);
        QTemporaryDir folder;
        RecordingLauncher launcher;
        int quits = 0;
        const auto installer = installerFor(platform, folder.path(), launcher, quits);
        QCOMPARE(installer->workDir(), folder.path());
        const QString path = folder.filePath(QStringLiteral("ZorimPelvarSetup-1.4.0.exe"));
        // An empty file is enough, since the launcher records the start and runs nothing.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Takes the execute bit away first, so finding it at the end can only be the work of
        // launchAndQuit().
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));

        const auto outcome = start(installer->launchAndQuit(path));
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->error);
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(launcher.starts[0].program, path);
        QCOMPARE(launcher.starts[0].arguments, installerArguments());
        QCOMPARE(quits, 1);
        // A new QFileInfo reads the permissions from disk after the launch. Windows must leave
        // them untouched, Linux must have added the owner's execute bit.
        QCOMPARE(bool(QFileInfo(path).permissions() & QFile::ExeOwner), madeExecutable);
    }

    void aSetupThatDoesNotStartKeepsTheProgram_data()
    {
        QTest::addColumn<Platform>("platform");
        QTest::newRow("windows") << Platform::windows;
        QTest::newRow("linux") << Platform::linux;
    }
    void aSetupThatDoesNotStartKeepsTheProgram()
    {
        QFETCH(Platform, platform);
        QTemporaryDir folder;
        RecordingLauncher launcher;
        // Makes the recording launcher refuse the start. The refusal must reach the caller as an
        // OpenError.
        launcher.failWith = QStringLiteral("Could not start the setup");
        int quits = 0;
        const auto installer = installerFor(platform, folder.path(), launcher, quits);
        const QString path = folder.filePath(QStringLiteral("setup.exe"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const auto outcome = start(installer->launchAndQuit(path));
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->failedWith<OpenError>());
        QVERIFY(launcher.starts.isEmpty());
        // Quitting here would leave the user with neither the program nor its setup.
        QCOMPARE(quits, 0);
    }
};

QTEST_GUILESS_MAIN(TestUpdateInstallers)
#include "test_update_installers.moc"
