// The attempt screen and the history against the development backend, through the real
// attempt tracker, its poll and the viewed-attempt holder.
#include "../../data/provider_fixture.h"

#include "data/api_failure.h"
#include "data/attempt_tracker.h"
#include "data/viewed_attempt.h"
#include "features/practical/attempt_feed.h"
#include "features/practical/attempt_history.h"
#include "idle.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/tag_badge.h"
#include "navigator_window.h"
#include "ui_kit.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;

using namespace std::chrono_literals;
using zp::test::attemptJson;
using zp::test::findVisible;
using zp::test::ProviderBackend;
using zp::test::textOf;

// Runs the screens against a development backend and window made anew for each test, so scripted
// answers, request counts and tracked attempts do not leak from one test into the next. Attempt 41
// is the backend's own graded attempt. Tests that need another state script an answer for it
// before the screen is pushed.
class TestAttemptBackend : public QObject {
    Q_OBJECT

    std::unique_ptr<ProviderBackend> m_b;
    // Built on the container and the clock of m_b, so it has to go before m_b does; cleanup()
    // keeps that order.
    std::unique_ptr<zp::test::NavigatorWindow> m_rig;
    // Borrowed from m_rig and set again in each init(); it is valid only while the rig lives.
    Navigator *m_nav = nullptr;

    // The attempt screen of attempt 41, graded "failed", on top and settled.
    QPointer<AttemptScreen> openFailed()
    {
        // Serves the first load only: later requests for attempt 41 fall through to the backend's
        // own answer, which is the graded attempt.
        m_b->server.script("GET", QStringLiteral("/practical-attempts/41"),
                           dev::Response::json(attemptJson(41, "failed")));
        // The navigator deletes the screen once it is popped, so callers hold it through a
        // QPointer and can watch it go.
        AttemptScreen *screen = makeAttemptScreen(m_nav, 41, QStringLiteral("Word basics"), 1800);
        QCoro::Task<QVariant> pushed = m_nav->push(screen);
        Q_UNUSED(pushed);
        // QVERIFY cannot be used here, since it returns no value on failure. A null pointer
        // reports the failure instead, and the caller's QVERIFY(screen) stops the test.
        if (!zp::test::waitForVisible(QStringLiteral("attempt-failed"), 5000,
                                      m_rig->window.get()) ||
            !zp::test::waitUntil([this] { return !m_nav->isAnimating(); }))
            return nullptr;
        return screen;
    }

    // The backend's answer to a re-grade, held until the test releases "regrade".
    static dev::Response heldRegrade(const QString &refusal)
    {
        // An empty refusal means the re-grade is accepted and the attempt comes back as
        // "processing". Other text is sent back as the message of a 409.
        dev::Response answer = refusal.isEmpty()
                                   ? dev::Response::json(attemptJson(41, "processing"))
                                   : dev::Response::error(409, refusal);
        // Holding the answer keeps the request open long enough to look at the busy button, or to
        // close the screen in the meantime.
        answer.holdTag = QStringLiteral("regrade");
        return answer;
    }

