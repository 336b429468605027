// The dashboard section against the development backend: what it shows in each state of the
// fetch, the layout of its content at each breakpoint, the credits, and which cards a new
// dashboard keeps.
#include "actions_fixture.h"
#include "dashboard_records.h"

#include "data/attempt_tracker.h"
#include "data/auth_provider.h"
#include "data/providers.h"
#include "features/dashboard/card_slot.h"
#include "features/dashboard/dashboard_body.h"
#include "features/dashboard/dashboard_header.h"
#include "features/dashboard/hero_row.h"
#include "features/dashboard/next_action_card.h"
#include "features/dashboard/quota_banner.h"
#include "features/dashboard/readiness_card.h"
#include "features/dashboard/readiness_ring.h"
#include "features/dashboard/todays_plan.h"
#include "features/shell/app_shell.h"
#include "features/shell/shell_state.h"
#include "kit/keyboard_scroll.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "ui/screen_providers.h"
#include "ui/upcoming_exams.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <QtTest>
#include <algorithm>
#include <map>

using namespace zp;
using namespace zp::test;

namespace {

// Decodes each literal as UTF-8 and keeps the order given. The data tables below use it for object
// names, and `credits()` for the tile texts it compares as one whole list.
QStringList utf8List(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// Every widget under `root`, so that a refresh can be checked for widgets made or dropped.
QList<QPointer<QWidget>> widgetsUnder(QWidget *root)
{
    // QPointer reads as null once its widget is destroyed, so the list can outlive a refresh
    // without dangling. `findChildren` goes down all levels but leaves out `root` itself.
    QList<QPointer<QWidget>> all;
    for (QWidget *w : root->findChildren<QWidget *>())
        all.append(w);
    return all;
}

// True for an empty list as well, and blind to widgets that were added. A caller that wants
// "nothing changed" compares the counts too, as `refreshRebuildsNothing` does.
bool allAlive(const QList<QPointer<QWidget>> &widgets)
{
    return std::all_of(widgets.cbegin(), widgets.cend(),
                       [](const QPointer<QWidget> &w) { return !w.isNull(); });
}

// Finds hidden widgets too, which the gap tests need: they ask a slot that takes no room for its
// `isVisible()`. Null when no widget has the name.
QWidget *child(QWidget *root, const char *name)
{
    return root->findChild<QWidget *>(QLatin1String(name));
}

// The size of the first resize each named widget is sent.
class FirstSizes final : public QObject {
public:
    explicit FirstSizes(QStringList names) : m_names(std::move(names))
    {
        // The filter sits on the application because the widgets it watches do not exist yet. It
        // has to be made before them, or their first resize goes by unrecorded.
        qApp->installEventFilter(this);
    }
    ~FirstSizes() override { qApp->removeEventFilter(this); }
    // A name that was never resized gives an invalid QSize of -1 by -1, which equals no laid-out
    // widget's size, so a missing record fails the comparison instead of passing it.
    [[nodiscard]] QSize of(const QString &name) const { return m_sizes.value(name); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QString name = watched->objectName();
        // Later resizes of a name are ignored. The record is kept by name and not by object, so a
        // second widget with the same name would not replace the first one's size.
        if (event->type() == QEvent::Resize && m_names.contains(name) && !m_sizes.contains(name))
            m_sizes.insert(name, static_cast<QResizeEvent *>(event)->size());
        // Returning false lets the event go on to its widget; true would swallow it and stop the
        // layout under test.
        return false;
    }

private:
    QStringList m_names;
    QHash<QString, QSize> m_sizes;
};

// The smallest answer of the backend that still has each field the tests rely on: all quotas zero,
// all lists empty but `posts`. Without a value for `active` the post id goes out as a default-made
// Json.
Json minimalDashboard(Json posts, std::optional<qint64> active)
{
    return {{"user", {{"id", 1}, {"email", "a@b.c"}, {"full_name", "Asha"}, {"role", "candidate"}}},
            {"active_post_id", active ? Json(*active) : Json()},
            {"subscriptions", Json::array()},
            {"interviews", {{"total", 0}, {"used", 0}, {"remaining", 0}}},
            {"practicals", {{"total", 0}, {"used", 0}, {"remaining", 0}}},
            {"discussions", {{"total", 0}, {"used", 0}, {"remaining", 0}}},
            {"mastery", Json::array()},
            {"posts", std::move(posts)},
            {"recent", Json::array()},
            {"upcoming", Json::array()}};
}

// Slug and name follow from the id, so post 7 is "post-7" and "Post 7". Id 12 alone is subscribed,
// which lets a test set a subscribed post beside one that is not.
Json postJson(qint64 id, Json sets)
{
    return {{"id", id},
            {"slug", "post-" + std::to_string(id)},
            {"name", "Post " + std::to_string(id)},
            {"subscribed", id == 12},
            {"plans", Json::array()},
            {"sets", std::move(sets)}};
}

// `latest` goes in as it is. Its "status" is what `processingAttemptsAreTracked` varies to tell an
// attempt to follow from a finished one.
Json setJson(qint64 id, Json latest)
{
    return {{"id", id},
            {"title", "Set " + std::to_string(id)},
            {"time_limit_seconds", 600},
            {"task_count", 1},
            {"max_score", 10},
            {"locked", false},
            {"latest_attempt", std::move(latest)}};
}

} // namespace

// Tests that need the fetch place a `DashboardBody` in the fixture's home; those about layout
// alone build a `DashboardContent` from a `Dashboard` value and give it an exact width. An answer
// scripted for the first fetch has to be set before `body()`, as the placed widget asks for the
// dashboard without being told to.
class TestDashboardBody : public ActionsSuite {
    Q_OBJECT

public:
    TestDashboardBody() : ActionsSuite(Start::withoutDashboard) {}

private:
    template <class W> W *place(W *widget)
    {
        // The layout is made on the first call and used again after that. Without margins a placed
        // widget gets the whole of home, which the tests that compare widths with the window's
        // depend on.
        if (!m_f->home->layout()) {
            auto *layout = new QVBoxLayout(m_f->home);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        m_f->home->layout()->addWidget(widget);
        // A child added to a parent already on screen is not visible until shown. Doing it here
        // lets `firstLoadSpinsThenShowsThePost` look for the spinner straight away.
        widget->show();
        return widget;
    }
    DashboardBody *body() { return place(new DashboardBody(m_f->home)); }
    Dashboard seeded()
    {
        m_f->backend->c().watch(dashboardProvider, m_f->window.get(), [](const auto &) {});
        // On a timeout this returns a default `Dashboard`, since QVERIFY cannot be used in a
        // function that returns a value. Tests that depend on the seeded data therefore check
        // `activePost()` or wait for named cards themselves.
        if (!waitUntil([this] { return m_f->backend->c().read(dashboardProvider).hasValue(); }))
            return {};
        return m_f->dashboard();
    }
    DashboardContent *content(const Dashboard &d, int width)
    {
        // The content is a child of home but in no layout, so it keeps the width it is resized to,
        // even one wider than the window. The tests delete it at their end; if a check fails
        // before that, home still owns it.
        auto *c = new DashboardContent(d, width, m_f->home);
        // Told and given the same width, so it need not be arranged a second time. The height is
        // generous so that the cards have room to stack.
        c->resize(width, 2400);
        c->show();
        return c;
    }

private Q_SLOTS:
    // Qt Test runs the private slots in the order declared here. A slot ending in `_data` is no
    // test of its own: it fills the table for the slot with the same name, which then runs once
    // for each row.
    void firstLoadSpinsThenShowsThePost();
    void firstLayoutIsAtTheShownWidth();
    void slotFilledOffScreenIsLaidOutWhenShown();
    void refreshKeepsTheShownDashboard();
    void anotherPostSpins();
    void failureShowsRetryThatFetchesAgain();
    void failureDetailsShowAScreenfulAtMost_data();
    void failureDetailsShowAScreenfulAtMost();
    void noActivePostShowsExplore();
    void facts_data();
    void facts();
    void columns_data();
    void columns();
    void windowWidths_data();
    void windowWidths();
    void breakpoints_data();
    void breakpoints();
    void planTilesLineUp_data();
    void planTilesLineUp();
    void heroWithoutAction_data();
    void heroWithoutAction();
    void credits_data();
    void credits();
    void topUpOpensThePostPage_data();
    void topUpOpensThePostPage();
    void refreshRebuildsNothing();
    void changedDataSwapsOnlyItsCards_data();
    void changedDataSwapsOnlyItsCards();
    void processingAttemptsAreTracked();
    void aboutPostTakesNoGap();
    void emptyCardsTakeNoGap();
    void sectionSwitchKeepsTheDashboard();
    void paymentNoticesScrollWithThePage();
    void everyStopShowsItsFocus();
    void noticesAsWideAsTheCards_data();
    void noticesAsWideAsTheCards();
};

// A card put in a slot of a page not shown yet is laid out at the page's width once it shows.
void TestDashboardBody::slotFilledOffScreenIsLaidOutWhenShown()
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *slot = new CardSlot(QStringLiteral("slot"), &page, QMargins(12, 4, 12, 4));
    column->addWidget(slot);
    // The stretch takes the height left over, so the slot stays as tall as its card asks for.
    column->addStretch(1);
    auto *card = new QWidget;
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(card);
    bar->setFixedHeight(30);
    inside->addWidget(bar);
    // The card goes in while the page is still hidden and has no real size, which is the case
    // under test.
    slot->setCard(card);
    // `isHidden()` tells whether the slot itself was hidden. `isVisible()` would be false here
    // whatever the slot did, because its page is not shown yet.
    QVERIFY(!slot->isHidden());
    page.resize(500, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The slot is as tall as the bar and its own margins: 30 + 4 + 4 = 38. The card inside is 500
    // - 12 - 12 = 476 wide and starts at (12, 4).
    QCOMPARE(slot->geometry(), QRect(0, 0, 500, 38));
    QCOMPARE(card->geometry(), QRect(12, 4, 476, 30));
    QCOMPARE(bar->geometry(), QRect(0, 0, 476, 30));
}

void TestDashboardBody::firstLoadSpinsThenShowsThePost()
{
    DashboardBody *b = body();
    // Looked for without a wait: the spinner has to be there as soon as the body is, before any
    // answer has come in.
    QVERIFY(findVisible(QStringLiteral("dashboard-loading"), b));
    QVERIFY(waitForVisible(QStringLiteral("dashboard-content"), 5000, b));
    QVERIFY(!findVisible(QStringLiteral("dashboard-loading"), b));
    QCOMPARE(textOf(QStringLiteral("dashboard-post"), b), QStringLiteral("Computer Operator"));
    QVERIFY(findVisible(QStringLiteral("todays-plan"), b));
}

// The cards that arrange themselves by their width are told it before the first layout: the
// first size each is given is the one it keeps, not one measured for another arrangement.
void TestDashboardBody::firstLayoutIsAtTheShownWidth()
{
    const QStringList names{QStringLiteral("dashboard-hero"), QStringLiteral("next-action"),
                            QStringLiteral("todays-plan"), QStringLiteral("dashboard-credits")};
    // Made before `body()`, so that it sees the first resize of each card.
    const FirstSizes first(names);
    m_f->window->resize(1280, 1700);
    DashboardBody *b = body();
    QVERIFY(waitForVisible(QStringLiteral("dashboard-content"), 5000, b));
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    for (const QString &name : names) {
        QWidget *w = findVisible(name, b);
        QVERIFY2(w, qPrintable(name));
        // A card arranged first for some other width would have a first size that differs from the
        // one it ends with. A card that was never resized fails here too.
        QCOMPARE(first.of(name), w->size());
    }
}

void TestDashboardBody::refreshKeepsTheShownDashboard()
{
    DashboardBody *b = body();
    // A QPointer, so that a content deleted during the refresh shows up as null in the check
    // below.
    QPointer<QWidget> first = waitForVisible(QStringLiteral("dashboard-content"), 5000, b);
    QVERIFY(first);
    const qsizetype fetches = m_f->dashboardFetches();
    QVERIFY(click(QStringLiteral("dashboard-refresh"), b));
    QVERIFY(m_f->backend->c().read(dashboardProvider).isReloading());
    // While the new one is fetched the old content stays and nothing spins.
    QVERIFY(first && first->isVisible());
    QVERIFY(!findVisible(QStringLiteral("dashboard-loading"), b));
    // The event loop runs here until the answer is in; the checks before this line see the state
    // while the fetch is still going on.
    QTRY_VERIFY(!m_f->backend->c().read(dashboardProvider).isLoading());
    // One click is one request, no more: a second listener that fetched again would show up in
    // this count.
    QCOMPARE(m_f->dashboardFetches(), fetches + 1);
    QVERIFY(waitForVisible(QStringLiteral("dashboard-content"), 5000, b));
    QVERIFY(!findVisible(QStringLiteral("dashboard-loading"), b));
}

void TestDashboardBody::anotherPostSpins()
{
    DashboardBody *b = body();
    QVERIFY(waitForVisible(QStringLiteral("dashboard-content"), 5000, b));
    // A change of post makes the provider reload just as a refresh does, but what is on screen
    // belongs to another post. So here the spinner is expected, where
    // `refreshKeepsTheShownDashboard` expects none.
    m_f->backend->c().read(activePostIdProvider.notifier()).set(7);
    QVERIFY(m_f->backend->c().read(dashboardProvider).isReloading());
    QVERIFY(findVisible(QStringLiteral("dashboard-loading"), b));
    QTRY_COMPARE(textOf(QStringLiteral("dashboard-post"), b), QStringLiteral("Nayab Subba"));
    QVERIFY(!findVisible(QStringLiteral("dashboard-loading"), b));
}

void TestDashboardBody::failureShowsRetryThatFetchesAgain()
{
    // The scripted error answers one request. The retry further down is not scripted, so it gets
    // the backend's own dashboard.
    m_f->backend->server.script("GET", QStringLiteral("/me/dashboard"),
                                dev::Response::error(500, QStringLiteral("down")));
    DashboardBody *b = body();
    QVERIFY(waitForVisible(QStringLiteral("dashboard-error"), 5000, b));
    QVERIFY(findVisible(QStringLiteral("backend-error-sign-out"), b));
    const qsizetype fetches = m_f->dashboardFetches();
    QVERIFY(click(QStringLiteral("backend-error-retry"), b));
    QVERIFY(waitForVisible(QStringLiteral("dashboard-content"), 5000, b));
    QCOMPARE(m_f->dashboardFetches(), fetches + 1);
    QVERIFY(!findVisible(QStringLiteral("dashboard-error"), b));
}

// However long the server's detail, the error view shows its start in a few lines, at once.
void TestDashboardBody::failureDetailsShowAScreenfulAtMost_data()
{
    QTest::addColumn<QByteArray>("detail"); // the detail's JSON
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("screenshot"); // "" for none
    QTest::newRow("one line") << QByteArray("\"Your plan has ended.\"")
                              << QStringLiteral("Your plan has ended.") << QString();
    // 1 << 20 is 1,048,576 letters without a space, so there is no place to wrap at word ends: the
    // text has to be cut, not just wrapped.
    QTest::newRow("a 1 MiB word") << QByteArray('"' + QByteArray(1 << 20, 'D') + '"')
                                  << QStringLiteral("DDDD")
                                  << QStringLiteral("dashboard_long_error");
    QByteArray entries = "[";
    // The comma goes before every entry but the first, which keeps the list valid JSON. The
    // messages are expected on screen joined by "; ".
    for (int i = 0; i < 100'000; ++i)
        entries += QByteArray(i ? "," : "") + "{\"loc\": [\"body\"], \"msg\": \"field required\"}";
    QTest::newRow("100,000 validation entries")
        << entries + ']' << QStringLiteral("field required; field required") << QString();
}

void TestDashboardBody::failureDetailsShowAScreenfulAtMost()
{
    QFETCH(QByteArray, detail);
    // `detail` is already JSON, a string in its quotes or a list, and is pasted into the body
    // unchanged. That is why the answer is sent raw with its content type spelled out.
    m_f->backend->server.script(
        "GET", QStringLiteral("/me/dashboard"),
        dev::Response::raw(422, "{\"detail\": " + detail + '}', "application/json"));
    m_f->window->resize(1280, 800);
    DashboardBody *b = body();
    QVERIFY(waitForVisible(QStringLiteral("dashboard-error"), 5000, b));
    auto *text = findVisibleAs<PlainLabel>(QStringLiteral("backend-error-text"), b);
    QVERIFY(text);
    QFETCH(QString, start);
    // Just the start is compared, since a long detail is cut: no more than 1000 characters may
    // remain in the label.
    QVERIFY(text->text().startsWith(start));
    QVERIFY(text->text().size() <= 1000);
    // 400 px is half of the 800 px window, which leaves room for the buttons. The message gives
    // the height found when the check fails.
    QVERIFY2(text->height() <= 400, qPrintable(QString::number(text->height())));
    QVERIFY(findVisible(QStringLiteral("backend-error-retry"), b));
    QFETCH(QString, screenshot);
    if (!screenshot.isEmpty())
        QVERIFY(!saveScreenshot(m_f->window.get(), screenshot).isEmpty());
}

void TestDashboardBody::noActivePostShowsExplore()
{
    // A post the candidate has no dashboard for: the backend answers without an active post.
    m_f->backend->server.script(
        "GET", QStringLiteral("/me/dashboard"),
        dev::Response::json(
            {{"user",
              {{"id", 1}, {"email", "a@b.c"}, {"full_name", "Asha"}, {"role", "candidate"}}},
             {"active_post_id", nullptr},
             {"subscriptions", Json::array()},
             {"interviews", {{"total", 0}, {"used", 0}, {"remaining", 0}}},
             {"practicals", {{"total", 0}, {"used", 0}, {"remaining", 0}}},
             {"discussions", {{"total", 0}, {"used", 0}, {"remaining", 0}}},
             {"mastery", Json::array()},
             {"posts", Json::array()},
             {"recent", Json::array()},
             {"upcoming", Json::array()}}));
    // An answer without an active post is a success, not an error. The body shows the explore page
    // in the place of the content, and the check after it makes sure that both are not up
    // together.
    DashboardBody *b = body();
    QVERIFY2(waitForVisible(QStringLiteral("page-explore"), 5000, b),
             qPrintable(textOf(QStringLiteral("backend-error-text"), b)));
    QVERIFY(!findVisible(QStringLiteral("dashboard-content"), b));
}

void TestDashboardBody::facts_data()
{
    QTest::addColumn<bool>("interviewOnly");
    QTest::addColumn<bool>("discussion");
    // -1 leaves the post's `daysLeft` unset and the fact drops out. 0 is a real value and reads "0
    // days left", and 1 takes the singular "day".
    QTest::addColumn<int>("daysLeft"); // -1: none
    QTest::addColumn<QString>("facts");
    QTest::newRow("full, one day") << false << true << 1
                                   << "Level 5 · Lok Sewa PSC · Computer test, group discussion "
                                      "and interview · 1 day left";
    QTest::newRow("no discussion, two days")
        << false << false << 2
        << "Level 5 · Lok Sewa PSC · Computer test and interview · 2 days left";
    QTest::newRow("interview only with discussion, no days")
        << true << true << -1 << "Level 5 · Lok Sewa PSC · Group discussion and interview only";
    QTest::newRow("interview only")
        << true << false << 0 << "Level 5 · Lok Sewa PSC · Interview only · 0 days left";
}

void TestDashboardBody::facts()
{
    QFETCH(bool, interviewOnly);
    QFETCH(bool, discussion);
    QFETCH(int, daysLeft);
    QFETCH(QString, facts);
    PostPackage post;
    post.name = QStringLiteral("Officer");
    post.level = QStringLiteral("Level 5");
    // Given without "PSC": `postFacts` adds it, so the rows expect "Lok Sewa PSC".
    post.commission = QStringLiteral("Lok Sewa");
    post.interviewOnly = interviewOnly;
    post.hasDiscussion = discussion;
    if (daysLeft >= 0)
        post.daysLeft = daysLeft;
    // Joined with the separator used in the rows, so one string checks the facts, their order and
    // that no empty fact is left between two dots.
    QCOMPARE(postFacts(post).join(QStringLiteral(" · ")), facts);
}

void TestDashboardBody::columns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sideBySide");
    // 979 and 980 stand on either side of the width where the columns go side by side. 1600 checks
    // the cap: the content stays at 1240 however wide the widget is.
    QTest::newRow("979 stacks") << 979 << false;
    QTest::newRow("980 side by side") << 980 << true;
    QTest::newRow("1600 keeps to 1240") << 1600 << true;
}

void TestDashboardBody::columns()
{
    QFETCH(int, width);
    QFETCH(bool, sideBySide);
    QVERIFY(waitUntil([this] {
        m_f->backend->c().watch(dashboardProvider, m_f->window.get(), [](const auto &) {});
        return m_f->backend->c().read(dashboardProvider).hasValue();
    }));
    // Told a width it is not given: arranged again for the one it gets.
    auto *content = new DashboardContent(m_f->dashboard(), 400, m_f->home);
    // Told 400 it starts out stacked; the resize to 980 has to bring the columns side by side.
    // This covers a content whose width at construction was wrong.
    content->resize(width, 800);
    content->show();
    QVERIFY(waitUntilLaidOut(content));
    QCOMPARE(content->contentWidth(), std::min(width, DashboardContent::kMaxWidth));
    QCOMPARE(content->columnsSideBySide(), sideBySide);
    QWidget *left = content->findChild<QWidget *>(QStringLiteral("dashboard-left"));
    QWidget *right = content->findChild<QWidget *>(QStringLiteral("dashboard-right"));
    QVERIFY(left && right);
    if (sideBySide) {
        QCOMPARE(left->y(), right->y());
        QVERIFY(right->x() >= left->geometry().right() + 16);
    } else {
        // Stacked columns share their left edge; `breakpoints()` checks the gap between them.
        QCOMPARE(left->x(), right->x());
    }
    delete content;
}

void TestDashboardBody::windowWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sideBySide");
    QTest::newRow("1280") << 1280 << true;
    QTest::newRow("900") << 900 << false;
}

void TestDashboardBody::windowWidths()
{
    QFETCH(int, width);
    QFETCH(bool, sideBySide);
    // Tall enough to show every card.
    m_f->window->resize(width, 1700);
    DashboardBody *b = body();
    auto *content = qobject_cast<DashboardContent *>(
        waitForVisible(QStringLiteral("dashboard-content"), 5000, b));
    QVERIFY(content);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    auto *scroll = findVisibleAs<QScrollArea>(QStringLiteral("dashboard-scroll"), b);
    QVERIFY(scroll);
    // The scroll area spans the whole window, so the page scrolls from any point of it. The
    // content is measured against the viewport instead, which is narrower when a scroll bar takes
    // room.
    QCOMPARE(scroll->width(), width);
    QCOMPARE(content->contentWidth(), std::min(scroll->viewport()->width(), 1240));
    // The cards stand 48 px in, both sides together. In the 1280 window the content is capped at
    // 1240 and the hero row is 1240 - 48 = 1192 wide.
    QCOMPARE(content->heroRow()->width(), content->contentWidth() - 48);
    QCOMPARE(content->columnsSideBySide(), sideBySide);
    QVERIFY(
        !saveScreenshot(m_f->window.get(), QStringLiteral("dashboard-%1").arg(width)).isEmpty());
}

void TestDashboardBody::breakpoints_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sideBySide");
    QTest::addColumn<bool>("heroWide");
    QTest::addColumn<bool>("roomy");
    QTest::addColumn<bool>("compactCredits");
    QTest::addColumn<bool>("examPill");
    // The widths are the content's, while most limits belong to a card 48 px narrower. So 608
    // gives a next action card of 560, 948 a header of 900 and 988 a hero row of 940. The columns
    // go by the content's own width, 980. Each limit has a row one pixel below it.
    QTest::newRow("430: credits stacked") << 430 << false << false << false << true << false;
    QTest::newRow("439: still stacked") << 439 << false << false << false << true << false;
    QTest::newRow("440: credits side by side") << 440 << false << false << false << false << false;
    QTest::newRow("607: next card narrow") << 607 << false << false << false << false << false;
    QTest::newRow("608: roomy from 560") << 608 << false << false << true << false << false;
    QTest::newRow("947: no exam pill") << 947 << false << false << true << false << false;
    QTest::newRow("948: pill from a header of 900")
        << 948 << false << false << true << false << true;
    QTest::newRow("960: columns and hero stacked")
        << 960 << false << false << true << false << true;
    QTest::newRow("979: columns stacked") << 979 << false << false << true << false << true;
    QTest::newRow("980: columns side by side") << 980 << true << false << true << false << true;
    QTest::newRow("987: hero of 939 stacked") << 987 << true << false << true << false << true;
    QTest::newRow("988: hero of 940 wide") << 988 << true << true << true << false << true;
    // The hero row is 1000 - 48 = 952 wide. The readiness card takes 340 and the gap 16, which
    // leaves 596 for the next action card, still above the 560 it needs to be roomy.
    QTest::newRow("1000: 340 beside 596") << 1000 << true << true << true << false << true;
    QTest::newRow("1600: kept to 1240") << 1600 << true << true << true << false << true;
}

