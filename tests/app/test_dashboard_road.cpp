// The dashboard the whole way on this X server: the program's root view against the development
// backend. Sign in from the guest home, the seeded post's dashboard with every card, at a wide
// and a narrow window; a practical attempt handed in meanwhile shows in its row while graded and
// again once marked; the waiting payment approved by the reviewer is announced, the dashboard
// follows with the new credit, and OK takes the notice away. Screenshots of each stage.
#include "app/auth_gate.h"
#include "app_fixture.h"
#include "data/api_client.h"
#include "data/attempt_tracker.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "kit/navigation/navigator.h"
#include "kit/widgets/tag_badge.h"
#include "routes_practical.h"
#include "ui_kit.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

namespace {

const QString kDashboardPath = u"/me/dashboard"_s;
const QString kWaiting = u"ORD-1000"_s; // the seeded candidate's transfer that waits for review

bool settled(MavrelApp &app)
{
    return waitUntil([&] { return !app.navigator()->isAnimating(); }, 5000) &&
           waitUntilLaidOut(&app);
}

// The recent activity rows, newest first, as "title: score".
QStringList recentRows(QWidget *root)
{
    QStringList rows;
    for (int i = 0; QWidget *row = findVisible(u"recent-"_s + QString::number(i), root); ++i)
        rows << textOf(u"recent-title"_s, row) + u": "_s + textOf(u"recent-score"_s, row);
    return rows;
}

// The practical attempts' rows only, newest first.
QStringList practicalRows(QWidget *root)
{
    return recentRows(root).filter(QRegularExpression(u"^Files and letters: "_s));
}

} // namespace

class TestDashboardRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X server (run under xvfb-run)");
        QVERIFY(m_files.isValid());
    }
    void signInToTheDashboardAndFollowIt();

private:
    // Sign-in from the guest home with the seeded candidate's number and code.
    void signIn(MavrelApp &app);
    // Each card of the seeded post's dashboard, by its key and what it says.
    void everyCard(MavrelApp &app);
    // The columns beside each other when wide, one under the other when narrow.
    void widths(MavrelApp &app);
    // Scrolled down and left for Explore, the dashboard comes back from its top, by the sidebar
    // and by a held post's "Open".
    void shownAgainFromItsTop(MavrelApp &app);
    void gradedAttemptUpdatesItsRow(AppBackend &backend, MavrelApp &app);
    void approvedPaymentLeaves(AppBackend &backend, MavrelApp &app);

    QTemporaryDir m_files;
};

void TestDashboardRoad::signIn(MavrelApp &app)
{
    QTRY_COMPARE_WITH_TIMEOUT(app.gate()->shown(), AuthGate::Shown::guest, 10000);
    QVERIFY(click(u"guest-sign-in"_s, &app));
    QVERIFY(waitForVisible(u"signin-phone"_s, 5000, &app));
    QVERIFY(typeInto(u"signin-phone"_s, QString::fromLatin1(kCandidatePhone), &app));
    QVERIFY(click(u"signin-send"_s, &app));
    QVERIFY(waitForVisible(u"signin-code"_s, 5000, &app));
    QVERIFY(typeInto(u"signin-code"_s, QString::fromLatin1(kCandidateCode), &app));
    QVERIFY(click(u"signin-verify"_s, &app));
    QTRY_COMPARE_WITH_TIMEOUT(app.gate()->shown(), AuthGate::Shown::shell, 10000);
}