    // Gives an empty string when no pill is visible, which loadFailures() uses to check that the
    // pill is hidden and not merely blank.
    QString pill() const
    {
        auto *badge =
            zp::test::findVisibleAs<TagBadge>(QStringLiteral("status-pill"), m_rig->window.get());
        return badge ? badge->label() : QString();
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        // Set here and not in initTestCase(), because Qt Test forgets the pattern after each test
        // function. The expression matches every message, so a single Qt warning fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_b = std::make_unique<ProviderBackend>();
        // Graded over the tracker's polls, not the backend's minute of paced stages.
        m_b->store.instantGrading = true;
        QVERIFY(m_b->signIn());
        // The snack host runs on the backend's clock too, so snacks and polls share one time that
        // moves only when a test advances it.
        m_rig = std::make_unique<zp::test::NavigatorWindow>(
            m_b->c(), zp::test::NavigatorHosts{.snackClock = &m_b->clock, .homeLayout = false});
        m_nav = m_rig->nav;
        m_rig->window->resize(900, 900);
        m_rig->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_rig->window.get()));
    }
    void cleanup()
    {
        // The window goes first: its screens still use the container owned by the backend.
        m_rig.reset();
        m_b.reset();
    }

    // Nothing is scripted here, so the backend's own attempt 41 answers and is already graded.
    void gradedAttemptLoadsOnce()
    {
        // The task ends with the screen's result, which no test needs. It is kept in a variable
        // for the length of the test and never awaited.
        QCoro::Task<QVariant> pushed =
            m_nav->push(makeAttemptScreen(m_nav, 41, QStringLiteral("Word basics"), 1800));
        Q_UNUSED(pushed);
        // Checked without waiting: the screen registers as the viewed one when it is built, before
        // its load has answered.
        QCOMPARE(currentlyViewedAttempt().id(), std::optional<qint64>(41));
        QVERIFY(zp::test::waitForVisible(QStringLiteral("practical-result"), 5000,
                                         m_rig->window.get()));
        QCOMPARE(pill(), QStringLiteral("Graded"));
        QCOMPARE(textOf(QStringLiteral("attempt-title"), m_rig->window.get()),
                 QStringLiteral("Word basics · Result"));
        // One request covers both screen and tracker; a graded attempt is not polled afterwards.
        QCOMPARE(m_b->requests(QStringLiteral("/practical-attempts/41")), 1);
        QVERIFY(m_nav->pop());
        // The id is cleared when the screen is destroyed, which comes some time after pop()
        // returns, so this has to be retried.
        QTRY_VERIFY(!currentlyViewedAttempt().id());
    }

    // Goes through the whole cycle: failed, retry pressed, waiting, grading, graded. The
    // re-evaluate request is answered by the backend's store, and each later step comes from a
    // poll set off by moving the clock.
    void failedAttemptIsGradedAgainOverPolls()
    {
        dev::Response failed = dev::Response::json(attemptJson(41, "failed"));
        // Used up by the screen's first load, so the polls after the retry see the store's real
        // progress and not this failure again.
        m_b->server.script("GET", QStringLiteral("/practical-attempts/41"), failed);
        QCoro::Task<QVariant> pushed =
            m_nav->push(makeAttemptScreen(m_nav, 41, QStringLiteral("Word basics"), 1800));
        Q_UNUSED(pushed);
        QVERIFY(
            zp::test::waitForVisible(QStringLiteral("attempt-failed"), 5000, m_rig->window.get()));
        QCOMPARE(pill(), QStringLiteral("Grading failed"));

        QVERIFY(zp::test::click(QStringLiteral("attempt-retry-grading"), m_rig->window.get()));
        QVERIFY(zp::test::waitForVisible(QStringLiteral("attempt-processing"), 5000,
                                         m_rig->window.get()));
        QCOMPARE(pill(), QStringLiteral("Grading"));
        // Shown as long as the answer carries no grading stage, so it has to be checked before the
        // clock moves.
        QCOMPARE(textOf(QStringLiteral("grading-headline"), m_rig->window.get()),
                 QStringLiteral("Waiting for a free examiner"));
        // The tracker's first poll brings the grading stage, the second the result.
        m_b->clock.advance(3s);
        QTRY_COMPARE(textOf(QStringLiteral("grading-headline"), m_rig->window.get()),
                     QStringLiteral("Checking task 1 of 3"));
        // Six seconds of backend time in total, with no real waiting; the visible result also
        // proves that the tracker hands its poll on to the open screen.
        m_b->clock.advance(3s);
        QVERIFY(zp::test::waitForVisible(QStringLiteral("practical-result"), 5000,
                                         m_rig->window.get()));
        QCOMPARE(pill(), QStringLiteral("Graded"));
        // The polls must only read: grading is asked for once, by the press.
        QCOMPARE(
            m_b->server.log("POST", QStringLiteral("/practical-attempts/41/re-evaluate")).size(),
            1);
    }

    // Each row is a status and a body to send, and the exact text the screen has to show for them.
    // Rows with an empty body expect a fixed sentence chosen by the status.
    void loadFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("backend busy")
            << 503 << QByteArray() << QString::fromUtf8(api_failure::kBusy);
        // The status is fine but the id is text and not a number, so parsing fails. The user gets
        // the general sentence and no parser details.
        QTest::newRow("answer that does not parse")
            << 200 << QByteArray("{\"id\": \"forty-one\"}")
            << QStringLiteral("Something went wrong. Please try again.");
        QTest::newRow("server fault")
            << 500 << QByteArray() << QString::fromUtf8(api_failure::kServerFault);
        const QString sentence = QStringLiteral("The attempt could not be read from the store. ");
        // Six times 46 characters is 276, which stays under the cut seen in the next row, so the
        // message must appear whole, down to its trailing space.
        QTest::newRow("server message of several lines")
            << 422 << QByteArray("{\"detail\": \"" + sentence.repeated(6).toUtf8() + "\"}")
            << sentence.repeated(6);
        // 1 << 20 is 1,048,576 letters without a space. The screen keeps 999 of them and adds an
        // ellipsis, 1000 characters in all, so a huge message cannot swamp the layout.
        QTest::newRow("a 1 MiB word")
            << 422 << QByteArray("{\"detail\": \"" + QByteArray(1 << 20, 'D') + "\"}")
            << QString(999, u'D') + QChar(0x2026);
    }
    // Loads once with the row's failure, checks the text and its geometry, then retries and
    // expects the graded attempt.
    void loadFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        m_b->server.script("GET", QStringLiteral("/practical-attempts/41"),
                           dev::Response::raw(status, body, "application/json"));
        QCoro::Task<QVariant> pushed =
            m_nav->push(makeAttemptScreen(m_nav, 41, QStringLiteral("Word basics"), 1800));
        Q_UNUSED(pushed);
        QVERIFY(zp::test::waitForVisible(QStringLiteral("attempt-load-error"), 5000,
                                         m_rig->window.get()));
        // A run without a break is given places to wrap.
        QCOMPARE(
            textOf(QStringLiteral("attempt-load-error"), m_rig->window.get()).remove(QChar(0x200B)),
            shown);
        // Sizes are measured and the picture taken only after the transition, when the layout is
        // final.
        QVERIFY(zp::test::waitUntil([this] { return !m_nav->isAnimating(); }));
        // Readable whole: across the column, as tall as its lines, and no pill saying "Loading".
        auto *error = zp::test::findVisibleAs<QLabel>(QStringLiteral("attempt-load-error"),
                                                      m_rig->window.get());
        QVERIFY(error);
        // The window is 900 wide, so a label of 600 or less would mean the text was squeezed into
        // a narrow column.
        QVERIFY2(error->width() > 600, qPrintable(QString::number(error->width())));
        // A wrapped label lower than heightForWidth() would cut off its last lines. The message
        // prints both numbers when this fails.
        QVERIFY2(error->height() >= error->heightForWidth(error->width()),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(error->height())
                                .arg(error->heightForWidth(error->width()))));
        QCOMPARE(pill(), QString());
        // The row's name becomes part of the file name: "backend busy" gives
        // attempt_load_error_backend_busy.
        QVERIFY(!zp::test::saveScreenshot(
                     m_rig->window.get(),
                     QStringLiteral("attempt_load_error_") +
                         QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'))
                     .isEmpty());
        // The scripted failure was spent on the first load, so this second request reaches the
        // backend's own attempt.
        QVERIFY(zp::test::click(QStringLiteral("attempt-load-retry"), m_rig->window.get()));
        QVERIFY(zp::test::waitForVisible(QStringLiteral("practical-result"), 5000,
                                         m_rig->window.get()));
        QCOMPARE(pill(), QStringLiteral("Graded"));
        // One failed load and one retry; a larger number would mean that the screen repeats
        // requests by itself.
        QCOMPARE(m_b->requests(QStringLiteral("/practical-attempts/41")), 2);
    }

    // The empty refusal stands for success, see heldRegrade().
    void retryGrading_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("answered processing") << QString();
        QTest::newRow("backend refuses") << "Grading is busy, try later.";
    }
    // Looks at the screen while the re-grade is still open, then lets the answer through and
    // checks that both outcomes end the retry.
    void retryGrading()
    {
        QFETCH(QString, refusal);
        QPointer<AttemptScreen> screen = openFailed();
        QVERIFY(screen);
        QVERIFY(!findVisible(QStringLiteral("attempt-error-message"), m_rig->window.get()));
        // Scripted before the press, so that the answer is already marked as held when the request
        // arrives.
        m_b->server.script("POST", QStringLiteral("/practical-attempts/41/re-evaluate"),
                           heldRegrade(refusal));
        auto *retry = zp::test::findVisibleAs<AppButton>(QStringLiteral("attempt-retry-grading"),
                                                         m_rig->window.get());
        QVERIFY(zp::test::click(retry));
        // Checked straight after the press, with no event loop in between: the button must lock
        // before the request is even sent.
        QVERIFY(retry->isBusy());
        QVERIFY(screen->isRetrying());
        QVERIFY(!zp::test::click(retry)); // busy: a second press cannot overlap
        // Wait until the request has reached the server, so that the release below has an answer
        // to let go.
        QTRY_COMPARE(m_b->server.heldCount(QStringLiteral("regrade")), 1);
        m_b->server.release(QStringLiteral("regrade"));
        if (refusal.isEmpty()) {
            QVERIFY(zp::test::waitForVisible(QStringLiteral("attempt-processing"), 5000,
                                             m_rig->window.get()));
        } else {
            // A refusal leaves the attempt as it was: the backend's sentence appears in a snack,
            // the failed view stays and the button can be pressed again.
            auto *snacks = m_rig->window->findChild<SnackHost *>();
            QTRY_COMPARE(snacks->currentText(), refusal);
            QVERIFY(!retry->isBusy());
            QVERIFY(findVisible(QStringLiteral("attempt-failed"), m_rig->window.get()));
        }
        QVERIFY(!screen->isRetrying());
        // Also confirms that the second press above sent nothing.
        QCOMPARE(
            m_b->server.log("POST", QStringLiteral("/practical-attempts/41/re-evaluate")).size(),
            1);
    }

    // Closes the screen while its re-grade is open. The late answer says "processing"; were it
    // stored, the tracker would take the attempt up again on behalf of a closed screen.
    void regradeAnswerAfterTheScreenIsGone()
    {
        QPointer<AttemptScreen> screen = openFailed();
        QVERIFY(screen);
        m_b->server.script("POST", QStringLiteral("/practical-attempts/41/re-evaluate"),
                           heldRegrade({}));
        QVERIFY(zp::test::click(QStringLiteral("attempt-retry-grading"), m_rig->window.get()));
        QTRY_COMPARE(m_b->server.heldCount(QStringLiteral("regrade")), 1);
        QVERIFY(m_nav->pop());
        // Wait for the real destruction, not just the pop, before the answer is let go; otherwise
        // the screen could still be there to receive it.
        QTRY_VERIFY(!screen);
        m_b->server.release(QStringLiteral("regrade"));
        // No request in flight means the answer has arrived. Running until idle then gives the
        // code waiting on it the chance to do its work, so the check below does not come too
        // early.
        QTRY_COMPARE(m_b->inFlight(), 0);
        QVERIFY(zp::test::runUntilIdle());
        // The answer of a closed screen is not handed to the tracker.
        const TrackedAttempts tracked = m_b->c().read(attemptTrackerProvider);
        QCOMPARE(tracked.find(41)->attempt.status, QStringLiteral("failed"));
    }

    // Opens the history of a set, checks the query it sends, and follows a row to the result.
    void historyRowsOpenTheAttempt()
    {
        SetSummary summary;
        summary.id = dev::PracticalRoutes::kOpenSet;
        summary.title = QStringLiteral("Word basics");
        summary.timeLimitSeconds = 1800;
        // Must equal the score the backend gives attempt 41, because the best badge goes only to a
        // row whose score matches this value.
        summary.bestScore = 36.5;
        QCoro::Task<QVariant> pushed = m_nav->push(makeAttemptHistoryScreen(m_nav, summary));
        Q_UNUSED(pushed);
        QVERIFY(
            zp::test::waitForVisible(QStringLiteral("attempt-row-41"), 5000, m_rig->window.get()));
        const auto asked = m_b->server.log("GET", QStringLiteral("/me/attempts"));
        QCOMPARE(asked.size(), 1);
        // The set id has to travel as a query item; 3 is the value of kOpenSet.
        QCOMPARE(asked[0].query.queryItemValue(QStringLiteral("set_id")), QStringLiteral("3"));
        QCOMPARE(asked[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
        QVERIFY(findVisible(QStringLiteral("attempt-row-41"), m_rig->window.get())
                    ->findChild<QWidget *>(QStringLiteral("best-badge")));
        // Press the row only when the history has stopped moving.
        QVERIFY(zp::test::waitUntil([this] { return !m_nav->isAnimating(); }));
        QVERIFY(zp::test::click(QStringLiteral("attempt-row-41"), m_rig->window.get()));
        QVERIFY(zp::test::waitForVisible(QStringLiteral("practical-result"), 5000,
                                         m_rig->window.get()));
        // The screen the navigator starts with, the history, and the attempt on top of it.
        QCOMPARE(m_nav->depth(), 3);
    }
};

// The main made here creates a QApplication, which widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAttemptBackend)
#include "test_attempt_backend.moc"
