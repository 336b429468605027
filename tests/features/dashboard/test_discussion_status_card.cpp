// The dashboard's discussion card: when it shows, what it reads for the credits and the marked
// records, and where its buttons lead.
#include "actions_fixture.h"
#include "dashboard_records.h"

#include "data/list_providers.h"
#include "features/dashboard/discussion_status_card.h"
#include "features/discussion/discussion_record_screen.h"
#include "features/shell/shell_state.h"
#include "kit/navigation/page.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "kit/widgets/tag_badge.h"
#include "ui/screen_providers.h"

#include <QtTest>

using namespace zp;
using namespace zp::test;

namespace {

// A record of the candidate: its post (-1: none), its score (-1: not marked), hours since it began.
struct Rec {
    qint64 id;
    qint64 post;
    double score;
    int hoursAgo;
};

// What the backend has; the card's provider reads it on every fetch.
struct History {
    // A fetch returns whatever is here at that moment. Changing the list notifies nobody, so a
    // test that changes it after the first fetch must also invalidate the provider.
    QList<DiscussionRecord> records;
    // Goes up by one on each run of the overridden provider, which lets the tests prove both that
    // a refetch happened and that none did.
    int fetches = 0;
};

// The list is taken by value so that the coroutine frame owns its copy; a reference could dangle
// or change under a later setRecords().
QCoro::Task<QList<DiscussionRecord>> serve(QList<DiscussionRecord> records)
{
    co_return records;
}

} // namespace

// QTest stores the column in a QVariant-like way by metatype, so addColumn and QFETCH need this
// list type declared, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<Rec>)

class TestDiscussionStatusCard : public QObject {
    Q_OBJECT

    std::shared_ptr<History> m_history;
    std::unique_ptr<ActionsFixture> m_f;

    // Replaces the whole history rather than adding to it. It reads the fixture's clock, so it can
    // only run after init() has built the fixture.
    void setRecords(const QList<Rec> &specs)
    {
        // Ages count back from the backend's clock, so that an expected text such as "3 h ago"
        // doesn't depend on when the test runs.
        const QDateTime now = m_f->backend->clock.now();
        m_history->records.clear();
        for (const Rec &s : specs) {
            DiscussionRecord r;
            r.id = s.id;
            // A negative value leaves the optional unset, which is how "no post" and "not marked"
            // reach the card. Zero is still a real score.
            if (s.post >= 0)
                r.postId = s.post;
            if (s.score >= 0)
                r.overallScore = s.score;
            r.status = QStringLiteral("completed");
            // Widened before multiplying, so the product is 64-bit: 48 hours become -172800
            // seconds.
            r.startedAt = now.addSecs(-qint64(s.hoursAgo) * 3600);
            m_history->records.append(r);
        }
    }

    // Puts a new card on the fixture's home widget, which is its Qt parent and deletes it; tests
    // keep only a plain pointer. The records are loaded asynchronously, so callers wait before
    // they check what depends on them.
    DiscussionStatusCard *card(const Dashboard &d)
    {
        if (!m_f->home->layout())
            (new QVBoxLayout(m_f->home))->addStretch(1);
        auto *column = static_cast<QVBoxLayout *>(m_f->home->layout());
        auto *c = new DiscussionStatusCard(d, DashboardActions(m_f->home, d), m_f->home);
        // The last item is the stretch, so count() - 1 inserts just above it: with only the
        // stretch present the card gets index 0 and stays at the top.
        column->insertWidget(column->count() - 1, c);
        return c;
    }

    // One post with the given discussion quota. The remainder is not clamped: 2 bought and 3 used
    // gives -1, which the overused row in reads_data() relies on.
    Dashboard dashboard(qint64 total, qint64 used, bool hasDiscussion = true)
    {
        PostSpec spec;
        spec.hasDiscussion = hasDiscussion;
        Dashboard d = dashboardOf({postOf(spec)});
        d.discussions = QuotaItem{total, used, total - used};
        return d;
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        // Set before each test function because QTest drops the pattern when a function ends. From
        // here on any warning, including one from building the fixture, fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // Must exist before the fixture, since the override below captures this pointer by value.
        // Each data row gets a new history, so the fetch count starts from zero.
        m_history = std::make_shared<History>();
        m_f = std::make_unique<ActionsFixture>(std::vector<zp::Override>{
            discussionHistoryProvider.overrideWith([history = m_history](zp::Ref) {
                ++history->fetches;
                return serve(history->records);
            }),
            postPageProvider.overrideWithValue(PostPageFactory([](QWidget *, qint64 id) {
                auto *page = new Page;
                // The id goes into the object name so that a test can tell which post was opened
                // without the real page.
                page->setObjectName(QStringLiteral("post-page-%1").arg(id));
                return static_cast<QWidget *>(page);
            }))});
        QVERIFY(m_f->startWithoutDashboard());
    }
    void cleanup()
    {
        // The fixture goes first, while the history its provider reads is still there.
        m_f.reset();
        m_history.reset();
    }