void TestDashboardBody::breakpoints()
{
    QFETCH(int, width);
    QFETCH(bool, sideBySide);
    QFETCH(bool, heroWide);
    QFETCH(bool, roomy);
    QFETCH(bool, compactCredits);
    QFETCH(bool, examPill);
    const Dashboard d = seeded();
    // Stops here when `seeded()` timed out and returned an empty dashboard, rather than failing
    // later on a missing card.
    QVERIFY(d.activePost());
    // The rows that expect an exam pill depend on there being an exam to come.
    QVERIFY(!d.upcoming.isEmpty());
    DashboardContent *c = content(d, width);
    QVERIFY(waitUntilLaidOut(c));
    const int w = std::min(width, DashboardContent::kMaxWidth);
    QCOMPARE(c->contentWidth(), w);
    QCOMPARE(c->columnsSideBySide(), sideBySide);
    HeroRow *hero = c->heroRow();
    QCOMPARE(hero->width(), w - 48);
    QCOMPARE(hero->isWide(), heroWide);
    NextActionCard *next = hero->nextAction();
    QVERIFY(next);
    QCOMPARE(next->isRoomy(), roomy);
    QWidget *readiness = hero->readiness();
    if (heroWide) {
        QCOMPARE(readiness->width(), HeroRow::kReadinessWidth);
        // 356 is the readiness card's 340 and the gap of 16. At 988 the hero is 940 wide and the
        // next action card gets 940 - 356 = 584.
        QCOMPARE(next->width(), w - 48 - 356);
        // `QRect::right()` is the last pixel inside, x + width - 1. The + 1 turns it into the
        // edge, and 16 is the gap. The same goes for `bottom()` in the checks below.
        QCOMPARE(readiness->x(), next->geometry().right() + 1 + 16);
        QCOMPARE(readiness->height(), next->height());
    } else {
        QCOMPARE(readiness->width(), w - 48);
        // Stacked, the hero's two cards are 12 px apart, not the 16 px they have side by side.
        QCOMPARE(readiness->y(), next->geometry().bottom() + 1 + 12);
    }
    auto *credits = c->findChild<QuotaBanner *>();
    QVERIFY(credits);
    QCOMPARE(credits->isCompact(), compactCredits);
    QWidget *practical = child(c, "quota-practical");
    QWidget *discussion = child(c, "quota-discussion");
    if (compactCredits)
        QCOMPARE(discussion->y(), practical->geometry().bottom() + 1 + 12);
    else
        QCOMPARE(discussion->y(), practical->y());
    auto *header = c->findChild<DashboardHeader *>();
    QVERIFY(header);
    QCOMPARE(header->width(), w - 48);
    // Asked of the header and then looked up as a widget, so that its own answer and what is
    // really on screen cannot drift apart.
    QCOMPARE(header->showsPill(), examPill);
    QCOMPARE(findVisible(QStringLiteral("dashboard-exam-pill"), c) != nullptr, examPill);
    QWidget *left = child(c, "dashboard-left");
    QWidget *right = child(c, "dashboard-right");
    if (sideBySide) {
        QCOMPARE(left->y(), right->y());
        // For w = 1240 the columns share 1240 - 48 - 16 = 1176, and three fifths of that is 705 in
        // whole pixels. One pixel either way is allowed for rounding.
        QCOMPARE(right->x(), left->geometry().right() + 1 + 16);
        // 3 : 2 of what the gap leaves.
        QVERIFY(std::abs(left->width() - (w - 48 - 16) * 3 / 5) <= 1);
    } else {
        QCOMPARE(right->y(), left->geometry().bottom() + 1 + 16);
    }
    delete c;
}

