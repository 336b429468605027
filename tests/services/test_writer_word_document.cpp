#include "processes.h"
#include "services/helper_word_document.h"
#include "services/word_helper_command.h"
#include "services/x11_windows.h"
#include "task_outcome.h"
#include "x11_close.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace zp;
using namespace std::chrono_literals;
using zp::test::processesNaming;

namespace {

// The settings file of a LibreOffice profile, as it is on disk.
QString registryOf(const QString &profile)
{
    QFile file(profile + QStringLiteral("/user/registrymodifications.xcu"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QJsonObject settingsOf(HelperWordDocument &doc)
{
    return test::finish(doc.request(QStringLiteral("settings"), {}, 60s))
        .value(QStringLiteral("settings"))
        .toObject();
}

// Reads until a read tells the document is gone; false when one fails otherwise, or on time-out.
bool readsClosed(HelperWordDocument &doc, int withinMs = 30000)
{
    const QDeadlineTimer deadline(withinMs);
    while (!deadline.hasExpired()) {
        auto read = test::start(doc.readText());
        if (!QTest::qWaitFor([&read] { return read->done; }, 20000))
            return false;
        if (read->failedWith<WordException>())
            return read->errorAs<WordException>().closed();
        // Still answering: Writer is closing it meanwhile.
    }
    return false;
}

void type(HelperWordDocument &doc, const QString &text)
{
    (void)test::finish(doc.request(QStringLiteral("type"), {{QStringLiteral("text"), text}}, 30s));
}

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

enum class Leaving { closesWindow, quitsWriter, killsOffice };

enum class Memory { damaged, planted, linked };

const QString kCapitals =
    QStringLiteral("/org.openoffice.Office.Common/AutoCorrect.CapitalAtStartSentence");
const QString kSpelling =
    QStringLiteral("/org.openoffice.Office.Linguistic/SpellChecking.IsSpellAuto");
const QString kInterval = QStringLiteral("/org.openoffice.Office.Recovery/AutoSave.TimeIntervall");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(Leaving)
Q_DECLARE_METATYPE(Memory)

// The real Writer helper under a display: the typing test's road on Linux, end to end.
class TestWriterWordDocument : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void initTestCase()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            QSKIP("needs an X display (run under Xvfb)");
        }
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/libreoffice/program/soffice.bin"))) {
            QSKIP("LibreOffice Writer is not installed");
        }
    }

    void typesSavesSurvivesACloseAndRestores()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString profile = root.filePath(QStringLiteral("profile"));
        const QString folder = root.filePath(QStringLiteral("Desktop/ExamFiles/Typing"));
        const QString path = folder + QStringLiteral("/english-7-20261216.docx");
        const QString typed =
            QStringLiteral("The quick brown fox jumps over the lazy dog.\r"
                           "\u0928\u0947\u092A\u093E\u0932\u0940 \u092D\u093E\u0937\u093E "
                           "\u0930\u093E\u092E\u094D\u0930\u094B \u091B\u0964");

