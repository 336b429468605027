// The dashboard's cards: today's plan and the time-loss card against the development backend,
// the hero cards and the column cards by their keys.
#include "actions_fixture.h"
#include "dashboard_records.h"
#include "idle.h"
#include "manual_animation_driver.h"

#include "data/attempt_tracker.h"
#include "data/list_providers.h"
#include "features/dashboard/about_post.h"
#include "features/dashboard/area_pill.h"
#include "features/dashboard/countdown.h"
#include "features/dashboard/legend_dot.h"
#include "features/dashboard/mastery_card.h"
#include "features/dashboard/mastery_row.h"
#include "features/dashboard/next_action_card.h"
#include "features/dashboard/readiness_card.h"
#include "features/dashboard/readiness_ring.h"
#include "features/dashboard/recent_card.h"
#include "features/dashboard/recent_row.h"
#include "features/dashboard/time_loss_card.h"
#include "features/dashboard/todays_plan.h"
#include "features/practical/practical_exam_screen.h"
#include "features/shell/shell_state.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"
#include "ui/screen_providers.h"
#include "ui/task_time_chip.h"

#include <QtTest>

using namespace zp;
using namespace zp::test;

using Timing = std::pair<int, int>; // duration, expected; -1: absent
// QFETCH and QTest::addColumn carry column values through QVariant, so the list type has to be
// known to the meta-type system. The Timing alias is needed because the comma in std::pair<int,
// int> would split the macro's argument in two. The macro must also stand at global scope, outside
// the unnamed namespace below.
Q_DECLARE_METATYPE(QList<Timing>)