void TestDashboardBody::planTilesLineUp_data()
{
    // The page beside the sidebar (folded below 1100 px, else unfolded) and the page's 6 px
    // scroll bar.
    QTest::addColumn<int>("width");
    // 890 px: 64 for the folded sidebar and 6 for the scroll bar. The next row has the 6 px back.
    // A 1280 window leaves 1280 - 224 - 6 = 1050 beside the unfolded sidebar.
    QTest::newRow("960 window") << 960 - 64 - 6;
    QTest::newRow("960 window, no scroll bar") << 960 - 64;
    QTest::newRow("1280 window") << 1280 - 224 - 6;
    QTest::newRow("1600 window") << 1600 - 224 - 6;
    QTest::newRow("one column") << 420;
}

void TestDashboardBody::planTilesLineUp()
{
    QFETCH(int, width);
    const Dashboard d = seeded();
    QVERIFY(d.activePost());
    DashboardContent *c = content(d, width);
    QVERIFY(waitUntilLaidOut(c));
    // As tall as its cards want, so none is squeezed: one column stacks them all.
    c->resize(width, std::max(c->height(), c->heightForWidth(width)));
    QVERIFY(waitUntilLaidOut(c));
    auto *plan = c->findChild<TodaysPlan *>();
    QVERIFY(plan && plan->isVisible());
    // The row count further down is worked out from four tasks, so the seeded dashboard has to
    // give exactly that many.
    QCOMPARE(plan->items().size(), 4);
    // Tiles of a row end on one line, each with its Start button at its foot and its minutes
    // above it, however many lines its subtitle takes.
    std::map<int, QList<QWidget *>> rows;
    // Tiles are grouped by their top edge: those with the same y form a row. This finds the rows
    // from what was laid out, without asking the plan how it placed them.
    for (const PlanItem &item : plan->items()) {
        const QString kind = planKindName(item.kind);
        QWidget *tile = plan->findChild<QWidget *>(QStringLiteral("plan-") + kind);
        QWidget *start = plan->findChild<QWidget *>(QStringLiteral("plan-start-") + kind);
        QVERIFY(tile && start && start->isVisible());
        // The button's lower edge, taken into the tile's coordinates, has to be the tile's own
        // lower edge. `mapTo` works through any widgets nested between the two.
        QCOMPARE(start->mapTo(tile, QPoint(0, start->height())).y(), tile->height());
        QCOMPARE(start->width(), tile->width());
        rows[tile->y()].append(tile);
    }
    // Rows rounded up: with 3 columns (4 + 2) / 3 = 2, with 4 columns 7 / 4 = 1, with one column
    // 4. Tiles of a row that differ by a pixel in y would count as more rows and fail here.
    QCOMPARE(int(rows.size()), (4 + plan->columns() - 1) / plan->columns());
    for (const auto &[y, tiles] : rows) {
        // The kind is what follows "plan-" in the tile's name and leads to its button. Positions
        // are taken in the plan's coordinates, because a y relative to each tile could not be
        // compared between tiles that start at different heights.
        const auto startTop = [plan](QWidget *tile) {
            const QString kind = tile->objectName().mid(int(qstrlen("plan-")));
            return plan->findChild<QWidget *>(QStringLiteral("plan-start-") + kind)
                ->mapTo(plan, QPoint())
                .y();
        };
        const auto minutesTop = [plan](QWidget *tile) {
            const QString kind = tile->objectName().mid(int(qstrlen("plan-")));
            return plan->findChild<QWidget *>(QStringLiteral("plan-minutes-") + kind)
                ->mapTo(plan, QPoint())
                .y();
        };
        for (QWidget *tile : tiles) {
            // Each tile is held against the first of its row: equal heights, buttons and minutes
            // on one line.
            QCOMPARE(tile->height(), tiles.first()->height());
            QCOMPARE(startTop(tile), startTop(tiles.first()));
            QCOMPARE(minutesTop(tile), minutesTop(tiles.first()));
        }
    }
    delete c;
}