        {
            HelperWordDocument doc(writerHelperCommand(profile));
            const QJsonObject before = settingsOf(doc);
            QCOMPARE(before.value(QStringLiteral("/org.openoffice.Office.Linguistic/"
                                                 "SpellChecking.IsSpellAuto")),
                     QJsonValue(true));

            const qint64 hwnd =
                test::finish(doc.open(TypingLanguage::english, path, NepaliStyle::unicode), 90000);
            QVERIFY(hwnd != 0);
            QVERIFY(QFileInfo::exists(path));
            QVERIFY(!doc.fontMissing());
            const QJsonObject quiet = settingsOf(doc);
            QCOMPARE(quiet.value(QStringLiteral("/org.openoffice.Office.Linguistic/"
                                                "SpellChecking.IsSpellAuto")),
                     QJsonValue(false));
            QCOMPARE(quiet.value(QStringLiteral("/org.openoffice.Office.Common/"
                                                "AutoCorrect.CapitalAtStartSentence")),
                     QJsonValue(false));
            QCOMPARE(quiet.value(QStringLiteral("/org.openoffice.Office.Writer/AutoFunction/"
                                                "Completion.Enable")),
                     QJsonValue(false));
            // The candidate's values are on disk before the first change.
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/.editor-settings.json")));

            (void)test::finish(
                doc.request(QStringLiteral("type"), {{QStringLiteral("text"), typed}}, 30s));
            QCOMPARE(test::finish(doc.readText()), typed);
            test::finish(doc.save());
            const QJsonObject read = test::finish(doc.request(QStringLiteral("text"), {}, 30s));
            QCOMPARE(read.value(QStringLiteral("saved")), QJsonValue(true));

            // Writer goes away under the helper, as when the candidate quits it.
            const QList<qint64> office = processesNaming(profile, QStringLiteral("/soffice.bin"));
            QVERIFY(!office.isEmpty());
            for (const qint64 pid : office) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
            QTRY_VERIFY_WITH_TIMEOUT(
                processesNaming(profile, QStringLiteral("/soffice.bin")).isEmpty(), 10000);
            auto gone = test::start(doc.readText());
            QTRY_VERIFY_WITH_TIMEOUT(gone->done, 20000);
            QVERIFY(gone->failedWith<WordException>());
            QVERIFY(gone->errorAs<WordException>().closed());

            QVERIFY(test::finish(doc.reopen(), 90000) != 0);
            QCOMPARE(test::finish(doc.readText()), typed);
            // Still quiet, and what is restored later is still the candidate's.
            QCOMPARE(settingsOf(doc).value(QStringLiteral("/org.openoffice.Office.Linguistic/"
                                                          "SpellChecking.IsSpellAuto")),
                     QJsonValue(false));
            test::finish(doc.close(), 60000);
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/.editor-settings.json")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(processesNaming(profile).isEmpty(), 20000);

        // A new Writer on the same profile has the candidate's settings back.
        {
            HelperWordDocument doc(writerHelperCommand(profile));
            const QJsonObject after = settingsOf(doc);
            QCOMPARE(after.value(QStringLiteral("/org.openoffice.Office.Linguistic/"
                                                "SpellChecking.IsSpellAuto")),
                     QJsonValue(true));
            QCOMPARE(after.value(QStringLiteral("/org.openoffice.Office.Recovery/"
                                                "AutoSave.TimeIntervall")),
                     QJsonValue(10));
            test::finish(doc.close(), 60000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(processesNaming(profile).isEmpty(), 20000);
    }

    // However Writer goes, the document comes back with what was typed, and typing goes on
    // after it.
    void reopensWhereTheCandidateStopped_data()
    {
        QTest::addColumn<Leaving>("leaving");
        QTest::newRow("window closed") << Leaving::closesWindow;
        QTest::newRow("Writer quit") << Leaving::quitsWriter;
        QTest::newRow("office killed") << Leaving::killsOffice;
    }

    void reopensWhereTheCandidateStopped()
    {
        QFETCH(Leaving, leaving);
        if (leaving == Leaving::quitsWriter &&
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            QSKIP("needs xdotool (apt install xdotool)");
        }
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString profile = root.filePath(QStringLiteral("profile"));
        const QString path = root.filePath(QStringLiteral("Typing/english-9-20261217.docx"));
        const QString first = QStringLiteral("The first words.\rA second line");
        const QString more = QStringLiteral(" and what came after.");
        {
            HelperWordDocument doc(writerHelperCommand(profile));
            const qint64 hwnd =
                test::finish(doc.open(TypingLanguage::english, path, NepaliStyle::unicode), 90000);
            QVERIFY(hwnd != 0);
            type(doc, first);
            test::finish(doc.save());

            switch (leaving) {
            case Leaving::closesWindow:
                QVERIFY(test::askWindowToClose(std::uint64_t(hwnd)));
                break;
            case Leaving::quitsWriter: {
                // Clicked into first, as the candidate would, then quit with its shortcut. On a
                // busy machine the click may not have given Writer the keyboard yet when the
                // shortcut comes, so a candidate would press it again.
                bool quit = false;
                for (int press = 0; press < 3 && !quit; ++press) {
                    // Gone already: Writer is still ending from the last press.
                    if (!x11::raise(std::uint64_t(hwnd))) {
                        quit = readsClosed(doc);
                        break;
                    }
                    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                                     QString::number(hwnd), QStringLiteral("300"),
                                     QStringLiteral("300"), QStringLiteral("click"),
                                     QStringLiteral("1")}));
                    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                     QStringLiteral("ctrl+q")}));
                    quit = readsClosed(doc, 10000);
                }
                QVERIFY(quit);
                break;
            }
            case Leaving::killsOffice:
                for (const qint64 pid : processesNaming(profile, QStringLiteral("/soffice.bin")))
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
                break;
            }
            QVERIFY(readsClosed(doc));

            QVERIFY(test::finish(doc.reopen(), 90000) != 0);
            QCOMPARE(test::finish(doc.readText()), first);
            type(doc, more);
            QCOMPARE(test::finish(doc.readText()), first + more);
            test::finish(doc.close(), 60000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(processesNaming(profile).isEmpty(), 20000);
    }

    // The memory a killed helper leaves, damaged or planted or a link: what it restores is only
    // what it would have changed itself, of the kind it has, and what damage hit stays as the
    // office has it.
    void theSettingsMemoryIsTrustedOnlyForWhatItWrote_data()
    {
        QTest::addColumn<Memory>("memory");
        // The settings after the test, as a later Writer on the profile has them.
        QTest::addColumn<QJsonValue>("capitals");
        QTest::addColumn<QJsonValue>("spelling");
        QTest::addColumn<QJsonValue>("interval");
        // The first entry is whole, the second hit by one wrong byte: the candidate's own values
        // of the first come back, the second stays as it was (LibreOffice's own default).
        QTest::newRow("damaged by one byte")
            << Memory::damaged << QJsonValue(false) << QJsonValue(true) << QJsonValue(7);
        // A setting the helper never changes, and one of its own of the wrong kind.
        QTest::newRow("planted") << Memory::planted << QJsonValue(false) << QJsonValue(true)
                                 << QJsonValue(10);
        // A link to the candidate's own file: the file is left as it is.
        QTest::newRow("a link to another file")
            << Memory::linked << QJsonValue(true) << QJsonValue(true) << QJsonValue(10);
    }

    void theSettingsMemoryIsTrustedOnlyForWhatItWrote()
    {
        QFETCH(Memory, memory);
        QFETCH(QJsonValue, capitals);
        QFETCH(QJsonValue, spelling);
        QFETCH(QJsonValue, interval);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString profile = root.filePath(QStringLiteral("profile"));
        const QString folder = root.filePath(QStringLiteral("Desktop/ExamFiles/Typing"));
        QVERIFY(QDir().mkpath(folder));
        const QString memoryFile = folder + QStringLiteral("/.editor-settings.json");
        const QString own = root.filePath(QStringLiteral("notes.txt"));
        const QByteArray ownText("The candidate's own notes.\n");
        switch (memory) {
        case Memory::damaged:
            QVERIFY(
                writeFile(memoryFile,
                          R"([["/org.openoffice.Office.Common/AutoCorrect", )"
                          R"("CapitalAtStartSentence", false], )"
                          R"(["/org.openoffice.Office.Linguistic/SpellChecking", )"
                          R"("IsSpellAuto"; false], )"
                          R"(["/org.openoffice.Office.Recovery/AutoSave", "TimeIntervall", 7]])"));
            break;
        case Memory::planted:
            QVERIFY(writeFile(memoryFile,
                              R"([["/org.openoffice.Office.Common/AutoCorrect", )"
                              R"("CapitalAtStartSentence", false], )"
                              R"(["/org.openoffice.Office.Common/Security/Scripting", )"
                              R"("MacroSecurityLevel", 0], )"
                              R"(["/org.openoffice.Office.Recovery/AutoSave", "TimeIntervall", )"
                              R"("every minute"]])"));
            break;
        case Memory::linked:
            QVERIFY(writeFile(own, ownText));
            QVERIFY(QFile::link(own, memoryFile));
            break;
        }

        {
            HelperWordDocument doc(writerHelperCommand(profile));
            QVERIFY(test::finish(doc.open(TypingLanguage::english,
                                          folder + QStringLiteral("/english-3-20261218.docx"),
                                          NepaliStyle::unicode),
                                 90000) != 0);
            QCOMPARE(settingsOf(doc).value(kCapitals), QJsonValue(false));
            // What it keeps is a file of its own now.
            QVERIFY(!QFileInfo(memoryFile).isSymLink());
            QVERIFY(QFileInfo(memoryFile).isFile());
            test::finish(doc.close(), 60000);
            QVERIFY(!QFileInfo::exists(memoryFile));
        }
        QTRY_VERIFY_WITH_TIMEOUT(processesNaming(profile).isEmpty(), 20000);
        QCOMPARE(contentsOf(own), memory == Memory::linked ? ownText : QByteArray());
        // Never written by anyone: still absent from the profile.
        QVERIFY(!registryOf(profile).contains(QStringLiteral("MacroSecurityLevel")));

        {
            HelperWordDocument doc(writerHelperCommand(profile));
            const QJsonObject after = settingsOf(doc);
            QCOMPARE(after.value(kCapitals), capitals);
            QCOMPARE(after.value(kSpelling), spelling);
            QCOMPARE(after.value(kInterval), interval);
            test::finish(doc.close(), 60000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(processesNaming(profile).isEmpty(), 20000);
    }

    // A helper killed with the candidate's settings changed: the next one puts them back.
    void aKilledHelperIsMadeGoodByTheNext()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString profile = root.filePath(QStringLiteral("profile"));
        const QString folder = root.filePath(QStringLiteral("Desktop/ExamFiles/Typing"));
        const QString path = folder + QStringLiteral("/nepali-8-20261216.docx");
        const QString spellKey =
            QStringLiteral("/org.openoffice.Office.Linguistic/SpellChecking.IsSpellAuto");
        {
            HelperWordDocument doc(writerHelperCommand(profile));
            QVERIFY(test::finish(doc.open(TypingLanguage::nepali, path, NepaliStyle::unicode),
                                 90000) != 0);
            QCOMPARE(settingsOf(doc).value(spellKey), QJsonValue(false));
            // Only once the changed value is on disk does losing the helper cost anything.
            const QRegularExpression quietOnDisk(
                QStringLiteral("IsSpellAuto\"[^>]*><value>false</value>"));
            QTRY_VERIFY_WITH_TIMEOUT(quietOnDisk.match(registryOf(profile)).hasMatch(), 30000);
            const QList<qint64> helper = processesNaming(profile, QStringLiteral("--profile"));
            QCOMPARE(helper.size(), 1);
            ::kill(static_cast<pid_t>(helper.first()), SIGKILL);
            // Its Writer does not outlive it.
            QTRY_VERIFY_WITH_TIMEOUT(processesNaming(profile).isEmpty(), 20000);
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/.editor-settings.json")));
        }
        {
            HelperWordDocument doc(writerHelperCommand(profile));
            QVERIFY(test::finish(doc.open(TypingLanguage::nepali, path, NepaliStyle::unicode),
                                 90000) != 0);
            test::finish(doc.close(), 60000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(processesNaming(profile).isEmpty(), 20000);
        {
            HelperWordDocument doc(writerHelperCommand(profile));
            QCOMPARE(settingsOf(doc).value(spellKey), QJsonValue(true));
            test::finish(doc.close(), 60000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(processesNaming(profile).isEmpty(), 20000);
    }
};

QTEST_GUILESS_MAIN(TestWriterWordDocument)
#include "test_writer_word_document.moc"