namespace {

// Reads each literal as UTF-8, because the expected texts built with it hold characters beyond
// ASCII, such as the dash of a pill without a value.
QStringList utf8List(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// One analytics entry of an attempt. A negative duration or expected time becomes a JSON null
// while its key stays in the object, so the parser meets "not timed" as a null and not as a
// missing field.
Json subtask(const QString &title, int duration, int expected)
{
    return {{"subtask_id", title.toStdString()},
            {"title", title.toStdString()},
            {"completed", true},
            {"points_awarded", 1},
            {"max_points", 1},
            {"duration_seconds", duration < 0 ? Json() : Json(duration)},
            {"expected_seconds", expected < 0 ? Json() : Json(expected)},
            {"evidence", ""},
            {"confidence", "high"}};
}

// Takes a completed attempt and replaces its analytics with one task per timing. Titles count from
// 1, so {{110, 100}, {111, 100}} gives "Task 1" and "Task 2", and the expected lists in the data
// rows refer to tasks by those numbers.
Json attemptWith(qint64 id, const QList<Timing> &timings)
{
    Json json = attemptJson(id, "completed");
    json["analytics"] = Json::array();
    for (int i = 0; i < timings.size(); ++i)
        json["analytics"].push_back(subtask(QStringLiteral("Task %1").arg(i + 1),
                                            timings.at(i).first, timings.at(i).second));
    return json;
}

// The date is fixed and does not follow from days: both are set directly, so the countdown tests
// never depend on the day they run. Every exam made here therefore reads "Wed, 4 Mar 2026",
// whatever its number of days.
UpcomingExam exam(ExamKind kind, qint64 days, bool running = false)
{
    UpcomingExam e;
    e.postId = 12;
    e.postName = QStringLiteral("Computer Operator");
    e.kind = kind;
    e.date = QDate(2026, 3, 4);
    e.daysUntil = days;
    e.running = running;
    return e;
}

// A fixed recommendation for the hero card tests. They compare the shown message with this one's
// message and repeat the button label as a literal, so a change to the label has to be made there
// too.
NextAction practiseWord()
{
    NextAction a;
    a.kind = NextKind::practiceSet;
    a.title = QStringLiteral("Recommended next");
    a.message = QStringLiteral("Your Word score is 48%. Take Files and letters to improve.");
    a.buttonLabel = QStringLiteral("Start Files and letters");
    return a;
}

// Turns a palette colour into a word so that data rows can name it and a failed comparison reads
// well. A colour outside these five comes back as its hex name, which matches no expected word and
// shows in the failure message.
QString colourName(const QColor &c)
{
    if (c == Palette::muted)
        return QStringLiteral("grey");
    if (c == Palette::green)
        return QStringLiteral("green");
    if (c == Palette::amber)
        return QStringLiteral("amber");
    if (c == Palette::red)
        return QStringLiteral("red");
    if (c == Palette::white)
        return QStringLiteral("white");
    return c.name();
}

// Without a visible label of that key the result is an invalid colour. Its name is none of the
// words colourName knows, so the comparison fails instead of a null pointer being read.
QColor labelColour(const QString &key, QWidget *root)
{
    auto *label = findVisibleAs<PlainLabel>(key, root);
    return label ? label->color() : QColor();
}

// Gives a widget's rectangle in the coordinates of root. Widgets with different parents have
// geometries that can't be compared directly, so the layout checks bring them all into the card's
// system first.
QRect rectIn(QWidget *w, QWidget *root)
{
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

// An entry with fixed score 36.5 and set 3. Attempt 41 is the default; passing std::nullopt makes
// an entry that has no attempt to open, which recentCardTaps relies on.
RecentActivity activity(const char *title, const QDateTime &at, const char *kind = "practical",
                        std::optional<qint64> attemptId = 41)
{
    RecentActivity a;
    a.kind = QString::fromUtf8(kind);
    a.title = QString::fromUtf8(title);
    a.at = at;
    a.score = 36.5;
    a.attemptId = attemptId;
    a.setId = 3;
    return a;
}

// A null topic leaves topicTitle untouched, which is how the rows describe a discussion without a
// topic. The end is passed on as given, so std::nullopt stands for one that has no end time.
DiscussionRecord discussion(qint64 id, const char *topic, const QDateTime &started,
                            std::optional<QDateTime> ended)
{
    DiscussionRecord r;
    r.id = id;
    if (topic)
        r.topicTitle = QString::fromUtf8(topic);
    r.status = QStringLiteral("completed");
    r.startedAt = started;
    r.endedAt = ended;
    r.overallScore = 74.5;
    return r;
}

// Full hours on one shared day, so the rows of recentItems can be ordered by comparing the hours
// alone.
QDateTime at(int hour)
{
    return QDateTime(QDate(2026, 1, 5), QTime(hour, 0));
}

// The backend's form of a discussion. Missing post, topic and score are sent as nulls, and the end
// is always null, so the start is the only time the card can order these by.
Json discussionJson(qint64 id, std::optional<qint64> post, const char *topic,
                    std::optional<double> score, const char *started)
{
    return {{"id", id},
            {"post_id", post ? Json(*post) : Json()},
            {"topic_title", topic ? Json(topic) : Json()},
            {"status", "completed"},
            {"started_at", started},
            {"ended_at", Json()},
            {"overall_score", score ? Json(*score) : Json()}};
}

} // namespace

// These types are columns of the readiness and recentItems tables. Like the declaration for
// Timing, they have to stay outside the unnamed namespace, since the macro specialises a template
// of Qt's.
Q_DECLARE_METATYPE(QList<MasteryItem>)
Q_DECLARE_METATYPE(QList<TypingProgress>)
Q_DECLARE_METATYPE(QList<RecentActivity>)
Q_DECLARE_METATYPE(QList<DiscussionRecord>)

namespace {} // namespace

// QtTest runs each private slot as a test, and a slot with the suffix _data first fills the table
// whose rows the slot of the same name is run with. Most widget tests put their card into the
// fixture's home widget through place(), because visibility and layout can only be checked inside
// the shown window. The cards' requests go to the fixture's backend, where a test can script the
// next answers before it creates the card.
class TestDashboardCards : public ActionsSuite {
    Q_OBJECT

    template <class W> W *place(W *widget)
    {
        // The layout is made on the first call only; later calls add to the same column. The
        // stretch takes the spare height, so a card isn't pulled taller than it asks to be.
        if (!m_f->home->layout())
            (new QVBoxLayout(m_f->home))->addStretch(1);
        // Above the stretch, as in a page's column.
        auto *column = static_cast<QVBoxLayout *>(m_f->home->layout());
        // The stretch is the last item, so count() - 1 is its index and inserting there puts the
        // widget just before it. With only the stretch, count() is 1 and the first card lands at
        // 0; the next one lands at 1, so cards keep the order of the calls.
        column->insertWidget(column->count() - 1, widget);
        return widget;
    }
    // Reads the dashboard once and derives the recommendation from that same copy, so the plan's
    // two inputs can't disagree.
    TodaysPlan *plan()
    {
        const Dashboard d = m_f->dashboard();
        return place(new TodaysPlan(d, recommendNext(d), m_f->home));
    }

private Q_SLOTS:
    void planColumns_data();
    void planColumns();
    void planTilesAndSummary();
    void emptyPlanTakesNoSpace();
    void planStart_data();
    void planStart();
    void timeLoss_data();
    void timeLoss();
    void timeLossCard_data();
    void timeLossCard();
    void timeLossCardOpens();
    void timeLossCardAfterMarking_data();
    void timeLossCardAfterMarking();

    void countdown_data();
    void countdown();
    void nextActionParts_data();
    void nextActionParts();
    void nextActionArrangement_data();
    void nextActionArrangement();
    void readiness_data();
    void readiness();
    void ringAnimatesToNewValue();
    void ringClamps_data();
    void ringClamps();
    void masteryRows();
    void masteryWithoutItems();
    void recentItems_data();
    void recentItems();
    void recentCardTaps();
    void recentCardWithDiscussions();
    void aboutPost_data();
    void aboutPost();
};

// With the gap of 12 between tiles, two in 390 would be (390 − 12) / 2 = 189 wide, which is too
// narrow, while in 420 they are 204, which is enough. Four in 1000 get (1000 − 36) / 4 = 241 each.
// The last two rows hold the limits: no more columns than tasks, and no fewer than one.
void TestDashboardCards::planColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::newRow("390 for two: one column") << 390 << 2 << 1;
    QTest::newRow("420 for two: two columns") << 420 << 2 << 2;
    QTest::newRow("1000 for four: four") << 1000 << 4 << 4;
    QTest::newRow("1000 for one: never more than the tasks") << 1000 << 1 << 1;
    QTest::newRow("150: at least one") << 150 << 3 << 1;
}

void TestDashboardCards::planColumns()
{
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(int, columns);
    // The qualifier is needed: inside this class the plain name means the test slot, which hides
    // the function under test.
    QCOMPARE(zp::planColumns(width, count), columns);
}

// Checks the tiles against the seeded dashboard, then the switch between one and two columns on
// the live widget. The planned 45 minutes of the practical tile are part of the 82 in the summary.
void TestDashboardCards::planTilesAndSummary()
{
    TodaysPlan *card = plan();
    QCOMPARE(card->objectName(), QStringLiteral("todays-plan"));
    // The interview tile stands for the whole plan here: once its button can be seen, the texts
    // below can be read.
    QVERIFY(waitForVisible(QStringLiteral("plan-start-interview"), 5000, m_f->window.get()));
    // Word is the weakest covered skill; Nepali typing is untried; both speaking rounds are left.
    QCOMPARE(textOf(QStringLiteral("todays-plan-summary"), card),
             QStringLiteral("4 tasks · about 82 min"));
    QCOMPARE(textOf(QStringLiteral("plan-title-practical"), card), QStringLiteral("Word"));
    QCOMPARE(textOf(QStringLiteral("plan-subtitle-practical"), card),
             QStringLiteral("Files and letters"));
    QCOMPARE(textOf(QStringLiteral("plan-minutes-text-practical"), card), QStringLiteral("45 min"));
    QCOMPARE(textOf(QStringLiteral("plan-subtitle-typing"), card),
             QStringLiteral("Take your first test"));
    // An untried typing test has no minutes to state, so the line is present with an empty text.
    QCOMPARE(textOf(QStringLiteral("plan-minutes-text-typing"), card), QString());
    // The empty minutes line keeps its height.
    QCOMPARE(card->findChild<QWidget *>(QStringLiteral("plan-minutes-typing"))->height(),
             card->findChild<QWidget *>(QStringLiteral("plan-minutes-practical"))->height());

    // Two columns of (420 − 12) / 2 inside the card.
    const QMargins padding = card->layout()->contentsMargins();
    // The margins are added so that the room left for the tiles is exactly 420, the width at which
    // planColumns gives two columns. Without them the card's padding would be taken off and the
    // check would run at another width.
    card->setFixedWidth(420 + padding.left() + padding.right());
    // The new width reaches the tiles through resize and layout events, so the result has to be
    // awaited and can't be read straight after setFixedWidth.
    QTRY_COMPARE(card->columns(), 2);
    QTRY_COMPARE(card->findChild<QWidget *>(QStringLiteral("plan-typing"))->width(), 204);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QVERIFY(
        !saveScreenshot(m_f->window.get(), QStringLiteral("todays-plan-two-columns")).isEmpty());
    // The same tiles in 390 fall back to one column, which shows that the arrangement follows the
    // width both ways and isn't settled once when the card is built.
    card->setFixedWidth(390 + padding.left() + padding.right());
    QTRY_COMPARE(card->columns(), 1);
}

// Without an active post the plan has no items, and the card then has to hide itself.
void TestDashboardCards::emptyPlanTakesNoSpace()
{
    Dashboard d = m_f->dashboard();
    d.activePostId.reset();
    auto *card = place(new TodaysPlan(d, recommendNext(d), m_f->home));
    QVERIFY(card->items().isEmpty());
    QVERIFY(!card->isVisible());
    // isVisible() is also false when just a parent is not shown. isHidden() is true only if the
    // card itself was hidden, and that is what makes a layout leave it out and give it no height
    // or spacing.
    QVERIFY(card->isHidden());
}

void TestDashboardCards::planStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("typing switches to its tab") << QStringLiteral("typing");
    QTest::newRow("interview opens the lobby") << QStringLiteral("interview");
    QTest::newRow("discussion opens the lobby") << QStringLiteral("discussion");
    QTest::newRow("practical opens the set") << QStringLiteral("practical");
}

