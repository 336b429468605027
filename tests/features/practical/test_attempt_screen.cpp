/*
 * Tests the attempt screen alone, with a real tracker that is fed by hand and a fake clock in
 * place of time. Attempts reach the screen in two ways: a test puts them into the tracker, or the
 * screen's own load runs through LoadGate, which stores its answer in the same tracker. The screen
 * shows what the tracker holds, so a change there switches the view without a new screen. The id
 * of the viewed attempt is shared by the whole program, and each test must leave it empty.
 */
#include "features/practical/attempt_screen.h"

#include "data/api_exception.h"
#include "data/attempt_tracker.h"
#include "data/viewed_attempt.h"
#include "fake_clock.h"
#include "gate.h"
#include "kit/theme.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/tag_badge.h"
#include "state/container.h"
#include "ui_kit.h"

#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace zp;

using namespace std::chrono_literals;
using zp::test::findVisible;
using zp::test::textOf;

namespace {

// The tracker's load of one attempt, held until the test releases it.
class LoadGate final : public QObject {
public:
    zp::test::Gate door;
    std::optional<PracticalAttempt> answer; // stored in the tracker, as its fetch would
    QString apiError;                       // thrown as ApiException when set
    bool broken = false;                    // a failure that is not the backend's
    // Off by default, so the load then answers without waiting; tests that look at the time before
    // the answer turn it on.
    bool hold = false;
    // Counted when a load starts, not when it ends, so a test can tell that a request is waiting.
    int calls = 0;
};

// Stands in for the provider's load. What the screen gets to see is the attempt stored in the
// tracker; the return value only ends the request.
QCoro::Task<PracticalAttempt> gatedLoad(zp::Ref ref, AttemptToTrack request,
                                        QPointer<LoadGate> gate)
{
    // Taken before the wait, as the real load does: the answer reaches the tracker even when
    // the screen that asked is gone.
    QPointer<AttemptTracker> tracker(&ref.read(attemptTrackerProvider.notifier()));
    ++gate->calls;
    if (gate->hold)
        co_await zp::test::pass(&gate->door);
    // Both are weak pointers and may have become null during the wait, so they are checked before
    // anything is used.
    if (!gate || !tracker)
        throw std::runtime_error("gone");
    if (gate->broken)
        throw std::runtime_error("bad json");
    if (!gate->apiError.isEmpty())
        throw ApiException(gate->apiError);
    // Without an answer the tracker is left alone, so an attempt put there by the test is not
    // overwritten by the empty one returned below.
    if (gate->answer)
        tracker->track(*gate->answer, request.title);
    co_return gate->answer.value_or(PracticalAttempt{});
}

// A container whose tracker the test feeds by hand (it never polls) on a fake clock.
struct Fixture {
    // The poll interval of 24 hours is far beyond the seconds the tests advance, so no poll comes
    // in between. The load is replaced by the gated one, which holds the gate weakly.
    Fixture()
        : c({clockProvider.overrideWithValue(&clock),
             tokenProvider.overrideWithValue(std::optional<QString>(QStringLiteral("token"))),
             attemptPollIntervalProvider.overrideWithValue(std::chrono::milliseconds(24h)),
             trackedAttemptLoadProvider.overrideWith(
                 [g = QPointer<LoadGate>(&gate)](zp::Ref ref, AttemptToTrack request) {
                     return gatedLoad(std::move(ref), std::move(request), g);
                 })})
    {
        // Screens are built from this widget and reach the container through it, so it is attached
        // before the first one is made.
        c.attach(&context);
    }

    AttemptTracker &tracker() { return c.read(attemptTrackerProvider.notifier()); }
    // Takes the place of a poll's answer: watchers of the tracker see the change at once or with
    // the next events.
    void put(const PracticalAttempt &attempt) { tracker().track(attempt); }

