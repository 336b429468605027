#include "api_fixture.h"
#include "fake_clipboard_guard.h"
#include "fake_exam_window.h"
#include "features/typing/typing_controller.h"
#include "processes.h"
#include "services/helper_word_document.h"
#include "services/word_helper_command.h"
#include "task_outcome.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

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
        HelperWordDocument word(writerHelperCommand(office));
        FakeClipboardGuard guard;
        FakeExamWindow window;
        TypingController c(TypingController::Deps{.api = backend.api(),
                                                  .word = word,
                                                  .clipboard = guard,
                                                  .window = window,
                                                  .clock = backend.clock},
                           set);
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

QTEST_GUILESS_MAIN(TestTypingWriter)
#include "test_typing_writer.moc"