// Each kind of task starts in its own way: typing changes the shell's state, a practical set opens
// its exam screen, and the two speaking rounds open a lobby.
void TestDashboardCards::planStart()
{
    QFETCH(QString, kind);
    TodaysPlan *card = plan();
    QVERIFY(waitForVisible(QStringLiteral("plan-start-") + kind, 5000, m_f->window.get()));
    QVERIFY(click(QStringLiteral("plan-start-") + kind, m_f->window.get()));
    // Typing lives in a tab of the shell, so nothing may be pushed: the depth stays 1 while
    // section and tab change. The tab is the Nepali one because that is the language still untried
    // in the seeded dashboard.
    if (kind == u"typing") {
        const ShellState shell = m_f->backend->c().read(shellProvider);
        QCOMPARE(shell.section, Section::computer);
        QCOMPARE(shell.computerTab, ComputerTab::nepali);
        QCOMPARE(m_f->nav->depth(), 1);
        return;
    }
    // The exam screen is awaited, unlike the lobby, which has to be on top right after the click.
    // The count makes sure that opening set 3 costs one fetch and not a second one from the
    // screen.
    if (kind == u"practical") {
        QTRY_VERIFY(qobject_cast<PracticalExamScreen *>(m_f->nav->top()));
        QCOMPARE(m_f->setFetches(3), 1);
        return;
    }
    auto *lobby = dynamic_cast<LobbyStandIn *>(m_f->nav->top());
    QVERIFY(lobby);
    // Both rounds share one kind of lobby, so the room tells them apart, and the post checks that
    // the active one, 12, was handed on.
    QCOMPARE(lobby->room(), kind == u"interview" ? LobbyRoom::interview : LobbyRoom::discussion);
    QCOMPARE(lobby->postId(), std::optional<qint64>(12));
    Q_UNUSED(card);
}

void TestDashboardCards::timeLoss_data()
{
    QTest::addColumn<QList<Timing>>("timings");
    QTest::addColumn<bool>("anyTimed");
    QTest::addColumn<QStringList>("late");
    // A task counts as timed only with both values. The first lacks its duration and the second
    // its expected time, so either half alone is not enough.
    QTest::newRow("no task timed") << QList<Timing>{{-1, 100}, {50, -1}} << false << QStringList{};
    // The allowance is a tenth of the expected time, and the limit itself still passes: 110 is
    // exactly 100 plus 10, while 111 is past it.
    QTest::newRow("110 against 100 is on time, 111 is late")
        << QList<Timing>{{110, 100}, {111, 100}} << true << QStringList{QStringLiteral("Task 2")};
    // The task has both values, so anyTimed is true, yet with no target to measure against it
    // can't be late, however long it took.
    QTest::newRow("an expected 0 is never late")
        << QList<Timing>{{500, 0}} << true << QStringList{};
    // The overruns are 30, 90, 10, 90 and 45. Task 3 is within the allowance and drops out. The
    // rest sort to Task 2, Task 4, Task 5, Task 1, where the two 90s keep their order, so the sort
    // has to be stable. The cut at three then drops Task 1.
    QTest::newRow("worst first, equal overruns in order, three at most")
        << QList<Timing>{{130, 100}, {190, 100}, {110, 100}, {190, 100}, {145, 100}} << true
        << QStringList{QStringLiteral("Task 2"), QStringLiteral("Task 4"),
                       QStringLiteral("Task 5")};
}

// The attempt goes through fromJson and isn't built by hand, so the reading of null times is
// covered along with the sorting.
void TestDashboardCards::timeLoss()
{
    QFETCH(QList<Timing>, timings);
    QFETCH(bool, anyTimed);
    QFETCH(QStringList, late);
    const TimeLoss loss = timeLossOf(PracticalAttempt::fromJson(attemptWith(42, timings)));
    QCOMPARE(loss.anyTimed, anyTimed);
    QStringList titles;
    for (const SubtaskResult &t : loss.late)
        titles.append(t.title);
    QCOMPARE(titles, late);
}

// The timings matter only to the rows with status 200; the others leave them empty because no
// attempt is built from them.
void TestDashboardCards::timeLossCard_data()
{
    QTest::addColumn<int>("status"); // 0: the seeded attempt
    QTest::addColumn<QList<Timing>>("timings");
    QTest::addColumn<QString>("shows"); // "": no card; "on time"; or the first late task
    QTest::newRow("seeded attempt: all on time")
        << 0 << QList<Timing>{} << QStringLiteral("on time");
    QTest::newRow("late tasks, worst first")
        << 200 << QList<Timing>{{130, 100}, {300, 100}} << QStringLiteral("Task 2");
    QTest::newRow("no timed task: no card") << 200 << QList<Timing>{{-1, -1}} << QString();
    QTest::newRow("a failed load leaves no trace") << 404 << QList<Timing>{} << QString();
}

void TestDashboardCards::timeLossCard()
{
    QFETCH(int, status);
    QFETCH(QList<Timing>, timings);
    QFETCH(QString, shows);
    // For status 0 nothing is scripted, and the development backend answers with its own attempt.
    if (status == 200)
        m_f->backend->server.script("GET", QStringLiteral("/practical-attempts/41"),
                                    dev::Response::json(attemptWith(41, timings)));
    else if (status != 0)
        m_f->backend->server.script("GET", QStringLiteral("/practical-attempts/41"),
                                    dev::Response::error(status, QStringLiteral("gone")));
    RecentActivity activity = m_f->dashboard().recent.constFirst();
    // The scripted path names attempt 41. If the seeded list began with another one, the card
    // would ask for a different path and the scripted answer would never be used, so this is
    // checked first.
    QCOMPARE(activity.attemptId, std::optional<qint64>(41));
    place(new TimeLossCard(
        activity, [] {}, m_f->home));
    // Wait for the request before looking for the card. Otherwise the rows that expect no card
    // would pass simply because nothing had been asked for yet.
    QTRY_VERIFY(m_f->backend->requests(QStringLiteral("/practical-attempts/41")) >= 1);
    // An absence can't be awaited, so waitUntil looks for the card for 300 ms and the test demands
    // that it gives up.
    if (shows.isEmpty()) {
        // Give the answer time to arrive, then nothing must show.
        QVERIFY(!waitUntil(
            [&] { return findVisible(QStringLiteral("time-loss"), m_f->window.get()); }, 300));
        return;
    }
    QWidget *card = waitForVisible(QStringLiteral("time-loss"), 5000, m_f->window.get());
    QVERIFY(card);
    QCOMPARE(textOf(QStringLiteral("time-loss-title"), card),
             QStringLiteral("Where you lose time"));
    // The check stops after the comma, so what follows the set's title is left open.
    QVERIFY(textOf(QStringLiteral("time-loss-from"), card).startsWith(u"From Files and letters, "));
    if (shows == u"on time") {
        QCOMPARE(textOf(QStringLiteral("time-loss-on-time"), card),
                 QStringLiteral("Every task was finished within its target time."));
        return;
    }
    QWidget *first = findVisible(QStringLiteral("time-loss-task-0"), card);
    QVERIFY(first);
    QCOMPARE(textOf(QStringLiteral("time-loss-task-title"), first), shows);
    auto *chip = first->findChild<TaskTimeChip *>();
    QVERIFY(chip);
    // Task 2 took 300 against 100, three times its target, which puts its chip in the highest of
    // the time states this test names.
    QCOMPARE(chip->status(), TimeStatus::farOver);
}

