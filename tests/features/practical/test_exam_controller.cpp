/*
 * Drives an ExamController through the whole course of an exam, with fakes for the clock,
 * recorder, starter files, HUD window and opener, and a local server for the marking route. make()
 * builds a controller on those fakes; a test starts its coroutines with go(), then looks at the
 * phase, the fakes' logs and what m_upload collected. Exam time moves when a test advances
 * m_clock, so a countdown needs no real waiting. The fakes are members shared by the tests, so
 * init() has to empty them first, and a gate or an error must be set before the step it is meant
 * to affect.
 */
#include "api_fixture.h"
#include "fake_clock.h"
#include "fake_exam_window.h"
#include "fake_opener.h"
#include "fake_recorder.h"
#include "fake_starter_files.h"
#include "features/practical/exam_controller.h"
#include "multipart.h"

#include "core/async.h"

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zp;

using namespace std::chrono_literals;
using zp::test::FakeClock;
using zp::test::FakeExamWindow;
using zp::test::FakeOpener;
using zp::test::FakeRecorder;
using zp::test::FakeStarterFiles;
using zp::test::Gate;

Q_LOGGING_CATEGORY(lcTest, "zp.test")

namespace {

// How one upload ends: busy is a 503 with a message, unreadable is a 200 whose id is text instead
// of a number, so the request succeeds but its body cannot be used.
enum class Outcome { accepted, busy, unreadable };

// The backend's marking route as this suite scripts it: each upload gets the next outcome, and
// accepted once they run out.
struct Upload {
    QStringList files; // the names the recordings were sent under
    QList<qint64> times;
    QList<Outcome> outcomes;

    dev::Response answer(const dev::Request &request)
    {
        // The form is noted before the outcome is chosen, so refused uploads are counted too. The
        // retry test relies on this to see one name per attempt.
        for (const dev::FormPart &part : dev::parseMultipart(request)) {
            if (part.name == "file")
                files << QString::fromUtf8(part.filename);
            else if (part.name == "time_taken_seconds")
                times << part.body.toLongLong();
        }
        // Outcomes are used up from the front: {busy, unreadable, accepted} answers three sends in
        // that order, and a fourth would be accepted by default.
        const Outcome outcome = outcomes.isEmpty() ? Outcome::accepted : outcomes.takeFirst();
        if (outcome == Outcome::busy)
            return dev::Response::error(503, QStringLiteral("Server is busy."));
        if (outcome == Outcome::unreadable)
            return zp::test::scripted(200, R"({"id": "seventy-seven"})");
        return dev::Response::json(zp::test::attemptJson(77, "processing"));
    }
};

// Lets a task run on without waiting for it here; a failure shows as a warning, which fails.
void go(QCoro::Task<void> task)
{
    zp::startDetached(std::move(task), lcTest(), "a step of the test");
}

} // namespace

