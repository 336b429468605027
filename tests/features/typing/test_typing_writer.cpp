#include "api_fixture.h"
#include "fake_clipboard_guard.h"
#include "fake_exam_window.h"
#include "features/typing/typing_controller.h"
#include "processes.h"
#include "services/helper_word_document.h"
#include "services/word_helper_command.h"
#include "task_outcome.h"
#include "x11_close.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>

using namespace std::chrono_literals;
using namespace zp;
using zp::test::ApiBackend;
using zp::test::FakeClipboardGuard;
using zp::test::FakeExamWindow;
using zp::test::processesNaming;

namespace {

// Cold starts of Writer with a fresh profile take tens of seconds on a loaded machine.
constexpr int kEditorMs = 120000;
constexpr int kReadMs = 30000;

// The candidate's profile folder, which the Desktop is found under, for as long as it lives.
class ProfileFolder {
public:
    explicit ProfileFolder(const QString &folder) : m_old(qgetenv("USERPROFILE"))
    {
        qputenv("USERPROFILE", QFile::encodeName(folder));
    }
    ~ProfileFolder() { qputenv("USERPROFILE", m_old); }
    ProfileFolder(const ProfileFolder &) = delete;
    ProfileFolder &operator=(const ProfileFolder &) = delete;

private:
    QByteArray m_old;
};

// A typing test over the real Writer helper, with the panel and the clipboard faked.
struct WriterTest {
    WriterTest(ApiBackend &backend, const QString &office, Clock &clock, TypingSetDetail set)
        : word(writerHelperCommand(office)), c(TypingController::Deps{.api = backend.api(),
                                                                      .word = word,
                                                                      .clipboard = guard,
                                                                      .window = window,
                                                                      .clock = clock},
                                               std::move(set))
    {}

    HelperWordDocument word;
    FakeClipboardGuard guard;
    FakeExamWindow window;
    TypingController c;
};

// Opens a file in the office listening on a pipe, as the office's own second start would.
constexpr char kOpenInOffice[] = R"(
import sys, uno
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext(
    'com.sun.star.bridge.UnoUrlResolver', local)
ctx = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % sys.argv[1])
desktop = ctx.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', ctx)
doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(sys.argv[2]), '_blank', 0, ())
sys.exit(0 if doc is not None else 1)
)";

// The pipe the helper's office accepts its bridge on, from the office's command line.
QString officePipe(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    const QByteArray accept("--accept=pipe,name=");
    for (const QByteArray &arg : cmdline.readAll().split('\0')) {
        if (arg.startsWith(accept))
            return QString::fromUtf8(arg.mid(accept.size()).split(';').first());
    }
    return {};
}

} // namespace

// One typing test through the real Writer helper, from the start to the body the development
// backend received.
class TestTypingWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void initTestCase()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under Xvfb)");
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/libreoffice/program/soffice.bin")))
            QSKIP("LibreOffice Writer is not installed");
    }

    void typesALineAndSendsWhatWriterHolds_data();
    void typesALineAndSendsWhatWriterHolds();
    void readingGoesOnInTheDocumentOpenedAgain();
};

void TestTypingWriter::typesALineAndSendsWhatWriterHolds_data()
{
    QTest::addColumn<qint64>("setId");
    QTest::addColumn<bool>("preeti");
    // Typed one after the other, a second apart; the live counts are after each.
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QList<int>>("correct");
    QTest::addColumn<QList<int>>("wrong");
    QTest::addColumn<qint64>("markedCorrect");

    QTest::newRow("english, with a misspelt word")
        << qint64(21) << false
        << QStringList{QStringLiteral("The office "), QStringLiteral("opnes at ten "),
                       QStringLiteral("in the morning.")}
        << QList<int>{2, 4, 7} << QList<int>{0, 1, 1} << qint64(7);
    // "नेपाल एक सुन्दर देश हो ।" in Preeti keys; Writer has no Preeti font, so it shows the keys.
    // The development backend, like the real one, marks the Unicode the keys stand for.
    QTest::newRow("nepali in Preeti keys")
        << qint64(22) << true
        << QStringList{QStringLiteral("g]kfn Ps "), QStringLiteral(";'Gb/ b]z "),
                       QStringLiteral("xf] .")}
        << QList<int>{2, 4, 6} << QList<int>{0, 0, 0} << qint64(6);
}