    void reads_data();
    void reads();
    void hidden_data();
    void hidden();
    void startRefetchesTheRecordsWhenTheLobbyCloses();
    void lastResultOpensTheLatestRecord();
    void topUpWithoutCreditsLeft();
    void followsTheRecordsInPlace();
    void newDashboardInPlace();
};

// Records belong to post 12 unless a row says otherwise, as that is the id of the post in
// dashboard(). The expected bar is used / total, held between 0 and 1.
void TestDiscussionStatusCard::reads_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("used");
    QTest::addColumn<QList<Rec>>("records");
    QTest::addColumn<QString>("band");
    QTest::addColumn<QColor>("bandColour");
    QTest::addColumn<QString>("credits");
    QTest::addColumn<double>("bar");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("buttons");

    const QString first = QStringLiteral("Your marks appear here after your first discussion.");
    const QStringList start{QStringLiteral("discussion-status-start")};
    const QStringList startAndLast{QStringLiteral("discussion-status-start"),
                                   QStringLiteral("discussion-status-last")};
    QTest::newRow("credits, nothing marked yet")
        << 5 << 2 << QList<Rec>{} << "Not started" << Palette::muted
        << "2 of 5 group discussions done" << 0.4 << first << start;
    // With a total of 0 there is no share to compute, so the bar is expected empty and the credits
    // line counts marked records instead. Start is still offered, not top up.
    QTest::newRow("no credits ever, one marked record")
        << 0 << 0 << QList<Rec>{{1, 12, 80, 5}} << "Strong" << Palette::green
        << "1 marked discussion" << 0.0 << "Last: 80 / 100 · 5 h ago" << startAndLast;
    QTest::newRow("no credits, two marked: plural and best")
        << 0 << 0 << QList<Rec>{{1, 12, 50, 1}, {2, 12, 60, 30}} << "Getting there"
        << Palette::amber << "2 marked discussions" << 0.0
        << "Last: 50 / 100 · 1 h ago · Best 60 / 100" << startAndLast;
    // 74.5 stays in the amber band, while the row with exactly 75 expects "Strong", so these two
    // rows pin the boundary.
    QTest::newRow("one marked 74.5 from 3 hours ago: no best part")
        << 5 << 1 << QList<Rec>{{1, 12, 74.5, 3}} << "Getting there" << Palette::amber
        << "1 of 5 group discussions done" << 0.2 << "Last: 74.5 / 100 · 3 h ago" << startAndLast;
    // The older record comes first in the list, so the latest has to be picked by start time and
    // not by position.
    QTest::newRow("the band follows the latest, not the best")
        << 5 << 2 << QList<Rec>{{2, 12, 80, 48}, {1, 12, 74.5, 3}} << "Getting there"
        << Palette::amber << "2 of 5 group discussions done" << 0.4
        << "Last: 74.5 / 100 · 3 h ago · Best 80 / 100" << startAndLast;
    // The record of post 99 is both newer and better than the other one, so if it leaked in, the
    // band, the detail and the best part would all change.
    QTest::newRow("another post's record is ignored, one without a post counts")
        << 3 << 1 << QList<Rec>{{1, 99, 90, 1}, {2, -1, 30, 2}} << "Needs practice" << Palette::red
        << "1 of 3 group discussions done" << 1.0 / 3 << "Last: 30 / 100 · 2 h ago" << startAndLast;
    QTest::newRow("an unmarked record neither counts nor is the latest")
        << 3 << 2 << QList<Rec>{{1, 12, -1, 1}, {2, 12, 75, 26}} << "Strong" << Palette::green
        << "2 of 3 group discussions done" << 2.0 / 3 << "Last: 75 / 100 · 1 d ago" << startAndLast;
    QTest::newRow("every credit used: top up instead of start")
        << 3 << 3 << QList<Rec>{} << "Not started" << Palette::muted
        << "3 of 3 group discussions done" << 1.0 << first
        << QStringList{QStringLiteral("discussion-status-topup")};
    // 3 / 2 would be 1.5; the bar is capped at 1 while the text keeps the real numbers.
    QTest::newRow("more used than bought: a full bar")
        << 2 << 3 << QList<Rec>{} << "Not started" << Palette::muted
        << "3 of 2 group discussions done" << 1.0 << first
        << QStringList{QStringLiteral("discussion-status-topup")};
}