void TestDashboardBody::heroWithoutAction_data()
{
    QTest::addColumn<bool>("upcoming");
    QTest::newRow("no action, no exam: the readiness card alone") << false;
    QTest::newRow("no action: the upcoming exams beside") << true;
}

void TestDashboardBody::heroWithoutAction()
{
    QFETCH(bool, upcoming);
    (void)seeded();
    // Subscribed, but no set to play: nothing to recommend.
    Dashboard d = dashboardOf({postOf({}), {mastery("word", "Word", 50)}});
    // Checks the setup before the layout: if a recommendation came out of this data, the rest
    // would test another case.
    QVERIFY(!recommendNext(d));
    if (upcoming) {
        UpcomingExam e;
        e.postId = 12;
        e.postName = QStringLiteral("Computer Operator");
        e.date = QDate(2026, 3, 4);
        // Set by hand and not counted from `date`, so the test does not depend on the day it runs.
        e.daysUntil = 12;
        d.upcoming.append(e);
    }
    // At 1000 the hero row is 952 wide, past the 940 where its cards go side by side. So a
    // readiness card as wide as the row is there because it stands alone, not because the row is
    // stacked.
    DashboardContent *c = content(d, 1000);
    QVERIFY(waitUntilLaidOut(c));
    HeroRow *hero = c->heroRow();
    QVERIFY(!hero->nextAction());
    QVERIFY(!findVisible(QStringLiteral("next-action"), c));
    if (!upcoming) {
        QVERIFY(!hero->upcomingExams());
        // With nothing beside it the readiness card gives up its fixed width and fills the row.
        QCOMPARE(hero->readiness()->width(), hero->width());
    } else {
        QVERIFY(hero->upcomingExams());
        QVERIFY(findVisible(QStringLiteral("upcoming-exams"), hero));
        QCOMPARE(hero->readiness()->width(), HeroRow::kReadinessWidth);
        QCOMPARE(hero->upcomingExams()->y(), hero->readiness()->y());
    }
    delete c;
}