void TestDashboardRoad::everyCard(MavrelApp &app)
{
    QWidget *content = waitForVisible(u"dashboard-content"_s, 10000, &app);
    QVERIFY2(content, qPrintable(textOf(u"backend-error-text"_s, &app)));
    QVERIFY(!findVisible(u"dashboard-loading"_s, &app));

    // The waiting transfer above the dashboard.
    QVERIFY(waitForVisible(u"payment-notice-"_s + kWaiting, 5000, &app));
    QCOMPARE(textOf(u"payment-notice-title-"_s + kWaiting, &app),
             u"Payment waiting for approval"_s);
    QVERIFY(!findVisible(u"payment-notice-ok-"_s + kWaiting, &app));

    // Header and hero.
    QCOMPARE(textOf(u"dashboard-post"_s, content), u"Computer Operator"_s);
    QVERIFY(textOf(u"dashboard-post-facts"_s, content).contains(u"40 days left"_s));
    QVERIFY(findVisible(u"dashboard-refresh"_s, content));
    QVERIFY(findVisible(u"next-action"_s, content));
    QVERIFY(!textOf(u"next-action-message"_s, content).isEmpty());
    QVERIFY(findVisible(u"next-countdown"_s, content));
    QCOMPARE(textOf(u"next-countdown-big"_s, content), u"12"_s);
    QVERIFY(findVisible(u"readiness"_s, content));
    QVERIFY(textOf(u"readiness-percent"_s, content).endsWith(u'%'));
    auto *band = findVisibleAs<TagBadge>(u"readiness-status"_s, content);
    QVERIFY(band);
    QVERIFY(!band->label().isEmpty());
    QVERIFY(textOf(u"readiness-weakest"_s, content).startsWith(u"Weakest: "_s));
    QVERIFY(findVisible(u"readiness-areas"_s, content));

    // Credits: ten practical sets, one used by the seeded attempt.
    QVERIFY(findVisible(u"credits"_s, content));
    QCOMPARE(textOf(u"quota-remaining-practical"_s, content), u"9"_s);
    QCOMPARE(textOf(u"quota-total-practical"_s, content), u"of 10"_s);
    QCOMPARE(textOf(u"quota-total-interview"_s, content), u"of 3"_s);
    QVERIFY(findVisible(u"quota-discussion"_s, content));
    QVERIFY(findVisible(u"top-up-credits"_s, content));

    // The journey to the exam, today's plan, and the two columns.
    QVERIFY(findVisible(u"exam-journey"_s, content));
    QVERIFY(findVisible(u"journey-computer"_s, content));
    QVERIFY(findVisible(u"journey-final"_s, content));
    QVERIFY(findVisible(u"todays-plan"_s, content));
    QVERIFY(findVisible(u"about-post"_s, content));
    QVERIFY(findVisible(u"recent"_s, content));
    // The seeded practical attempt among the marked discussions.
    QCOMPARE(practicalRows(content), QStringList{u"Files and letters: 36.5"_s});
    QVERIFY2(waitUntil([&] { return recentRows(content).size() >= 2; }, 5000),
             qPrintable(recentRows(content).join(u", "_s)));
    QVERIFY(waitForVisible(u"time-loss"_s, 5000, content));
    QVERIFY(findVisible(u"discussion-status"_s, content));
    QVERIFY(findVisible(u"mastery"_s, content));
    // Its gap of 16 below the discussion card.
    QCOMPARE(findVisible(u"mastery"_s, content)->mapTo(content, QPoint()).y(),
             findVisible(u"discussion-status"_s, content)->mapTo(content, QPoint()).y() +
                 findVisible(u"discussion-status"_s, content)->height() + 16);
    QVERIFY(findVisible(u"mastery-windows"_s, content));
    QVERIFY(findVisible(u"mastery-word"_s, content));
    QVERIFY(findVisible(u"typing-progress"_s, content));
    QVERIFY(findVisible(u"typing-progress-english"_s, content));
}

