// The dashboard's ways out against the development backend: opening a set on every path, the
// refresh when a pushed route ends, the lobby, the post page and the attempt screens.
#include "actions_fixture.h"

#include "features/catalog/post_detail_screen.h"
#include "features/dashboard/dashboard_actions.h"
#include "features/practical/attempt_history.h"
#include "features/practical/attempt_screen.h"
#include "features/practical/practical_exam_screen.h"
#include "features/shell/shell_state.h"
#include "ui/screen_providers.h"

#include <QtTest>

using namespace zp;
using namespace zp::test;

namespace {

// Searches the sets of every post and returns the first match, or nullptr when no post lists the
// id. The pointer leads into `d`, so keep that dashboard in a variable for as long as the set is
// used; a temporary would leave it dangling.
const SetSummary *findSet(const Dashboard &d, qint64 id)
{
    for (const PostPackage &p : d.posts) {
        for (const SetSummary &s : p.sets) {
            if (s.id == id)
                return &s;
        }
    }
    return nullptr;
}

} // namespace

// The base class makes a new fixture for each test and each data row, so scripted answers and
// request counts never carry over. Most tests start an action, look at what the navigator shows
// while the action is still pending, then end that page and wait for the action to finish.
class TestDashboardActions : public ActionsSuite {
    Q_OBJECT

    DashboardActions actions() { return DashboardActions(m_f->home, m_f->dashboard()); }
    Section section() { return m_f->backend->c().read(shellProvider).section; }
    // The suite's `init` turns every warning into a failure, so a test that provokes this one must
    // call this before the request is answered. Qt also fails the test if the announced message
    // never comes.
    static void expectParseFailureLogged()
    {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Loading the set failed: ")));
    }

private Q_SLOTS:
    void openSet_data();
    void openSet();
    void spinnerCannotBeDismissed();
    void callerClosedDuringRequest();
    void refreshWhenRouteEnds_data();
    void refreshWhenRouteEnds();
    void runNextTopUpOpensThePostPage();
    void openPostPageWithoutAnyPost();
    void lobby_data();
    void lobby();
    void openRecent_data();
    void openRecent();
    void viewAttemptAndHistory();
};

void TestDashboardActions::openSet_data()
{
    QTest::addColumn<qint64>("setId");
    QTest::addColumn<qint64>("practicalsLeft");
    QTest::addColumn<int>("scriptedStatus"); // 0: the backend's own answer
    QTest::addColumn<QByteArray>("scriptedBody");
    QTest::addColumn<int>("setRequests");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<bool>("postPage");
    QTest::addColumn<bool>("examPushed");
    QTest::addColumn<bool>("dashboardFetched");

    // Five practicals are left here, so only the lock can be what stops set 4 from opening.
    QTest::newRow("locked: the post page, no request")
        << qint64(4) << qint64(5) << 0 << QByteArray() << 0 << QString() << true << false << false;
    QTest::newRow("used up: the snack, no request")
        << qint64(3) << qint64(0) << 0 << QByteArray() << 0
        << QStringLiteral(
               "You have used all the practical sets for Computer Operator. Top up to add more.")
        << false << false << false;
    // The refusal is recognised and not shown as a snack, although it carries a message: the
    // dashboard is fetched again and the post page opens.
    QTest::newRow("not subscribed: dashboard again, then the post page")
        << qint64(3) << qint64(5) << 403
        << QByteArray(R"({"detail":{"message":"Buy a plan to open this set.",)"
                      R"("code":"not_subscribed"}})")
        << 1 << QString() << true << false << true;
    QTest::newRow("server error: its message")
        << qint64(3) << qint64(5) << 500 << QByteArray(R"({"detail":"boom"})") << 1
        << QStringLiteral("boom") << false << false << false;
    // The status is a success, but the id is text where a number belongs, so the failure comes
    // from reading the answer.
    QTest::newRow("an answer that does not parse: the general message")
        << qint64(3) << qint64(5) << 200 << QByteArray(R"({"id":"three"})") << 1
        << DashboardActions::unexpectedFailureText() << false << false << false;
    // The last column is false because it describes the time while the exam page is still open.
    // The fetch that follows its end is checked at the bottom of `openSet`.
    QTest::newRow("open: the exam page, the dashboard once it ends")
        << qint64(3) << qint64(5) << 0 << QByteArray() << 1 << QString() << false << true << false;
}