    // The clock and the gate are declared before the container that uses them, so they are also
    // destroyed after it.
    zp::test::FakeClock clock;
    LoadGate gate;
    zp::Container c;
    // What the screens are opened from: a widget of the container's window.
    QWidget context;
};

PracticalAttempt attempt(qint64 id, const QString &status)
{
    PracticalAttempt a;
    a.id = id;
    a.status = status;
    a.score = 80;
    a.timeTakenSeconds = 1200;
    return a;
}

// An attempt in the grading stage with three tasks. stageElapsed decides which task is being
// checked and elapsed gives the running time. Task a has 10 of the 20 points, b and c have 5 each,
// so the first task takes the largest share of the stage.
PracticalAttempt grading(qint64 id, qint64 stageElapsed, qint64 elapsed)
{
    PracticalAttempt a = attempt(id, QStringLiteral("processing"));
    AttemptProgress p;
    p.stage = QStringLiteral("grading");
    p.percent = 20;
    p.nextPercent = 80;
    p.stageElapsedSeconds = stageElapsed;
    p.elapsedSeconds = elapsed;
    for (const auto &[tid, pts] : {std::pair{"a", 10.0}, {"b", 5.0}, {"c", 5.0}}) {
        ProgressTask t;
        t.id = QString::fromLatin1(tid);
        t.title = QStringLiteral("Task ") + t.id;
        t.category = QStringLiteral("word");
        t.maxPoints = pts;
        p.tasks.append(t);
    }
    a.progress = p;
    return a;
}

// Unlike textOf(), this finds the badge even when it is not visible; the root must contain one.
QString pill(QWidget *root)
{
    return root->findChild<TagBadge *>(QStringLiteral("status-pill"))->label();
}

} // namespace

class TestAttemptScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    // Runs after the test's own screens are destroyed, so an id still set here means that a screen
    // did not clear it.
    void cleanup() { QVERIFY(!currentlyViewedAttempt().id()); }

    // For each status the pill, the title and the view that belong together. Only the graded state
    // adds "Result" to the title.
    void states_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("view");
        QTest::newRow("completed") << "completed"
                                   << "Graded"
                                   << "Set 1 · Result"
                                   << "practical-result";
        QTest::newRow("failed") << "failed"
                                << "Grading failed"
                                << "Set 1"
                                << "attempt-failed";
        QTest::newRow("processing") << "processing"
                                    << "Grading"
                                    << "Set 1"
                                    << "attempt-processing";
        // A status the screen does not know must not break it: it shows the result view, with the
        // "Loading" pill and the plain title.
        QTest::newRow("unknown status") << "archived"
                                        << "Loading"
                                        << "Set 1"
                                        << "practical-result";
    }
    // The attempt is in the tracker before the screen exists, so the right view must be there from
    // the start and is checked without waiting.
    void states()
    {
        QFETCH(QString, status);
        QFETCH(QString, pill);
        QFETCH(QString, title);
        QFETCH(QString, view);
        Fixture f;
        f.put(attempt(5, status));
        // Declared after the fixture and so destroyed before it, while the container is still
        // alive.
        AttemptScreen screen(&f.context, 5, QStringLiteral("Set 1"), 1800);
        screen.resize(900, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(findVisible(view, &screen));
        // The scope operator is needed because the fetched column named pill hides the function.
        QCOMPARE(::pill(&screen), pill);
        QCOMPARE(textOf(QStringLiteral("attempt-title"), &screen), title);
        // Even a tracked attempt is loaded once when the screen is shown, so a copy that has aged
        // gets renewed.
        QTRY_COMPARE(f.gate.calls, 1);
        QVERIFY(zp::test::saveScreenshot(&screen, QStringLiteral("attempt_") + status) !=
                QString());
    }

    // Tabbing through the screen in each state, the back button among them, every stop shows
    // that it holds the focus.
    void everyStopShowsItsFocus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("graded") << "completed";
        QTest::newRow("grading failed") << "failed";
        QTest::newRow("being graded") << "processing";
    }
    // The states have different buttons, so each of them is tabbed through separately.
    void everyStopShowsItsFocus()
    {
        QFETCH(QString, status);
        Fixture f;
        f.put(attempt(5, status));
        AttemptScreen screen(&f.context, 5, QStringLiteral("Set 1"), 1800);
        screen.resize(900, 800);
        screen.show();
        // Focus is only given and painted in an active window; without this the look of the stops
        // could not be judged.
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QVERIFY(findVisible(QStringLiteral("attempt-back"), &screen));
        // The helper names the stops that look the same with and without focus; comparing with an
        // empty list prints those names on failure.
        QCOMPARE(zp::test::stopsWithoutFocusLook(&screen), QStringList());
    }

    // The tracker is empty here, so the screen has to wait for its own load and shows the loading
    // view until the door opens.
    void loadsWhatTheTrackerDoesNotHold()
    {
        Fixture f;
        f.gate.hold = true;
        f.gate.answer = attempt(5, QStringLiteral("completed"));
        AttemptScreen screen(&f.context, 5, QStringLiteral("Set 1"), std::nullopt);
        QCOMPARE(f.gate.calls, 0); // only a shown screen asks
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(findVisible(QStringLiteral("attempt-loading"), &screen));
        QVERIFY(screen.findChild<BusySpinner *>());
        QCOMPARE(::pill(&screen), QStringLiteral("Loading"));
        // The load starts from the event loop after the screen is shown, hence the retry. Only
        // then is the door opened.
        QTRY_COMPARE(f.gate.calls, 1);
        f.gate.door.open();
        QVERIFY(zp::test::waitForVisible(QStringLiteral("practical-result"), 5000, &screen));
        QCOMPARE(::pill(&screen), QStringLiteral("Graded"));
        // The tracker keeps the screen's title for the grading announcements.
        QCOMPARE(f.tracker().state().find(5)->title, QStringLiteral("Set 1"));
    }

    void loadErrors_data()
    {
        QTest::addColumn<QString>("apiError");
        QTest::addColumn<QString>("shown");
        QTest::newRow("backend") << "No internet connection."
                                 << "No internet connection.";
        QTest::newRow("not a backend error")
            << QString() << "Something went wrong. Please try again.";
    }
    void loadErrors()
    {
        QFETCH(QString, apiError);
        QFETCH(QString, shown);
        Fixture f;
        f.gate.apiError = apiError;
        // The row without a backend message stands for a failure of another kind, so the gate
        // throws a plain runtime error for it.
        f.gate.broken = apiError.isEmpty();
        AttemptScreen screen(&f.context, 5, QStringLiteral("Set 1"), std::nullopt);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(zp::test::waitForVisible(QStringLiteral("attempt-load-error"), 5000, &screen));
        QCOMPARE(textOf(QStringLiteral("attempt-load-error"), &screen), shown);
        // The accessor and the label must give the same sentence.
        QCOMPARE(screen.loadError(), std::optional<QString>(shown));

        // Retry keeps the old text until the answer comes.
        f.gate.apiError.clear();
        f.gate.broken = false;
        // The first load failed without a wait. The second is held, which leaves a moment to see
        // the screen between the press and the answer.
        f.gate.hold = true;
        f.gate.answer = attempt(5, QStringLiteral("completed"));
        QVERIFY(zp::test::click(QStringLiteral("attempt-load-retry"), &screen));
        // The second load has begun and now waits at the door, so the comparison below really
        // looks at a running retry.
        QTRY_COMPARE(f.gate.calls, 2);
        QCOMPARE(textOf(QStringLiteral("attempt-load-error"), &screen), shown);
        f.gate.door.open();
        QVERIFY(zp::test::waitForVisible(QStringLiteral("practical-result"), 5000, &screen));
        // Success has to clear the stored error too, not only hide its label.
        QVERIFY(!screen.loadError());
    }

    // The load belongs to the tracker as much as to the screen: closing the screen drops the
    // provider, yet the answer that comes later is still stored.
    void lateLoadAfterTheScreenIsGone()
    {
        Fixture f;
        f.gate.hold = true;
        f.gate.answer = attempt(5, QStringLiteral("completed"));
        auto screen = std::make_unique<AttemptScreen>(&f.context, 5, QStringLiteral("Set 1"), 1800);
        screen->show();
        QTRY_COMPARE(f.gate.calls, 1);
        screen.reset();
        // Must equal the request the screen made, title included, because the pair is the
        // provider's key; with another title the check would look at a different load.
        const AttemptToTrack request{5, QStringLiteral("Set 1")};
        QTRY_VERIFY(!f.c.isAlive(trackedAttemptLoadProvider(request)));
        f.gate.door.open();
        // The tracker still takes the answer; nothing of the closed screen is touched.
        QTRY_VERIFY(f.tracker().state().contains(5));
        // Storing the answer must not revive the load's provider, which no one watches now.
        QVERIFY(!f.c.isAlive(trackedAttemptLoadProvider(request)));
    }

    // Between polls the screen moves on by itself, driven by the clock. The test then turns the
    // clock back, and finally ends the grading through the tracker.
    void processingAdvancesEverySecond()
    {
        Fixture f;
        // 200 seconds into the stage and 400 since the start: 400 is 6 minutes and 40 seconds,
        // shown as 06:40.
        f.put(grading(5, 200, 400));
        AttemptScreen screen(&f.context, 5, QStringLiteral("Set 1"), std::nullopt);
        screen.resize(900, 1000);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(textOf(QStringLiteral("grading-headline"), &screen),
                 QStringLiteral("Checking task 1 of 3"));
        QCOMPARE(textOf(QStringLiteral("grading-running"), &screen),
                 QStringLiteral("Running for 06:40 · usually a few minutes"));
        // s = 200 + 10 lands on the first boundary: the second task, without any poll.
        f.clock.advance(10s);
        QCOMPARE(textOf(QStringLiteral("grading-headline"), &screen),
                 QStringLiteral("Checking task 2 of 3"));
        // 400 + 10 = 410 seconds, which is 06:50; the ten ticks were counted on top of the last
        // known value.
        QCOMPARE(textOf(QStringLiteral("grading-running"), &screen),
                 QStringLiteral("Running for 06:50 · usually a few minutes"));
        // The phrase gets a little time to follow the headline, so it is retried and not compared
        // at once.
        QTRY_COMPARE(textOf(QStringLiteral("checking-phrase"), &screen),
                     QStringLiteral("Checking formatting in Word"));
        QVERIFY(zp::test::saveScreenshot(&screen, QStringLiteral("grading_progress")) != QString());

        // A clock set back: no easing backwards, the running time shrinks but stops at 00:00.
        f.put(grading(5, 0, 5));
        // From the 5 seconds just stored, the clock goes back 20 and forward 1. That makes 5 - 19
        // = -14, which has to be shown as 00:00 and not as a negative time.
        f.clock.setNow(f.clock.now().addSecs(-20));
        // Moving the clock forward lets the screen's timer fire, so that it reads the changed
        // time.
        f.clock.advance(1s);
        QCOMPARE(textOf(QStringLiteral("grading-running"), &screen),
                 QStringLiteral("Running for 00:00 · usually a few minutes"));
        QCOMPARE(textOf(QStringLiteral("grading-headline"), &screen),
                 QStringLiteral("Checking task 1 of 3"));

        // The poll brings the result: the same screen switches to it.
        f.put(attempt(5, QStringLiteral("completed")));
        QVERIFY(zp::test::waitForVisible(QStringLiteral("practical-result"), 5000, &screen));
        QCOMPARE(::pill(&screen), QStringLiteral("Graded"));
    }

    // The tracker reports a change for attempt 6 while attempt 5 is open. The result widget must
    // be the very same object afterwards, since building it anew would lose things like the scroll
    // position.
    void otherAttemptsDoNotRebuild()
    {
        Fixture f;
        f.put(attempt(5, QStringLiteral("completed")));
        AttemptScreen screen(&f.context, 5, QStringLiteral("Set 1"), std::nullopt);
        screen.show();
        QWidget *result = findVisible(QStringLiteral("practical-result"), &screen);
        f.put(attempt(6, QStringLiteral("failed")));
        QCOMPARE(findVisible(QStringLiteral("practical-result"), &screen), result);
    }

    // A screen sets the shared id when it is built and, on destruction, clears it only if it is
    // still its own. So closing an older screen cannot wipe the id of a newer one.
    void viewedAttemptIsClearedOnlyByItsOwner()
    {
        Fixture f;
        ViewedAttempt &viewed = currentlyViewedAttempt();
        // Neither screen is shown: building one is enough to set the id.
        auto first =
            std::make_unique<AttemptScreen>(&f.context, 1, QStringLiteral("a"), std::nullopt);
        QCOMPARE(viewed.id(), std::optional<qint64>(1));
        auto second =
            std::make_unique<AttemptScreen>(&f.context, 2, QStringLiteral("b"), std::nullopt);
        QCOMPARE(viewed.id(), std::optional<qint64>(2));
        second.reset();
        QVERIFY(!viewed.id()); // attempt 1's id is not brought back
        // As if another screen had taken over. The first screen holds id 1, so its end must leave
        // the 9 in place.
        viewed.set(9);
        first.reset();
        QCOMPARE(viewed.id(), std::optional<qint64>(9));
        // The id was set by hand, so no screen will clear it, and cleanup() would fail on what is
        // left.
        viewed.clearIf(9);
        // Screens that were built and destroyed must leave no timer running on the clock.
        QCOMPARE(f.clock.activeTimers(), 0);
    }

    // The message comes from the backend as plain text, so its tags must stay in the text as
    // ordinary characters.
    void failureMessageShown()
    {
        Fixture f;
        PracticalAttempt failed = attempt(5, QStringLiteral("failed"));
        failed.errorMessage = QStringLiteral("<i>Video</i> unreadable");
        f.put(failed);
        AttemptScreen screen(&f.context, 5, QStringLiteral("Set 1"), std::nullopt);
        screen.show();
        QCOMPARE(textOf(QStringLiteral("attempt-error-message"), &screen),
                 QStringLiteral("<i>Video</i> unreadable"));
    }

    // Devanagari needs more height than Latin text, because marks stand above and below the
    // letters. The label has to take its font size and line height from the style that fits the
    // script of the message.
    void nepaliFailureMessageHasItsTallerLines()
    {
        Fixture f;
        PracticalAttempt failed = attempt(5, QStringLiteral("failed"));
        // "भिडियो पढ्न सकिएन"
        failed.errorMessage = QStringLiteral("\u092D\u093F\u0921\u093F\u092F\u094B "
                                             "\u092A\u0922\u094D\u0928 "
                                             "\u0938\u0915\u093F\u090F\u0928");
        f.put(failed);
        AttemptScreen screen(&f.context, 5, QStringLiteral("Set 1"), std::nullopt);
        screen.show();
        auto *message = screen.findChild<QLabel *>(QStringLiteral("attempt-error-message"));
        QVERIFY(message);
        const TextStyle style = scriptStyle(TextStyles::smallText(), *failed.errorMessage);
        // Makes sure the two styles really differ in height; if they were equal, the last
        // comparison would also pass with the Latin style.
        QVERIFY(style.lineHeightPx() > TextStyles::smallText().lineHeightPx());
        // The size in use is read from the label's font, so it shows what the screen applied and
        // not what the style asks for.
        QCOMPARE(message->font().pixelSize(), style.pixelSize);
        // One line, as high as the Devanagari style's line.
        QCOMPARE(message->heightForWidth(2000), style.lineHeightPx());
    }
};

QTEST_MAIN(TestAttemptScreen)
#include "test_attempt_screen.moc"
