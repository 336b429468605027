/*
 * Checks how a change in tracked attempts becomes a snack in the app window and a notification
 * through the backend's notifier. Each test gets a fresh backend and a signed-in app, which init
 * builds and cleanup tears down, app first. The text table calls announcementFor directly, while
 * the behaviour table and twoAtOnce hand a before and an after map to
 * GradingNotifications::onChanged and then read the snack host, the recorded notifications and the
 * server's request log. The last test goes through AttemptTracker instead, so it also covers the
 * listening that the direct calls bypass.
 */
#include "app/auth_gate.h"
#include "app/grading_notifications.h"
#include "app_fixture.h"
#include "data/viewed_attempt.h"
#include "idle.h"
#include "kit/navigation/snack_host.h"
#include "ui_kit.h"

#include <QRegularExpression>
#include <QtTest>

using namespace zp;

using namespace zp::test;

namespace {

// The fixed maximum of 100 is where the "/ 100" in the expected texts comes from, and the default
// title is what the snack check in announcements matches on.
TrackedAttempt tracked(qint64 id, const QString &status, std::optional<double> score,
                       const QString &title = QStringLiteral("Word set 1"))
{
    TrackedAttempt t;
    t.attempt.id = id;
    t.attempt.status = status;
    t.attempt.score = score;
    t.attempt.maxScore = 100;
    t.title = title;
    return t;
}

} // namespace

// Qt Test calls init and cleanup around each data row, not just around each function, so a row
// starts with no snack or notification left from the row before.
class TestGrading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void announcementTexts_data();
    void announcementTexts();
    void announcements_data();
    void announcements();
    void twoAtOnce();
    void listensToTheTracker();

private:
    // Declared before m_app because members are destroyed in reverse order: the app then goes
    // before the backend it runs on, just as in cleanup.
    std::unique_ptr<AppBackend> m_backend;
    std::unique_ptr<MavrelApp> m_app;
};

void TestGrading::init()
{
    // The pattern matches any text, so an unexpected Qt warning fails a test even when its own
    // checks pass.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_backend = std::make_unique<AppBackend>();
    // The session has to be stored before the app starts, because the app is expected to come up
    // in the shell and not on the guest page.
    m_backend->storeSessionOf(dev::SeedStore::kCandidateId);
    m_app = shownApp(*m_backend, AuthGate::Shown::shell);
    QVERIFY(m_app);
    // The start-up fetch of the dashboard must be over before a test runs, or it would mix with
    // the refetches that announcements counts.
    QTRY_VERIFY(m_backend->c().read(dashboardProvider).hasValue());
}

void TestGrading::cleanup()
{
    // Rows with onScreen set 41 in state reached through a free function and not through m_app, so
    // it is cleared here by hand and not left to the app's destruction.
    currentlyViewedAttempt().clearIf(41);
    m_app.reset();
    m_backend.reset();
}

void TestGrading::announcementTexts_data()
{
    QTest::addColumn<QString>("status");
    // Optional, so that a row can tell a missing score from a score of zero.
    QTest::addColumn<std::optional<double>>("score");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("heading");
    QTest::newRow("completed") << QStringLiteral("completed") << std::optional<double>(87.5)
                               << QStringLiteral("Word set 1")
                               << QStringLiteral("Word set 1 is graded: 87.5 / 100")
                               << QStringLiteral("View result")
                               << QStringLiteral("Your result is ready");
    // The status alone decides the wording: without a score the attempt still counts as graded,
    // and a dash takes the place of the number before the maximum.
    QTest::newRow("completed without a score")
        << QStringLiteral("completed") << std::optional<double>() << QStringLiteral("Excel")
        << QStringLiteral("Excel is graded: \u2014 / 100") << QStringLiteral("View result")
        << QStringLiteral("Your result is ready");
    // With an empty title the sentence takes "Your practical" as its subject.
    QTest::newRow("failed, no title")
        << QStringLiteral("failed") << std::optional<double>() << QString()
        << QStringLiteral("Your practical could not be graded") << QStringLiteral("Details")
        << QStringLiteral("Grading did not finish");
    // A status other than "completed" reads as not graded even with a score: the 3.0 given here
    // must not show up in the text.
    QTest::newRow("another status")
        << QStringLiteral("cancelled") << std::optional<double>(3.0) << QStringLiteral("Word")
        << QStringLiteral("Word could not be graded") << QStringLiteral("Details")
        << QStringLiteral("Grading did not finish");
}

