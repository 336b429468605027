/*
 * Runs a typing test controller against fake Word, clipboard, window and clock objects, with a
 * local server that marks what is submitted. A test typically builds a Rig, sets what the fakes
 * hold or fail with, starts typing and moves the fake clock by hand, then compares the
 * controller's state with the calls the fakes logged. The fake clock decides when ticks, reads,
 * saves and retries fall due, so a text or error must be set before the advance whose read should
 * meet it. Server answers arrive through the event loop in real time, which is why some checks
 * wait.
 */
#include "features/typing/typing_controller.h"
#include "services/helper_word_document.h"
#include "task_outcome.h"
#include "typing_rig.h"

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace zp;
using zp::test::FakeClipboardGuard;
using zp::test::FakeClock;
using zp::test::FakeExamWindow;
using zp::test::FakeWordDocument;
using zp::test::Gate;

namespace {

// One submission as the route decoded it from the request. Tests compare these values instead of
// the JSON, so the names and types of the fields the client sends are checked on the way in.
struct Submission {
    qint64 setId = 0;
    QString text;
    qint64 seconds = 0;
    TypingIntegrity integrity;
};

// apiError is a 503 whose message the controller shows unchanged. unreadable is a successful
// response with a string where marks should be a number, so that failure comes from decoding the
// answer and not from the request.
enum class Answer { marked, apiError, unreadable };

// The backend's marking route as the suite scripts it: it keeps what each submission carried
// and answers with the next of `answers`, marked once they run out. While `hold` is set, an
// answer waits for release(kHeld).
struct Marking {
    // The same tag goes on the held response and into heldCount() and release(); with two
    // different tags the held answer would never be found.
    static inline const QString kHeld = QStringLiteral("marking");

    QList<Submission> calls;
    QList<Answer> answers;
    // Looked at when a request comes in, so it has to be set before the submit it should hold.
    // Clearing it later does not let go of an answer already held.
    bool hold = false;

    // Records the call before it chooses the outcome, so a refused submission counts as well: one
    // refusal followed by one retry leaves two entries in `calls`.
    dev::Response answer(const dev::Request &request)
    {
        const Json body = request.json();
        // at() and get() throw on a missing key or a wrong type, so a submission that lost a count
        // cannot pass here as a zero.
        const Json &counts = body.at("integrity");
        Submission s;
        // The set id travels in the route, the rest in the body.
        s.setId = request.params.value(QStringLiteral("id")).toLongLong();
        s.text = QString::fromStdString(body.at("typed_text").get<std::string>());
        s.seconds = body.at("time_taken_seconds").get<qint64>();
        s.integrity.pastedEvents = counts.at("pasted_events").get<qint64>();
        s.integrity.pastedChars = counts.at("pasted_chars").get<qint64>();
        s.integrity.clipboardCleared = counts.at("clipboard_cleared").get<qint64>();
        s.integrity.focusLost = counts.at("focus_lost").get<qint64>();
        calls.append(s);

        const Answer next = answers.isEmpty() ? Answer::marked : answers.takeFirst();
        // 501 is the attempt id that finishesAndSubmitsTheRawText looks for afterwards.
        Json marked = zp::test::markedTypingJson(501, s.setId);
        if (next == Answer::unreadable)
            marked["marks"] = "none";
        dev::Response response =
            next == Answer::apiError
                ? dev::Response::error(503,
                                       QStringLiteral("The server is busy. Try again in a minute."))
                : dev::Response::json(marked);
        if (hold)
            response.holdTag = kHeld;
        return response;
    }
};

// Five minutes, with four words in the first paragraph and five in the second. Words are counted
// on across the paragraph break: "The quick brown fox jumps" gives five correct words.
TypingSetDetail englishSet()
{
    TypingSetDetail set;
    set.id = 12;
    set.language = TypingLanguage::english;
    set.timeLimitSeconds = 300;
    set.paragraphs = {QStringLiteral("The quick brown fox"),
                      QStringLiteral("jumps over the lazy dog.")};
    return set;
}

// Ten minutes. The first two words are also what the Preeti keys "g]kfn ;'Gb/" convert to, so one
// set serves both ways of typing Nepali.
TypingSetDetail nepaliSet()
{
    TypingSetDetail set;
    set.id = 14;
    set.language = TypingLanguage::nepali;
    set.timeLimitSeconds = 600;
    set.paragraphs = {QStringLiteral("नेपाल सुन्दर देश हो ।")};
    return set;
}

// The notices are compared as whole sentences, so a change of wording in the controller has to be
// made here too.
const QString kNotAnswering = QStringLiteral(
    "Word is not answering. Click in the document, and close any message box open in Word.");
const QString kReopened = QStringLiteral(
    "Word was closed, so your document was opened again. Carry on typing where you stopped.");

// An exception_ptr keeps the concrete type of the error. That lets Word, file system and launch
// errors share one data column and still be told apart when they are rethrown.
std::exception_ptr wordError(const char *message, bool closed = false)
{
    return std::make_exception_ptr(WordException(QString::fromUtf8(message), closed));
}

// The shared rig, with a marking route the suite scripts.
struct Rig : zp::test::TypingRig {
    // The base is built before `sent`, so the lambda holds just the pointer and touches `sent`
    // when a request comes in. The route must not be called while the base is still being
    // constructed.
    explicit Rig(TypingSetDetail set = englishSet())
        : TypingRig(std::move(set),
                    [this](const dev::Request &request) { return sent.answer(request); })
    {}

    // Calls the client has under way; it starts one at once, so this tells right after a step
    // whether it sent anything.
    [[nodiscard]] int inFlight() const
    {
        // A finished reply can remain a child of the client until it is deleted, so the running
        // ones are counted and not the children.
        const auto replies = client->client.findChildren<QNetworkReply *>();
        return int(std::count_if(replies.begin(), replies.end(),
                                 [](const QNetworkReply *r) { return r->isRunning(); }));
    }
    // Both halves are needed: `calls` shows what reached the server, inFlight() what has left the
    // client but not arrived yet.
    [[nodiscard]] bool sentNothing() const { return sent.calls.isEmpty() && inFlight() == 0; }

    // Sends the held answer once the backend holds it.
    [[nodiscard]] bool releaseAnswer()
    {
        // The request needs the event loop to reach the server, and a release before that would
        // find no held answer. The result is false when the wait runs out, so callers check it
        // with QVERIFY.
        if (!QTest::qWaitFor([this] { return server.heldCount(Marking::kHeld) == 1; }))
            return false;
        server.release(Marking::kHeld);
        return true;
    }