void TestDashboardActions::openSet()
{
    QFETCH(qint64, setId);
    QFETCH(qint64, practicalsLeft);
    QFETCH(int, scriptedStatus);
    QFETCH(QByteArray, scriptedBody);
    QFETCH(int, setRequests);
    QFETCH(QString, snack);
    QFETCH(bool, postPage);
    QFETCH(bool, examPushed);
    QFETCH(bool, dashboardFetched);

    Dashboard d = m_f->dashboard();
    // Changes only the copy given to the actions. The backend keeps its own count, so the row with
    // none left tests the check made before the request.
    d.practicals.remaining = practicalsLeft;
    const SetSummary *set = findSet(d, setId);
    QVERIFY(set);
    if (scriptedStatus != 0)
        m_f->backend->server.script("GET", QStringLiteral("/sets/{id}"),
                                    scripted(scriptedStatus, scriptedBody));
    if (snack == DashboardActions::unexpectedFailureText())
        expectParseFailureLogged();
    // Loading the dashboard in the fixture has already made requests, so the tests compare with a
    // count taken beforehand, not with zero.
    const qsizetype fetchesBefore = m_f->dashboardFetches();

    auto done = start(DashboardActions(m_f->home, d).openSet(*d.activePost(), *set));
    // A path that pushes a page leaves the action pending until that page ends, so waiting for
    // `done` alone would time out there. A second page or a snack also counts as having arrived.
    QVERIFY(
        waitUntil([&] { return done->done || m_f->nav->depth() > 1 || m_f->snacks->isShowing(); }));
    // The spinner is a dialog too, and it may still be closing when the page or snack appears.
    QVERIFY(waitUntil([&] { return m_f->dialogs->count() == 0; }));

    QCOMPARE(m_f->setFetches(setId), setRequests);
    QCOMPARE(m_f->snacks->isShowing() ? m_f->snacks->currentText() : QString(), snack);
    auto *post = qobject_cast<PostDetailScreen *>(m_f->nav->top());
    QCOMPARE(post != nullptr, postPage);
    if (post)
        QCOMPARE(post->postId(), d.activePost()->id);
    // The post page is pushed on top of the dashboard; the shell does not move to another section.
    QCOMPARE(section(), Section::dashboard);
    auto *exam = qobject_cast<PracticalExamScreen *>(m_f->nav->top());
    QCOMPARE(exam != nullptr, examPushed);
    QVERIFY(!done->failed());
    if (dashboardFetched)
        QTRY_COMPARE(m_f->dashboardFetches(), fetchesBefore + 1);
    else
        QCOMPARE(m_f->dashboardFetches(), fetchesBefore);

    // Whichever page was pushed, its removal must finish the action and cause one more fetch. In
    // the row without a subscription the count goes from n to n + 1 before the page is shown, and
    // to n + 2 after it ends, which is why the count is read again here.
    if (QWidget *pushed = exam ? static_cast<QWidget *>(exam) : post) {
        QVERIFY(!done->done);
        const qsizetype fetchesShown = m_f->dashboardFetches();
        QVERIFY(m_f->nav->remove(pushed));
        QTRY_VERIFY(done->done);
        QTRY_COMPARE(m_f->dashboardFetches(), fetchesShown + 1);
    } else {
        QTRY_VERIFY(done->done);
    }
}

void TestDashboardActions::spinnerCannotBeDismissed()
{
    // The tagged answer stays on the server until it is released, which keeps the request pending
    // and the spinner up. Its empty object does not parse as a set, so the action ends with the
    // general message.
    dev::Response held = dev::Response::json(nlohmann::ordered_json::object());
    held.holdTag = QStringLiteral("set");
    m_f->backend->server.script("GET", QStringLiteral("/sets/{id}"), held);
    expectParseFailureLogged();
    const Dashboard d = m_f->dashboard();
    auto done = start(actions().openSet(*d.activePost(), *findSet(d, 3)));
    // Only once the server holds the answer is the request certain to be in flight.
    QVERIFY(waitUntil([&] { return m_f->backend->server.heldCount(QStringLiteral("set")) == 1; }));
    QWidget *spinner = waitForVisible(QStringLiteral("open-set-spinner"), 5000, m_f->window.get());
    QVERIFY(spinner);
    // Neither Escape nor a click near the corner of the dialog host may close the spinner; only
    // the answer does.
    QTest::keyClick(spinner, Qt::Key_Escape);
    QTest::mouseClick(m_f->dialogs, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(m_f->dialogs->count(), 1);
    m_f->backend->server.release(QStringLiteral("set"));
    QTRY_COMPARE(m_f->dialogs->count(), 0);
    QTRY_VERIFY(done->done);
    QCOMPARE(m_f->snacks->currentText(), DashboardActions::unexpectedFailureText());
}

void TestDashboardActions::callerClosedDuringRequest()
{
    // Not subscribed would refresh and leave for the post page: nothing of it may happen.
    dev::Response notSubscribed =
        scripted(403, R"({"detail":{"message":"Buy a plan.","code":"not_subscribed"}})");
    // Holding the answer makes room to delete the calling page between the request and its reply.
    notSubscribed.holdTag = QStringLiteral("set");
    m_f->backend->server.script("GET", QStringLiteral("/sets/{id}"), notSubscribed);
    const Dashboard d = m_f->dashboard();
    const qsizetype fetchesBefore = m_f->dashboardFetches();
    auto done = start(actions().openSet(*d.activePost(), *findSet(d, 3)));
    QVERIFY(waitUntil([&] { return m_f->backend->server.heldCount(QStringLiteral("set")) == 1; }));
    QCOMPARE(m_f->dialogs->count(), 1);

    // The page goes first and the answer comes second. The action must notice this when it
    // resumes, close its spinner and still finish.
    delete m_f->home.data();
    m_f->backend->server.release(QStringLiteral("set"));
    QTRY_VERIFY(done->done);
    QCOMPARE(m_f->dialogs->count(), 0);
    // Nothing else: no snack, no refresh, no post page.
    QVERIFY(!m_f->snacks->isShowing());
    QCOMPARE(section(), Section::dashboard);
    QCOMPARE(m_f->dashboardFetches(), fetchesBefore);
}

void TestDashboardActions::refreshWhenRouteEnds_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("closed") << false;
    QTest::newRow("replaced by another screen") << true;
}