void TestGrading::announcementTexts()
{
    QFETCH(QString, status);
    QFETCH(std::optional<double>, score);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, action);
    QFETCH(QString, heading);
    // The id is arbitrary, since none of the compared texts contains it.
    const Announcement a = announcementFor(tracked(1, status, score, title));
    QCOMPARE(a.message, message);
    QCOMPARE(a.action, action);
    QCOMPARE(a.notificationTitle, heading);
}

void TestGrading::announcements_data()
{
    // The columns before and after are statuses of the same attempt, 41; before is used only when
    // wasTracked is true. The last two columns are the expected results.
    QTest::addColumn<bool>("wasTracked");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("onScreen");
    QTest::addColumn<bool>("snack");
    QTest::addColumn<bool>("notification");
    // The first four rows cross focus with visibility. The snack depends only on the attempt not
    // being on screen, the notification only on the window not being focused, so a focused window
    // showing the attempt gets neither.
    QTest::newRow("graded, unfocused") << true << "processing"
                                       << "completed" << false << false << true << true;
    QTest::newRow("graded, focused") << true << "processing"
                                     << "completed" << true << false << true << false;
    QTest::newRow("on screen, unfocused") << true << "processing"
                                          << "failed" << false << true << false << true;
    QTest::newRow("on screen, focused") << true << "processing"
                                        << "completed" << true << true << false << false;
    // An attempt missing from the previous map has made no transition, so finding it already
    // completed announces nothing.
    QTest::newRow("first tracked settled") << false << ""
                                           << "completed" << false << false << false << false;
    QTest::newRow("still processing") << true << "processing"
                                      << "processing" << false << false << false << false;
    // Being settled is not enough: the attempt has to leave "processing" between the two maps.
    QTest::newRow("settled before") << true << "completed"
                                    << "completed" << false << false << false << false;
}

void TestGrading::announcements()
{
    QFETCH(bool, wasTracked);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, focused);
    QFETCH(bool, onScreen);
    QFETCH(bool, snack);
    QFETCH(bool, notification);
    // Focus and the viewed attempt are set before onChanged runs, because the outcome depends on
    // both.
    m_backend->focused = focused;
    if (onScreen)
        currentlyViewedAttempt().set(41);
    auto *grading = m_app->findChild<GradingNotifications *>();
    QVERIFY(grading);
    // Stays empty for a row that was not tracked, which is different from holding 41 with an empty
    // status.
    TrackedAttempts prev;
    if (wasTracked)
        prev = prev.with(41, tracked(41, before, std::nullopt));
    const TrackedAttempts next = TrackedAttempts().with(41, tracked(41, after, 90.0));
    // The refetch an earlier row caused may still be answering; counting starts once it has.
    QTRY_COMPARE(m_backend->inFlight(), 0);
    // Start-up has already fetched the dashboard, so the checks below compare against this count
    // and not against zero.
    const qsizetype fetches = m_backend->server.log("GET", QStringLiteral("/me/dashboard")).size();

    grading->onChanged(prev, next);
    // Pending work has to run first; otherwise the rows that expect nothing could pass merely
    // because nothing had happened yet.
    QVERIFY(zp::test::runUntilIdle());

    // The last term is for "on screen, focused": snack and notification are both false there, yet
    // "processing" became "completed", so one refetch is still due. For "still processing" after
    // equals before, and the whole value is false.
    const bool announced = snack || notification ||
                           (wasTracked && before == QLatin1String("processing") && after != before);
    QCOMPARE(m_app->snacks()->isShowing(), snack);
    if (snack)
        QVERIFY(m_app->snacks()->currentText().startsWith(QStringLiteral("Word set 1 ")));
    QCOMPARE(m_backend->notifier->shown.size(), size_t(notification ? 1 : 0));
    // The dashboard is fetched again for every announcement, on screen or not.
    if (announced)
        QTRY_COMPARE(m_backend->server.log("GET", QStringLiteral("/me/dashboard")).size(),
                     fetches + 1);
    else {
        // A refetch still on its way counts as one.
        QCOMPARE(m_backend->inFlight(), 0);
        QCOMPARE(m_backend->server.log("GET", QStringLiteral("/me/dashboard")).size(), fetches);
    }
    if (notification) {
        // Opening brings the window forward and never fails, signed in or not.
        m_backend->notifier->shown.front().onClick();
    }
}