// The rows differ in who learns of the marking first. In the second the tracker's change happens
// before the card exists, so a card that only listened for later changes would never read the
// attempt again.
void TestDashboardCards::timeLossCardAfterMarking_data()
{
    QTest::addColumn<bool>("markedFirst");
    QTest::newRow("marked after the card asked") << false;
    QTest::newRow("the tracker had it marked before the card's answer came") << true;
}

// A new attempt is still being marked when the card first reads it: no times, no card. Once the
// tracker has it marked, the card reads it again and shows its tasks.
void TestDashboardCards::timeLossCardAfterMarking()
{
    QFETCH(bool, markedFirst);
    const QString path = QStringLiteral("/practical-attempts/41");
    const Json marked = attemptWith(41, {{130, 100}, {300, 100}});
    // The two answers are used in the order they are scripted: the first read gets the attempt in
    // processing, the second the marked one. Swapping them would show the card at once and leave
    // the second read untested.
    m_f->backend->server.script("GET", path, dev::Response::json(attemptJson(41, "processing")));
    m_f->backend->server.script("GET", path, dev::Response::json(marked));
    AttemptTracker &tracker = m_f->backend->c().read(attemptTrackerProvider.notifier());
    // The tracker first has to know the attempt as unmarked, so that the marked version that
    // follows is a change from processing to completed in both rows.
    tracker.track(PracticalAttempt::fromJson(attemptJson(41, "processing")));
    if (markedFirst)
        tracker.track(PracticalAttempt::fromJson(marked));
    place(new TimeLossCard(
        m_f->dashboard().recent.constFirst(), [] {}, m_f->home));
    // The first answer must have arrived and been handled before the marking. Waiting for the
    // request alone isn't enough, since the reply may still be on its way; running until idle
    // covers that, and the card must still be absent.
    if (!markedFirst) {
        QTRY_COMPARE(m_f->backend->requests(path), 1);
        QVERIFY(runUntilIdle());
        QVERIFY(!findVisible(QStringLiteral("time-loss"), m_f->window.get()));
        tracker.track(PracticalAttempt::fromJson(marked));
    }
    QWidget *card = waitForVisible(QStringLiteral("time-loss"), 5000, m_f->window.get());
    QVERIFY(card);
    // Exactly two: the read that found the attempt unmarked and the one after marking. A third
    // would mean that the card keeps asking.
    QCOMPARE(m_f->backend->requests(path), 2);
    QWidget *first = findVisible(QStringLiteral("time-loss-task-0"), card);
    QVERIFY(first);
    QCOMPARE(textOf(QStringLiteral("time-loss-task-title"), first), QStringLiteral("Task 2"));
    // Marked once: nothing more is fetched.
    QVERIFY(runUntilIdle());
    QCOMPARE(m_f->backend->requests(path), 2);
}

// Covers the tap on the whole card and the entry for which no card appears at all.
void TestDashboardCards::timeLossCardOpens()
{
    int opened = 0;
    place(new TimeLossCard(
        m_f->dashboard().recent.constFirst(), [&opened] { ++opened; }, m_f->home));
    QWidget *card = waitForVisible(QStringLiteral("time-loss"), 5000, m_f->window.get());
    QVERIFY(card);
    QVERIFY(click(card));
    QCOMPARE(opened, 1);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QVERIFY(!saveScreenshot(m_f->window.get(), QStringLiteral("time-loss-card")).isEmpty());

    // Only the title is set, so there is no attempt whose times could be loaded, and the widget
    // must stay without a card inside.
    RecentActivity none;
    none.title = QStringLiteral("Nothing");
    auto *empty = place(new TimeLossCard(
        none, [&opened] { ++opened; }, m_f->home));
    QVERIFY(!empty->findChild<QWidget *>(QStringLiteral("time-loss")));
}

// Zero days occurs twice on purpose: while running it reads "Now" in green, otherwise "Today" in
// amber. The colour changes between 7 and 8 days, and both sides of that limit have a row.
void TestDashboardCards::countdown_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("big");
    QTest::addColumn<QString>("small");
    QTest::addColumn<QString>("colour");
    QTest::newRow("running") << 0 << true << "Now"
                             << "Running"
                             << "green";
    QTest::newRow("in 3 days: two digits") << 3 << false << "03"
                                           << "Days"
                                           << "amber";
    QTest::newRow("tomorrow: one day") << 1 << false << "01"
                                       << "Day"
                                       << "amber";
    QTest::newRow("in 7 days: still amber") << 7 << false << "07"
                                            << "Days"
                                            << "amber";
    QTest::newRow("in 8 days: white") << 8 << false << "08"
                                      << "Days"
                                      << "white";
    QTest::newRow("in 12 days") << 12 << false << "12"
                                << "Days"
                                << "white";
    QTest::newRow("today: no small line") << 0 << false << "Today"
                                          << ""
                                          << "amber";
}

// The exam's kind and date are the same in each row, so the lines below the big one are checked
// against constants while the number, its unit and the colour vary.
void TestDashboardCards::countdown()
{
    QFETCH(int, days);
    QFETCH(bool, running);
    QFETCH(QString, big);
    QFETCH(QString, small);
    QFETCH(QString, colour);
    const UpcomingExam e = exam(ExamKind::computer, days, running);
    auto *box = place(new Countdown(e, m_f->home));
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QCOMPARE(textOf(QStringLiteral("next-countdown-big"), box), big);
    QCOMPARE(colourName(labelColour(QStringLiteral("next-countdown-big"), box)), colour);
    QWidget *smallLine = findVisible(QStringLiteral("next-countdown-small"), box);
    // With nothing to say the small line must be missing altogether. An empty label would still
    // take room under "Today".
    QCOMPARE(smallLine != nullptr, !small.isEmpty());
    if (smallLine)
        QCOMPARE(textOf(smallLine), small);
    // The big text can be as short as "03", so the box has a least width that keeps it from
    // shrinking to its text.
    QVERIFY(findVisible(QStringLiteral("next-countdown"), box)->width() >= Countdown::kMinBoxWidth);
    QCOMPARE(textOf(QStringLiteral("next-countdown-kind"), box),
             QStringLiteral("Computer skill test"));
    QCOMPARE(textOf(QStringLiteral("next-countdown-day"), box), QStringLiteral("Wed, 4 Mar 2026"));
    QCOMPARE(box->toolTip(), plainToolTip(QStringLiteral("Computer Operator · Wed, 4 Mar 2026")));
}