void TestDashboardBody::credits_data()
{
    QTest::addColumn<bool>("interviewOnly");
    QTest::addColumn<QList<int>>("counts"); // remaining, total: practical, discussion, interview
    QTest::addColumn<QStringList>("tiles");
    QTest::addColumn<bool>("low");
    QTest::newRow("plenty left") << false << QList<int>{5, 10, 2, 2, 2, 3}
                                 << utf8List({"practical 5 of 10 blue", "discussion 2 of 2 blue",
                                              "interview 2 of 3 blue"})
                                 << false;
    // The two sides of the colour limit: a tenth left is red, two tenths are blue. Red alone does
    // not bring up the "Running low?" line, which these rows expect when a counted quota has
    // nothing left.
    QTest::newRow("1 of 10 red, 2 of 10 blue")
        << false << QList<int>{1, 10, 2, 10, 3, 3}
        << utf8List({"practical 1 of 10 red", "discussion 2 of 10 blue", "interview 3 of 3 blue"})
        << false;
    QTest::newRow("no discussion at all: 0 of 0, red, running low")
        << false << QList<int>{5, 10, 0, 0, 2, 3}
        << utf8List({"practical 5 of 10 blue", "discussion 0 of 0 red", "interview 2 of 3 blue"})
        << true;
    QTest::newRow("no practical sets left")
        << false << QList<int>{0, 10, 2, 2, 2, 3}
        << utf8List({"practical 0 of 10 red", "discussion 2 of 2 blue", "interview 2 of 3 blue"})
        << true;
    // The practicals are at 0 of 0 here, which would be red and low for another post. For an
    // interview-only post they have no tile and must not set off the line either.
    QTest::newRow("interview only: two tiles, practicals do not count")
        << true << QList<int>{0, 0, 1, 1, 1, 2}
        << utf8List({"discussion 1 of 1 blue", "interview 1 of 2 blue"}) << false;
    QTest::newRow("interview only without interviews")
        << true << QList<int>{0, 0, 1, 1, 0, 2}
        << utf8List({"discussion 1 of 1 blue", "interview 0 of 2 red"}) << true;
}