    Marking sent;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests build their own fixtures, so they can run alone or in another
// order.
class TestTypingController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before each test function and each data row. The pattern matches any
    // text, so a warning logged anywhere during a test fails it, even when all its comparisons
    // hold.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void startOpensTheDocumentBesideThePanel();
    void startFailsBackToReady_data();
    void startFailsBackToReady();
    void aFolderThatCannotBeMadeStopsTheStart();
    void aHelperThatCannotBeLaunchedStopsTheStart();
    void warnsWhenThePreetiFontIsMissing_data();
    void warnsWhenThePreetiFontIsMissing();
    void operationsOutsideTheirPhaseDoNothing();
    void countsDownInWholeSeconds();
    void aWallClockChangeNeitherEndsNorStretchesTheTest();
    void readsHalfASecondAfterThePreviousReadBegan();
    void savesEveryFiveSecondsAndIgnoresFailures();
    void countsPastesByTextGrowth_data();
    void countsPastesByTextGrowth();
    void theFirstReadMeasuresFromTheStart();
    void showsNotAnsweringAfterSixFailedReads();
    void reopensAClosedDocumentAtMostThreeTimes();
    void whatTheDocumentHoldsAgainIsNoPaste_data();
    void whatTheDocumentHoldsAgainIsNoPaste();
    void readingGoesOnInTheDocumentTheCandidateOpensAgain();
    void aFailedReopenSaysSo();
    void readsStayBlockedWhileReopening();
    void followsTheTextLive_data();
    void followsTheTextLive();
    void dropsAReadThatEndsAfterTheFinish();
    void aReadFailingAfterTheFinishReopensNothing();
    void finalReadRetries_data();
    void finalReadRetries();
    void finalReadCountsAPasteAbove70_data();
    void finalReadCountsAPasteAbove70();
    void finishesAndSubmitsTheRawText();
    void aFailedSubmitCanBeSentAgain_data();
    void aFailedSubmitCanBeSentAgain();
    void abortResetsWithoutSending();
    void disposeLetsGoInEveryPhase_data();
    void disposeLetsGoInEveryPhase();
    void destroyedWhileOpeningClosesTheDocument();
};

// Fixes what a good start leaves behind: the folder made, the document opened and given the focus,
// the guard running and the panel entered, with the full time still to go.
void TestTypingController::startOpensTheDocumentBesideThePanel()
{
    Rig rig;
    QSignalSpy changed(&rig.c(), &TypingController::changed);
    QVERIFY(rig.startTyping());

    const QString folder = rig.dir.filePath(QStringLiteral("Desktop/ExamFiles/Typing"));
    QVERIFY(QDir(folder).exists());
    // The file name carries the clock's time in milliseconds. The fake clock moves only when told
    // to, so the time read here is still the one the start used.
    const QString path =
        folder + QStringLiteral("/english_set12_%1.docx").arg(rig.clock.now().toMSecsSinceEpoch());
    QCOMPARE(rig.c().documentPath(), path);
    QCOMPARE(rig.word.calls,
             (QStringList{QStringLiteral("open english ") + path + QStringLiteral(" unicode"),
                          QStringLiteral("focus")}));
    QVERIFY(rig.guard.running);
    QCOMPARE(rig.window.steps, QStringList{QStringLiteral("enterHud")});
    // The fake hands out 7 as the window of the first opening. Later tests see 8 after a reopen
    // and 9 for a document found again, so the number tells which window was placed beside the
    // panel.
    QCOMPARE(rig.window.placed, QList<WId>{WId(7)});
    QCOMPARE(rig.c().remainingSeconds(), 300);
    QCOMPARE(rig.c().elapsedMs(), 0);
    QCOMPARE(rig.c().openProblem(), std::nullopt);
    QCOMPARE(changed.size(), 2); // opening, typing
    // Nothing has been typed, so the first word of the set is already the current one.
    QCOMPARE(rig.c().reading().states.first(), WordState::current);
}

void TestTypingController::startFailsBackToReady_data()
{
    // The stage decides how much has to be undone. A failed open leaves nothing to close, while a
    // failed enterHud comes after the document and the guard are already up.
    QTest::addColumn<int>("stage"); // 0: open fails, 1: enterHud fails
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("problem");

    const QString notInstalled = QStringLiteral(
        "Microsoft Word could not be started. The typing test needs Word installed on this "
        "computer.");
    // Three different messages lead to the same advice. Each holds one sign that Word cannot be
    // created: the COM class factory, the code 80040154 or the name Word.Application.
    QTest::newRow("the COM class factory") << 0
                                           << wordError("Retrieving the COM class factory for "
                                                        "component failed")
                                           << notInstalled;
    QTest::newRow("class not registered")
        << 0 << wordError("Error 80040154 while starting") << notInstalled;
    QTest::newRow("no Word.Application")
        << 0 << wordError("Cannot create Word.Application") << notInstalled;
    // A message without those signs is quoted after a general prefix, so the candidate still
    // learns what Word reported.
    QTest::newRow("another editor failure")
        << 0 << wordError("Word did not answer in time. Is a message box open in Word?")
        << QStringLiteral(
               "Word could not be opened: Word did not answer in time. Is a message box open in "
               "Word?");
    // The sentence is built from the error code and the path. The exception's own words, "cannot
    // create directories", must not show up in it.
    QTest::newRow("the document folder")
        << 0
        << std::make_exception_ptr(std::filesystem::filesystem_error(
               "cannot create directories", std::filesystem::path("/exam/Typing"),
               std::make_error_code(std::errc::permission_denied)))
        << QStringLiteral("Could not create the document: Permission denied (/exam/Typing)");
    // The path is given in UTF-16 and must come back as the same letters, which a conversion
    // through a narrow local encoding could spoil.
    QTest::newRow("a document folder named in Devanagari")
        << 0
        << std::make_exception_ptr(std::filesystem::filesystem_error(
               "cannot create directories",
               std::filesystem::path(u"/\u092A\u0930\u0940\u0915\u094D\u0937\u093E/Typing"),
               std::make_error_code(std::errc::read_only_file_system)))
        << QStringLiteral("Could not create the document: Read-only file system "
                          "(/\u092A\u0930\u0940\u0915\u094D\u0937\u093E/Typing)");
    QTest::newRow("the helper could not be launched")
        << 0
        << std::make_exception_ptr(
               HelperLaunchError(QStringLiteral("Process failed to start: No such file")))
        << QStringLiteral("Word could not be opened: Process failed to start: No such file");
    QTest::newRow("another failure while opening")
        << 0 << std::make_exception_ptr(std::runtime_error("no editor for this document"))
        << QStringLiteral("Word could not be opened: no editor for this document");
    // Word did open here, yet the problem begins with the same words as a failed opening: the
    // candidate sees one kind of start failure.
    QTest::newRow("the panel could not be entered")
        << 1 << std::make_exception_ptr(std::runtime_error("no screen"))
        << QStringLiteral("Word could not be opened: no screen");
}

void TestTypingController::startFailsBackToReady()
{
    QFETCH(int, stage);
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, problem);

    // The conditional below picks one of two error slots and assigns to it, so exactly one step of
    // the start fails in each row.
    Rig rig;
    (stage == 0 ? rig.word.openError : rig.window.enterError) = error;
    QSignalSpy changed(&rig.c(), &TypingController::changed);
    // The task itself succeeds. A failed start is told through phase() and openProblem(), not by
    // an exception that the caller would have to catch.
    QVERIFY(zp::test::succeeds(rig.c().start()));

    QCOMPARE(rig.c().phase(), TypingPhase::ready);
    QCOMPARE(rig.c().openProblem(), problem);
    // One signal for entering opening and one for falling back to ready.
    QCOMPARE(changed.size(), 2);
    QVERIFY(!rig.guard.running);
    // What the start had set going is undone: the document, the guard and the panel.
    QCOMPARE(rig.word.count(QStringLiteral("close")), stage == 1 ? 1 : 0);
    QCOMPARE(rig.guard.stops, stage == 1 ? 1 : 0);
    const QStringList undone{QStringLiteral("enterHud"), QStringLiteral("exitHud")};
    QCOMPARE(rig.window.steps, stage == 1 ? undone : QStringList());
    // Ten seconds would bring 20 reads at one every 500 ms if a timer had been left running.
    rig.advance(10s);
    QCOMPARE(rig.word.count(QStringLiteral("read")), 0);

    // A later start that works clears the problem.
    rig.word.openError = nullptr;
    rig.window.enterError = nullptr;
    QVERIFY(rig.startTyping());
    QCOMPARE(rig.c().openProblem(), std::nullopt);
}

