// The openers as the platform answers them: xdg-open's exit status through a real process, the
// Windows shell's answer through the recorded launcher, and the system's language settings.
#include "core/platform.h"
#include "fake_xdg_open.h"
#include "recording_launcher.h"
#include "services/system_opener.h"
#include "task_outcome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zp;
using namespace Qt::StringLiterals;
using zp::test::FakeXdgOpen;
using zp::test::RecordingLauncher;

namespace {

const QUrl kPage(u"https://psc.gov.np/notice?id=3"_s);

// A working folder with one file of an openable type and one page of the program's.
struct Folder {
    QTemporaryDir base;
    QString root = base.filePath(u"ExamFiles"_s);
    QString file = root + u"/Set 1/Sales.xlsx"_s;
    QString page = root + u"/Paper.html"_s;
    Folder()
    {
        QDir().mkpath(root + u"/Set 1"_s);
        for (const QString &path : {file, page}) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write("x");
        }
    }
};

// How one open ended: none when it opened, else its message.
std::optional<QString> problemOf(QCoro::Task<void> opening)
{
    const auto outcome = zp::test::start(std::move(opening));
    if (!QTest::qWaitFor([&] { return outcome->done; }, zp::test::kTaskTimeoutMs))
        return u"did not end"_s;
    if (!outcome->error)
        return std::nullopt;
    return outcome->messageOf<OpenError>().value_or(u"not an OpenError"_s);
}

} // namespace