void TestDashboardBody::credits()
{
    QFETCH(bool, interviewOnly);
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, tiles);
    QFETCH(bool, low);
    (void)seeded();
    PostSpec spec;
    spec.interviewOnly = interviewOnly;
    Dashboard d = dashboardOf({postOf(spec)});
    // The order is total, used, remaining, while `counts` holds remaining before total. The pair
    // {1, 10} becomes 10 in all, 9 used, 1 left.
    d.practicals = QuotaItem{counts[1], counts[1] - counts[0], counts[0]};
    d.discussions = QuotaItem{counts[3], counts[3] - counts[2], counts[2]};
    d.interviews = QuotaItem{counts[5], counts[5] - counts[4], counts[4]};
    auto *banner = place(new QuotaBanner(
        d, *d.activePost(), [] {}, m_f->home));
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QStringList shown;
    for (const char *key : {"practical", "discussion", "interview"}) {
        const QString k = QLatin1String(key);
        // A missing tile is skipped and not failed here: interview-only posts have no practical
        // tile. The comparison of `shown` with `tiles` catches one that is missing by mistake.
        if (!findVisible(QStringLiteral("quota-") + k, banner))
            continue;
        auto *bar = findVisibleAs<ShareBar>(QStringLiteral("quota-bar-") + k, banner);
        QVERIFY(bar);
        QCOMPARE(bar->height(), 4);
        // Any other colour goes in under its own name, so a failure tells which one was shown.
        const QString colour = bar->colour() == Palette::red    ? QStringLiteral("red")
                               : bar->colour() == Palette::blue ? QStringLiteral("blue")
                                                                : bar->colour().name();
        shown << k + QLatin1Char(' ') + textOf(QStringLiteral("quota-remaining-") + k, banner) +
                     QLatin1Char(' ') + textOf(QStringLiteral("quota-total-") + k, banner) +
                     QLatin1Char(' ') + colour;
        const QuotaItem &q = k == u"practical"    ? d.practicals
                             : k == u"discussion" ? d.discussions
                                                  : d.interviews;
        // A total of 0 has to give an empty bar, not a division by zero. Otherwise the bar shows
        // what is left: 1 of 10 is 0.1.
        QCOMPARE(bar->share(), q.total == 0 ? 0.0 : double(q.remaining) / double(q.total));
    }
    QCOMPARE(shown, tiles);
    QCOMPARE(banner->tileCount(), int(tiles.size()));
    QWidget *lowLine = findVisible(QStringLiteral("credits-running-low"), banner);
    QCOMPARE(lowLine != nullptr, low);
    if (lowLine)
        QCOMPARE(textOf(lowLine), QStringLiteral("Running low? Top up to keep practising."));
    QVERIFY(findVisible(QStringLiteral("top-up-credits"), banner));
}

void TestDashboardBody::topUpOpensThePostPage_data()
{
    QTest::addColumn<bool>("postPage");
    QTest::newRow("the post page, pushed directly") << true;
    QTest::newRow("without a post page: the explore section") << false;
}

void TestDashboardBody::topUpOpensThePostPage()
{
    QFETCH(bool, postPage);
    std::vector<Override> overrides;
    // A factory that makes a named page stands for an app with a post page, an empty
    // `PostPageFactory` for one without. The name carries the id, so the test sees which post was
    // opened.
    if (postPage)
        overrides.push_back(
            postPageProvider.overrideWithValue(PostPageFactory([](QWidget *, qint64 id) {
                auto *page = new Page;
                page->setObjectName(QStringLiteral("post-page-%1").arg(id));
                return static_cast<QWidget *>(page);
            })));
    else
        overrides.push_back(postPageProvider.overrideWithValue(PostPageFactory()));
    // The overrides are handed over when the fixture is made, so the suite's own fixture is
    // replaced by a new one. This has to come before `body()`: widgets of the old fixture go with
    // it.
    m_f = std::make_unique<ActionsFixture>(std::move(overrides));
    QVERIFY(m_f->startWithoutDashboard());
    DashboardBody *b = body();
    QVERIFY(waitForVisible(QStringLiteral("dashboard-content"), 5000, b));
    const qsizetype fetches = m_f->dashboardFetches();
    QVERIFY(click(QStringLiteral("top-up-credits"), b));
    // Without a post page the shell changes its section and nothing is pushed, so the depth stays
    // at 1.
    if (!postPage) {
        QCOMPARE(m_f->backend->c().read(shellProvider).section, Section::explore);
        QCOMPARE(m_f->nav->depth(), 1);
        return;
    }
    QTRY_COMPARE(m_f->nav->top()->objectName(), QStringLiteral("post-page-12"));
    QVERIFY(m_f->nav->pop());
    QTRY_COMPARE(m_f->nav->depth(), 1);
    // Straight to the page, not through the dashboard's actions: closing it fetches nothing.
    QVERIFY(!waitUntil([&] { return m_f->dashboardFetches() > fetches; }, 300));
    QCOMPARE(m_f->backend->c().read(shellProvider).section, Section::dashboard);
}

void TestDashboardBody::refreshRebuildsNothing()
{
    DashboardBody *b = body();
    auto *c = qobject_cast<DashboardContent *>(
        waitForVisible(QStringLiteral("dashboard-content"), 5000, b));
    QVERIFY(c);
    // Waited for before the snapshot. A card that came in later would raise the widget count and
    // look like a rebuild.
    QVERIFY(waitForVisible(QStringLiteral("time-loss"), 5000, c));
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    const QList<QPointer<QWidget>> before = widgetsUnder(c);
    const qsizetype fetches = m_f->dashboardFetches();
    QVERIFY(click(QStringLiteral("dashboard-refresh"), b));
    // Both conditions are needed: the provider is also not loading before the refresh has begun,
    // and the fetch is counted before its answer is in.
    QTRY_VERIFY(m_f->dashboardFetches() == fetches + 1 &&
                !m_f->backend->c().read(dashboardProvider).isLoading());
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    // Widgets dropped with `deleteLater()` live on until this event is delivered. Without it a
    // replaced card would still count as alive and the test would pass wrongly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(allAlive(before));
    // The pointers show that nothing was dropped, the count that nothing was added.
    QCOMPARE(widgetsUnder(c).size(), before.size());
    QCOMPARE(findVisible(QStringLiteral("dashboard-content"), b), c);
}