void TestDashboardRoad::widths(MavrelApp &app)
{
    const auto sideBySide = [&] {
        QWidget *left = findVisible(u"dashboard-left"_s, &app);
        QWidget *right = findVisible(u"dashboard-right"_s, &app);
        return left && right && left->y() == right->y() && right->x() > left->x();
    };
    const auto stacked = [&] {
        QWidget *left = findVisible(u"dashboard-left"_s, &app);
        QWidget *right = findVisible(u"dashboard-right"_s, &app);
        return left && right && right->y() >= left->geometry().bottom() && right->x() == left->x();
    };
    QVERIFY(waitUntil(sideBySide, 5000));
    QVERIFY(settled(app));
    QVERIFY(!saveScreenshot(&app, u"dashboard-road-1-wide-1280"_s).isEmpty());
    // The whole content too, the cards below the fold with it.
    QWidget *wide = findVisible(u"dashboard-content"_s, &app);
    QVERIFY(wide);
    QVERIFY(!saveImage(wide->grab().toImage(), u"dashboard-road-1-wide-1280-whole"_s).isEmpty());

    // The window stops at its minimum width, so the section is brought to 900 by the window less
    // the sidebar beside it.
    QWidget *page = findVisible(u"page-dashboard"_s, &app);
    QVERIFY(page);
    const int beside = app.width() - page->width();
    QVERIFY(900 + beside >= MavrelApp::kMinimumSize.width());
    app.resize(900 + beside, 860);
    QVERIFY(waitUntil([&] { return page->width() == 900; }, 5000));
    QVERIFY(waitUntil(stacked, 5000));
    QVERIFY(settled(app));
    // Nothing runs past the window's right edge.
    QWidget *content = findVisible(u"dashboard-content"_s, &app);
    QVERIFY(content);
    QVERIFY(content->mapTo(&app, QPoint(content->width(), 0)).x() <= app.width());
    QVERIFY(!saveScreenshot(&app, u"dashboard-road-2-narrow-900"_s).isEmpty());
    QVERIFY(
        !saveImage(content->grab().toImage(), u"dashboard-road-2-narrow-900-whole"_s).isEmpty());

    app.resize(1280, 860);
    QVERIFY(waitUntil(sideBySide, 5000));
    QVERIFY(settled(app));
}

void TestDashboardRoad::shownAgainFromItsTop(MavrelApp &app)
{
    for (const QString &back : {u"nav-dashboard"_s, u"explore-open-12"_s}) {
        auto *scroll = findVisibleAs<QScrollArea>(u"dashboard-scroll"_s, &app);
        QVERIFY(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QVERIFY(click(u"nav-explore"_s, &app));
        QVERIFY(waitForVisible(back, 5000, &app));
        QVERIFY(click(back, &app));
        // The same page, or one made again for the post just opened.
        QVERIFY(waitForVisible(u"dashboard-content"_s, 10000, &app));
        scroll = findVisibleAs<QScrollArea>(u"dashboard-scroll"_s, &app);
        QVERIFY(scroll);
        const int at = scroll->verticalScrollBar()->value();
        QVERIFY2(at == 0, qPrintable(back + u" shows it at "_s + QString::number(at)));
    }
    QVERIFY(settled(app));
}

void TestDashboardRoad::gradedAttemptUpdatesItsRow(AppBackend &backend, MavrelApp &app)
{
    // Handed in meanwhile (from another window of the program, say); the dashboard learns of it
    // when fetched again.
    const QString recording = m_files.filePath(u"set3_1.mp4"_s);
    {
        QFile out(recording);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.write("not really a film") > 0);
    }
    // Twenty-one minutes of work, as the seeded attempt: the same marks.
    const auto upload =
        start(backend.api().evaluatePractical(dev::PracticalRoutes::kOpenSet, 1260, recording));
    QTRY_VERIFY_WITH_TIMEOUT(upload->done, 10000);
    QVERIFY(upload->value);
    const qint64 id = upload->value->id;
    QVERIFY(isProcessing(*upload->value));

    const qsizetype dashboards = backend.requests(kDashboardPath);
    QVERIFY(click(u"dashboard-refresh"_s, &app));
    QTRY_COMPARE_WITH_TIMEOUT(backend.requests(kDashboardPath), dashboards + 1, 5000);
    // The new attempt's row comes first, still without a score; its credit is spent.
    const QStringList grading{u"Files and letters: \u2014"_s, u"Files and letters: 36.5"_s};
    QVERIFY(waitUntil([&] { return practicalRows(&app) == grading; }, 5000));
    QCOMPARE(textOf(u"quota-remaining-practical"_s, &app), u"8"_s);
    // No task times while it is marked.
    QVERIFY(waitUntil([&] { return !findVisible(u"time-loss"_s, &app); }, 5000));
    // The dashboard hands the processing attempt to the tracker, which polls it.
    QTRY_VERIFY_WITH_TIMEOUT(backend.c().read(attemptTrackerProvider).contains(id), 5000);
    QVERIFY(settled(app));
    QVERIFY(!saveScreenshot(&app, u"dashboard-road-3-grading"_s).isEmpty());

    // Graded over the tracker's polls on the fake clock: the dashboard comes again by itself and
    // the same row shows the marks.
    const qsizetype before = backend.requests(kDashboardPath);
    const std::chrono::milliseconds interval = backend.c().read(attemptPollIntervalProvider);
    const QStringList graded{u"Files and letters: 36.5"_s, u"Files and letters: 36.5"_s};
    for (int poll = 0; poll < 10 && practicalRows(&app) != graded; ++poll) {
        backend.clock.advance(interval);
        (void)waitUntil([&] { return practicalRows(&app) == graded; }, 500);
    }
    QCOMPARE(practicalRows(&app), graded);
    QVERIFY(backend.requests(kDashboardPath) > before);
    QVERIFY(backend.requests(u"/practical-attempts/"_s + QString::number(id)) >= 2);
    QCOMPARE(textOf(u"quota-remaining-practical"_s, &app), u"8"_s);
    // The new attempt's task times, once marked.
    QVERIFY(waitForVisible(u"time-loss"_s, 5000, &app));
    QVERIFY(textOf(u"time-loss-from"_s, &app).startsWith(u"From Files and letters, "_s));
    // Announced in the window, which has the focus.
    QVERIFY(waitUntil(
        [&] {
            return textOf(u"snack-text"_s, &app) == u"Files and letters is graded: 36.5 / 50"_s;
        },
        5000));
    QVERIFY(settled(app));
    QVERIFY(!saveScreenshot(&app, u"dashboard-road-4-graded"_s).isEmpty());
}