// A plain widget is pushed, which fetches nothing itself, so the one extra dashboard request must
// come from `push` when the route ends.
void TestDashboardActions::refreshWhenRouteEnds()
{
    QFETCH(bool, replace);
    const qsizetype fetchesBefore = m_f->dashboardFetches();
    auto *screen = new QWidget;
    auto done = start(actions().push(screen));
    QTRY_COMPARE(m_f->nav->top(), screen);
    QVERIFY(!done->done);
    QCOMPARE(m_f->dashboardFetches(), fetchesBefore);
    if (replace) {
        auto *next = new QWidget;
        (void)m_f->nav->replace(screen, next);
        // The action finishes although another page now covers the dashboard: what counts is the
        // end of its own route, not the return to the first page.
        QTRY_VERIFY(done->done);
        QCOMPARE(m_f->nav->top(), next);
    } else {
        QVERIFY(m_f->nav->pop());
        QTRY_VERIFY(done->done);
    }
    QTRY_COMPARE(m_f->dashboardFetches(), fetchesBefore + 1);
}

void TestDashboardActions::runNextTopUpOpensThePostPage()
{
    NextAction topUp;
    topUp.kind = NextKind::topUp;
    // `dashboard()` returns a temporary, so the post is copied within this statement.
    topUp.post = *m_f->dashboard().activePost();
    auto done = start(actions().runNext(topUp));
    QTRY_COMPARE(m_f->nav->depth(), 2);
    auto *post = qobject_cast<PostDetailScreen *>(m_f->nav->top());
    QVERIFY(post);
    QCOMPARE(post->postId(), topUp.post->id);
    QCOMPARE(section(), Section::dashboard);
    // Counted with the post page already open, so that only the fetch caused by closing it is
    // measured.
    const qsizetype fetchesBefore = m_f->dashboardFetches();
    QVERIFY(!done->done);
    QVERIFY(m_f->nav->pop());
    QTRY_VERIFY(done->done);
    QTRY_COMPARE(m_f->dashboardFetches(), fetchesBefore + 1);
}

void TestDashboardActions::openPostPageWithoutAnyPost()
{
    Dashboard d = m_f->dashboard();
    // The posts stay listed and only the active one is cleared. That is enough to send the user to
    // the explore section instead; no page is pushed, so the action ends at once without a
    // refresh.
    d.activePostId.reset();
    const qsizetype fetchesBefore = m_f->dashboardFetches();
    auto done = start(DashboardActions(m_f->home, d).openPostPage());
    QTRY_VERIFY(done->done);
    QCOMPARE(section(), Section::explore);
    QCOMPARE(m_f->nav->depth(), 1);
    QCOMPARE(m_f->dashboardFetches(), fetchesBefore);
}

void TestDashboardActions::lobby_data()
{
    QTest::addColumn<bool>("interview");
    QTest::addColumn<bool>("withActivePost");
    QTest::addColumn<bool>("givenPost");
    QTest::addColumn<qint64>("expectedPostId"); // -1: none
    QTest::newRow("interview, the active post") << true << true << false << qint64(12);
    QTest::newRow("interview, no active post") << true << false << false << qint64(-1);
    QTest::newRow("discussion, the active post") << false << true << false << qint64(12);
    // No post is active in this row, so the 7 can only come from the post handed in.
    QTest::newRow("discussion, a given post") << false << false << true << qint64(7);
}