void TestTypingWriter::typesALineAndSendsWhatWriterHolds()
{
    QFETCH(qint64, setId);
    QFETCH(bool, preeti);
    QFETCH(QStringList, chunks);
    QFETCH(QList<int>, correct);
    QFETCH(QList<int>, wrong);
    QFETCH(qint64, markedCorrect);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("Desktop")));
    const ProfileFolder candidate(root.path());
    const QString office = root.filePath(QStringLiteral("office-profile"));

    ApiBackend backend;
    QVERIFY(backend.signIn());
    const TypingSetDetail set = zp::test::finish(backend.api().typingSet(setId));

    {
        WriterTest test(backend, office, backend.clock, set);
        TypingController &c = test.c;
        HelperWordDocument &word = test.word;
        const FakeClipboardGuard &guard = test.guard;
        const FakeExamWindow &window = test.window;
        c.chooseStyle(preeti ? NepaliStyle::preeti : NepaliStyle::unicode);

        QVERIFY(zp::test::succeeds(c.start(), kEditorMs));
        QVERIFY2(!c.openProblem(), qPrintable(c.openProblem().value_or(QString())));
        QCOMPARE(c.phase(), TypingPhase::typing);
        const QString folder = root.filePath(QStringLiteral("Desktop/ExamFiles/Typing"));
        QCOMPARE(QFileInfo(*c.documentPath()).absolutePath(), folder);
        QVERIFY(QFileInfo::exists(*c.documentPath()));
        // Writer's own X11 window goes beside the panel.
        QCOMPARE(window.placed.size(), 1);
        QVERIFY(window.placed.first() != 0);
        QVERIFY(guard.running);
        QCOMPARE(c.notice().has_value(), preeti);

        QString typed;
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            (void)zp::test::finish(
                word.request(QStringLiteral("type"), {{QStringLiteral("text"), chunks[i]}}, 30s),
                kReadMs);
            typed += chunks[i];
            backend.clock.advance(1s);
            QTRY_COMPARE_WITH_TIMEOUT(c.typedText(), typed, kReadMs);
            QCOMPARE(c.reading().correctWords, correct[i]);
            QCOMPARE(c.reading().wrongWords, wrong[i]);
            QVERIFY(c.liveCwpm() > 0);
        }
        QCOMPARE(c.typedInPreeti(), preeti);
        QCOMPARE(c.remainingSeconds(), set.timeLimitSeconds - chunks.size());

        QVERIFY(zp::test::succeeds(c.finishEarly(), kEditorMs));
        QCOMPARE(c.phase(), TypingPhase::submitted);
        QCOMPARE(c.reading().correctWords, correct.last());
        QCOMPARE(c.attempt()->correctWords, markedCorrect);
        QCOMPARE(window.steps,
                 (QStringList{QStringLiteral("enterHud"), QStringLiteral("exitHud")}));
        QVERIFY(!guard.running);

        const QList<dev::Request> sent =
            backend.server.log("POST", QStringLiteral("/typing/sets/%1/attempts").arg(setId));
        QCOMPARE(sent.size(), 1);
        const Json body = sent.first().json();
        // The raw text as Writer holds it, never the converted one.
        QCOMPARE(QString::fromStdString(body.at("typed_text").get<std::string>()), typed);
        QCOMPARE(body.at("time_taken_seconds").get<qint64>(), chunks.size());
        QCOMPARE(body.at("integrity").dump(),
                 std::string(R"({"pasted_events":0,"pasted_chars":0,"clipboard_cleared":0,)"
                             R"("focus_lost":0})"));

        // The saved document stays on the Desktop; Writer and its helper are gone.
        QVERIFY(QFileInfo(*c.documentPath()).size() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(processesNaming(office).isEmpty(), 20000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(office).isEmpty(), 20000);
}