// Puts a plain file where the Desktop folder should be, so a real file system error arises. The
// folder is made before Word is asked for anything, which is why the log of Word calls stays
// empty.
void TestTypingController::aFolderThatCannotBeMadeStopsTheStart()
{
    Rig rig;
    QFile blocker(rig.dir.filePath(QStringLiteral("Desktop")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QVERIFY(zp::test::succeeds(rig.c().start()));
    QCOMPARE(rig.c().phase(), TypingPhase::ready);
    const QString folder = rig.dir.filePath(QStringLiteral("Desktop/ExamFiles/Typing"));
    QCOMPARE(rig.c().openProblem(),
             QStringLiteral("Could not create the document: Not a directory (%1)").arg(folder));
    QVERIFY(rig.word.calls.isEmpty());
}

// The real helper client over a program that is not there: its launch error reaches the
// candidate, and nothing of the test was set going.
void TestTypingController::aHelperThatCannotBeLaunchedStopsTheStart()
{
    // A path inside a fresh temporary folder is sure not to exist, whatever is installed on the
    // computer.
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no-such-helper"));
    HelperWordDocument word(HelperCommand{missing, {}});
    FakeClipboardGuard guard;
    FakeExamWindow window;
    FakeClock clock;
    dev::DevServer server; // never asked: the test does not get that far
    QVERIFY(server.listen());
    zp::test::ClientFixture client(server.url());
    TypingController c(
        TypingController::Deps{
            .api = client.client,
            .word = word,
            .clipboard = guard,
            .window = window,
            .clock = clock,
            .documentsDir = [&dir] { return dir.filePath(QStringLiteral("Typing")); },
        },
        englishSet());

    QVERIFY(zp::test::succeeds(c.start()));
    QCOMPARE(c.phase(), TypingPhase::ready);
    // The launch error as the client raises it, told unchanged.
    auto launch = zp::test::start(word.readText());
    QTRY_VERIFY(launch->done);
    const std::optional<QString> launchError = launch->messageOf<HelperLaunchError>();
    QVERIFY(launchError.has_value() && !launchError->isEmpty());
    QCOMPARE(c.openProblem(), QStringLiteral("Word could not be opened: ") + *launchError);
    QVERIFY(!guard.running);
    QVERIFY(window.steps.isEmpty());
    // The path is set before the opening is tried, so it is there even though no document was
    // made.
    QVERIFY(c.documentPath()->startsWith(dir.filePath(QStringLiteral("Typing/"))));
}

// The notice needs all three at once: a Nepali set, Preeti chosen and the font missing. The other
// rows each take one of these away.
void TestTypingController::warnsWhenThePreetiFontIsMissing_data()
{
    QTest::addColumn<bool>("nepali");
    QTest::addColumn<bool>("preeti");
    QTest::addColumn<bool>("fontMissing");
    QTest::addColumn<bool>("notice");
    QTest::newRow("nepali, preeti, font missing") << true << true << true << true;
    QTest::newRow("nepali, preeti, font there") << true << true << false << false;
    QTest::newRow("nepali, unicode, font missing") << true << false << true << false;
    QTest::newRow("english, preeti chosen, font missing") << false << true << true << false;
}

void TestTypingController::warnsWhenThePreetiFontIsMissing()
{
    QFETCH(bool, nepali);
    QFETCH(bool, preeti);
    QFETCH(bool, fontMissing);
    QFETCH(bool, notice);

    Rig rig(nepali ? nepaliSet() : englishSet());
    rig.word.missingFont = fontMissing;
    rig.c().chooseStyle(preeti ? NepaliStyle::preeti : NepaliStyle::unicode);
    QVERIFY(rig.startTyping());
    // The chosen style is passed to Word for an English set too; it is the notice that also
    // depends on the language.
    QVERIFY(rig.word.calls.first().endsWith(preeti ? QStringLiteral(" preeti")
                                                   : QStringLiteral(" unicode")));
    const std::optional<QString> expected =
        notice ? std::optional(QStringLiteral(
                     "The Preeti font is not installed on this computer, so Word shows English "
                     "letters. What you type is still converted and marked as Preeti."))
               : std::nullopt;
    QCOMPARE(rig.c().notice(), expected);
}

// Calls made in the wrong phase must end quietly: no error, no signal and no change of phase. The
// test walks through ready, typing and submitted, and counts signals afresh in each.
void TestTypingController::operationsOutsideTheirPhaseDoNothing()
{
    Rig rig;
    QSignalSpy changed(&rig.c(), &TypingController::changed);
    // ready: no abort, no retry, no finish.
    QVERIFY(zp::test::succeeds(rig.c().abort()));
    QVERIFY(zp::test::succeeds(rig.c().retry()));
    QVERIFY(zp::test::succeeds(rig.c().finishEarly()));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(rig.c().phase(), TypingPhase::ready);

    // typing: no second start, no style change, no retry.
    QVERIFY(rig.startTyping());
    // Drops the signals of the start, so the zero below covers just the calls that should do
    // nothing.
    changed.clear();
    QVERIFY(zp::test::succeeds(rig.c().start()));
    rig.c().chooseStyle(NepaliStyle::preeti);
    QVERIFY(zp::test::succeeds(rig.c().retry()));
    QCOMPARE(rig.word.count(QStringLiteral("open")), 1);
    QCOMPARE(rig.c().style(), NepaliStyle::unicode);
    QCOMPARE(changed.size(), 0);
    QVERIFY(rig.sentNothing());

    // submitted: no abort, no retry, no start.
    QVERIFY(zp::test::succeeds(rig.c().finishEarly()));
    QCOMPARE(rig.c().phase(), TypingPhase::submitted);
    changed.clear();
    QVERIFY(zp::test::succeeds(rig.c().abort()));
    QVERIFY(zp::test::succeeds(rig.c().retry()));
    QVERIFY(zp::test::succeeds(rig.c().start()));
    QCOMPARE(rig.c().phase(), TypingPhase::submitted);
    // The one submission comes from finishEarly(). inFlight() is checked as well, since a second
    // one might have been sent and not have arrived yet.
    QCOMPARE(rig.sent.calls.size(), 1);
    QCOMPARE(rig.inFlight(), 0);
    QCOMPARE(changed.size(), 0);
}

// Remaining time is rounded up to whole seconds: after 750 ms, 299.25 s are left and 300 is shown;
// at 1 s it turns to 299. Rounding up keeps the display at 1 until the limit is really reached.
void TestTypingController::countsDownInWholeSeconds()
{
    Rig rig;
    QVERIFY(rig.startTyping());
    QSignalSpy changed(&rig.c(), &TypingController::changed);
    rig.advance(750ms); // ticks at 250, 500 (a read), 750
    QCOMPARE(rig.c().remainingSeconds(), 300);
    QCOMPARE(changed.size(), 1); // the read at 500 ms; the tick itself changed nothing
    rig.advance(250ms);
    QCOMPARE(rig.c().remainingSeconds(), 299);

    rig.advance(298750ms); // 299.75 s
    QCOMPARE(rig.c().remainingSeconds(), 1);
    QCOMPARE(rig.c().phase(), TypingPhase::typing);
    rig.advance(250ms); // 300 s
    // Reaching the limit finishes and submits without a call from the test, so the answer has to
    // be waited for.
    QTRY_COMPARE(rig.c().phase(), TypingPhase::submitted);
    QCOMPARE(rig.c().remainingSeconds(), 0);
    QCOMPARE(rig.c().timeTakenSeconds(), 300);
    QCOMPARE(rig.c().elapsedSeconds(), 300);
    rig.advance(5s);
    QCOMPARE(rig.c().elapsedSeconds(), 300); // frozen at the finish
    QCOMPARE(rig.sent.calls.size(), 1);
}

// Elapsed time must not come from the time of day. Setting the clock an hour ahead would otherwise
// use up the 300 s at once, and setting it two hours back would give time away.
void TestTypingController::aWallClockChangeNeitherEndsNorStretchesTheTest()
{
    Rig rig;
    QVERIFY(rig.startTyping());
    rig.advance(10s);
    rig.clock.setNow(rig.clock.now().addSecs(3600));
    rig.advance(250ms);
    QCOMPARE(rig.c().phase(), TypingPhase::typing);
    // 10.25 s have passed, so 289.75 s are left, shown as 290. The next 250 ms leave 289.5 s,
    // still 290.
    QCOMPARE(rig.c().remainingSeconds(), 290);
    rig.clock.setNow(rig.clock.now().addSecs(-7200));
    rig.advance(250ms);
    QCOMPARE(rig.c().remainingSeconds(), 290);
    QCOMPARE(rig.c().elapsedMs(), 10500);
}

// The gap between reads is measured from the beginning of the previous read, and one read at a
// time is under way. A slow read therefore delays the next one without causing a burst of reads to
// catch up.
void TestTypingController::readsHalfASecondAfterThePreviousReadBegan()
{
    Rig rig;
    Gate gate;
    QVERIFY(rig.startTyping());
    rig.advance(250ms);
    QCOMPARE(rig.word.count(QStringLiteral("read")), 0);
    rig.advance(250ms);
    QCOMPARE(rig.word.count(QStringLiteral("read")), 1); // 500 ms after the start

    rig.word.readGate = &gate;
    // The clock goes to 1000 ms, where the second read begins and stops at the gate.
    rig.advance(500ms); // the read that began at 1000 ms hangs
    QCOMPARE(rig.word.count(QStringLiteral("read")), 2);
    rig.advance(1s); // ticks meanwhile start no second read
    QCOMPARE(rig.word.count(QStringLiteral("read")), 2);
    // Cleared before the gate opens, so the reads that follow run through. The hanging read
    // already waits on the gate itself.
    rig.word.readGate = nullptr;
    QSignalSpy changed(&rig.c(), &TypingController::changed);
    gate.open(); // ends at 2000 ms; it began at 1000 ms, so the next tick reads again
    QTRY_COMPARE(changed.size(), 1);
    // The third read begins at 2250 ms. The tick at 2500 ms is too early for another, and the
    // fourth begins at 2750 ms.
    rig.advance(250ms);
    QCOMPARE(rig.word.count(QStringLiteral("read")), 3);
    rig.advance(250ms);
    QCOMPARE(rig.word.count(QStringLiteral("read")), 3);
    rig.advance(250ms);
    QCOMPARE(rig.word.count(QStringLiteral("read")), 4);
}

// The five seconds run from the last attempt, not from the last success. The save at 5 s fails,
// and the next comes at 10 s and not at the following tick. A failed save raises no notice, so
// typing is not disturbed.
void TestTypingController::savesEveryFiveSecondsAndIgnoresFailures()
{
    Rig rig;
    QVERIFY(rig.startTyping());
    rig.word.saveErrors << WordException(QStringLiteral("The disk is full."), false);
    rig.advance(4750ms);
    QCOMPARE(rig.word.count(QStringLiteral("save")), 0);
    rig.advance(250ms);
    QCOMPARE(rig.word.count(QStringLiteral("save")), 1); // failed, and not tried again at once
    rig.advance(4750ms);
    QCOMPARE(rig.word.count(QStringLiteral("save")), 1);
    rig.advance(250ms);
    QCOMPARE(rig.word.count(QStringLiteral("save")), 2);
    QCOMPARE(rig.c().phase(), TypingPhase::typing);
    QCOMPARE(rig.c().notice(), std::nullopt);
}

// The rows sit on both sides of the allowance, which is 40 characters plus 15 for each second
// since the last good read. After 2 s that is 70, so 71 counts as a paste; after 0.5 s it is 47.5,
// so 47 passes and 48 does not. A paste is counted with its whole growth, not just the part above
// the allowance.
void TestTypingController::countsPastesByTextGrowth_data()
{
    QTest::addColumn<int>("failedBefore"); // failed reads before the one that sees the growth
    QTest::addColumn<QString>("growth");
    QTest::addColumn<qint64>("events");
    QTest::addColumn<qint64>("chars");

    // Reads every 500 ms; each failed read leaves the previous read's time as it was.
    QTest::newRow("200 characters 2 s after the previous read")
        << 3 << QString(200, u'a') << qint64(1) << qint64(200);
    QTest::newRow("70 characters 2 s after the previous read: at the allowance")
        << 3 << QString(70, u'a') << qint64(0) << qint64(0);
    QTest::newRow("71 characters 2 s after the previous read")
        << 3 << QString(71, u'a') << qint64(1) << qint64(71);
    QTest::newRow("48 characters half a second after")
        << 0 << QString(48, u'a') << qint64(1) << qint64(48);
    QTest::newRow("47 characters half a second after")
        << 0 << QString(47, u'a') << qint64(0) << qint64(0);
    // Length in UTF-16 units: 36 characters above U+FFFF are 72 units.
    QTest::newRow("36 characters above U+FFFF after 2 s")
        << 3 << QString(QStringLiteral("\U0001F600")).repeated(36) << qint64(1) << qint64(72);
}

void TestTypingController::countsPastesByTextGrowth()
{
    QFETCH(int, failedBefore);
    QFETCH(QString, growth);
    QFETCH(qint64, events);
    QFETCH(qint64, chars);

    // The first read sets the starting point of 10 characters. The failed reads then stretch the
    // gap: with three of them, the fourth read sees the growth 2 s after the first.
    Rig rig;
    rig.word.text = QStringLiteral("The quick ");
    QVERIFY(rig.startTyping());
    rig.advance(500ms); // the first read, 10 characters in 0.5 s
    QCOMPARE(rig.c().pastedEvents(), 0);
    rig.word.failReads(failedBefore);
    rig.word.text += growth;
    rig.advance(std::chrono::milliseconds(500 * (failedBefore + 1)));
    QCOMPARE(rig.c().typedText(), rig.word.text);
    QCOMPARE(rig.c().pastedEvents(), events);
    QCOMPARE(rig.c().pastedChars(), chars);
    // integrity() is what gets submitted, so it must agree with the separate getters.
    QCOMPARE(rig.c().integrity().pastedEvents, events);
}

// With no earlier read, the time is taken from the start of the typing. Counted from when the rig
// was built it would be 61 s with an allowance of 955, and the 100 characters would go unnoticed.
void TestTypingController::theFirstReadMeasuresFromTheStart()
{
    Rig rig;
    rig.advance(60s); // the screen was open a while before the start
    rig.word.text = QString(100, u'a');
    QVERIFY(rig.startTyping());
    // The read at 500 ms fails, so the one at 1 s is the first to succeed.
    rig.word.failReads(1);
    rig.advance(1s); // the read at 1 s sees 100 characters: more than 15 + 40
    QCOMPARE(rig.c().pastedEvents(), 1);
    QCOMPARE(rig.c().pastedChars(), 100);
}

// Failed reads are counted in a row. Five of them are passed over in silence, the sixth brings the
// notice, and one good read sets the count to zero and takes the notice away.
void TestTypingController::showsNotAnsweringAfterSixFailedReads()
{
    Rig rig;
    QVERIFY(rig.startTyping());
    rig.word.failReads(5);
    rig.advance(2500ms);
    QCOMPARE(rig.c().failedReads(), 5);
    QCOMPARE(rig.c().notice(), std::nullopt);

    // These continue the run of five, so the first of them is the sixth failure.
    rig.word.failReads(2);
    rig.advance(500ms);
    QCOMPARE(rig.c().notice(), kNotAnswering);
    QVERIFY(rig.c().notAnswering());
    rig.advance(500ms);
    QCOMPARE(rig.c().failedReads(), 7);
    QCOMPARE(rig.c().notice(), kNotAnswering);

    rig.word.text = QStringLiteral("The");
    rig.advance(500ms);
    QCOMPARE(rig.c().failedReads(), 0);
    QCOMPARE(rig.c().notice(), std::nullopt);
    QVERIFY(!rig.c().notAnswering());
    QCOMPARE(rig.c().typedText(), QStringLiteral("The"));
}

// Closes the document four times. The first three closings each use up one reopen, and the fourth
// leaves it to the candidate, with the path in the notice, while the test itself goes on.
void TestTypingController::reopensAClosedDocumentAtMostThreeTimes()
{
    Rig rig;
    QVERIFY(rig.startTyping());
    for (int i = 0; i < 3; ++i) { // typed slowly enough: no paste
        // 40 characters in half a second stay under the 47.5 allowed.
        rig.word.text += QString(40, u'a');
        rig.advance(500ms);
    }
    QCOMPARE(rig.c().pastedEvents(), 0);

    for (int closing = 1; closing <= 3; ++closing) {
        rig.word.gone = true;
        rig.advance(500ms);
        QCOMPARE(rig.word.count(QStringLiteral("reopen")), closing);
        QCOMPARE(rig.c().reopens(), closing);
        QCOMPARE(rig.c().notice(), kReopened);
        QCOMPARE(rig.window.placed.last(), WId(8));
        QCOMPARE(rig.word.calls.last(), QStringLiteral("focus"));
        // This read finds the 120 characters again. Compared with an empty document they would be
        // a paste; compared with the last good read they are no growth at all.
        rig.advance(500ms);
        QCOMPARE(rig.c().typedText(), QString(120, u'a'));
    }
    QCOMPARE(rig.c().pastedEvents(), 0);
    QCOMPARE(rig.c().failedReads(), 0);

    rig.word.gone = true;
    rig.advance(500ms);
    QCOMPARE(rig.word.count(QStringLiteral("reopen")), 3);
    QCOMPARE(rig.c().notice(),
             QStringLiteral("Word was closed. Open the saved document again to keep typing: ") +
                 *rig.c().documentPath());
    QCOMPARE(rig.c().phase(), TypingPhase::typing);
}

// Growth across a closing is measured from the last text read, and the time closed earns no
// allowance. Had 30 s of closure counted, the allowance would be 490 and a growth of 300 would be
// missed.
void TestTypingController::whatTheDocumentHoldsAgainIsNoPaste_data()
{
    QTest::addColumn<bool>("byTheCandidate"); // opened again by the candidate, not the program
    QTest::addColumn<int>("closedMs");        // from the read that found it closed to its return
    QTest::addColumn<int>("held");            // characters it holds again; 300 were read
    QTest::addColumn<qint64>("events");
    QTest::addColumn<qint64>("chars");

    QTest::newRow("a reopen restoring 300 typed characters")
        << false << 0 << 300 << qint64(0) << qint64(0);
    QTest::newRow("a reopen holding 300 more than the last read")
        << false << 0 << 600 << qint64(1) << qint64(300);
    // Saved every 5 s: 60 characters typed after the last save are not in the file.
    QTest::newRow("a reopen after a save that lost the last 4 s of typing")
        << false << 0 << 240 << qint64(0) << qint64(0);
    // No one types while the editor is closed, however long it stays so.
    QTest::newRow("a reopen that took 30 s holding 300 more")
        << false << 30000 << 600 << qint64(1) << qint64(300);
    QTest::newRow("opened again by the candidate, as it was")
        << true << 30000 << 300 << qint64(0) << qint64(0);
    QTest::newRow("opened again by the candidate with 300 more")
        << true << 30000 << 600 << qint64(1) << qint64(300);
}

void TestTypingController::whatTheDocumentHoldsAgainIsNoPaste()
{
    QFETCH(bool, byTheCandidate);
    QFETCH(int, closedMs);
    QFETCH(int, held);
    QFETCH(qint64, events);
    QFETCH(qint64, chars);

    Rig rig;
    Gate gate;
    QVERIFY(rig.startTyping());
    // The controller looks for a document opened by the candidate once its own reopens are used
    // up, so these three closings come first.
    if (byTheCandidate) { // the program's three reopens are spent
        for (int closing = 0; closing < 3; ++closing) {
            rig.word.gone = true;
            rig.advance(500ms);
        }
        QCOMPARE(rig.c().reopens(), 3);
    }
    for (int i = 0; i < 10; ++i) { // 300 characters, 30 a read
        rig.word.text += QString(30, u'a');
        rig.advance(500ms);
    }
    QCOMPARE(rig.c().typedText().size(), 300);
    QCOMPARE(rig.c().pastedEvents(), 0);

    // The new text is set together with the closing, so no read sees it before the document is
    // back.
    rig.word.gone = true;
    rig.word.text = QString(held, u'a');
    if (byTheCandidate) {
        rig.advance(500ms); // not open anywhere yet
        rig.advance(std::chrono::milliseconds(closedMs));
        rig.word.openedAgain = true;
        rig.advance(500ms);
        QCOMPARE(rig.window.placed.last(), WId(9));
    } else {
        // The gate keeps the reopen pending while the clock runs on, which is how the row's closed
        // time comes about without the reopen finishing.
        rig.word.reopenGate = &gate;
        rig.advance(500ms);
        rig.advance(std::chrono::milliseconds(closedMs));
        rig.word.reopenGate = nullptr;
        gate.open();
        QTRY_COMPARE(rig.c().notice(), kReopened);
    }
    rig.advance(500ms);
    QCOMPARE(rig.c().typedText().size(), held);
    QCOMPARE(rig.c().pastedEvents(), events);
    QCOMPARE(rig.c().pastedChars(), chars);

    // The counts are checked again in the submission, since the final read must not add the same
    // growth a second time.
    QVERIFY(zp::test::succeeds(rig.c().finishEarly()));
    QCOMPARE(rig.sent.calls.size(), 1);
    QCOMPARE(rig.sent.calls.first().integrity.pastedEvents, events);
    QCOMPARE(rig.sent.calls.first().integrity.pastedChars, chars);
}

// After the last reopen the notice asks the candidate to open the document again; once they
// have, the reading goes on in it, and the final read takes its text.
void TestTypingController::readingGoesOnInTheDocumentTheCandidateOpensAgain()
{
    Rig rig;
    rig.word.text = QStringLiteral("The quick ");
    QVERIFY(rig.startTyping());
    // Uses up the three reopens, so that the next closing leads to a search for the document.
    for (int closing = 0; closing < 3; ++closing) {
        rig.word.gone = true;
        rig.advance(500ms);
    }
    rig.advance(500ms);
    rig.word.gone = true;
    rig.advance(500ms);
    const QString openAgain =
        QStringLiteral("Word was closed. Open the saved document again to keep typing: ") +
        *rig.c().documentPath();
    QCOMPARE(rig.c().notice(), openAgain);
    QCOMPARE(rig.word.count(QStringLiteral("find")), 1);

    // Every read meanwhile finds it closed and looks for it again.
    QSignalSpy changed(&rig.c(), &TypingController::changed);
    rig.advance(5s);
    // Ten reads in 5 s, each followed by one search, on top of the first.
    QCOMPARE(rig.word.count(QStringLiteral("find")), 11);
    QCOMPARE(rig.c().notice(), openAgain);
    QCOMPARE(rig.c().reopens(), 3);
    QCOMPARE(rig.c().typedText(), QStringLiteral("The quick "));

    rig.word.openedAgain = true;
    rig.word.text += QStringLiteral("brown fox ");
    // This read still finds the old document closed, but the search succeeds. The new window is
    // placed and focused, and the text itself is taken by the next read.
    rig.advance(500ms);
    QCOMPARE(rig.c().wordWindow(), 9);
    QCOMPARE(rig.window.placed.last(), WId(9));
    QCOMPARE(rig.word.calls.last(), QStringLiteral("focus"));
    QCOMPARE(rig.c().notice(), std::nullopt);
    changed.clear();
    rig.advance(500ms);
    QCOMPARE(rig.c().typedText(), QStringLiteral("The quick brown fox "));
    QCOMPARE(rig.c().reading().correctWords, 4);
    QCOMPARE(changed.size(), 1);
    // One more than before. Once the document is found, reads go straight to it and the searching
    // stops.
    QCOMPARE(rig.word.count(QStringLiteral("find")), 12);

    rig.word.text += QStringLiteral("jumps");
    QVERIFY(zp::test::succeeds(rig.c().finishEarly()));
    QCOMPARE(rig.sent.calls.first().text, QStringLiteral("The quick brown fox jumps"));
    QCOMPARE(rig.sent.calls.first().integrity.pastedEvents, 0);
    QCOMPARE(rig.c().reading().correctWords, 5);
}

// A reopen counts as used even when it fails, and with no new window nothing is placed: the list
// still holds just the window from the start.
void TestTypingController::aFailedReopenSaysSo()
{
    Rig rig;
    rig.word.text = QStringLiteral("The quick");
    QVERIFY(rig.startTyping());
    rig.advance(500ms);
    rig.word.failReads(1, true);
    rig.word.reopenErrors << WordException(QStringLiteral("Word did not start."), false);
    rig.advance(500ms);
    QCOMPARE(rig.c().notice(), QStringLiteral("Word was closed and could not be opened again."));
    QCOMPARE(rig.c().reopens(), 1);
    QCOMPARE(rig.window.placed, QList<WId>{WId(7)});
    // The length of the last good read still stands: the same text again is no paste.
    rig.advance(500ms);
    QCOMPARE(rig.c().pastedEvents(), 0);
}

// A reopen blocks reads as a read in progress does, so ticks meanwhile cannot read a document that
// is not there or start a second reopen.
void TestTypingController::readsStayBlockedWhileReopening()
{
    Rig rig;
    Gate gate;
    QVERIFY(rig.startTyping());
    rig.word.failReads(1, true);
    rig.word.reopenGate = &gate;
    rig.advance(500ms);
    QCOMPARE(rig.word.count(QStringLiteral("reopen")), 1);
    rig.advance(2s);
    QCOMPARE(rig.word.count(QStringLiteral("read")), 1);
    rig.word.reopenGate = nullptr;
    gate.open();
    QTRY_COMPARE(rig.c().notice(), kReopened);
    // The read that failed began more than 500 ms ago, so the very next tick may read again.
    rig.advance(250ms); // the failed read began at 500 ms
    QCOMPARE(rig.word.count(QStringLiteral("read")), 2);
    // The clock ran on meanwhile.
    QCOMPARE(rig.c().remainingSeconds(), 298);
}

// Whether the text is converted is decided by the text and the language of the set, not by the
// chosen style: Unicode typed after choosing Preeti stays as it is, and Preeti typed after
// choosing Unicode is converted.
void TestTypingController::followsTheTextLive_data()
{
    QTest::addColumn<bool>("nepali");
    QTest::addColumn<bool>("choosePreeti");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<qint64>("correct");
    QTest::addColumn<int>("current");

    // The misspelt third word is not correct, but the space after it ends the word, so the fourth
    // word, index 3, becomes the current one.
    QTest::newRow("english") << false << false << QStringLiteral("The quick brwn ") << false
                             << qint64(2) << 3;
    QTest::newRow("english that looks like keys is never converted")
        << false << true << QStringLiteral("g]kfn ") << false << qint64(0) << 1;
    QTest::newRow("nepali typed in Unicode after choosing Preeti")
        << true << true << QStringLiteral("नेपाल सुन्दर ") << false << qint64(2) << 2;
    QTest::newRow("nepali typed in Preeti after choosing Unicode")
        << true << false << QStringLiteral("g]kfn ;'Gb/ ") << true << qint64(2) << 2;
}

void TestTypingController::followsTheTextLive()
{
    QFETCH(bool, nepali);
    QFETCH(bool, choosePreeti);
    QFETCH(QString, text);
    QFETCH(bool, converted);
    QFETCH(qint64, correct);
    QFETCH(int, current);

    Rig rig(nepali ? nepaliSet() : englishSet());
    rig.c().chooseStyle(choosePreeti ? NepaliStyle::preeti : NepaliStyle::unicode);
    QVERIFY(rig.startTyping());
    QSignalSpy changed(&rig.c(), &TypingController::changed);
    rig.word.text = text;
    rig.advance(6s);
    QCOMPARE(rig.c().typedText(), text);
    QCOMPARE(rig.c().typedInPreeti(), converted);
    QCOMPARE(rig.c().reading().correctWords, correct);
    QCOMPARE(rig.c().reading().states.indexOf(WordState::current), current);
    // After 6 s, 0.1 minute has passed, but the rate is still worked out over 0.25 minute. Two
    // correct words give 8 a minute and not 20, which keeps the figure from jumping at the
    // beginning.
    QCOMPARE(rig.c().liveCwpm(), double(correct) / 0.25);
    QVERIFY(changed.size() >= 1);
}

// The final read starts while an earlier one still hangs. The late result belongs to a phase that
// is over and must replace neither the text on show nor the one submitted.
void TestTypingController::dropsAReadThatEndsAfterTheFinish()
{
    Rig rig;
    Gate gate;
    rig.word.text = QStringLiteral("The quick");
    QVERIFY(rig.startTyping());
    rig.word.readGate = &gate;
    rig.advance(500ms); // a read hangs
    rig.word.readGate = nullptr;
    rig.word.text = QStringLiteral("The quick brown");
    QVERIFY(zp::test::succeeds(rig.c().finishEarly()));
    QCOMPARE(rig.c().phase(), TypingPhase::submitted);
    rig.word.text = QStringLiteral("stale");
    gate.open();
    // The final read and the held one. Waiting for both makes sure the late result has arrived
    // before the text is checked.
    QTRY_COMPARE(rig.word.readsEnded, 2);
    QCOMPARE(rig.c().typedText(), QStringLiteral("The quick brown"));
    QCOMPARE(rig.sent.calls.first().text, QStringLiteral("The quick brown"));
}

void TestTypingController::aReadFailingAfterTheFinishReopensNothing()
{
    Rig rig;
    Gate gate;
    QVERIFY(rig.startTyping());
    rig.word.readGate = &gate;
    rig.advance(500ms); // a read hangs
    rig.word.readGate = nullptr;
    QVERIFY(zp::test::succeeds(rig.c().finishEarly()));
    // Set after the finish, because the final read would otherwise meet this error in place of the
    // held one.
    rig.word.failReads(1, true); // the held read ends: the editor was closed
    gate.open();
    QTRY_COMPARE(rig.word.readsEnded, 2);
    QCOMPARE(rig.word.count(QStringLiteral("reopen")), 0);
    QCOMPARE(rig.c().notice(), std::nullopt);
    QCOMPARE(rig.c().phase(), TypingPhase::submitted);
}

// The final read is tried three times with 300 ms between tries, so the wait never goes beyond 600
// ms. If all three fail, the text of the last good read is submitted and the candidate's work is
// not lost.
void TestTypingController::finalReadRetries_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<QString>("submitted");
    QTest::addColumn<int>("waitMs"); // the clock time the final reads need
    QTest::newRow("first try") << 0 << "The quick brown fox" << 0;
    QTest::newRow("second try") << 1 << "The quick brown fox" << 300;
    QTest::newRow("third try") << 2 << "The quick brown fox" << 600;
    QTest::newRow("three failures keep the last text read while typing") << 3 << "The quick" << 600;
}

void TestTypingController::finalReadRetries()
{
    QFETCH(int, failures);
    QFETCH(QString, submitted);
    QFETCH(int, waitMs);

    Rig rig;
    rig.word.text = QStringLiteral("The quick");
    QVERIFY(rig.startTyping());
    rig.advance(500ms);
    rig.word.text = QStringLiteral("The quick brown fox");
    rig.word.failReads(failures);
    // Started without waiting for its end, since the retries need the clock to be moved while it
    // runs.
    auto finished = zp::test::start(rig.c().finishEarly());
    // A first try that works ends at once in the fake, so the controller is already submitting
    // when the call returns; a failed one leaves it in finishing.
    QCOMPARE(rig.c().phase(), waitMs > 0 ? TypingPhase::finishing : TypingPhase::submitting);
    // Each failed try waits 300 ms on the clock before the next.
    for (int waited = 0; waited < waitMs; waited += 300) {
        // One read was made while typing, so the first final try is the second read. At 299 ms
        // there is no further try; one more millisecond brings it.
        QTRY_COMPARE(rig.word.count(QStringLiteral("read")), 2 + waited / 300);
        rig.advance(299ms);
        QCOMPARE(rig.word.count(QStringLiteral("read")), 2 + waited / 300);
        rig.advance(1ms);
    }
    QTRY_VERIFY(finished->done);
    QCOMPARE(rig.c().phase(), TypingPhase::submitted);
    QCOMPARE(rig.word.count(QStringLiteral("read")), 1 + std::min(failures + 1, 3));
    QCOMPARE(rig.sent.calls.size(), 1);
    QCOMPARE(rig.sent.calls.first().text, submitted);
    // The time is fixed when the finish begins, at 0.5 s. With the 600 ms of retries added it
    // would be 1.1 s and show as 1.
    QCOMPARE(rig.c().timeTakenSeconds(), 0);
}

void TestTypingController::finalReadCountsAPasteAbove70_data()
{
    QTest::addColumn<int>("added");
    QTest::addColumn<qint64>("events");
    QTest::newRow("70 characters") << 70 << qint64(0);
    QTest::newRow("71 characters") << 71 << qint64(1);
}

// The final read has a fixed allowance of 70. By the rule used while typing, 50 s without a good
// read would allow 790 characters and hide the paste.
void TestTypingController::finalReadCountsAPasteAbove70()
{
    QFETCH(int, added);
    QFETCH(qint64, events);

    Rig rig;
    rig.word.text = QStringLiteral("The");
    QVERIFY(rig.startTyping());
    // A good read of 3 characters, from which the growth is measured.
    rig.advance(500ms);
    // However long ago the last read was, the final read allows 70.
    rig.word.failReads(100);
    // 100 reads fall into 50 s and each takes one of the errors, so the last good read remains the
    // one at 500 ms.
    rig.advance(50s);
    rig.word.readErrors.clear();
    rig.word.text += QString(added, u'x');
    QVERIFY(zp::test::succeeds(rig.c().finishEarly()));
    QCOMPARE(rig.c().pastedEvents(), events);
    QCOMPARE(rig.sent.calls.first().integrity.pastedChars, events ? qint64(added) : 0);
}

// Follows one finish from end to end: the last read, a save, the closing of the document, the
// guard and the panel let go, then the submission.
void TestTypingController::finishesAndSubmitsTheRawText()
{
    // The second word lacks its last key, so it is unfinished. It counts as being typed until the
    // finish and as wrong after it.
    Rig rig(nepaliSet());
    rig.word.text = QStringLiteral("g]kfn ;'Gb");
    QVERIFY(rig.startTyping());
    rig.advance(250s);
    QCOMPARE(rig.c().reading().states.at(1), WordState::current); // still being typed
    rig.guard.wipeCount = 2;
    // The save during the finish fails, and the document must still be closed and the text sent.
    rig.word.saveErrors << WordException(QStringLiteral("The disk is full."), false);
    // The logs of the start and of 250 s of reads and saves are emptied, so the comparisons below
    // show the steps of the finish alone.
    rig.word.calls.clear();
    rig.window.steps.clear();

    QSignalSpy changed(&rig.c(), &TypingController::changed);
    QVERIFY(zp::test::succeeds(rig.c().finishEarly()));
    QCOMPARE(rig.c().phase(), TypingPhase::submitted);
    QCOMPARE(rig.c().timeTakenSeconds(), 250);
    // The final reading has no word being typed.
    QCOMPARE(rig.c().reading().states.at(1), WordState::wrong);
    QCOMPARE(rig.c().reading().wrongWords, 1);
    QCOMPARE(rig.word.calls, (QStringList{QStringLiteral("read"), QStringLiteral("save"),
                                          QStringLiteral("close")}));
    QVERIFY(!rig.guard.running);
    QCOMPARE(rig.window.steps, QStringList{QStringLiteral("exitHud")});
    QCOMPARE(changed.size(), 3); // finishing, submitting, submitted

    QCOMPARE(rig.sent.calls.size(), 1);
    const Submission &s = rig.sent.calls.first();
    QCOMPARE(s.setId, 14);
    QCOMPARE(s.text, QStringLiteral("g]kfn ;'Gb")); // the raw text, not its conversion
    QCOMPARE(s.seconds, 250);
    QCOMPARE(s.integrity.clipboardCleared, 2);
    QCOMPARE(s.integrity.focusLost, 0);
    QCOMPARE(rig.c().attempt()->id, 501);
    rig.advance(10s);
    QCOMPARE(rig.word.calls.size(), 3); // no ticks after the finish
}

// Both kinds of failure end in the same phase and can be retried. They differ in the text: a
// refusal shows the server's own message, a decoding failure names the field and what was found in
// it.
void TestTypingController::aFailedSubmitCanBeSentAgain_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("error");
    QTest::newRow("the backend refused")
        << int(Answer::apiError) << "The server is busy. Try again in a minute.";
    QTest::newRow("the answer did not read")
        << int(Answer::unreadable)
        << "The marked attempt could not be read: TypingAttemptBrief.marks: expected a number, "
           "found a string";
}