// The headline stays "Skill test starts in 12 days" with three exams even though the second one is
// already running: the card leads with the first of the list as given and does not sort. The
// remaining 3 − 1 = 2 go to the ticker.
void TestDashboardCards::nextActionParts_data()
{
    QTest::addColumn<int>("exams");
    QTest::addColumn<QString>("headline"); // empty: none
    QTest::addColumn<int>("tickerBadges"); // -1: no ticker
    QTest::newRow("no exam: no headline, countdown or ticker") << 0 << QString() << -1;
    QTest::newRow("one exam: countdown, no ticker")
        << 1 << QStringLiteral("Skill test starts in 12 days") << -1;
    QTest::newRow("three exams: the others in the ticker")
        << 3 << QStringLiteral("Skill test starts in 12 days") << 2;
}

void TestDashboardCards::nextActionParts()
{
    QFETCH(int, exams);
    QFETCH(QString, headline);
    QFETCH(int, tickerBadges);
    // The rows take the first 0, 1 or 3 of these through mid(0, exams), so the order here decides
    // which exam gets the countdown.
    const QList<UpcomingExam> all{exam(ExamKind::computer, 12), exam(ExamKind::interview, 0, true),
                                  exam(ExamKind::discussion, 40)};
    int runs = 0;
    auto *card = place(new NextActionCard(
        practiseWord(), all.mid(0, exams), [&runs] { ++runs; }, m_f->home));
    // Fixes the arrangement, so the checks don't depend on how wide the window happens to be.
    card->setRoomy(true);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QCOMPARE(findVisibleAs<TagBadge>(QStringLiteral("next-badge"), card)->label(),
             QStringLiteral("Recommended next"));
    QCOMPARE(textOf(QStringLiteral("next-action-message"), card), practiseWord().message);
    QCOMPARE(card->outlineColour(), withAlpha(Palette::blue, 0.6));
    QWidget *head = findVisible(QStringLiteral("next-headline"), card);
    // Headline, countdown and ticker are each checked for being there exactly when expected, so a
    // part left over as an empty widget fails as well as a missing one.
    QCOMPARE(head != nullptr, !headline.isEmpty());
    if (head)
        QCOMPARE(textOf(head), headline);
    QCOMPARE(findVisible(QStringLiteral("next-countdown"), card) != nullptr, exams > 0);
    QWidget *ticker = findVisible(QStringLiteral("next-ticker"), card);
    QCOMPARE(ticker != nullptr, tickerBadges >= 0);
    // The cast is needed because QCOMPARE wants both sides of one type, and the list's size is not
    // an int.
    if (ticker)
        QCOMPARE(int(ticker->findChildren<TagBadge *>().size()), tickerBadges);
    QCOMPARE(textOf(QStringLiteral("next-action-run"), card),
             QStringLiteral("Start Files and letters"));
    QVERIFY(click(QStringLiteral("next-action-run"), card));
    QCOMPARE(runs, 1);
}

// Two exams are the fewest that give both a countdown and a ticker, and the narrow arrangement
// needs both to check the order of all its parts.
void TestDashboardCards::nextActionArrangement_data()
{
    QTest::addColumn<bool>("roomy");
    QTest::newRow("roomy: countdown right of the text") << true;
    QTest::newRow("narrow: one column, the button last") << false;
}

void TestDashboardCards::nextActionArrangement()
{
    QFETCH(bool, roomy);
    auto *card = place(new NextActionCard(
        practiseWord(), {exam(ExamKind::computer, 3), exam(ExamKind::interview, 20)}, [] {},
        m_f->home));
    card->setRoomy(roomy);
    QCOMPARE(card->isRoomy(), roomy);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    // The rectangles are taken only after the layout has settled, and all relative to the card,
    // because the parts sit in different inner widgets.
    const QRect message = rectIn(findVisible(QStringLiteral("next-action-message"), card), card);
    const QRect box = rectIn(findVisible(QStringLiteral("next-countdown"), card), card);
    const QRect ticker = rectIn(findVisible(QStringLiteral("next-ticker"), card), card);
    QWidget *buttonWidget = findVisible(QStringLiteral("next-action-run"), card);
    const QRect button = rectIn(buttonWidget, card);
    if (roomy) {
        // QRect::right() and bottom() give the last pixel inside, one less than left + width. A
        // message 200 wide at 0 has right() 199, so the box may start at 215 at the earliest.
        QVERIFY(box.left() >= message.right() + 16);
        // The box must begin above the message's end, which means beside it. Being further right
        // alone would also hold for a box placed lower down.
        QVERIFY(box.top() < message.bottom());
        QVERIFY(button.top() >= message.bottom());
        // The button belongs to the text's column and must not run under the countdown.
        QVERIFY(button.right() < box.left());
        QVERIFY(findVisible(QStringLiteral("next-side"), card)->width() <=
                NextActionCard::kSideMaxWidth);
    } else {
        // From top to bottom: message, countdown, ticker, button. Each check compares a part with
        // the one before it, so together they fix the whole order.
        QVERIFY(box.top() >= message.bottom() + 12);
        QVERIFY(ticker.top() >= box.bottom() + 10);
        QVERIFY(button.top() >= ticker.bottom() + 12);
        // Stretched to the card's width.
        QCOMPARE(button.width(), card->child()->width());
    }
    QVERIFY(!saveScreenshot(m_f->window.get(), roomy ? QStringLiteral("next-action-roomy")
                                                     : QStringLiteral("next-action-narrow"))
                 .isEmpty());
}

// Each row gives the skills, the typing results and what the card should say about them. The pills
// are written as key, value and colour, in the order in which readiness() looks them up.
void TestDashboardCards::readiness_data()
{
    QTest::addColumn<QList<MasteryItem>>("items");
    QTest::addColumn<QList<TypingProgress>>("typing");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("weakest");   // empty: no line
    QTest::addColumn<QStringList>("pills"); // empty: no pill row
    QTest::newRow("nothing: 0% not started, no pills")
        << QList<MasteryItem>{} << QList<TypingProgress>{} << "0%"
        << "Not started"
        << "grey" << QString() << QStringList{};
    // The mean is (40 + 60 + 20) / 3 = 40, but without a single attempt the status stays "Not
    // started" in grey and no weakest skill is named. Word and Windows share the computer pill, so
    // three skills give two pills.
    QTest::newRow("no attempts: the mean in grey, every pill a dash")
        << QList<MasteryItem>{mastery("word", "Word", 40, 0), mastery("windows", "Windows", 60, 0),
                              mastery("discussion", "Group discussion", 20, 0)}
        << QList<TypingProgress>{} << "40%"
        << "Not started"
        << "grey" << QString() << utf8List({"computer — grey", "discussion — grey"});
    // (80 + 70) / 2 = 75, just enough for "Strong". Both skills belong to the computer area, and a
    // row with one pill would add nothing to the ring.
    QTest::newRow("one area only: no pill row")
        << QList<MasteryItem>{mastery("word", "Word", 80, 2), mastery("excel", "Excel", 70, 1)}
        << QList<TypingProgress>{} << "75%"
        << "Strong"
        << "green"
        << "Weakest: Excel" << QStringList{};
    // The overall value is (72.5 + 48 + 30 + 55) / 4 = 51.375, shown as 51%; typing has no part in
    // it. The computer pill is (72.5 + 48) / 2 = 60.25, so 60%. Interview has no attempts, so its
    // pill is a dash, yet its 30 still counts in the mean and makes it the weakest.
    QTest::newRow("every area")
        << QList<MasteryItem>{mastery("windows", "Windows", 72.5, 3),
                              mastery("word", "Word", 48, 3),
                              mastery("interview", "Interview", 30, 0),
                              mastery("discussion", "Group discussion", 55, 1)}
        << QList<TypingProgress>{typing(TypingLanguage::english, "English", 2, 1.5),
                                 typing(TypingLanguage::nepali, "Nepali", 0, std::nullopt)}
        << "51%"
        << "Getting there"
        << "amber"
        << "Weakest: Interview"
        << utf8List({"computer 60% amber", "discussion 55% amber", "interview — grey",
                     "typing 30% red"});
    // A full mark of 0 must not lead to a division by zero. The pill shows 50%, the English
    // result, and not the 25% that a mean with the Nepali 0 would give. The overall 90% comes from
    // Word alone.
    QTest::newRow("typing out of 0 counts as 0")
        << QList<MasteryItem>{mastery("word", "Word", 90, 1)}
        << QList<TypingProgress>{typing(TypingLanguage::english, "English", 1, 2.5),
                                 typing(TypingLanguage::nepali, "Nepali", 1, 1.0, 0.0)}
        << "90%"
        << "Strong"
        << "green"
        << "Weakest: Word" << utf8List({"computer 90% green", "typing 50% amber"});
}