void TestGrading::twoAtOnce()
{
    m_backend->focused = false;
    auto *grading = m_app->findChild<GradingNotifications *>();
    // Both attempts settle within a single onChanged call and with different outcomes, so one
    // comparison of the maps has to yield two announcements.
    const TrackedAttempts prev = TrackedAttempts()
                                     .with(51, tracked(51, QStringLiteral("processing"),
                                                       std::nullopt, QStringLiteral("First")))
                                     .with(52, tracked(52, QStringLiteral("processing"),
                                                       std::nullopt, QStringLiteral("Second")));
    const TrackedAttempts next =
        prev.with(51, tracked(51, QStringLiteral("completed"), 70.0, QStringLiteral("First")))
            .with(52,
                  tracked(52, QStringLiteral("failed"), std::nullopt, QStringLiteral("Second")));
    grading->onChanged(prev, next);
    QVERIFY(zp::test::runUntilIdle());
    // Notifications add up, one for each attempt, whereas the snack host shows a single text at a
    // time.
    QCOMPARE(m_backend->notifier->shown.size(), size_t(2));
    QCOMPARE(m_backend->notifier->shown[0].body, QStringLiteral("First is graded: 70 / 100"));
    QCOMPARE(m_backend->notifier->shown[1].body, QStringLiteral("Second could not be graded"));
    // The second snack replaces the first, and it stays until acted on.
    QCOMPARE(m_app->snacks()->currentText(), QStringLiteral("Second could not be graded"));
    // Zero waiting tells replacing from queueing: the first snack was dropped and will not come
    // back later.
    QCOMPARE(m_app->snacks()->waiting(), 0);
    // The clock is moved by hand, so the 20 seconds pass without the test sleeping.
    m_backend->clock.advance(std::chrono::seconds(20));
    QVERIFY(m_app->snacks()->isShowing());
}

void TestGrading::listensToTheTracker()
{
    m_backend->focused = false;
    // Read from the app's own container, so that it is the same tracker the app listens to.
    AttemptTracker &tracker = m_backend->c().read(attemptTrackerProvider.notifier());
    PracticalAttempt attempt;
    attempt.id = 77;
    attempt.status = QStringLiteral("processing");
    // Only this first call passes a title. The expected text further down shows that the tracker
    // keeps it when the second call leaves it out.
    tracker.track(attempt, QStringLiteral("Typing letter"));
    // The id is still 77, so the next call updates the tracked attempt from "processing" to
    // "completed", which is the transition that gets announced.
    attempt.status = QStringLiteral("completed");
    attempt.score = 64;
    tracker.track(attempt);
    QTRY_COMPARE(m_backend->notifier->shown.size(), size_t(1));
    QCOMPARE(m_backend->notifier->shown[0].body,
             QStringLiteral("Typing letter is graded: 64 / 100"));
    QCOMPARE(m_app->snacks()->currentText(), QStringLiteral("Typing letter is graded: 64 / 100"));
}

QTEST_MAIN(TestGrading)
#include "test_grading.moc"