void TestTypingController::aFailedSubmitCanBeSentAgain()
{
    QFETCH(int, answer);
    QFETCH(QString, error);

    Rig rig;
    rig.word.text = QStringLiteral("The quick");
    QVERIFY(rig.startTyping());
    rig.advance(20s);
    rig.sent.answers << Answer(answer);
    QVERIFY(zp::test::succeeds(rig.c().finishEarly()));
    QCOMPARE(rig.c().phase(), TypingPhase::failed);
    QCOMPARE(rig.c().submitError(), error);
    QCOMPARE(rig.c().attempt(), std::nullopt);

    // Holding the answer keeps the controller in submitting long enough to see that the old error
    // is cleared before the new answer comes.
    rig.sent.hold = true;
    // The document is changed after the finish to show that a retry sends the text and time kept
    // from then and reads nothing again.
    rig.word.text = QStringLiteral("changed since");
    auto retried = zp::test::start(rig.c().retry());
    QCOMPARE(rig.c().phase(), TypingPhase::submitting);
    QCOMPARE(rig.c().submitError(), std::nullopt);
    QVERIFY(rig.releaseAnswer());
    QTRY_VERIFY(retried->done);
    QCOMPARE(rig.c().phase(), TypingPhase::submitted);
    QCOMPARE(rig.sent.calls.size(), 2);
    QCOMPARE(rig.sent.calls.at(1).text, QStringLiteral("The quick"));
    QCOMPARE(rig.sent.calls.at(1).seconds, 20);
    QCOMPARE(rig.word.count(QStringLiteral("read")), 41); // 40 while typing, 1 final
}