void TestDashboardCards::readiness()
{
    QFETCH(QList<MasteryItem>, items);
    QFETCH(QList<TypingProgress>, typing);
    QFETCH(QString, percent);
    QFETCH(QString, status);
    QFETCH(QString, colour);
    QFETCH(QString, weakest);
    QFETCH(QStringList, pills);
    auto *card = place(new ReadinessCard(m_f->home));
    card->setData(items, typing);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QCOMPARE(textOf(QStringLiteral("readiness-percent"), card), percent);
    ReadinessRing *ring = card->ring();
    QCOMPARE(colourName(ring->property("colour").value<QColor>()), colour);
    // The ring holds the exact share between 0 and 1, and rounding happens in the text only:
    // 51.375 is 0.51375 here and "51%" in the label.
    QCOMPARE(ring->property("value").toDouble(), overallReadiness(items) / 100.0);
    auto *badge = findVisibleAs<TagBadge>(QStringLiteral("readiness-status"), card);
    QVERIFY(badge);
    QCOMPARE(badge->label(), status);
    // Ring and badge must have the same colour, so both are compared with the one expected word.
    QCOMPARE(colourName(badge->colour()), colour);
    QWidget *weak = findVisible(QStringLiteral("readiness-weakest"), card);
    QCOMPARE(weak != nullptr, !weakest.isEmpty());
    if (weak)
        QCOMPARE(textOf(weak), weakest);
    QStringList shown;
    // Pills that are not visible are skipped, so the list built here shows both which areas have a
    // pill and what it says. Its order comes from this loop and says nothing about the order on
    // screen.
    for (const char *key : {"computer", "discussion", "interview", "typing"}) {
        auto *pill = findVisibleAs<AreaPill>(QStringLiteral("area-") + QLatin1String(key), card);
        if (pill)
            shown << QStringLiteral("%1 %2 %3")
                         .arg(QLatin1String(key), pill->valueText(),
                              colourName(pill->valueColour()));
    }
    QCOMPARE(shown, pills);
    // The row itself must go when it has no pills, or its spacing would remain.
    QCOMPARE(findVisible(QStringLiteral("readiness-areas"), card) != nullptr, !pills.isEmpty());
    QCOMPARE(card->toolTip(),
             plainToolTip(QStringLiteral("The average of your skills: Word, Excel, PowerPoint, "
                                         "Windows, group discussion and interview")));
}

void TestDashboardCards::ringAnimatesToNewValue()
{
    // With this driver, animation time moves only through advanceBy, so the values in between can
    // be checked without real waiting. It is declared before the ring and so is destroyed after
    // it.
    ManualAnimationDriver driver;
    ReadinessRing ring;
    ring.setValue(0.2);
    // The first value shows at once.
    QCOMPARE(ring.shownValue(), 0.2);
    ring.setValue(0.8);
    // The ring keeps two values: value is the target and changes at once, while shownValue is what
    // is drawn and still stands at the old 0.2.
    QCOMPARE(ring.property("value").toDouble(), 0.8);
    QCOMPARE(ring.shownValue(), 0.2);
    driver.advanceBy(std::chrono::milliseconds(75));
    // A linear course from 0.2 to 0.8 would be at 0.5 now. Easing out has to be beyond that, but
    // short of the target.
    const double half = ring.property("shownValue").toDouble();
    // Easing out: past the middle at half the time, not there yet.
    QVERIFY2(half > 0.5 && half < 0.8, qPrintable(QString::number(half)));
    const auto *text = ring.findChild<PlainLabel *>(QStringLiteral("readiness-percent"));
    // The text follows the drawn value and not the target, so arc and number agree in each frame.
    QCOMPARE(text->text(), percentLabel(half * 100.0));
    // 75 + 100 = 175 ms is more than the whole duration, of which 75 was half. The ring has to
    // stop exactly at the target and not run past it.
    driver.advanceBy(std::chrono::milliseconds(100));
    QCOMPARE(ring.shownValue(), 0.8);
    QCOMPARE(text->text(), QStringLiteral("80%"));
}

// 0.625 is exact in binary, so 62.5 is a true half and shows that halves go up to 63; rounding to
// the even neighbour would give 62. The not-a-number row matters because a plain comparison with
// the limits is false for it and would let it through.
void TestDashboardCards::ringClamps_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QString>("text");
    QTest::newRow("above one") << 1.5 << 1.0 << "100%";
    QTest::newRow("below zero") << -0.2 << 0.0 << "0%";
    QTest::newRow("not a number") << std::nan("") << 0.0 << "0%";
    QTest::newRow("half up") << 0.625 << 0.625 << "63%";
}

void TestDashboardCards::ringClamps()
{
    QFETCH(double, value);
    QFETCH(double, shown);
    QFETCH(QString, text);
    ReadinessRing ring;
    ring.setValue(value);
    // The stored value itself is limited, not just its text, so nothing that reads value() later
    // can get a number outside 0 to 1.
    QCOMPARE(ring.value(), shown);
    QCOMPARE(ring.findChild<PlainLabel *>(QStringLiteral("readiness-percent"))->text(), text);
}