void TestDashboardActions::lobby()
{
    QFETCH(bool, interview);
    QFETCH(bool, withActivePost);
    QFETCH(bool, givenPost);
    QFETCH(qint64, expectedPostId);
    Dashboard d = m_f->dashboard();
    if (!withActivePost)
        d.activePostId.reset();
    std::optional<PostPackage> post;
    if (givenPost)
        post = d.posts.at(1);
    const DashboardActions a(m_f->home, d);
    auto done = start(interview ? a.enterInterview(post) : a.enterDiscussion(post));
    // There is no wait before this: the lobby must already be on top when the call to start the
    // action returns.
    auto *lobby = dynamic_cast<LobbyStandIn *>(m_f->nav->top());
    QVERIFY(lobby);
    QCOMPARE(lobby->room(), interview ? LobbyRoom::interview : LobbyRoom::discussion);
    // Turns a missing post into the table's -1, so that one comparison covers both cases.
    QCOMPARE(lobby->postId().value_or(-1), expectedPostId);
    QCOMPARE(textOf(QStringLiteral("lobby-title"), lobby),
             interview ? QStringLiteral("Mock interview") : QStringLiteral("Group discussion"));
    const qsizetype fetchesBefore = m_f->dashboardFetches();
    QVERIFY(m_f->nav->pop());
    QTRY_VERIFY(done->done);
    QTRY_COMPARE(m_f->dashboardFetches(), fetchesBefore + 1);
}

void TestDashboardActions::openRecent_data()
{
    QTest::addColumn<std::optional<qint64>>("attemptId");
    QTest::addColumn<std::optional<qint64>>("setId");
    QTest::addColumn<QString>("title"); // empty: nothing opens
    // Set 3 is on the dashboard, so its own title wins over the one stored in the activity. Set 99
    // in the next row is not, and the activity's title is used.
    QTest::newRow("a listed set gives its title")
        << std::optional<qint64>(41) << std::optional<qint64>(3)
        << QStringLiteral("Files and letters");
    QTest::newRow("a set no longer listed: the activity's title")
        << std::optional<qint64>(41) << std::optional<qint64>(99)
        << QStringLiteral("Old practical");
    QTest::newRow("no attempt id: nothing")
        << std::optional<qint64>() << std::optional<qint64>(3) << QString();
}

void TestDashboardActions::openRecent()
{
    QFETCH(std::optional<qint64>, attemptId);
    QFETCH(std::optional<qint64>, setId);
    QFETCH(QString, title);
    RecentActivity activity;
    activity.kind = QStringLiteral("practical");
    // Differs from the title of set 3 on purpose, to make visible which of the two sources was
    // used.
    activity.title = QStringLiteral("Old practical");
    activity.attemptId = attemptId;
    activity.setId = setId;
    auto done = start(actions().openRecent(activity));
    // Without an attempt id there is nothing to show: the action finishes and the first page stays
    // alone.
    if (title.isEmpty()) {
        QTRY_VERIFY(done->done);
        QCOMPARE(m_f->nav->depth(), 1);
        return;
    }
    auto *screen = qobject_cast<AttemptScreen *>(m_f->nav->top());
    QVERIFY(screen);
    QCOMPARE(screen->attemptId(), *attemptId);
    // Only the part before the first separator is compared, since the heading goes on after the
    // title.
    QCOMPARE(textOf(QStringLiteral("attempt-title"), screen).section(QStringLiteral(" · "), 0, 0),
             title);
    QVERIFY(m_f->nav->pop());
    QTRY_VERIFY(done->done);
}

void TestDashboardActions::viewAttemptAndHistory()
{
    const Dashboard d = m_f->dashboard();
    // A copy, so both actions below can use the set without a pointer into `d`.
    const SetSummary set = *findSet(d, 3);
    auto viewing = start(actions().viewAttempt(set, 41));
    auto *attempt = qobject_cast<AttemptScreen *>(m_f->nav->top());
    QVERIFY(attempt);
    QCOMPARE(attempt->attemptId(), qint64(41));
    // The attempt page has to be gone before the history is opened, so that each action is seen to
    // end with its own page.
    QVERIFY(m_f->nav->pop());
    QTRY_VERIFY(viewing->done);

    auto listing = start(actions().history(set));
    QVERIFY(qobject_cast<AttemptHistoryScreen *>(m_f->nav->top()));
    QCOMPARE(textOf(QStringLiteral("history-title"), m_f->nav->top()),
             QStringLiteral("Files and letters · Your attempts"));
    QVERIFY(m_f->nav->pop());
    QTRY_VERIFY(listing->done);
}

// The class with `Q_OBJECT` is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestDashboardActions)
#include "test_dashboard_actions.moc"