// Builds up some of everything an abort has to clear: a paste, failed reads and a used reopen. The
// document, guard and panel are let go as in a finish, but nothing is sent.
void TestTypingController::abortResetsWithoutSending()
{
    Rig rig;
    rig.word.text = QString(100, u'a');
    QVERIFY(rig.startTyping());
    // 100 characters in half a second are well over the 47.5 allowed.
    rig.advance(500ms); // a paste
    rig.word.failReads(2);
    rig.advance(1s);
    rig.word.failReads(1, true);
    rig.advance(500ms);
    QCOMPARE(rig.c().reopens(), 1);
    // The read that found the document closed led to a reopen and was not added to the two
    // failures, nor did it reset them.
    QCOMPARE(rig.c().failedReads(), 2);
    rig.window.steps.clear();

    QVERIFY(zp::test::succeeds(rig.c().abort()));
    QCOMPARE(rig.c().phase(), TypingPhase::ready);
    QCOMPARE(rig.word.calls.last(), QStringLiteral("close"));
    QVERIFY(!rig.guard.running);
    QCOMPARE(rig.window.steps, QStringList{QStringLiteral("exitHud")});
    QCOMPARE(rig.c().typedText(), QString());
    QCOMPARE(rig.c().reading().typedWords, 0);
    QCOMPARE(rig.c().remainingSeconds(), 300);
    QCOMPARE(rig.c().pastedEvents(), 0);
    QCOMPARE(rig.c().pastedChars(), 0);
    QCOMPARE(rig.c().reopens(), 0);
    QCOMPARE(rig.c().notice(), std::nullopt);
    QCOMPARE(rig.c().failedReads(), 2); // kept
    QVERIFY(rig.sentNothing());
    const qsizetype reads = rig.word.count(QStringLiteral("read"));
    // Ten reads would fall due in this time if the ticking had gone on.
    rig.advance(5s);
    QCOMPARE(rig.word.count(QStringLiteral("read")), reads);

    // A fresh start after the abort.
    QVERIFY(rig.startTyping());
    QCOMPARE(rig.c().elapsedMs(), 0);
}