// The items are deliberately not sorted by score, so the check of their positions shows that the
// card keeps the order it is given.
void TestDashboardCards::masteryRows()
{
    const QList<MasteryItem> items{
        mastery("word", "Word", 48, 3), mastery("windows", "Windows", 74.6, 3),
        mastery("excel", "Excel", 80, 2), mastery("powerpoint", "PowerPoint", 10, 0),
        mastery("interview", "Interview", 12, 1)};
    auto *card = place(new MasteryCard(items, m_f->home));
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QCOMPARE(textOf(QStringLiteral("mastery-title"), card), QStringLiteral("Syllabus mastery"));
    // Windows with 74.6 is the row to watch: its text rounds to "75%", but status and colour go by
    // the exact value and stay below the limit of 75. PowerPoint is grey for its missing attempts,
    // although 10% would otherwise be red.
    const struct {
        const char *category;
        const char *status;
        const char *percent;
        const char *colour;
        double share;
    } rows[] = {{"word", "Getting there", "48%", "amber", 0.48},
                {"windows", "Getting there", "75%", "amber", 0.746},
                {"excel", "Strong", "80%", "green", 0.8},
                {"powerpoint", "Not started", "10%", "grey", 0.1},
                {"interview", "Needs practice", "12%", "red", 0.12}};
    // Starts below any possible position, so the first row passes even if it sits at 0.
    int lastTop = -1;
    for (const auto &row : rows) {
        const QString c = QLatin1String(row.category);
        QCOMPARE(textOf(QStringLiteral("mastery-status-") + c, card), QLatin1String(row.status));
        QCOMPARE(colourName(labelColour(QStringLiteral("mastery-status-") + c, card)),
                 QLatin1String(row.colour));
        QCOMPARE(textOf(QStringLiteral("mastery-percent-") + c, card), QLatin1String(row.percent));
        auto *bar = findVisibleAs<ShareBar>(QStringLiteral("mastery-") + c, card);
        QVERIFY(bar);
        // QCOMPARE compares doubles with a small tolerance, so 74.6 divided by 100 may differ from
        // the literal in its last bits.
        QCOMPARE(bar->share(), row.share);
        QCOMPARE(colourName(bar->colour()), QLatin1String(row.colour));
        QCOMPARE(bar->height(), 6);
        // In the given order.
        const int top = rectIn(bar, card).top();
        QVERIFY(top > lastTop);
        lastTop = top;
    }
    // Each entry joins the dot's colour with the text beside it, so a text next to the wrong
    // colour is caught.
    QStringList legend;
    for (const auto *dot : card->findChildren<LegendDot *>())
        legend << colourName(dot->colour()) + QLatin1Char(' ') +
                      textOf(dot->findChild<PlainLabel *>());
    QCOMPARE(legend, (QStringList{QStringLiteral("red under 40%"), QStringLiteral("amber 40 – 74%"),
                                  QStringLiteral("green 75% and up")}));
    QVERIFY(!saveScreenshot(m_f->window.get(), QStringLiteral("mastery-card")).isEmpty());
}

// Without items the title and legend stay; only the rows are missing. This differs from the plan
// and time-loss cards, which disappear.
void TestDashboardCards::masteryWithoutItems()
{
    auto *card = place(new MasteryCard({}, m_f->home));
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QVERIFY(findVisible(QStringLiteral("mastery-title"), card));
    QVERIFY(findVisible(QStringLiteral("mastery-legend"), card));
    QVERIFY(card->findChildren<MasteryRow *>().isEmpty());
}

// The icon is part of each expected text because it tells the sources apart: an untitled
// discussion gets the title "Group discussion" and could otherwise be mistaken for another entry.
void TestDashboardCards::recentItems_data()
{
    QTest::addColumn<QList<RecentActivity>>("recent");
    QTest::addColumn<QList<DiscussionRecord>>("marked");
    QTest::addColumn<QStringList>("shown"); // "<title> <icon>", in order
    // The order follows from 11, 10, 9 and 8 o'clock. "Roads and bridges" counts by its end at 9;
    // by its start at 7 it would come last, after the interview. The untitled discussion has no
    // end, so its start at 11 is used.
    QTest::newRow("merged, newest first; a discussion without an end counts from its start")
        << QList<RecentActivity>{activity("Files and letters", at(10)),
                                 activity("Mock interview", at(8), "interview", std::nullopt)}
        << QList<DiscussionRecord>{discussion(1, "Roads and bridges", at(7), at(9)),
                                   discussion(2, nullptr, at(11), std::nullopt)}
        << utf8List({"Group discussion groups", "Files and letters computer",
                     "Roads and bridges groups", "Mock interview record_voice_over"});
    QTest::newRow("equal times keep the dashboard's entry first")
        << QList<RecentActivity>{activity("Files and letters", at(10))}
        << QList<DiscussionRecord>{discussion(1, "Roads", at(9), at(10))}
        << utf8List({"Files and letters computer", "Roads groups"});
    // Added oldest first, at 1 to 8 o'clock. Cutting to six before sorting would keep Set 0 to Set
    // 5, so the expected Set 7 to Set 2 shows that the sort comes first.
    QList<RecentActivity> eight;
    for (int i = 0; i < 8; ++i)
        eight << activity(QStringLiteral("Set %1").arg(i).toUtf8().constData(), at(1 + i));
    QTest::newRow("only the six newest")
        << eight << QList<DiscussionRecord>{}
        << utf8List({"Set 7 computer", "Set 6 computer", "Set 5 computer", "Set 4 computer",
                     "Set 3 computer", "Set 2 computer"});
}

void TestDashboardCards::recentItems()
{
    QFETCH(QList<RecentActivity>, recent);
    QFETCH(QList<DiscussionRecord>, marked);
    QFETCH(QStringList, shown);
    QStringList titles;
    for (const RecentItem &item : zp::recentItems(recent, marked))
        titles << item.title + QLatin1Char(' ') + item.icon;
    QCOMPARE(titles, shown);
}

// Compares a row that has an attempt with one that has none, for mouse, cursor and keyboard.
void TestDashboardCards::recentCardTaps()
{
    // An empty history keeps discussions out of the list, so the two entries given to the card are
    // the only rows.
    m_f->backend->server.script("GET", QStringLiteral("/me/discussion-sessions"),
                                dev::Response::json(Json::array()));
    QList<RecentActivity> opened;
    // The rows show how long ago something was, so the entries are placed relative to the present.
    // The whole minute still reads "1 min ago" if the card is built a few seconds later.
    const QDateTime now = QDateTime::currentDateTime();
    // The older entry is passed first and must end up as the second row. QFAIL inside the lambda
    // leaves only the lambda, but it still marks the test as failed.
    auto *card = place(new RecentCard(
        {activity("Files and letters", now.addSecs(-7200)),
         activity("Without attempt", now.addSecs(-60), "practical", std::nullopt)},
        12, [&opened](const RecentActivity &a) { opened << a; },
        [](const DiscussionRecord &) { QFAIL("no discussion to open"); }, m_f->home));
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QCOMPARE(textOf(QStringLiteral("recent-heading"), card), QStringLiteral("Recent activity"));
    QVERIFY(!findVisible(QStringLiteral("recent-empty"), card));
    auto *first = findVisibleAs<RecentRow>(QStringLiteral("recent-0"), card);
    auto *second = findVisibleAs<RecentRow>(QStringLiteral("recent-1"), card);
    QVERIFY(first && second);
    QCOMPARE(textOf(QStringLiteral("recent-title"), first), QStringLiteral("Without attempt"));
    QCOMPARE(textOf(QStringLiteral("recent-time"), first), QStringLiteral("1 min ago"));
    QVERIFY(!first->isTappable());
    QVERIFY(!findVisible(QStringLiteral("recent-chevron"), first));
    // The click is sent although the row is not tappable: the look of a row and its reaction are
    // separate things, and both must agree.
    QTest::mouseClick(first, Qt::LeftButton);
    QVERIFY(opened.isEmpty());

    QCOMPARE(textOf(QStringLiteral("recent-score"), second), QStringLiteral("36.5"));
    QCOMPARE(textOf(QStringLiteral("recent-time"), second), QStringLiteral("2 h ago"));
    QVERIFY(findVisible(QStringLiteral("recent-chevron"), second));
    QCOMPARE(second->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().attemptId, std::optional<qint64>(41));
    // The keyboard opens it as well: Tab reaches only the row that opens something.
    QCOMPARE(first->focusPolicy(), Qt::NoFocus);
    QVERIFY(second->focusPolicy() & Qt::TabFocus);
    second->setFocus(Qt::TabFocusReason);
    QTest::keyClick(second, Qt::Key_Return);
    QCOMPARE(opened.size(), 2);
    QTest::keyClick(second, Qt::Key_Space);
    QCOMPARE(opened.size(), 3);
    // The keypad's Enter has a key code of its own, different from Return, so it needs its own
    // check.
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(opened.size(), 4);
    QVERIFY(!saveScreenshot(m_f->window.get(), QStringLiteral("recent-card")).isEmpty());
}

