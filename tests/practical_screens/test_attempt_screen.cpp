/*
 * Tests AttemptScreen against a FakeFeed that the test controls and a FakeClock that moves only
 * when told. Attempts enter the feed through put(), which stores them and emits entryChanged(),
 * the signal by which an open screen learns of a change. Answers to trackId() and reEvaluate() can
 * be held back until the test emits released(), so the in-between states can be checked. The tests
 * declare clock, feed and screen in that order, because each one refers to those before it and
 * must be destroyed first.
 */
#include "features/practical/attempt_screen.h"

#include "core/navigation/snack_host.h"
#include "core/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/tag_badge.h"
#include "data/api_exception.h"
#include "fake_clock.h"
#include "features/practical/grading_steps_view.h"
#include "ui_kit.h"

#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

using namespace std::chrono_literals;
using zp::test::findVisible;
using zp::test::textOf;

namespace {

// The tracker, the backend and the viewed-attempt holder, driven by the test.
class FakeFeed final : public AttemptFeed {
    Q_OBJECT
public:
    explicit FakeFeed(zp::test::FakeClock &clock) : m_clock(clock) {}

    // Returns a copy of the stored snapshot, or nothing for an unknown id, which is how the screen
    // finds out that it has to load the attempt.
    std::optional<AttemptSnapshot> entry(qint64 id) const override
    {
        const auto it = entries.find(id);
        return it == entries.end() ? std::nullopt : std::optional<AttemptSnapshot>(it->second);
    }
    QDateTime now() const override { return m_clock.now(); }
    QCoro::Task<std::optional<QString>> trackId(qint64, QString) override
    {
        // Counted before any wait, with no suspension in between. A test that sees the count go up
        // therefore knows that a held call is already listening for released().
        ++trackCalls;
        // The fields below are read after the release, so a test may still change the answer while
        // the call is held.
        if (holdTrack)
            co_await qCoro(this, &FakeFeed::released);
        // Stands for a failure that is not a backend message. The exception is kept in the task
        // and thrown again where the screen awaits it.
        if (throwOnTrack)
            throw std::runtime_error("bad json");
        // A returned string is an error text to show; returning nothing means success. On an error
        // the answer is not stored.
        if (!trackError.isEmpty())
            co_return trackError;
        if (answer) {
            put(*answer);
        }
        co_return std::nullopt;
    }
    // The second argument is ignored; the attempt is stored just as a poll result would be.
    void track(const PracticalAttempt &attempt, const QString &) override { put(attempt); }
    QCoro::Task<PracticalAttempt> reEvaluate(qint64) override
    {
        ++reEvaluateCalls;
        // Waits on each call, unlike trackId(), so a test must emit released() for the retry to
        // end. The signal is not remembered: emitted before the call, it is lost.
        co_await qCoro(this, &FakeFeed::released);
        // Checked before regraded is read, so regraded must be set only for a retry that is to
        // succeed. The new attempt is returned and not stored here.
        if (!reEvaluateError.isEmpty())
            throw ApiException(reEvaluateError);
        co_return *regraded;
    }
    std::optional<qint64> viewedAttempt() const override { return viewed; }
    void setViewedAttempt(std::optional<qint64> id) override { viewed = id; }

    // Replaces an older entry with the same id and stamps it with the fake time, from which the
    // screen can count on between polls. The entry is stored before the signal goes out, so a
    // listener that calls entry() gets the new one.
    void put(const PracticalAttempt &attempt)
    {
        entries[attempt.id] = {attempt, m_clock.now()};
        Q_EMIT entryChanged(attempt.id);
    }