// Each row stops the controller at another point and says what must then be undone. A document
// whose opening was still under way has to be closed once it is there, and the panel is left if it
// was being entered.
void TestTypingController::disposeLetsGoInEveryPhase_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<int>("closes");
    QTest::addColumn<bool>("leftPanel");
    QTest::addColumn<bool>("submitted");

    QTest::newRow("ready") << "ready" << 0 << false << false;
    QTest::newRow("opening, before the document opened") << "opening" << 1 << false << false;
    QTest::newRow("opening, while entering the panel") << "entering" << 1 << true << false;
    QTest::newRow("typing") << "typing" << 1 << true << false;
    QTest::newRow("finishing") << "finishing" << 1 << true << false;
    QTest::newRow("submitting") << "submitting" << 1 << true << true;
}

void TestTypingController::disposeLetsGoInEveryPhase()
{
    QFETCH(QString, phase);
    QFETCH(int, closes);
    QFETCH(bool, leftPanel);
    QFETCH(bool, submitted);

    Rig rig;
    Gate gate;
    std::shared_ptr<zp::test::Outcome<void>> running;
    // The gate holds the step that the row is named after, so dispose() meets it half done. It
    // must be set before the call that runs into it.
    if (phase == QStringLiteral("opening"))
        rig.word.openGate = &gate;
    if (phase == QStringLiteral("entering"))
        rig.window.enterGate = &gate;
    if (phase == QStringLiteral("opening") || phase == QStringLiteral("entering")) {
        running = zp::test::start(rig.c().start());
        QCOMPARE(rig.c().phase(), TypingPhase::opening);
    } else if (phase != QStringLiteral("ready")) {
        QVERIFY(rig.startTyping());
        if (phase == QStringLiteral("finishing"))
            rig.word.readGate = &gate;
        if (phase == QStringLiteral("submitting"))
            rig.sent.hold = true;
        if (phase != QStringLiteral("typing"))
            running = zp::test::start(rig.c().finishEarly());
    }

    // Created after the phase is reached, so it counts signals from dispose() onwards, and there
    // must be none.
    QSignalSpy changed(&rig.c(), &TypingController::changed);
    rig.c().dispose();
    // The held step ends after dispose(). Its task has to run to the end and clean up without
    // going on to the next step: an opening does not start the typing, a final read does not
    // submit.
    gate.open();
    if (phase == QStringLiteral("submitting"))
        QVERIFY(rig.releaseAnswer());
    if (running)
        QTRY_VERIFY(running->done);
    rig.advance(10s);

    QCOMPARE(rig.word.count(QStringLiteral("close")), closes);
    QVERIFY(!rig.guard.running);
    QCOMPARE(rig.window.steps.contains(QStringLiteral("exitHud")), leftPanel);
    // The panel must be left as often as it was entered, in the rows that never entered it as
    // well.
    QCOMPARE(rig.window.steps.count(QStringLiteral("enterHud")),
             rig.window.steps.count(QStringLiteral("exitHud")));
    // A submission already sent is not called back. Its answer is dropped, so attempt() stays
    // empty.
    QCOMPARE(rig.sent.calls.size(), submitted ? 1 : 0);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(rig.clock.activeTimers(), 0);
    // The one read is the final one, since the clock had not moved before the finish and no read
    // was due while typing.
    QCOMPARE(rig.word.count(QStringLiteral("read")),
             phase == QStringLiteral("finishing") || phase == QStringLiteral("submitting") ? 1 : 0);
    QCOMPARE(rig.c().attempt(), std::nullopt);
}

// Goes further than dispose(): the controller is gone before the opening ends. The rest of the
// start must therefore manage without it, and still close the document that has just opened.
void TestTypingController::destroyedWhileOpeningClosesTheDocument()
{
    Rig rig;
    Gate gate;
    rig.word.openGate = &gate;
    auto starting = zp::test::start(rig.c().start());
    rig.controller.reset();
    gate.open();
    QTRY_VERIFY(starting->done);
    QCOMPARE(rig.word.count(QStringLiteral("close")), 1);
    QVERIFY(!rig.guard.running);
    // The panel is entered after the document opens, so it was not reached and there is nothing to
    // leave.
    QVERIFY(rig.window.steps.isEmpty());
    QCOMPARE(rig.clock.activeTimers(), 0);
}

// The guiless main supplies a QCoreApplication, whose event loop the server and the waiting checks
// need, and no display. The moc output is included below because the Q_OBJECT class is declared in
// a source file and not in a header.
QTEST_GUILESS_MAIN(TestTypingController)
#include "test_typing_controller.moc"