void TestDiscussionStatusCard::reads()
{
    QFETCH(int, total);
    QFETCH(int, used);
    QFETCH(QList<Rec>, records);
    QFETCH(QString, band);
    QFETCH(QColor, bandColour);
    QFETCH(QString, credits);
    QFETCH(double, bar);
    QFETCH(QString, detail);
    QFETCH(QStringList, buttons);
    setRecords(records);
    DiscussionStatusCard *c = card(dashboard(total, used));
    QTRY_VERIFY(c->isVisible());
    auto *badge = findVisibleAs<TagBadge>(QStringLiteral("discussion-status-label"), c);
    QVERIFY(badge);
    QCOMPARE(badge->label(), band);
    QCOMPARE(badge->colour(), bandColour);
    QCOMPARE(textOf(QStringLiteral("discussion-status-credits"), c), credits);
    auto *shareBar = findVisibleAs<ShareBar>(QStringLiteral("discussion-status-bar"), c);
    QVERIFY(shareBar);
    QCOMPARE(shareBar->share(), bar);
    QCOMPARE(shareBar->colour(), Palette::blue);
    QCOMPARE(textOf(QStringLiteral("discussion-status-detail"), c), detail);
    // Collected in a fixed order and compared as a whole list, so a button that should be absent
    // fails the row as surely as a missing one.
    QStringList shown;
    for (const char *key :
         {"discussion-status-topup", "discussion-status-start", "discussion-status-last"})
        if (findVisible(QString::fromLatin1(key), c))
            shown.append(QString::fromLatin1(key));
    QCOMPARE(shown, buttons);
    // One row is enough for the picture. The tag is matched by its full text, so renaming the row
    // in reads_data() without this line silently drops the screenshot.
    if (QTest::currentDataTag() == QByteArrayLiteral("the band follows the latest, not the best")) {
        QVERIFY(waitUntilLaidOut(m_f->window.get()));
        QVERIFY(
            !saveScreenshot(m_f->window.get(), QStringLiteral("discussion-status-card")).isEmpty());
    }
}

void TestDiscussionStatusCard::hidden_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("hasDiscussion");
    QTest::addColumn<QList<Rec>>("records");
    QTest::newRow("no credits ever and nothing marked") << 0 << true << QList<Rec>{};
    QTest::newRow("no credits, only an unmarked record") << 0 << true << QList<Rec>{{1, 12, -1, 1}};
    QTest::newRow("no credits, only another post's marks")
        << 0 << true << QList<Rec>{{1, 7, 60, 1}};
    QTest::newRow("a post without discussion, whatever it has")
        << 5 << false << QList<Rec>{{1, 12, 60, 1}};
}

void TestDiscussionStatusCard::hidden()
{
    QFETCH(int, total);
    QFETCH(bool, hasDiscussion);
    QFETCH(QList<Rec>, records);
    setRecords(records);
    DiscussionStatusCard *c = card(dashboard(total, 0, hasDiscussion));
    // A card still waiting for its records could be hidden too, so the check only means something
    // after the fetch. The fetch is expected even for the post without discussion.
    QTRY_COMPARE(m_history->fetches, 1);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QVERIFY(c->isHidden());
}

void TestDiscussionStatusCard::startRefetchesTheRecordsWhenTheLobbyCloses()
{
    DiscussionStatusCard *c = card(dashboard(5, 1));
    QTRY_VERIFY(c->isVisible());
    QCOMPARE(m_history->fetches, 1);
    // Taken as a baseline, because the test cares about the change and not about how many fetches
    // the setup made.
    const qsizetype dashboards = m_f->dashboardFetches();
    QVERIFY(click(QStringLiteral("discussion-status-start"), c));
    auto *lobby = dynamic_cast<LobbyStandIn *>(m_f->nav->top());
    QVERIFY(lobby);
    QCOMPARE(lobby->room(), LobbyRoom::discussion);
    QCOMPARE(lobby->postId(), std::optional<qint64>(12));
    // Nothing is fetched while the lobby is open.
    QCOMPARE(m_history->fetches, 1);
    QVERIFY(m_f->nav->pop());
    QTRY_COMPARE(m_history->fetches, 2);
    // The dashboard is not watched here; the invalidation alone went out.
    QCOMPARE(m_f->dashboardFetches(), dashboards);
}