class TestSystemOpener : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    // What the platform says of each kind of target reaches the caller as the candidate's text.
    void reportedFailuresAreTold_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::newRow("xdg-open") << false;
        QTest::newRow("Windows shell") << true;
    }
    void reportedFailuresAreTold()
    {
        QFETCH(bool, windows);
        const OpenPrograms programs = windows ? windowsOpenPrograms() : linuxOpenPrograms();
        Folder folder;
        RecordingLauncher launcher;
        launcher.outcome = OpenerOutcome::failed;
        const QString shownFolder = windows ? QDir::toNativeSeparators(folder.root) : folder.root;
        QCOMPARE(problemOf(openUrl(kPage, launcher, programs)), u"The page could not be opened."_s);
        QCOMPARE(problemOf(openFile(folder.file, {folder.root}, launcher, programs)),
                 u"The file Sales.xlsx could not be opened."_s);
        QCOMPARE(problemOf(openFolder(folder.root, launcher, programs)),
                 u"The folder "_s + shownFolder + u" could not be opened."_s);
        QCOMPARE(problemOf(openLocalPage(folder.page, folder.root, launcher, programs)),
                 u"The page could not be opened."_s);
        QCOMPARE(launcher.starts.size() + launcher.shellOpens.size(), 4);

        // No program on this computer opens that kind of target (xdg-open's 3, the shell's
        // missing association): said so, not only that it did not open.
        launcher.outcome = OpenerOutcome::noProgram;
        const QString noBrowser =
            u"The page could not be opened: no web browser is set up on this computer."_s;
        QCOMPARE(problemOf(openUrl(kPage, launcher, programs)), noBrowser);
        QCOMPARE(problemOf(openUrl(QUrl(u"mailto:help@psc.gov.np"_s), launcher, programs)),
                 u"The e-mail could not be started: no e-mail program is set up on this "
                 u"computer."_s);
        QCOMPARE(problemOf(openFile(folder.file, {folder.root}, launcher, programs)),
                 u"The file Sales.xlsx could not be opened: no program on this computer opens "
                 u"this kind of file."_s);
        QCOMPARE(problemOf(openFolder(folder.root, launcher, programs)),
                 u"The folder "_s + shownFolder + u" could not be opened."_s);
        QCOMPARE(problemOf(openLocalPage(folder.page, folder.root, launcher, programs)), noBrowser);

        launcher.outcome = OpenerOutcome::opened;
        QCOMPARE(problemOf(openUrl(kPage, launcher, programs)), std::nullopt);
    }

    // Windows hands every target to the shell's Unicode call, paths with backslashes; no
    // program is started, so nothing is found through the search path.
    void windowsOpensThroughTheShell()
    {
        Folder folder;
        RecordingLauncher launcher;
        const OpenPrograms windows = windowsOpenPrograms();
        QCOMPARE(problemOf(openUrl(kPage, launcher, windows)), std::nullopt);
        QCOMPARE(problemOf(openFile(folder.file, {folder.root}, launcher, windows)), std::nullopt);
        QCOMPARE(problemOf(openFolder(folder.root, launcher, windows)), std::nullopt);
        QCOMPARE(problemOf(openLocalPage(folder.page, folder.root, launcher, windows)),
                 std::nullopt);
        QCOMPARE(problemOf(openLanguageSettings(launcher, windows)), std::nullopt);
        const QString real = QFileInfo(folder.root).canonicalFilePath();
        const QList<std::pair<QString, bool>> expected{
            {kPage.toString(QUrl::FullyEncoded), false},
            {QDir::toNativeSeparators(real + u"/Set 1/Sales.xlsx"_s), false},
            {QDir::toNativeSeparators(QFileInfo(folder.root).absoluteFilePath()), true},
            // A page by its path as a file is: the shell fails a file address whose folder is
            // outside ASCII.
            {QDir::toNativeSeparators(real + u"/Paper.html"_s), false},
            // The settings page by its own road, never through the link opener's allow-list.
            {u"ms-settings:regionlanguage"_s, false},
        };
        QCOMPARE(launcher.shellOpens.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(launcher.shellOpens[i].target, expected[i].first);
            QCOMPARE(launcher.shellOpens[i].folder, expected[i].second);
        }
        QVERIFY(launcher.starts.isEmpty());
        QCOMPARE(problemOf(openUrl(QUrl(u"ms-settings:regionlanguage"_s), launcher, windows)),
                 u"This link cannot be opened: only web and e-mail links are allowed."_s);

        launcher.outcome = OpenerOutcome::failed;
        QCOMPARE(problemOf(openLanguageSettings(launcher, windows)),
                 u"The language settings could not be opened."_s);
    }

    // A real xdg-open (the test's own) through the system launcher: its exit status decides;
    // one still running after the wait, as when it runs the browser itself, counts as opened.
    void xdgOpenExitStatus_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("lingerMs");
        QTest::addColumn<QString>("problem");
        QTest::newRow("opened") << 0 << 0 << QString();
        QTest::newRow("no browser (4)") << 4 << 0 << u"The page could not be opened."_s;
        QTest::newRow("not found (2)") << 2 << 0 << u"The page could not be opened."_s;
        QTest::newRow("no program (3)")
            << 3 << 0
            << u"The page could not be opened: no web browser is set up on this computer."_s;
        QTest::newRow("still at it") << 4 << 3000 << QString();
    }
    void xdgOpenExitStatus()
    {
        QFETCH(int, exitCode);
        QFETCH(int, lingerMs);
        QFETCH(QString, problem);
        const FakeXdgOpen fake(exitCode, {u"xdg-open"_s}, false, lingerMs);
        const auto launcher = makeSystemProcessLauncher(std::chrono::milliseconds(300));
        QCOMPARE(problemOf(openUrl(kPage, *launcher, linuxOpenPrograms())),
                 problem.isEmpty() ? std::nullopt : std::optional(problem));
        QTRY_COMPARE(fake.runs(), QStringList{u"xdg-open "_s + kPage.toString(QUrl::FullyEncoded)});
    }

    void anOpenerThatCannotStartIsTold()
    {
        const FakeXdgOpen none(0, {}, true);
        const std::optional<QString> problem =
            problemOf(openUrl(kPage, systemProcessLauncher(), linuxOpenPrograms()));
        QVERIFY(problem);
        QVERIFY2(problem->startsWith(u"Could not start xdg-open: "_s), qPrintable(*problem));
    }

    void startDetachedStartsARealProgram()
    {
        systemProcessLauncher().startDetached(u"true"_s, {});
        try {
            systemProcessLauncher().startDetached(u"/nonexistent/zp-no-program"_s, {u"x"_s});
            QFAIL("no error");
        } catch (const OpenError &error) {
            QVERIFY(error.message().startsWith(u"Could not start /nonexistent/zp-no-program: "_s));
        }
    }

    // Linux: the keyboard settings of the desktop in use, else of any desktop installed; told
    // when they fail or none is there.
    void linuxLanguageSettings_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<QString>("problem");
        QTest::newRow("GNOME") << QStringList{u"gnome-control-center"_s} << u"GNOME"_s << 0
                               << QStringList{u"gnome-control-center keyboard"_s} << QString();
        QTest::newRow("the desktop in use first")
            << QStringList{u"gnome-control-center"_s, u"systemsettings"_s} << u"KDE"_s << 0
            << QStringList{u"systemsettings kcm_keyboard"_s} << QString();
        QTest::newRow("a session of two names")
            << QStringList{u"gnome-control-center"_s, u"xfce4-keyboard-settings"_s}
            << u"ubuntu:XFCE"_s << 0 << QStringList{u"xfce4-keyboard-settings "_s} << QString();
        QTest::newRow("another desktop's when the one in use has none")
            << QStringList{u"mate-keyboard-properties"_s} << u"GNOME"_s << 0
            << QStringList{u"mate-keyboard-properties "_s} << QString();
        QTest::newRow("settings that fail") << QStringList{u"gnome-control-center"_s} << u"GNOME"_s
                                            << 1 << QStringList{u"gnome-control-center keyboard"_s}
                                            << u"The language settings could not be opened."_s;
        QTest::newRow("none installed")
            << QStringList{} << u"GNOME"_s << 0 << QStringList{}
            << u"No language settings were found on this computer. Add the Nepali keyboard in "
               u"your desktop's own settings."_s;
    }
    void linuxLanguageSettings()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, desktop);
        QFETCH(int, exitCode);
        QFETCH(QStringList, runs);
        QFETCH(QString, problem);
        const FakeXdgOpen fake(exitCode, installed, true);
        const auto launcher = makeSystemProcessLauncher(std::chrono::milliseconds(20000));
        QCOMPARE(problemOf(openLanguageSettings(*launcher, linuxOpenPrograms(desktop))),
                 problem.isEmpty() ? std::nullopt : std::optional(problem));
        QCOMPARE(fake.runs(), runs);
    }
};

QTEST_GUILESS_MAIN(TestSystemOpener)
#include "test_system_opener.moc"