// The history holds discussions of all posts, marked or not. The card for post 12 has to pick the
// right ones, and it must cope when the history can't be loaded.
void TestDashboardCards::recentCardWithDiscussions()
{
    Json list = Json::array();
    // Records 1 and 4 remain. Record 2 belongs to post 7 and 3 has no score, so both are left out.
    // Record 4 names no post and is kept; it is a day older than 1 and therefore comes second.
    list.push_back(discussionJson(1, 12, "Roads and bridges", 74.5, "2026-01-04T08:00:00"));
    list.push_back(discussionJson(2, 7, "Another post", 60.0, "2026-01-04T09:00:00"));
    list.push_back(discussionJson(3, 12, "Not marked", std::nullopt, "2026-01-04T10:00:00"));
    list.push_back(discussionJson(4, std::nullopt, nullptr, 50.0, "2026-01-03T10:00:00"));
    m_f->backend->server.script("GET", QStringLiteral("/me/discussion-sessions"),
                                dev::Response::json(list));
    QList<qint64> opened;
    auto *card = place(new RecentCard(
        {}, 12, [](const RecentActivity &) { QFAIL("no attempt to open"); },
        [&opened](const DiscussionRecord &r) { opened << r.id; }, m_f->home));
    // The history arrives after the card was built, so the rows have to be awaited before any of
    // them is looked up.
    QTRY_COMPARE(card->items().size(), 2);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QCOMPARE(textOf(QStringLiteral("recent-title"), findVisible(QStringLiteral("recent-0"), card)),
             QStringLiteral("Roads and bridges"));
    QCOMPARE(textOf(QStringLiteral("recent-title"), findVisible(QStringLiteral("recent-1"), card)),
             QStringLiteral("Group discussion"));
    // A whole score is written without decimals, while 36.5 keeps its one in recentCardTaps.
    QCOMPARE(textOf(QStringLiteral("recent-score"), findVisible(QStringLiteral("recent-1"), card)),
             QStringLiteral("50"));
    QTest::mouseClick(findVisible(QStringLiteral("recent-1"), card), Qt::LeftButton);
    QCOMPARE(opened, QList<qint64>{4});

    // A failed history leaves only the dashboard's entries: here none.
    m_f->backend->server.script("GET", QStringLiteral("/me/discussion-sessions"),
                                dev::Response::error(500, QStringLiteral("down")));
    // Invalidating makes the provider load again, and the scripted error answers that load. The
    // two rows from the first answer must go, so the card may not hold on to an old history after
    // a failure.
    m_f->backend->c().invalidate(discussionHistoryProvider);
    QTRY_VERIFY(card->items().isEmpty());
    QVERIFY(waitForVisible(QStringLiteral("recent-empty"), 5000, card));
    QCOMPARE(textOf(QStringLiteral("recent-empty"), card),
             QStringLiteral("Nothing yet. Start a set to see results here."));
}

// The line height is only looked at when there is a job text, so the rows without one carry 0.0 as
// a filler.
void TestDashboardCards::aboutPost_data()
{
    QTest::addColumn<QString>("qualification"); // empty: none
    QTest::addColumn<QString>("job");
    QTest::addColumn<double>("jobLineHeight");
    QTest::newRow("neither: no card") << QString() << QString() << 0.0;
    QTest::newRow("qualification only") << "Plus two" << QString() << 0.0;
    QTest::newRow("Latin job") << "Plus two"
                               << "Records in an office." << 1.5;
    // The script of the text decides the line height: 1.7 for Devanagari against 1.5 for Latin,
    // since its marks above and below the letters need more room.
    QTest::newRow("Devanagari job: taller lines")
        << QString() << QString::fromUtf8("सरकारी कार्यालयमा अभिलेख") << 1.7;
}

void TestDashboardCards::aboutPost()
{
    QFETCH(QString, qualification);
    QFETCH(QString, job);
    QFETCH(double, jobLineHeight);
    PostPackage post = postOf({});
    // The fields are set only when the row has a text, so an absent value stays absent and isn't
    // replaced by an empty string.
    if (!qualification.isEmpty())
        post.minQualification = qualification;
    if (!job.isEmpty())
        post.jobDetails = job;
    auto *about = place(new AboutPost(post, m_f->home));
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    // With neither text the widget hides itself and doesn't even create the card. findChild is
    // used here because it would find a hidden one too.
    if (qualification.isEmpty() && job.isEmpty()) {
        QVERIFY(about->isHidden());
        QVERIFY(!about->findChild<QWidget *>(QStringLiteral("about-post")));
        return;
    }
    QWidget *card = findVisible(QStringLiteral("about-post"), about);
    QVERIFY(card);
    // 16 below the card.
    QCOMPARE(about->height() - card->geometry().bottom() - 1, 16);
    if (qualification.isEmpty())
        QVERIFY(!findVisible(QStringLiteral("about-qualification"), card));
    else
        QCOMPARE(textOf(QStringLiteral("about-qualification"), card), qualification);
    auto *jobText = findVisibleAs<PlainLabel>(QStringLiteral("about-job"), card);
    QCOMPARE(jobText != nullptr, !job.isEmpty());
    if (jobText) {
        QCOMPARE(jobText->text(), job);
        QCOMPARE(jobText->lineHeight(), jobLineHeight);
        // Job texts can be long, so the label is limited to six lines.
        QCOMPARE(jobText->maxLines(), 6);
    }
}

// Supplies main() with the application object the widgets need. The .moc file is included because
// a class with Q_OBJECT defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestDashboardCards)
#include "test_dashboard_cards.moc"