void TestDashboardBody::changedDataSwapsOnlyItsCards_data()
{
    // Picks the edit made in the test: 0 adds an attempt, 1 raises a skill, 2 takes a day off.
    QTest::addColumn<int>("change");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("swapped");
    QTest::newRow("a graded attempt: a new entry, one credit less")
        << 0
        << utf8List({"dashboard-header", "readiness", "next-action", "about-post-slot", "mastery"})
        << utf8List({"credits", "recent-0", "todays-plan"});
    QTest::newRow("a skill moved: only the mastery card, the ring in place")
        << 1
        << utf8List({"dashboard-header", "readiness", "next-action", "credits", "about-post-slot",
                     "recent-0", "todays-plan"})
        << utf8List({"mastery"});
    // "todays-plan" is in neither list, so this row does not say whether the plan is kept or
    // swapped.
    QTest::newRow("a day less: the header") << 2
                                            << utf8List({"readiness", "next-action", "credits",
                                                         "about-post-slot", "mastery", "recent-0"})
                                            << utf8List({"dashboard-header"});
}

void TestDashboardBody::changedDataSwapsOnlyItsCards()
{
    QFETCH(int, change);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, swapped);
    const Dashboard d = seeded();
    DashboardContent *c = content(d, 1200);
    QVERIFY(waitUntilLaidOut(c));
    QHash<QString, QPointer<QWidget>> before;
    // Every name in either list has to be on screen before the change, or its null pointer would
    // later pass for a card that was swapped.
    for (const QString &name : kept + swapped) {
        before[name] = findVisible(name, c);
        QVERIFY2(before[name], qPrintable(name));
    }
    const double ring = c->heroRow()->readiness()->ring()->value();
    Dashboard next = d;
    // The new entry is a copy of the latest one with its own attempt id and an hour later, put
    // first so that it becomes "recent-0". Used goes up as remaining goes down, so the two still
    // add up to the total.
    if (change == 0) {
        RecentActivity entry = next.recent.constFirst();
        entry.attemptId = 42;
        entry.at = entry.at.addSecs(3600);
        next.recent.prepend(entry);
        next.practicals.used += 1;
        next.practicals.remaining -= 1;
    } else if (change == 1) {
        next.mastery[0].percent += 10;
    } else {
        // Reading through the optional needs the seeded first post to have a number of days left.
        next.posts[0].daysLeft = *next.posts[0].daysLeft - 1;
    }
    c->setDashboard(next);
    QVERIFY(waitUntilLaidOut(c));
    // Delivers the pending deletions, so that the pointers of swapped cards read null below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QString &name : kept)
        QVERIFY2(before[name] && findVisible(name, c) == before[name], qPrintable(name));
    for (const QString &name : swapped) {
        // The old widget has to be gone and a new one visible under the same name. One that was
        // merely updated in place fails the first check.
        QVERIFY2(!before[name], qPrintable(name));
        QVERIFY2(findVisible(name, c), qPrintable(name));
    }
    // The readiness card is on the kept list of this row, so its ring has to take the higher value
    // without the card being made again.
    if (change == 1)
        QVERIFY(c->heroRow()->readiness()->ring()->value() > ring);
    delete c;
}

void TestDashboardBody::processingAttemptsAreTracked()
{
    Json posts = Json::array();
    // Attempt 40 is completed and belongs to the active post. It is there to show that being on
    // the active post is not enough to be followed.
    posts.push_back(postJson(
        12, Json::array({setJson(
                3, {{"id", 40}, {"status", "completed"}, {"at", "2026-01-04T09:00:00Z"}})})));
    // Not the active post, not subscribed: followed all the same.
    posts.push_back(postJson(
        7, Json::array({setJson(
               9, {{"id", 41}, {"status", "processing"}, {"at", "2026-01-04T09:00:00Z"}})})));
    m_f->backend->server.script("GET", QStringLiteral("/me/dashboard"),
                                dev::Response::json(minimalDashboard(posts, 12)));
    DashboardBody *b = body();
    QVERIFY2(waitForVisible(QStringLiteral("dashboard-content"), 5000, b),
             qPrintable(textOf(QStringLiteral("backend-error-text"), b)));
    QTRY_VERIFY(m_f->backend->c().read(attemptTrackerProvider).contains(41));
    // Checked after 41 has turned up, when the tracker has already gone through this dashboard.
    // Asked earlier, it would hold for a tracker that had done nothing yet.
    QVERIFY(!m_f->backend->c().read(attemptTrackerProvider).contains(40));
    // Being in the tracker is not the whole of it: the attempt itself must have been asked for at
    // least once.
    QVERIFY(m_f->backend->requests(QStringLiteral("/practical-attempts/41")) >= 1);
}

void TestDashboardBody::aboutPostTakesNoGap()
{
    (void)seeded();
    Dashboard with = dashboardOf({postOf({})});
    // One fact is enough to bring up the card; the post is otherwise the same as in `without`.
    with.posts[0].minQualification = QStringLiteral("Plus two");
    const Dashboard without = dashboardOf({postOf({})});
    DashboardContent *a = content(with, 1200);
    DashboardContent *b = content(without, 1200);
    QVERIFY(waitUntilLaidOut(a));
    QVERIFY(waitUntilLaidOut(b));
    QWidget *card = findVisible(QStringLiteral("about-post"), a);
    QVERIFY(card);
    QVERIFY(!findVisible(QStringLiteral("about-post"), b));
    // Without facts the recent card moves up by the card and its 16 below, to the column's top.
    QCOMPARE(findVisible(QStringLiteral("recent"), b)->y(), 0);
    // The position is taken in the left column's coordinates so that it can be set against the 0
    // expected without the card: the card's height, then the gap of 16.
    QCOMPARE(
        findVisible(QStringLiteral("recent"), a)->mapTo(child(a, "dashboard-left"), QPoint()).y(),
        card->height() + 16);
    delete a;
    delete b;
}

void TestDashboardBody::sectionSwitchKeepsTheDashboard()
{
    // The whole shell is placed here instead of a body alone, because it is the shell that keeps
    // or drops pages when the section changes.
    auto *shell = place(new AppShell(m_f->home));
    QPointer<QWidget> content = waitForVisible(QStringLiteral("dashboard-content"), 5000, shell);
    QVERIFY(content);
    QPointer<QWidget> page = shell->page();
    const qsizetype fetches = m_f->dashboardFetches();
    ShellController &nav = m_f->backend->c().read(shellProvider.notifier());
    nav.go(Section::interview);
    QTRY_VERIFY(!content->isVisible());
    QVERIFY(waitForVisible(QStringLiteral("page-interview"), 5000, shell));
    nav.go(Section::dashboard);
    // If the switch had thrown the page away, this would finish its deletion, and the pointers
    // below would be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The same page and content again, shown at once, without a fetch.
    QVERIFY(page && shell->page() == page);
    QVERIFY(content && content->isVisible());
    QVERIFY(!findVisible(QStringLiteral("page-interview"), shell));
    QCOMPARE(m_f->dashboardFetches(), fetches);
}