// Writer closed four times: three times the program opens the document again, the fourth time
// the candidate does, in the same Writer, as the notice asks; the reading goes on in it and the
// final read takes what was typed there.
void TestTypingWriter::readingGoesOnInTheDocumentOpenedAgain()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("Desktop")));
    const ProfileFolder candidate(root.path());
    const QString office = root.filePath(QStringLiteral("office-profile"));
    const QString reopened = QStringLiteral(
        "Word was closed, so your document was opened again. Carry on typing where you stopped.");

    ApiBackend backend;
    QVERIFY(backend.signIn());
    const TypingSetDetail set = zp::test::finish(backend.api().typingSet(21));
    {
        // Real time: Writer is read twice a second and saved every five while the test waits.
        WriterTest test(backend, office, Clock::system(), set);
        TypingController &c = test.c;
        HelperWordDocument &word = test.word;
        const FakeExamWindow &window = test.window;
        QVERIFY(zp::test::succeeds(c.start(), kEditorMs));
        QCOMPARE(c.phase(), TypingPhase::typing);
        const auto type = [&word](const QString &text) {
            return zp::test::succeeds(
                word.request(QStringLiteral("type"), {{QStringLiteral("text"), text}}, 30s),
                kReadMs);
        };
        // Saved first, so that Writer closes without asking.
        const auto closeWriter = [&] {
            const qint64 shown = c.wordWindow();
            return zp::test::succeeds(word.save(), kReadMs) &&
                   zp::test::askWindowToClose(std::uint64_t(shown));
        };
        QVERIFY(type(QStringLiteral("The office ")));
        QTRY_COMPARE_WITH_TIMEOUT(c.typedText(), QStringLiteral("The office "), kReadMs);

        for (int closing = 1; closing <= 3; ++closing) {
            const qint64 before = c.wordWindow();
            QVERIFY(closeWriter());
            QTRY_VERIFY_WITH_TIMEOUT(c.reopens() == closing && c.notice() == reopened &&
                                         c.wordWindow() != before,
                                     kEditorMs);
            QCOMPARE(window.placed.last(), WId(c.wordWindow()));
        }
        const qint64 last = c.wordWindow();
        QVERIFY(closeWriter());
        const QString openAgain =
            QStringLiteral("Word was closed. Open the saved document again to keep typing: ") +
            *c.documentPath();
        QTRY_COMPARE_WITH_TIMEOUT(c.notice(), openAgain, kEditorMs);
        QCOMPARE(c.reopens(), 3);
        const QList<qint64> running = processesNaming(office, QStringLiteral("/soffice.bin"));
        QVERIFY(!running.isEmpty());

        // The candidate opens it in that Writer. It is handed over through the office's own pipe:
        // a second start of the office hands it over the same way, but waits forever when the
        // office takes its request while it closes its last window.
        QString pipe;
        for (auto pid = running.cbegin(); pipe.isEmpty() && pid != running.cend(); ++pid)
            pipe = officePipe(*pid);
        QVERIFY(!pipe.isEmpty());
        QProcess opening;
        opening.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromLatin1(kOpenInOffice), pipe, *c.documentPath()});
        const bool opened = opening.waitForFinished(kEditorMs) &&
                            opening.exitStatus() == QProcess::NormalExit && opening.exitCode() == 0;
        if (!opened) {
            opening.kill();
            opening.waitForFinished(10000);
            // An office that went down with its last window leaves no Writer to hand the file to.
            const QList<qint64> after = processesNaming(office, QStringLiteral("/soffice.bin"));
            const bool firstGone = std::none_of(running.cbegin(), running.cend(),
                                                [&](qint64 pid) { return after.contains(pid); });
            if (firstGone)
                QSKIP("the office quit with its last window before the document was opened again");
            QFAIL(qPrintable(QStringLiteral("the running office did not open the document: ") +
                             QString::fromUtf8(opening.readAllStandardError())));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!c.notice() && c.wordWindow() != last, kEditorMs);
        QCOMPARE(window.placed.last(), WId(c.wordWindow()));
        QVERIFY(type(QStringLiteral("opens at ten ")));
        QTRY_COMPARE_WITH_TIMEOUT(c.typedText(), QStringLiteral("The office opens at ten "),
                                  kReadMs);
        QCOMPARE(c.reading().correctWords, 5);
        QVERIFY(type(QStringLiteral("in the")));

        QVERIFY(zp::test::succeeds(c.finishEarly(), kEditorMs));
        QCOMPARE(c.phase(), TypingPhase::submitted);
        const QList<dev::Request> sent =
            backend.server.log("POST", QStringLiteral("/typing/sets/21/attempts"));
        QCOMPARE(sent.size(), 1);
        const Json body = sent.first().json();
        QCOMPARE(QString::fromStdString(body.at("typed_text").get<std::string>()),
                 QStringLiteral("The office opens at ten in the"));
        QCOMPARE(body.at("integrity").at("pasted_events").get<qint64>(), 0);
        QCOMPARE(c.attempt()->correctWords, 7);
    }
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(office).isEmpty(), 20000);
}

QTEST_GUILESS_MAIN(TestTypingWriter)
#include "test_typing_writer.moc"