    std::map<qint64, AttemptSnapshot> entries;
    // What a successful trackId() stores. If it is left empty, the call succeeds and changes
    // nothing.
    std::optional<PracticalAttempt> answer;
    std::optional<PracticalAttempt> regraded;
    QString trackError;
    QString reEvaluateError;
    bool holdTrack = false;
    bool throwOnTrack = false;
    int trackCalls = 0;
    int reEvaluateCalls = 0;
    // Public so that a test can play another owner by writing an id of its own.
    std::optional<qint64> viewed;

Q_SIGNALS:
    void released();

private:
    zp::test::FakeClock &m_clock;
};

// Score and time are filled in whatever the status is, so a failed or processing attempt carries
// them too.
PracticalAttempt attempt(qint64 id, const QString &status)
{
    PracticalAttempt a;
    a.id = id;
    a.status = status;
    a.score = 80;
    a.timeTakenSeconds = 1200;
    return a;
}

// An attempt in the grading stage with three tasks worth 10, 5 and 5 points. The first has half of
// the 20 points, so the tasks do not take equal shares of the stage.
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

// Finds the badge by its object name and does not check for null, so the screen must have built it
// before this is called.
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
        // A status the screen does not know still shows the result view, but with the pill
        // "Loading" and without "Result" in the title.
        QTest::newRow("unknown status") << "archived"
                                        << "Loading"
                                        << "Set 1"
                                        << "practical-result";
    }
    void states()
    {
        QFETCH(QString, status);
        QFETCH(QString, pill);
        QFETCH(QString, title);
        QFETCH(QString, view);
        zp::test::FakeClock clock;
        FakeFeed feed(clock);
        // Stored before the screen exists, so the screen has to read it through entry(); no signal
        // will tell it.
        feed.put(attempt(5, status));
        AttemptScreen screen(5, QStringLiteral("Set 1"), 1800, feed, clock);
        screen.resize(900, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(findVisible(view, &screen));
        // The leading :: is needed because the fetched column of the same name hides the function.
        QCOMPARE(::pill(&screen), pill);
        QCOMPARE(textOf(QStringLiteral("attempt-title"), &screen), title);
        // The screen asks the feed once even though it already holds the attempt.
        QTRY_COMPARE(feed.trackCalls, 1);
        QVERIFY(zp::test::saveScreenshot(&screen, QStringLiteral("attempt_") + status) !=
                QString());
    }

    void loadsWhatTheTrackerDoesNotHold()
    {
        zp::test::FakeClock clock;
        FakeFeed feed(clock);
        // Holds the answer back so that the loading view stays up long enough to be checked.
        feed.holdTrack = true;
        feed.answer = attempt(5, QStringLiteral("completed"));
        AttemptScreen screen(5, QStringLiteral("Set 1"), std::nullopt, feed, clock);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(findVisible(QStringLiteral("attempt-loading"), &screen));
        QVERIFY(screen.findChild<BusySpinner *>());
        QCOMPARE(::pill(&screen), QStringLiteral("Loading"));
        // Waits until the call has reached its wait point. If released() were emitted earlier,
        // nobody would receive it and the result would not come.
        QTRY_COMPARE(feed.trackCalls, 1);
        Q_EMIT feed.released();
        QVERIFY(zp::test::waitForVisible(QStringLiteral("practical-result"), 5000, &screen));
        QCOMPARE(::pill(&screen), QStringLiteral("Graded"));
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
        zp::test::FakeClock clock;
        FakeFeed feed(clock);
        feed.trackError = apiError;
        // The row without a backend text makes the feed throw instead, and the screen must then
        // show its general message and not the exception's "bad json".
        feed.throwOnTrack = apiError.isEmpty();
        AttemptScreen screen(5, QStringLiteral("Set 1"), std::nullopt, feed, clock);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(zp::test::waitForVisible(QStringLiteral("attempt-load-error"), 5000, &screen));
        QCOMPARE(textOf(QStringLiteral("attempt-load-error"), &screen), shown);

        // Retry keeps the old text until the answer comes.
        feed.trackError.clear();
        // The feed is set to succeed before the retry is clicked, and held again so that the time
        // between click and answer can be checked.
        feed.throwOnTrack = false;
        feed.holdTrack = true;
        feed.answer = attempt(5, QStringLiteral("completed"));
        QVERIFY(zp::test::click(QStringLiteral("attempt-load-retry"), &screen));
        QTRY_COMPARE(feed.trackCalls, 2);
        QCOMPARE(textOf(QStringLiteral("attempt-load-error"), &screen), shown);
        Q_EMIT feed.released();
        QVERIFY(zp::test::waitForVisible(QStringLiteral("practical-result"), 5000, &screen));
    }

    void processingAdvancesEverySecond()
    {
        zp::test::FakeClock clock;
        FakeFeed feed(clock);
        // 200 s into the stage and 400 s in total, and 400 s is the 06:40 expected below.
        feed.put(grading(5, 200, 400));
        AttemptScreen screen(5, QStringLiteral("Set 1"), std::nullopt, feed, clock);
        screen.resize(900, 1000);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(textOf(QStringLiteral("grading-headline"), &screen),
                 QStringLiteral("Checking task 1 of 3"));
        QCOMPARE(textOf(QStringLiteral("grading-running"), &screen),
                 QStringLiteral("Running for 06:40 · usually a few minutes"));
        // s = 200 + 10 lands on the first boundary: the second task, without any poll.
        clock.advance(10s);
        QCOMPARE(textOf(QStringLiteral("grading-headline"), &screen),
                 QStringLiteral("Checking task 2 of 3"));
        QCOMPARE(textOf(QStringLiteral("grading-running"), &screen),
                 QStringLiteral("Running for 06:50 · usually a few minutes"));
        // The phrase is polled, whereas the headline and the running time must be right as soon as
        // advance() returns.
        QTRY_COMPARE(textOf(QStringLiteral("checking-phrase"), &screen),
                     QStringLiteral("Checking formatting in Word"));
        QVERIFY(zp::test::saveScreenshot(&screen, QStringLiteral("grading_progress")) != QString());

        // A clock set back: no easing backwards, the running time shrinks but stops at 00:00.
        feed.put(grading(5, 0, 5));
        clock.setNow(clock.now().addSecs(-20));
        clock.advance(1s);
        QCOMPARE(textOf(QStringLiteral("grading-running"), &screen),
                 QStringLiteral("Running for 00:00 · usually a few minutes"));
        QCOMPARE(textOf(QStringLiteral("grading-headline"), &screen),
                 QStringLiteral("Checking task 1 of 3"));

        // The poll brings the result: the same screen switches to it.
        feed.put(attempt(5, QStringLiteral("completed")));
        QVERIFY(zp::test::waitForVisible(QStringLiteral("practical-result"), 5000, &screen));
        QCOMPARE(::pill(&screen), QStringLiteral("Graded"));
    }

    void otherAttemptsDoNotRebuild()
    {
        zp::test::FakeClock clock;
        FakeFeed feed(clock);
        feed.put(attempt(5, QStringLiteral("completed")));
        AttemptScreen screen(5, QStringLiteral("Set 1"), std::nullopt, feed, clock);
        screen.show();
        QWidget *result = findVisible(QStringLiteral("practical-result"), &screen);
        feed.put(attempt(6, QStringLiteral("failed")));
        // Compares the widget itself, not its text: a change to attempt 6 must leave the view of
        // attempt 5 in place and not build an equal new one.
        QCOMPARE(findVisible(QStringLiteral("practical-result"), &screen), result);
    }

    void viewedAttemptIsClearedOnlyByItsOwner()
    {
        zp::test::FakeClock clock;
        FakeFeed feed(clock);
        auto first =
            std::make_unique<AttemptScreen>(1, QStringLiteral("a"), std::nullopt, feed, clock);
        QCOMPARE(feed.viewed, std::optional<qint64>(1));
        auto second =
            std::make_unique<AttemptScreen>(2, QStringLiteral("b"), std::nullopt, feed, clock);
        // The newer screen takes over the holder while the older one is still alive.
        QCOMPARE(feed.viewed, std::optional<qint64>(2));
        second.reset();
        QVERIFY(!feed.viewed); // attempt 1's id is not brought back
        // Plays a third owner. The first screen was showing attempt 1, so on its way out it must
        // leave 9 alone.
        feed.viewed = 9;
        first.reset();
        QCOMPARE(feed.viewed, std::optional<qint64>(9));
        // Both screens are gone, so a timer still active would be one that a screen failed to
        // stop.
        QCOMPARE(clock.activeTimers(), 0);
    }

    void retryGrading_data()
    {
        QTest::addColumn<QString>("error");
        QTest::newRow("answered processing") << QString();
        QTest::newRow("backend refuses") << "Grading is busy, try later.";
    }
    void retryGrading()
    {
        QFETCH(QString, error);
        zp::test::FakeClock clock;
        FakeFeed feed(clock);
        PracticalAttempt failed = attempt(5, QStringLiteral("failed"));
        // A message that is present but empty must not leave a visible empty line; the test checks
        // below that the label does not show.
        failed.errorMessage = QString();
        feed.put(failed);
        // Set in both rows, but returned only in the one without an error.
        feed.regraded = grading(5, 0, 0);
        feed.reEvaluateError = error;
        // The screen sits in a plain window because the snack host needs a shared parent to show
        // the error text over it.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *screen = new AttemptScreen(5, QStringLiteral("Set 1"), std::nullopt, feed, clock);
        layout->addWidget(screen);
        auto *snacks = new SnackHost(&window, clock);
        Q_UNUSED(snacks);
        window.resize(900, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!findVisible(QStringLiteral("attempt-error-message"), &window));
        auto *retry =
            zp::test::findVisibleAs<AppButton>(QStringLiteral("attempt-retry-grading"), &window);
        QVERIFY(zp::test::click(retry));
        // Checked straight after the click: the button must be busy before the answer arrives, or
        // a second press could start another request.
        QVERIFY(retry->isBusy());
        QVERIFY(!zp::test::click(retry)); // busy: a second press cannot overlap
        Q_EMIT feed.released();
        // Counts the requests that reached the feed, so the refused second press is confirmed here
        // too.
        QCOMPARE(feed.reEvaluateCalls, 1);
        // On success the failed view is replaced, so retry is not touched in this branch. On an
        // error the view stays and the button must be usable again.
        if (error.isEmpty()) {
            QVERIFY(zp::test::waitForVisible(QStringLiteral("attempt-processing"), 5000, &window));
        } else {
            QTRY_COMPARE(snacks->currentText(), error);
            QVERIFY(!retry->isBusy());
            QVERIFY(findVisible(QStringLiteral("attempt-failed"), &window));
        }
        QVERIFY(!screen->isRetrying());
    }

    void failureMessageShown()
    {
        zp::test::FakeClock clock;
        FakeFeed feed(clock);
        PracticalAttempt failed = attempt(5, QStringLiteral("failed"));
        // Markup in the message must reach the label unchanged, with its tags as typed.
        failed.errorMessage = QStringLiteral("<i>Video</i> unreadable");
        feed.put(failed);
        AttemptScreen screen(5, QStringLiteral("Set 1"), std::nullopt, feed, clock);
        screen.show();
        QCOMPARE(textOf(QStringLiteral("attempt-error-message"), &screen),
                 QStringLiteral("<i>Video</i> unreadable"));
    }

    void nepaliFailureMessageHasItsTallerLines()
    {
        zp::test::FakeClock clock;
        FakeFeed feed(clock);
        PracticalAttempt failed = attempt(5, QStringLiteral("failed"));
        // "भिडियो पढ्न सकिएन"
        failed.errorMessage = QStringLiteral("\u092D\u093F\u0921\u093F\u092F\u094B "
                                             "\u092A\u0922\u094D\u0928 "
                                             "\u0938\u0915\u093F\u090F\u0928");
        feed.put(failed);
        AttemptScreen screen(5, QStringLiteral("Set 1"), std::nullopt, feed, clock);
        screen.show();
        auto *message = screen.findChild<QLabel *>(QStringLiteral("attempt-error-message"));
        QVERIFY(message);
        // The expected style is chosen from the message text, so the test states no pixel sizes of
        // its own.
        const TextStyle style = scriptStyle(TextStyles::smallText(), *failed.errorMessage);
        // Makes sure the two styles really differ; with equal line heights the last check would
        // pass even if the label used the Latin style.
        QVERIFY(style.lineHeightPx() > TextStyles::smallText().lineHeightPx());
        QCOMPARE(message->font().pixelSize(), style.pixelSize);
        // One line, as high as the Devanagari style's line.
        QCOMPARE(message->heightForWidth(2000), style.lineHeightPx());
    }
};

// Creates the QApplication that widgets need and runs the test slots. The moc file is included
// below because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestAttemptScreen)
#include "test_attempt_screen.moc"