void TestDiscussionStatusCard::lastResultOpensTheLatestRecord()
{
    // The newer record, 2 hours old against 30, is second in the list and has the higher id, 8.
    setRecords({{7, 12, 55, 30}, {8, 12, 65, 2}});
    DiscussionStatusCard *c = card(dashboard(5, 2));
    QTRY_VERIFY(findVisible(QStringLiteral("discussion-status-last"), c));
    QVERIFY(click(QStringLiteral("discussion-status-last"), c));
    auto *screen = qobject_cast<DiscussionRecordScreen *>(m_f->nav->top());
    QVERIFY(screen);
    QCOMPARE(screen->record().id, 8);
}

void TestDiscussionStatusCard::topUpWithoutCreditsLeft()
{
    // Top up goes to the active post's page.
    DiscussionStatusCard *c = card(dashboard(2, 2));
    QTRY_VERIFY(c->isVisible());
    QVERIFY(click(QStringLiteral("discussion-status-topup"), c));
    QTRY_COMPARE(m_f->nav->depth(), 2);
    QCOMPARE(m_f->nav->top()->objectName(), QStringLiteral("post-page-12"));
}

void TestDiscussionStatusCard::followsTheRecordsInPlace()
{
    // No credits and nothing marked: no card, until a marked record arrives.
    DiscussionStatusCard *c = card(dashboard(0, 0));
    QTRY_COMPARE(m_history->fetches, 1);
    QVERIFY(c->isHidden());
    // Looked up with findChild because the card is still hidden. If the label were deleted and
    // rebuilt, the QPointer would turn null and the comparison below would fail.
    QPointer<QWidget> detail = c->findChild<QWidget *>(QStringLiteral("discussion-status-detail"));
    setRecords({{3, 12, 42, 4}});
    m_f->backend->c().invalidate(discussionHistoryProvider);
    QTRY_VERIFY(c->isVisible());
    QCOMPARE(textOf(QStringLiteral("discussion-status-credits"), c),
             QStringLiteral("1 marked discussion"));
    QCOMPARE(textOf(QStringLiteral("discussion-status-detail"), c),
             QStringLiteral("Last: 42 / 100 · 4 h ago"));
    // The same label, its text changed.
    QCOMPARE(c->findChild<QWidget *>(QStringLiteral("discussion-status-detail")), detail.data());
    QVERIFY(c->latest() && c->latest()->id == 3);
}

void TestDiscussionStatusCard::newDashboardInPlace()
{
    setRecords({{3, 12, 42, 4}});
    DiscussionStatusCard *c = card(dashboard(5, 2));
    QTRY_VERIFY(findVisible(QStringLiteral("discussion-status-start"), c));
    QPointer<QWidget> credits = findVisible(QStringLiteral("discussion-status-credits"), c);

    const Dashboard usedUp = dashboard(5, 5);
    c->setDashboard(usedUp, DashboardActions(m_f->home, usedUp));
    // Compared without waiting: setDashboard() has to update the card before it returns.
    QCOMPARE(textOf(QStringLiteral("discussion-status-credits"), c),
             QStringLiteral("5 of 5 group discussions done"));
    QCOMPARE(findVisible(QStringLiteral("discussion-status-credits"), c), credits.data());
    auto *bar = findVisibleAs<ShareBar>(QStringLiteral("discussion-status-bar"), c);
    QVERIFY(bar);
    QCOMPARE(bar->share(), 1.0);
    // In its place, between the credits and the detail.
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QVERIFY(bar->y() > credits->y());
    QVERIFY(bar->y() < findVisible(QStringLiteral("discussion-status-detail"), c)->y());
    QVERIFY(findVisible(QStringLiteral("discussion-status-topup"), c));
    QVERIFY(!findVisible(QStringLiteral("discussion-status-start"), c));
    // The records are not fetched again for a new dashboard.
    QCOMPARE(m_history->fetches, 1);
    QCOMPARE(textOf(QStringLiteral("discussion-status-detail"), c),
             QStringLiteral("Last: 42 / 100 · 4 h ago"));

    // A post without discussion: the card goes.
    const Dashboard without = dashboard(5, 5, false);
    // Hidden at once, although the marked record and the five bought credits are still there.
    c->setDashboard(without, DashboardActions(m_f->home, without));
    QVERIFY(c->isHidden());
}

QTEST_MAIN(TestDiscussionStatusCard)
#include "test_discussion_status_card.moc"