void TestDashboardBody::emptyCardsTakeNoGap()
{
    const Dashboard full = seeded();
    // No action, no typing, no speaking credits: today's plan has no task.
    Dashboard bare = dashboardOf({postOf({})});
    // Checks the setup: with even one task the plan would show and the gap under test would not
    // arise.
    QVERIFY(todaysPlan(bare, recommendNext(bare)).isEmpty());
    DashboardContent *a = content(full, 1200);
    DashboardContent *b = content(bare, 1200);
    QVERIFY(waitUntilLaidOut(a));
    QVERIFY(waitUntilLaidOut(b));
    // `QRect::bottom()` is the last row of pixels inside the widget, so the edge where a gap
    // begins is one further down.
    const auto bottomOf = [](QWidget *w) { return w->geometry().bottom() + 1; };
    // One gap of 16 between each card: credits, journey, plan, columns.
    QVERIFY(child(a, "dashboard-journey")->isVisible());
    QCOMPARE(child(a, "dashboard-journey")->y(), bottomOf(child(a, "dashboard-credits")) + 16);
    QCOMPARE(child(a, "dashboard-plan")->y(), bottomOf(child(a, "dashboard-journey")) + 16);
    QCOMPARE(child(a, "dashboard-columns")->y(), bottomOf(child(a, "dashboard-plan")) + 16);
    // Without tasks the plan and its gap are gone.
    QVERIFY(!child(b, "dashboard-plan")->isVisible());
    QCOMPARE(child(b, "dashboard-columns")->y(), bottomOf(child(b, "dashboard-journey")) + 16);
    // The discussion status card has 16 below it, above the mastery card.
    QWidget *discussion = findVisible(QStringLiteral("discussion-status"), a);
    QVERIFY(discussion);
    // The discussion card may sit deeper in the column than the mastery slot, so its lower edge is
    // first taken into the column's coordinates.
    QCOMPARE(child(a, "dashboard-mastery")->y(),
             discussion->mapTo(child(a, "dashboard-right"), QPoint(0, discussion->height())).y() +
                 16);
    // No typing entries: no typing slot and no gap below the mastery card.
    QVERIFY(!child(b, "dashboard-typing")->isVisible());
    QCOMPARE(child(b, "dashboard-right")->height(), bottomOf(child(b, "dashboard-mastery")));
    delete a;
    delete b;
}

void TestDashboardBody::paymentNoticesScrollWithThePage()
{
    // Four notices at the smallest window: as many as would cover the whole view above it.
    Json notices = Json::array();
    for (int i = 1; i <= 4; ++i)
        notices.push_back({{"public_id", "ORD-" + std::to_string(i)},
                           {"status", "awaiting_review"},
                           {"summary", "Computer Operator: Complete plan"},
                           {"amount_npr", 12500},
                           {"note", nullptr},
                           {"when", nullptr}});
    m_f->backend->server.script("GET", QStringLiteral("/me/payment-notices"),
                                dev::Response::json(notices));
    m_f->window->resize(900, 640);
    DashboardBody *b = body();
    QVERIFY(waitForVisible(QStringLiteral("dashboard-content"), 5000, b));
    // ORD-4 is the last in the answer; with it on screen the notices have been built and the
    // scroll range can be measured.
    QVERIFY(waitForVisible(QStringLiteral("payment-notice-ORD-4"), 5000, b));
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    auto *scroll = findVisibleAs<KeyboardScrollArea>(QStringLiteral("dashboard-scroll"), b);
    QVERIFY(scroll);
    QWidget *shown = findVisible(QStringLiteral("payment-notices"), b);
    QVERIFY(shown && scroll->isAncestorOf(shown));
    // The notices take none of the view: the page scrolls under the whole body.
    QCOMPARE(scroll->geometry(), b->rect());
    // Scrolled as far as it goes, the right column, last when the columns are stacked at 900, has
    // to end inside the viewport.
    QScrollBar *bar = scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    QWidget *last = findVisible(QStringLiteral("dashboard-right"), b);
    const QRect inView(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    QVERIFY2(inView.bottom() < scroll->viewport()->height(), "the dashboard's end is out of reach");

    // Over a failure the notices stay, above the error view.
    m_f->backend->server.script("GET", QStringLiteral("/me/dashboard"),
                                dev::Response::error(500, QStringLiteral("down")));
    // Makes the provider fetch again, which now meets the 500 scripted just above.
    m_f->backend->c().invalidate(dashboardProvider);
    QWidget *error = waitForVisible(QStringLiteral("dashboard-error"), 5000, b);
    QVERIFY(error);
    shown = waitForVisible(QStringLiteral("payment-notice-ORD-1"), 5000, b);
    // The notice has to stand outside the error view, not merely be visible: a failed dashboard
    // must not take the payment notices with it.
    QVERIFY(shown && !error->isAncestorOf(shown));
    QVERIFY(shown->mapTo(b, QPoint(0, 0)).y() < error->y());
}

// Tabbing through the seeded dashboard, every stop shows that it holds the focus.
void TestDashboardBody::everyStopShowsItsFocus()
{
    m_f->window->resize(1280, 1700);
    DashboardBody *b = body();
    QWidget *content = waitForVisible(QStringLiteral("dashboard-content"), 5000, b);
    QVERIFY(content);
    // These two cards are waited for by name, so that their focus stops are there when the tabbing
    // starts.
    QVERIFY(waitForVisible(QStringLiteral("time-loss"), 5000, content));
    QVERIFY(waitForVisible(QStringLiteral("discussion-status"), 5000, content));
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    // Qt gives keyboard focus to widgets of the active window alone. Without this no stop would
    // hold the focus, and none could show it.
    QApplication::setActiveWindow(m_f->window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_f->window.get()));
    // The result lists the stops that fail, so comparing it with an empty list names them in the
    // failure message.
    QCOMPARE(stopsWithoutFocusLook(b), QStringList());
}

void TestDashboardBody::noticesAsWideAsTheCards_data()
{
    QTest::addColumn<int>("width");
    // 900 is below the content's cap of 1240, the next row right on it, the last two above. Past
    // the cap the cards stop growing, and the notice has to stop with them.
    QTest::newRow("900") << 900;
    QTest::newRow("1240: the content's most") << 1240;
    QTest::newRow("1376: a 1600 window beside the sidebar") << 1376;
    QTest::newRow("1900") << 1900;
}

// The payment notice stands over the dashboard's cards, edge on edge, at every width.
void TestDashboardBody::noticesAsWideAsTheCards()
{
    QFETCH(int, width);
    m_f->backend->server.script(
        "GET", QStringLiteral("/me/payment-notices"),
        dev::Response::json(Json::array({{{"public_id", "ORD-1"},
                                          {"status", "awaiting_review"},
                                          {"summary", "Computer Operator: Complete plan"},
                                          {"amount_npr", 12500},
                                          {"note", nullptr},
                                          {"when", nullptr}}})));
    m_f->window->resize(width, 900);
    DashboardBody *b = body();
    QWidget *content = waitForVisible(QStringLiteral("dashboard-content"), 5000, b);
    QVERIFY(content);
    QWidget *notice = waitForVisible(QStringLiteral("payment-notice-ORD-1"), 5000, b);
    QVERIFY(notice);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QCOMPARE(b->width(), width);
    // Left edge and width, both in the body's coordinates. The notice and the cards have different
    // parents, so their own `x()` values could not be compared.
    const auto span = [b](QWidget *w) {
        return std::pair{w->mapTo(b, QPoint(0, 0)).x(), w->width()};
    };
    // Held against two cards at different heights of the page, the columns and the credits, so the
    // edges have to agree all the way down.
    QCOMPARE(span(notice), span(child(content, "dashboard-columns")));
    QCOMPARE(span(notice), span(child(content, "dashboard-credits")));
}

// Supplies `main()` with an application object for the widgets. The class with Q_OBJECT is
// declared in a .cpp, so its generated moc code has to be included after it.
QTEST_MAIN(TestDashboardBody)
#include "test_dashboard_body.moc"