void TestDashboardRoad::approvedPaymentLeaves(AppBackend &backend, MavrelApp &app)
{
    const qsizetype dashboards = backend.requests(kDashboardPath);
    QVERIFY(backend.store.catalog.review(kWaiting, true, std::nullopt));
    // The notices are fetched again while one waits: the decision shows, the dashboard follows
    // once with the bought interview.
    backend.clock.advance(kPaymentNoticeRefresh);
    QVERIFY(waitUntil(
        [&] {
            return textOf(u"payment-notice-title-"_s + kWaiting, &app) ==
                   u"Payment approved: your plan is active"_s;
        },
        5000));
    QTRY_COMPARE_WITH_TIMEOUT(backend.requests(kDashboardPath), dashboards + 1, 5000);
    QVERIFY(waitUntil([&] { return textOf(u"quota-total-interview"_s, &app) == u"of 4"_s; }, 5000));
    QVERIFY(!waitUntil([&] { return backend.requests(kDashboardPath) > dashboards + 1; }, 300));
    QVERIFY(settled(app));
    QVERIFY(!saveScreenshot(&app, u"dashboard-road-5-approved"_s).isEmpty());

    // OK: the backend hears it was seen and the notice goes; the dashboard stays.
    QVERIFY(click(u"payment-notice-ok-"_s + kWaiting, &app));
    QTRY_COMPARE_WITH_TIMEOUT(
        backend.server.log("POST", u"/orders/"_s + kWaiting + u"/notice-seen"_s).size(), 1, 5000);
    QVERIFY(waitUntil([&] { return !findVisible(u"payment-notice-"_s + kWaiting, &app); }, 5000));
    QVERIFY(!findVisible(u"payment-notices"_s, &app));
    QVERIFY(findVisible(u"dashboard-content"_s, &app));
    QCOMPARE(textOf(u"quota-total-interview"_s, &app), u"of 4"_s);
    QVERIFY(settled(app));
    QVERIFY(!saveScreenshot(&app, u"dashboard-road-6-notice-gone"_s).isEmpty());
}

void TestDashboardRoad::signInToTheDashboardAndFollowIt()
{
    AppBackend backend;
    // Graded over the tracker's polls, not the backend's minute of paced stages.
    backend.store.instantGrading = true;
    MavrelApp app(backend.c());
    app.resize(1280, 860);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));

    signIn(app);
    if (QTest::currentTestFailed())
        return;
    everyCard(app);
    if (QTest::currentTestFailed())
        return;
    widths(app);
    if (QTest::currentTestFailed())
        return;
    shownAgainFromItsTop(app);
    if (QTest::currentTestFailed())
        return;
    gradedAttemptUpdatesItsRow(backend, app);
    if (QTest::currentTestFailed())
        return;
    approvedPaymentLeaves(backend, app);
}

QTEST_MAIN(TestDashboardRoad)
#include "test_dashboard_road.moc"