// m_dir and m_clock last for the whole run and init() does not reset them: recordings of earlier
// tests may still lie in the folder, and the time goes on from where the last test left it.
// Expected file names are therefore worked out from m_clock.now(), not written as fixed numbers.
class TestExamController : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeClock m_clock{QDateTime(QDate(2026, 1, 5), QTime(9, 0))};
    FakeRecorder m_recorder;
    FakeStarterFiles m_files;
    Upload m_upload;
    dev::DevServer m_server;
    std::unique_ptr<zp::test::ClientFixture> m_client;
    FakeExamWindow m_examWindow;
    FakeOpener m_opener;
    // These refer to the fakes' own lists and are bound at construction, so they must stay
    // declared after the two fakes.
    QStringList &m_window = m_examWindow.steps;
    QStringList &m_opened = m_opener.opened;
    QString m_desktop;
    QString m_documents;

    // Builds a controller for set 9 with the given limit in seconds and one asset per name. It
    // works on the members themselves, so a test may still script m_recorder or m_files after this
    // call.
    std::unique_ptr<ExamController> make(qint64 limit, QStringList assets = {})
    {
        SetDetail set;
        set.id = 9;
        set.title = QStringLiteral("Set");
        set.timeLimitSeconds = limit;
        for (const QString &name : assets) {
            SetAsset a;
            a.filename = name;
            set.assets.append(a);
        }
        const QString recordings = m_dir.filePath(QStringLiteral("recordings"));
        return std::make_unique<ExamController>(
            ExamController::Deps{
                .api = m_client->client,
                .recorder = m_recorder,
                .starterFiles = m_files,
                .examWindow = m_examWindow,
                .pathOpener = m_opener,
                .recordingsFolder = recordings,
                .clock = m_clock,
            },
            set);
    }

    // A failed QTRY_COMPARE returns from this helper alone; the calling test runs on, though it is
    // already marked as failed.
    static void startRecording(ExamController &c)
    {
        go(c.start());
        QTRY_COMPARE(c.phase(), ExamPhase::recording);
    }

    // Nothing reached the backend, and the client has no call of its own under way: it starts
    // a call at once, so this holds right after a step that would have sent one.
    [[nodiscard]] bool sentNothing() const
    {
        // The log shows requests that have arrived, the child replies those still on their way.
        // Either check alone would miss the other kind.
        return m_server.log().isEmpty() &&
               m_client->client.findChildren<QNetworkReply *>().isEmpty();
    }

    [[nodiscard]] QString recordingPath(const QString &name) const
    {
        return QDir(m_dir.filePath(QStringLiteral("recordings"))).filePath(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        // The handler reads m_upload when a request comes in, so one registration serves all tests
        // although init() replaces the script each time.
        m_server.on("POST", QStringLiteral("/evaluate-practical"),
                    [this](const dev::Request &request) { return m_upload.answer(request); });
    }

    void init()
    {
        // Has to be set again for each test, since QtTest drops it when a test function ends. The
        // pattern matches any text, so a single warning fails the test, including those from go().
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_recorder = FakeRecorder{};
        m_files = FakeStarterFiles{};
        m_upload = Upload{};
        m_server.clearLog();
        // A new client has no replies among its children, which sentNothing() depends on.
        m_client = std::make_unique<zp::test::ClientFixture>(m_server.url());
        m_client->token = QStringLiteral("token-1");
        m_window.clear();
        m_opened.clear();
        // The candidate's folders come from the profile folder, as on Windows.
        qputenv("USERPROFILE", QFile::encodeName(m_dir.path()));
        QDir(m_dir.path()).mkpath(QStringLiteral("Desktop"));
        QDir(m_dir.path()).mkpath(QStringLiteral("Documents"));
        m_desktop = m_dir.filePath(QStringLiteral("Desktop"));
        m_documents = m_dir.filePath(QStringLiteral("Documents"));
    }

    void startsOnlyWhenChecksAndFilesAllow()
    {
        auto c = make(600, {QStringLiteral("a.docx")});
        QVERIFY(!c->canStart()); // files not ready yet
        m_files.folder = m_dir.filePath(QStringLiteral("files"));
        // Without a gate the fake finishes within the call, so the next lines can check the result
        // without waiting.
        go(c->prepare());
        QCOMPARE(c->filesPhase(), FilesPhase::ready);
        // Ready does not lift the progress to 1: the share last reported stays.
        QCOMPARE(c->filesProgress(), 0.5);
        QVERIFY(c->canStart());

        m_recorder.availability = QStringLiteral("ffmpeg was not found.");
        auto broken = make(600);
        QCOMPARE(broken->filesPhase(), FilesPhase::idle);
        QVERIFY(broken->canStart()); // no assets: only the check can hold it back
        go(broken->prepare());
        QCOMPARE(broken->recorderProblem(),
                 std::optional<QString>(QStringLiteral("ffmpeg was not found.")));
        QVERIFY(!broken->canStart());
        // Called in spite of canStart() being false, to show that start() applies the rule itself
        // and does not leave it to the button.
        go(broken->start());
        // The fake clock stands still between the call and this line, so this is the exact name a
        // recording would have been given.
        QVERIFY(!m_recorder.calls.contains(
            QStringLiteral("start set9_%1.mp4").arg(m_clock.now().toMSecsSinceEpoch())));
    }

    // The rule alone, over states no controller would reach in one step.
    void startRule_data()
    {
        QTest::addColumn<bool>("assets");
        // The two phases travel as plain ints; startRule() casts them back to their enums.
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("starting");
        QTest::addColumn<bool>("problem");
        QTest::addColumn<bool>("allowed");
        const int ready = int(ExamPhase::ready);
        const int idle = int(FilesPhase::idle);
        const int saved = int(FilesPhase::ready);
        // The first two rows are the allowed ones. Each later row changes a single value of one of
        // them, so a wrong answer points straight at the condition that broke.
        QTest::newRow("no files to save") << false << ready << idle << false << false << true;
        QTest::newRow("files saved") << true << ready << saved << false << false << true;
        QTest::newRow("files still downloading")
            << true << ready << int(FilesPhase::downloading) << false << false << false;
        QTest::newRow("files failed")
            << true << ready << int(FilesPhase::failed) << false << false << false;
        QTest::newRow("a start under way") << false << ready << idle << true << false << false;
        QTest::newRow("no recorder") << false << ready << idle << false << true << false;
        QTest::newRow("already recording")
            << false << int(ExamPhase::recording) << idle << false << false << false;
        QTest::newRow("after a failed send")
            << false << int(ExamPhase::failed) << idle << false << false << false;
    }
    void startRule()
    {
        QFETCH(bool, assets);
        QFETCH(int, phase);
        QFETCH(int, files);
        QFETCH(bool, starting);
        QFETCH(bool, problem);
        QFETCH(bool, allowed);
        SetDetail set;
        // A blank asset is enough: the rule asks whether the set has files, not what they are.
        if (assets)
            set.assets.append(SetAsset{});
        ExamState state;
        state.phase = ExamPhase(phase);
        state.filesPhase = FilesPhase(files);
        state.starting = starting;
        if (problem)
            state.recorderProblem = QStringLiteral("ffmpeg was not found.");
        QCOMPARE(examCanStart(set, state), allowed);
    }

    void countsDownAndUploadsAtZero()
    {
        auto c = make(3);
        QSignalSpy changed(c.get(), &ExamController::changed);
        startRecording(*c);
        // Must be read before the clock moves, because the name carries the start time in
        // milliseconds.
        const QString name = QStringLiteral("set9_%1.mp4").arg(m_clock.now().toMSecsSinceEpoch());
        QCOMPARE(m_recorder.calls.last(), QStringLiteral("start ") + name);
        QCOMPARE(m_window, QStringList{QStringLiteral("enterHud")});
        QCOMPARE(c->remainingSeconds(), 3);
        // Whole elapsed seconds are taken off: 750 ms counts as 0, leaving 3, and at 1000 ms the
        // count becomes 1, leaving 2.
        m_clock.advance(750ms);
        QCOMPARE(c->remainingSeconds(), 3);
        const auto before = changed.count();
        m_clock.advance(250ms);
        QCOMPARE(c->remainingSeconds(), 2);
        // One more signal, for the second that was completed, so a view is told when the shown
        // number changes.
        QCOMPARE(changed.count(), before + 1);
        // Brings the total to 3000 ms. Nobody calls finishEarly() here: reaching zero stops the
        // recorder and sends the file.
        m_clock.advance(2000ms);
        QTRY_COMPARE(c->phase(), ExamPhase::submitted);
        QCOMPARE(c->remainingSeconds(), 0);
        QCOMPARE(c->timeTakenSeconds(), 3);
        QCOMPARE(m_upload.times, QList<qint64>{3});
        QCOMPARE(m_upload.files, QStringList{name});
        QCOMPARE(c->attempt()->id, 77);
        QCOMPARE(m_window, (QStringList{QStringLiteral("enterHud"), QStringLiteral("exitHud")}));
        // Accepted: the recording is gone.
        QVERIFY(!QFile::exists(recordingPath(name)));
        QCOMPARE(c->recordingFile(), std::nullopt);
        // A tick left running after the exam could try to finish it again.
        QCOMPARE(m_clock.activeTimers(), 0);
    }

    void timeTaken_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<int>("taken");
        // The time taken is cut, not rounded: 95900 ms gives 95, where rounding would give 96.
        QTest::newRow("early at 95.9 s") << qint64(600) << 95900 << 95;
        QTest::newRow("limit 0 ends on the first tick") << qint64(0) << 0 << 0;
    }
    void timeTaken()
    {
        QFETCH(qint64, limit);
        QFETCH(int, afterMs);
        QFETCH(int, taken);
        auto c = make(limit);
        startRecording(*c);
        m_clock.advance(std::chrono::milliseconds(afterMs));
        // A limit of 0 does not end the exam inside start(): it is still recording after 0 ms, and
        // the first tick at 250 ms ends it with 0 whole seconds taken.
        if (limit == 0) {
            QCOMPARE(c->phase(), ExamPhase::recording);
            m_clock.advance(250ms);
        } else {
            go(c->finishEarly());
            go(c->finishEarly()); // a second finish cannot stop the recorder twice
        }
        QTRY_COMPARE(c->phase(), ExamPhase::submitted);
        QCOMPARE(c->timeTakenSeconds(), taken);
        QCOMPARE(m_recorder.calls.count(QStringLiteral("stop")), 1);
    }

    void wallClockChangesDoNotMoveTheExam()
    {
        auto c = make(600);
        startRecording(*c);
        // An hour's jump would use up the 600 s at once if the countdown were read from the time
        // of day. Only the 1000 ms advanced below counts, so 599 remain.
        m_clock.setNow(m_clock.now().addSecs(3600));
        m_clock.advance(1000ms);
        QCOMPARE(c->remainingSeconds(), 599);
        QCOMPARE(c->phase(), ExamPhase::recording);
    }

    void startIsGuardedFromTheFirstClick()
    {
        auto c = make(600);
        // Holds the recorder's start open, so the state between the click and the running
        // recording can be looked at.
        Gate gate;
        m_recorder.startGate = &gate;
        go(c->start());
        QVERIFY(!c->canStart());
        go(c->start());
        QCOMPARE(m_recorder.calls.count(), 1);
        // The phase stays ready while the recorder starts, so the phase alone cannot block a
        // second click; the start under way has to be remembered separately.
        QCOMPARE(c->phase(), ExamPhase::ready);
        gate.open();
        QTRY_COMPARE(c->phase(), ExamPhase::recording);
    }

    void failedStartKeepsStartDisabled()
    {
        auto c = make(600);
        m_recorder.startError = QStringLiteral("Screen capture failed to start (ffmpeg exit 1): x");
        go(c->start());
        // A start error is kept as the recorder's problem, the same value a failed check sets, and
        // that is what holds canStart() at false.
        QTRY_VERIFY(c->recorderProblem());
        QCOMPARE(c->phase(), ExamPhase::ready);
        QVERIFY(!c->canStart());
        // The HUD is entered after the recorder runs, so a failed start has no window change to
        // undo.
        QVERIFY(m_window.isEmpty());
    }

    void failedStopKeepsNothing()
    {
        auto c = make(600);
        m_recorder.stopError = QStringLiteral("The recording is empty (ffmpeg exit 1): x");
        startRecording(*c);
        go(c->finishEarly());
        QTRY_COMPARE(c->phase(), ExamPhase::failed);
        QCOMPARE(c->failure(), m_recorder.stopError);
        QCOMPARE(c->recordingFile(), std::nullopt);
        QCOMPARE(m_window.last(), QStringLiteral("exitHud"));
        QVERIFY(sentNothing());
        // With no recording kept there is nothing to send again, so retry() must not make a
        // request.
        go(c->retry());
        QVERIFY(sentNothing());
    }

    void retrySendsTheSameRecordingUntilAccepted()
    {
        m_upload.outcomes = {Outcome::busy, Outcome::unreadable, Outcome::accepted};
        auto c = make(600);
        startRecording(*c);
        go(c->finishEarly());
        QTRY_COMPARE(c->phase(), ExamPhase::failed);
        QCOMPARE(c->failure(), std::optional<QString>(QStringLiteral("Server is busy.")));
        // Copied while the upload has failed, since the controller forgets the path once the
        // recording is accepted.
        const QString file = *c->recordingFile();
        QVERIFY(QFile::exists(file));
        go(c->retry());
        QTRY_COMPARE(c->phase(), ExamPhase::failed);
        QCOMPARE(c->failure(), std::nullopt); // shown as "Unknown error"
        QVERIFY(QFile::exists(file));
        go(c->retry());
        QTRY_COMPARE(c->phase(), ExamPhase::submitted);
        const QString name = QFileInfo(file).fileName();
        QCOMPARE(m_upload.files, (QStringList{name, name, name}));
        QVERIFY(!QFile::exists(file));
    }

    void abortGoesBackToReady()
    {
        auto c = make(600);
        startRecording(*c);
        // Uses up five seconds first, so the 600 checked below proves a reset.
        m_clock.advance(5000ms);
        go(c->abort());
        QTRY_COMPARE(c->phase(), ExamPhase::ready);
        QCOMPARE(c->remainingSeconds(), 600);
        QCOMPARE(m_recorder.calls.last(), QStringLiteral("abort"));
        QCOMPARE(m_window.last(), QStringLiteral("exitHud"));
        QVERIFY(sentNothing());
        // A new start: a new file and the clock from zero.
        m_clock.advance(1ms);
        startRecording(*c);
        QCOMPARE(m_recorder.calls.last(),
                 QStringLiteral("start set9_%1.mp4").arg(m_clock.now().toMSecsSinceEpoch()));
        QCOMPARE(c->elapsedSeconds(), 0);
    }

    void disposeDuringStartAbortsTheRecording()
    {
        auto c = make(600);
        Gate gate;
        m_recorder.startGate = &gate;
        QSignalSpy changed(c.get(), &ExamController::changed);
        go(c->start());
        // The start is still waiting at the gate, so the controller is disposed of halfway through
        // its own coroutine.
        c->dispose();
        // Counted after dispose(), so any signal sent later, when the start resumes, would show as
        // a difference.
        const auto seen = changed.count();
        gate.open();
        // Once the gate opens the recorder is running with nobody left to stop it, so the resumed
        // start has to abort it itself.
        QTRY_COMPARE(m_recorder.calls.last(), QStringLiteral("abort"));
        QVERIFY(m_window.isEmpty());
        QCOMPARE(c->phase(), ExamPhase::ready);
        QCOMPARE(changed.count(), seen);
        QCOMPARE(m_clock.activeTimers(), 0);
    }

    void prunesOnlyOldRecordings()
    {
        const QDir folder(m_dir.filePath(QStringLiteral("recordings")));
        folder.mkpath(QStringLiteral("."));
        // Makes an empty file whose age is measured against the fake clock. The file must be open
        // while its time is set, as QFile requires.
        const auto touch = [&](const QString &name, qint64 ageSeconds) {
            QFile f(folder.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.setFileTime(m_clock.now().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
        };
        // Two days old and one hour old are the ages tried: the first goes, the second stays. Age
        // alone is not enough, for the name must match too, including the case of its ending.
        touch(QStringLiteral("set1_100.mp4"), 2 * 86400);
        touch(QStringLiteral("set1_100.MP4"), 2 * 86400);
        touch(QStringLiteral("set2_200.mp4"), 3600);
        touch(QStringLiteral("notes.txt"), 2 * 86400);
        auto c = make(600);
        startRecording(*c);
        // Waits for the one deletion expected; the files that must stay are checked after it, when
        // the pruning has had its chance to take them.
        QTRY_VERIFY(!QFile::exists(folder.filePath(QStringLiteral("set1_100.mp4"))));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("set1_100.MP4"))));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("set2_200.mp4"))));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("notes.txt"))));
    }

    void opensPlacesAndFiles()
    {
        // The second file's name is the first's once made safe: it was saved numbered.
        auto c = make(600, {QStringLiteral("a:b.docx"), QStringLiteral("A?B.docx")});
        // Before the files are prepared a starter file has no path, so this opens nothing, and the
        // exam folder below falls back to the desktop.
        go(c->openStarterFile(QStringLiteral("a:b.docx")));
        go(c->openLocation(PlaceKind::examFolder));
        go(c->openLocation(PlaceKind::documents));
        QCOMPARE(c->starterFilePath(QStringLiteral("a:b.docx")), std::nullopt);
        const QString folder = m_desktop + QStringLiteral("/ExamFiles/Set");
        m_files.folder = folder;
        go(c->prepareFiles());
        go(c->openStarterFile(QStringLiteral("a:b.docx")));
        go(c->openStarterFile(QStringLiteral("A?B.docx")));
        go(c->openLocation(PlaceKind::examFolder));
        go(c->openLocation(PlaceKind::desktop));
        // The first call left no entry. Made safe, the names become a_b.docx and A_B.docx, which
        // differ in case alone and so count as the same name; the second gets " (2)".
        const QStringList expected{QStringLiteral("folder ") + m_desktop,
                                   QStringLiteral("folder ") + m_documents,
                                   QStringLiteral("file ") + folder + QStringLiteral("/a_b.docx"),
                                   QStringLiteral("file ") + folder +
                                       QStringLiteral("/A_B (2).docx"),
                                   QStringLiteral("folder ") + folder,
                                   QStringLiteral("folder ") + m_desktop};
        QCOMPARE(m_opened, expected);
    }
};

// Needs no display: this main creates a QCoreApplication, which still gives the coroutines and the
// network their event loop. The moc include below is needed because the Q_OBJECT class is defined
// in a .cpp.
QTEST_GUILESS_MAIN(TestExamController)
#include "test_exam_controller.moc"
