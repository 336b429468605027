// The dashboard's decision rules, as tables of small dashboards.
#include "dashboard_records.h"
#include "features/dashboard/readiness.h"

#include "kit/theme.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace zp;
using namespace zp::test;

// Checks the dashboard's scoring, recommendation and daily plan logic by running it on small
// hand-built dashboards. In the table-driven tests a _data slot fills named columns, and its
// partner slot fetches one row, calls the function under test and compares the outcome. Actions
// and plan items are first flattened to strings by the describe overloads, so a row can state a
// whole result as text, wording included. The plan test chains two stages: recommendNext picks an
// action, unless the row supplies one, and todaysPlan turns it into tasks. Rows share only
// constant inputs, so they can be reordered or run alone.
Q_DECLARE_METATYPE(Dashboard)
Q_DECLARE_METATYPE(QList<MasteryItem>)
Q_DECLARE_METATYPE(NextAction)

namespace {

// These category strings have to match the ones passed to mastery() exactly, because a set is
// recommended for a skill through its category.
const QStringList kWord{QStringLiteral("word")};
const QStringList kExcel{QStringLiteral("excel")};
const QStringList kAllThree{QStringLiteral("word"), QStringLiteral("excel"),
                            QStringLiteral("windows")};

// "kind|title|message|button|set id|category" of an action, "none" without one.
QString describe(const std::optional<NextAction> &a)
{
    // Having no recommendation is a valid outcome, so it gets its own word instead of failing the
    // test.
    if (!a)
        return QStringLiteral("none");
    // The name is picked by the enumerator's numeric value, so this array must stay in the order
    // of NextKind and gain an entry with every new kind; otherwise rows print the wrong name or
    // index past the end.
    static const char *kinds[] = {"practiceSet", "interview", "discussion",
                                  "unlock",      "keepSharp", "topUp"};
    // An absent set or category becomes "-", which keeps the field count at six and tells "no set"
    // apart from an empty text. The set is reduced to its id, enough to show which of several
    // candidates was chosen.
    return QStringList{QString::fromUtf8(kinds[int(a->kind)]),
                       a->title,
                       a->message,
                       a->buttonLabel,
                       a->set ? QString::number(a->set->id) : QStringLiteral("-"),
                       a->category.value_or(QStringLiteral("-"))}
        .join(QLatin1Char('|'));
}

// Leaves out the item's action and typing members; plan() checks those separately. Minutes that
// are unset print as "-", so they differ from a real 0.
QString describe(const PlanItem &item)
{
    return QStringList{planKindName(item.kind), item.icon, item.title, item.subtitle,
                       item.minutes ? QString::number(*item.minutes) : QStringLiteral("-")}
        .join(QLatin1Char('|'));
}

// One line per task in plan order, so comparing the lists checks the order of tasks as well as
// their content.
QStringList describe(const QList<PlanItem> &plan)
{
    QStringList lines;
    for (const PlanItem &item : plan)
        lines.append(describe(item));
    return lines;
}

// Sets are the only thing given here; whatever else the post needs comes from postOf's defaults,
// which the rows below rely on to be a subscribed post with a computer test.
PostPackage computerPost(QList<SetSummary> sets)
{
    return postOf({.sets = std::move(sets)});
}

// The post is deliberately not subscribed: rows using it show that an interview-only post still
// gets recommendations, while an ordinary unsubscribed post gets none. The name appears word for
// word in the expected messages, so changing it means changing those rows too.
PostPackage interviewOnlyPost(bool hasDiscussion)
{
    return postOf({.id = 7,
                   .name = "Nayab Subba",
                   .subscribed = false,
                   .interviewOnly = true,
                   .hasDiscussion = hasDiscussion});
}

} // namespace

// Qt Test runs the private slots in declaration order and pairs a slot with the one of the same
// name plus "_data". Both must therefore be declared under Q_SLOTS with matching names, or the
// table is not used.
class TestReadiness : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every data row as well as every plain test. Qt Test drops the warning filter
    // when a test function ends, so setting it once at the start would cover too little. The
    // pattern matches any text, which turns every Qt warning into a failure.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void band_data();
    void band();
    void roundsHalvesAwayFromZero_data();
    void roundsHalvesAwayFromZero();
    void masteryForPost_data();
    void masteryForPost();
    void readinessAndWeakest();
    void recommend_data();
    void recommend();
    void plan_data();
    void plan();
    void summary_data();
    void summary();
};

// Pins both band limits from each side: 75 and 40 belong to the upper band, 74.99 and 39.9 to the
// lower one.
void TestReadiness::band_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<double>("percent");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("label");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Uses a percentage that would be Strong by itself, so the row passes only if the started flag
    // is looked at before the score.
    QTest::newRow("not started wins over a high score")
        << false << 90.0 << Palette::muted << QStringLiteral("Not started");
    QTest::newRow("75 is strong") << true << 75.0 << Palette::green << QStringLiteral("Strong");
    QTest::newRow("74.99 is not") << true << 74.99 << Palette::amber
                                  << QStringLiteral("Getting there");
    QTest::newRow("40 is getting there")
        << true << 40.0 << Palette::amber << QStringLiteral("Getting there");
    QTest::newRow("39.9 needs practice")
        << true << 39.9 << Palette::red << QStringLiteral("Needs practice");
    // Every ordered comparison with NaN is false. A chain of "at least" checks falls through to
    // the lowest band, whereas a chain of "less than" checks would end in the highest, so the form
    // of the comparisons matters.
    QTest::newRow("NaN needs practice")
        << true << nan << Palette::red << QStringLiteral("Needs practice");
}

void TestReadiness::band()
{
    QFETCH(bool, started);
    QFETCH(double, percent);
    QFETCH(QColor, colour);
    QFETCH(QString, label);
    const ReadinessBand b = readinessBand(started, percent);
    QCOMPARE(b.colour, colour);
    QCOMPARE(b.label, label);
}

// 22.5 and 74.5 are exact in binary and have an even whole part, so rounding halves to even would
// give 22% and 74%. Only rounding away from zero yields the 23% and 75% expected here.
void TestReadiness::roundsHalvesAwayFromZero_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("shown");
    QTest::newRow("22.5 up") << 22.5 << QStringLiteral("23%");
    QTest::newRow("74.5 up") << 74.5 << QStringLiteral("75%");
    QTest::newRow("74.49 down") << 74.49 << QStringLiteral("74%");
    QTest::newRow("0") << 0.0 << QStringLiteral("0%");
}

void TestReadiness::roundsHalvesAwayFromZero()
{
    QFETCH(double, percent);
    QFETCH(QString, shown);
    QCOMPARE(percentLabel(percent), shown);
}

// The expected lists follow the order of the mastery list built in the test body, so a row fails
// on a reordered result as well as on a wrong selection.
void TestReadiness::masteryForPost_data()
{
    QTest::addColumn<PostPackage>("post");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("interview-only without discussion keeps the interview")
        << interviewOnlyPost(false) << QStringList{QStringLiteral("interview")};
    QTest::newRow("interview-only with discussion keeps both speaking skills")
        << interviewOnlyPost(true)
        << QStringList{QStringLiteral("interview"), QStringLiteral("discussion")};
    // Speaking skills are filtered one by one: without a discussion the interview still stays for
    // a computer post.
    QTest::newRow("computer post without discussion drops only the discussion")
        << postOf({.hasDiscussion = false})
        << QStringList{QStringLiteral("word"), QStringLiteral("interview"),
                       QStringLiteral("excel")};
    QTest::newRow("computer post with discussion keeps all, in order")
        << postOf({})
        << QStringList{QStringLiteral("word"), QStringLiteral("interview"), QStringLiteral("excel"),
                       QStringLiteral("discussion")};
}

void TestReadiness::masteryForPost()
{
    QFETCH(PostPackage, post);
    QFETCH(QStringList, kept);
    // Speaking and computer skills alternate on purpose, so a filter that collected one group
    // before the other would be caught. The dashboard names no active post; the post to filter for
    // is handed over separately.
    const Dashboard d =
        dashboardOf({.mastery = {mastery("word", "Word", 50), mastery("interview", "Interview", 40),
                                 mastery("excel", "Excel", 30),
                                 mastery("discussion", "Group discussion", 20)}});
    QStringList got;
    for (const MasteryItem &m : masteryFor(d, post))
        got.append(m.category);
    QCOMPARE(got, kept);
}

void TestReadiness::readinessAndWeakest()
{
    // An empty list must give 0 rather than a division by zero, and no weakest skill rather than a
    // default-built one.
    QCOMPARE(overallReadiness({}), 0.0);
    QVERIFY(!weakestSkill({}));
    const QList<MasteryItem> items{mastery("word", "Word", 60), mastery("excel", "Excel", 30),
                                   mastery("windows", "Windows", 30)};
    // The plain average: (60 + 30 + 30) / 3 = 40.
    QCOMPARE(overallReadiness(items), 40.0);
    const auto weakest = weakestSkill(items);
    // QVERIFY leaves the function on failure, so the optional is not dereferenced below when it is
    // empty.
    QVERIFY(weakest);
    QCOMPARE(weakest->category, QStringLiteral("excel")); // the earlier of two equal ones
}

// Each row differs from a neighbour in as few inputs as possible, so a failure points at one rule.
// Rows that leave out practicals depend on the fixture's default having some left, and rows that
// leave out interviews or discussions on there being none.
void TestReadiness::recommend_data()
{
    QTest::addColumn<Dashboard>("dashboard");
    QTest::addColumn<QString>("expected");

    // Covers every computer category, so in the rows using it the choice of skill depends on the
    // scores and credits, not on which set happens to fit.
    const SetSummary coversAll =
        setOf({.id = 1, .title = "Office basics", .categories = kAllThree});
    // Excel and Windows tie at 50 below Word, so this list also tests the tie rule: Excel, listed
    // first, has to win.
    const QList<MasteryItem> wordExcelWindows{mastery("word", "Word", 60),
                                              mastery("excel", "Excel", 50),
                                              mastery("windows", "Windows", 50)};

    QTest::newRow("no active post")
        << dashboardOf({.mastery = wordExcelWindows}) << QStringLiteral("none");
    // Three interviews are left and the set is playable, yet nothing is offered: the subscription
    // check comes before any look at credits.
    QTest::newRow("not subscribed and not interview-only, credits left")
        << dashboardOf({.post = postOf({.subscribed = false, .sets = {coversAll}}),
                        .mastery = wordExcelWindows,
                        .interviews = 3})
        << QStringLiteral("none");
    // A locked set and one whose latest attempt is still processing both count as not playable,
    // which leaves nothing to suggest even though the categories match.
    QTest::newRow("only locked and processing sets")
        << dashboardOf(
               {.post = computerPost(
                    {setOf({.id = 1, .categories = kAllThree, .locked = true}),
                     setOf({.id = 2, .categories = kAllThree, .latestStatus = "processing"})}),
                .mastery = wordExcelWindows})
        << QStringLiteral("none");
    QTest::newRow("equal computer categories keep the earlier")
        << dashboardOf({.post = computerPost({coversAll}), .mastery = wordExcelWindows})
        << QStringLiteral("practiceSet|Recommended next|Your Excel score is 50%. Take Office "
                          "basics to improve.|Start Office basics|1|excel");

    // The interview ties with Excel at 50. A speaking skill has to be strictly weaker to displace
    // the computer skill.
    QList<MasteryItem> tie = wordExcelWindows;
    tie.append(mastery("interview", "Interview", 50));
    QTest::newRow("a speaking tie loses to the computer skill")
        << dashboardOf({.post = computerPost({coversAll}), .mastery = tie, .interviews = 2})
        << QStringLiteral("practiceSet|Recommended next|Your Excel score is 50%. Take Office "
                          "basics to improve.|Start Office basics|1|excel");
    // At 49.9 the interview is below Excel's 50 and wins, although the message shows it as 50%.
    // The decision uses the raw score and only the text is rounded.
    QList<MasteryItem> weaker = wordExcelWindows;
    weaker.append(mastery("interview", "Interview", 49.9));
    QTest::newRow("a weaker interview wins, shown rounded")
        << dashboardOf({.post = computerPost({coversAll}), .mastery = weaker, .interviews = 2})
        << QStringLiteral("interview|Practise your interview|Your Interview score is 50%. "
                          "Practise with the mock panel.|Start interview|-|interview");
    // Same scores as the row before, but with no interviews left the weaker interview is not a
    // candidate and Excel comes back.
    QTest::newRow("speaking items only with interview credits")
        << dashboardOf({.post = computerPost({coversAll}), .mastery = weaker, .interviews = 0})
        << QStringLiteral("practiceSet|Recommended next|Your Excel score is 50%. Take Office "
                          "basics to improve.|Start Office basics|1|excel");
    QList<MasteryItem> weakDiscussion = wordExcelWindows;
    weakDiscussion.append(mastery("discussion", "Group discussion", 30));
    QTest::newRow("a weaker discussion wins with credits")
        << dashboardOf(
               {.post = computerPost({coversAll}), .mastery = weakDiscussion, .discussions = 1})
        << QStringLiteral("discussion|Practise your group discussion|Your Group discussion score "
                          "is 30%. Practise a group discussion.|Start discussion|-|discussion");
    // The discussion is weakest at 30 and a credit is left, but the post has no discussion, so the
    // skill is filtered out before the comparison.
    QTest::newRow("discussion items only for a post with a discussion")
        << dashboardOf({.post = postOf({.hasDiscussion = false, .sets = {coversAll}}),
                        .mastery = weakDiscussion,
                        .discussions = 1})
        << QStringLiteral("practiceSet|Recommended next|Your Excel score is 50%. Take Office "
                          "basics to improve.|Start Office basics|1|excel");
    // Word is weakest at 20, but the only set covering it is locked. The search moves on to Excel
    // at 60 instead of giving up at the weakest category.
    QTest::newRow("a weak category no playable set covers is passed over")
        << dashboardOf(
               {.post = computerPost({setOf({.id = 1, .title = "Sheets", .categories = kExcel}),
                                      setOf({.id = 2, .categories = kWord, .locked = true})}),
                .mastery = {mastery("word", "Word", 20), mastery("excel", "Excel", 60)}})
        << QStringLiteral("practiceSet|Recommended next|Your Excel score is 60%. Take Sheets to "
                          "improve.|Start Sheets|1|excel");
    // A low best of 5 does not outrank a set never taken: "New" wins though it is listed second.
    // With no attempts its button says Start.
    QTest::newRow("an unattempted set beats an attempted one with a lower best")
        << dashboardOf(
               {.post = computerPost(
                    {setOf(
                         {.id = 1, .title = "Old", .categories = kExcel, .attempts = 1, .best = 5}),
                     setOf({.id = 2, .title = "New", .position = 2, .categories = kExcel})}),
                .mastery = {mastery("excel", "Excel", 30)}})
        << QStringLiteral("practiceSet|Recommended next|Your Excel score is 30%. Take New to "
                          "improve.|Start New|2|excel");
    // The missing best is taken as 0, which is below 10, so "Unscored" wins. Its two attempts
    // still count, which is why the button says Retake.
    QTest::newRow("among attempted sets a missing best counts as 0")
        << dashboardOf({.post = computerPost({setOf({.id = 1,
                                                     .title = "Scored",
                                                     .categories = kExcel,
                                                     .attempts = 1,
                                                     .best = 10}),
                                              setOf({.id = 2,
                                                     .title = "Unscored",
                                                     .position = 2,
                                                     .categories = kExcel,
                                                     .attempts = 2})}),
                        .mastery = {mastery("excel", "Excel", 30)}})
        << QStringLiteral("practiceSet|Recommended next|Your Excel score is 30%. Take Unscored "
                          "to improve.|Retake Unscored|2|excel");
    // The set with position 3 is listed first, so taking the first of two equal bests would fail;
    // the position has to be compared.
    QTest::newRow("equal bests go to the lower position")
        << dashboardOf({.post = computerPost({setOf({.id = 1,
                                                     .title = "Third",
                                                     .position = 3,
                                                     .categories = kExcel,
                                                     .attempts = 1,
                                                     .best = 5}),
                                              setOf({.id = 2,
                                                     .title = "Second",
                                                     .position = 2,
                                                     .categories = kExcel,
                                                     .attempts = 1,
                                                     .best = 5})}),
                        .mastery = {mastery("excel", "Excel", 30)}})
        << QStringLiteral("practiceSet|Recommended next|Your Excel score is 30%. Take Second to "
                          "improve.|Retake Second|2|excel");
    // The raw 74.6 is below 75, so practice is still advised although the message reads 75%.
    // Rounding before the comparison would wrongly switch this to keepSharp.
    QTest::newRow("74.6 still practises, shown as 75%")
        << dashboardOf(
               {.post = computerPost({coversAll}), .mastery = {mastery("word", "Word", 74.6)}})
        << QStringLiteral("practiceSet|Recommended next|Your Word score is 75%. Take Office "
                          "basics to improve.|Start Office basics|1|word");
    QTest::newRow("44.5 is shown as 45%")
        << dashboardOf(
               {.post = computerPost({coversAll}), .mastery = {mastery("word", "Word", 44.5)}})
        << QStringLiteral("practiceSet|Recommended next|Your Word score is 45%. Take Office "
                          "basics to improve.|Start Office basics|1|word");
    // The limit is inclusive. The message has a fixed "Retake", while the button follows the set's
    // attempts and says Start for one not yet taken.
    QTest::newRow("75 keeps sharp: Retake in the message, Start on the button")
        << dashboardOf(
               {.post = computerPost({coversAll}), .mastery = {mastery("word", "Word", 75)}})
        << QStringLiteral("keepSharp|You are in great shape|Every skill is at 75% or more. "
                          "Retake Office basics to stay sharp.|Start Office basics|1|word");
    // Word at 40 is weaker than the interview at 90, so the computer branch is chosen first and
    // only then found to have no credits. The result is a top-up for Word, not a switch to the
    // three interviews left.
    QTest::newRow("practical credits used up, computer branch taken")
        << dashboardOf(
               {.post = computerPost({coversAll}),
                .mastery = {mastery("word", "Word", 40), mastery("interview", "Interview", 90)},
                .practicals = 0,
                .interviews = 3})
        << QStringLiteral("topUp|Practical sets used up|All practical sets are used. Top up to "
                          "add more.|Top up|-|word");
    // A playable set is not enough: without a mastery item for a computer skill there is no
    // category to choose a set by, and no interview credit is left to fall back on.
    QTest::newRow("playable sets but no computer item and no speaking")
        << dashboardOf({.post = computerPost({coversAll}),
                        .mastery = {mastery("interview", "Interview", 10)}})
        << QStringLiteral("none");
    QTest::newRow("playable sets, no computer item, a speaking skill")
        << dashboardOf({.post = computerPost({coversAll}),
                        .mastery = {mastery("interview", "Interview", 10)},
                        .interviews = 1})
        << QStringLiteral("interview|Practise your interview|Your Interview score is 10%. "
                          "Practise with the mock panel.|Start interview|-|interview");
    // With an interview as the only test the message names the post and leaves the score out; the
    // next row, with two kinds of speaking test, quotes it.
    QTest::newRow("interview-only without discussion, a skill")
        << dashboardOf({.post = interviewOnlyPost(false),
                        .mastery = {mastery("interview", "Interview", 50)},
                        .interviews = 2})
        << QStringLiteral("interview|Practise your interview|Nayab Subba is tested by interview "
                          "only. Practise with a mock panel.|Start interview|-|interview");
    QTest::newRow("interview-only with discussion, a skill")
        << dashboardOf({.post = interviewOnlyPost(true),
                        .mastery = {mastery("interview", "Interview", 50),
                                    mastery("discussion", "Group discussion", 60)},
                        .interviews = 2,
                        .discussions = 2})
        << QStringLiteral("interview|Practise your interview|Nayab Subba is tested by group "
                          "discussion and interview. Your Interview score is 50%.|Start "
                          "interview|-|interview");
    // Without mastery items there are no scores to rank, so credits decide, and the interview
    // comes first when both kinds are left.
    QTest::newRow("interview-only with discussion, no items, interviews left")
        << dashboardOf({.post = interviewOnlyPost(true), .interviews = 2, .discussions = 2})
        << QStringLiteral("interview|Practise your interview|Nayab Subba is tested by interview "
                          "only. Practise with a mock panel.|Start interview|-|interview");
    // The same post with its interviews gone falls through to the discussion, so no mastery item
    // is needed for that either.
    QTest::newRow("interview-only with discussion, only discussions left")
        << dashboardOf({.post = interviewOnlyPost(true), .interviews = 0, .discussions = 2})
        << QStringLiteral("discussion|Practise your group discussion|Nayab Subba is tested by "
                          "group discussion and interview. Practise a group discussion.|Start "
                          "discussion|-|discussion");
    // No credits are passed, so the fixture's defaults supply the empty balance. The title speaks
    // of interviews alone because this post has no discussion; the next row has one and gets the
    // wider wording.
    QTest::newRow("interview-only without discussion, nothing left")
        << dashboardOf({.post = interviewOnlyPost(false),
                        .mastery = {mastery("interview", "Interview", 50)}})
        << QStringLiteral("topUp|Mock interviews used up|All mock interviews are used. Top up to "
                          "add more.|Top up|-|interview");
    QTest::newRow("interview-only with discussion, nothing left")
        << dashboardOf({.post = interviewOnlyPost(true),
                        .mastery = {mastery("interview", "Interview", 50)}})
        << QStringLiteral("topUp|Practice rounds used up|All mock interviews and group "
                          "discussions are used. Top up to add more.|Top up|-|interview");
}

void TestReadiness::recommend()
{
    QFETCH(Dashboard, dashboard);
    QFETCH(QString, expected);
    QCOMPARE(describe(recommendNext(dashboard)), expected);
}

void TestReadiness::plan_data()
{
    QTest::addColumn<Dashboard>("dashboard");
    QTest::addColumn<QStringList>("expected");
    // A QVariant can be left invalid, which marks the rows that should use the real
    // recommendation.
    QTest::addColumn<QVariant>("forced"); // a NextAction; invalid: recommendNext's

    // The category must be the same as that of the row's mastery item, otherwise recommendNext
    // finds no set for the skill and the plan has no practical task. The limit is in seconds,
    // while the plan shows minutes.
    const auto withSet = [](qint64 limit, const char *category) {
        return computerPost({setOf({.id = 1,
                                    .title = "Office basics",
                                    .categories = {QString::fromUtf8(category)},
                                    .timeLimitSeconds = limit})});
    };
    // A tried entry at 1.5 of 2.5, that is 60%, with 30 as the next speed to aim for.
    const TypingProgress english =
        typing(TypingLanguage::english, "English typing", 2, 1.5, 2.5, 30);
    // Never tried and without a maximum or next speed, so it ranks at 0.
    const TypingProgress nepaliNew = typing(TypingLanguage::nepali, "Nepali typing", 0, {});

    // Credits and typing entries are present, but without an active post the whole plan is empty,
    // not just the practical task.
    QTest::newRow("no active post")
        << dashboardOf({.interviews = 2, .typing = {english}}) << QStringList{} << QVariant();
    // Fixes the order of the tasks: practical, typing, discussion, interview. The title comes from
    // the mastery item and the subtitle from the set; 1200 / 60 = 20 minutes, while typing has no
    // duration.
    QTest::newRow("all four tasks")
        << dashboardOf({.post = withSet(1200, "word"),
                        .mastery = {mastery("word", "MS Word", 40)},
                        .interviews = 1,
                        .discussions = 1,
                        .typing = {english}})
        << QStringList{QStringLiteral("practical|description|MS Word|Office basics|20"),
                       QStringLiteral("typing|keyboard|English typing|Aim for 30 words/min|-"),
                       QStringLiteral("discussion|groups|Group discussion|Speak with three other "
                                      "candidates|15"),
                       QStringLiteral("interview|record_voice_over|Mock interview|Face a panel of "
                                      "three|22")}
        << QVariant();
    // With no practicals left recommendNext returns a topUp action, which todaysPlan must not turn
    // into a task. The tasks that do not depend on it remain.
    QTest::newRow("a top-up gives no practical task")
        << dashboardOf({.post = withSet(1200, "word"),
                        .mastery = {mastery("word", "Word", 40)},
                        .practicals = 0,
                        .interviews = 1,
                        .typing = {english}})
        << QStringList{QStringLiteral("typing|keyboard|English typing|Aim for 30 words/min|-"),
                       QStringLiteral("interview|record_voice_over|Mock interview|Face a panel of "
                                      "three|22")}
        << QVariant();
    // 1350 / 60 = 22.5, which rounds up to 23 minutes; truncating would give 22.
    QTest::newRow("1,350 s is 23 min, a category without item gets its short label")
        << dashboardOf(
               {.post = withSet(1350, "powerpoint"), .mastery = {mastery("powerpoint", "", 40)}})
        << QStringList{QStringLiteral("practical|slideshow||Office basics|23")} << QVariant();
    // No computer item: recommendNext gives nothing, so the row brings its own action.
    const Dashboard noItem = dashboardOf({.post = withSet(1320, "powerpoint")});
    // The set and post are copied from the same dashboard, so the action agrees with the data
    // todaysPlan receives. Using keepSharp also shows that this kind produces a practical task,
    // just as practiceSet does.
    NextAction keep;
    keep.kind = NextKind::keepSharp;
    keep.set = noItem.posts.constFirst().sets.constFirst();
    keep.post = noItem.posts.constFirst();
    keep.category = QStringLiteral("powerpoint");
    QTest::newRow("1,320 s is 22 min, no mastery item: the short label")
        << noItem << QStringList{QStringLiteral("practical|slideshow|PowerPoint|Office basics|22")}
        << QVariant::fromValue(keep);
    // Nepali at 0 is weaker than English at 60%, though listed second. Its next speed of 25 is
    // ignored because an entry without attempts asks for a first test.
    QTest::newRow("the weakest typing entry, never tried, first test beats next_wpm")
        << dashboardOf({.post = postOf({}),
                        .typing = {english, typing(TypingLanguage::nepali, "Nepali typing", 0, {},
                                                   2.5, 25)}})
        << QStringList{QStringLiteral("typing|keyboard|Nepali typing|Take your first test|-")}
        << QVariant();
    // English has 2 of a maximum of 0, which must count as 0 instead of dividing by zero. That
    // ties it with the untried Nepali entry and the earlier one wins; having no next speed, it
    // gets the general advice.
    QTest::newRow("typing ties go to the earlier entry, a zero maximum counts as 0")
        << dashboardOf(
               {.post = postOf({}),
                .typing = {typing(TypingLanguage::english, "English typing", 1, 2, 0), nepaliNew}})
        << QStringList{QStringLiteral("typing|keyboard|English typing|Keep your speed up|-")}
        << QVariant();
    // Together with the "30 words/min" rows this fixes the format: a decimal appears only when the
    // speed has one.
    QTest::newRow("a fractional next speed keeps one decimal")
        << dashboardOf(
               {.post = postOf({}),
                .typing = {typing(TypingLanguage::english, "English typing", 1, 1, 2.5, 30.5)}})
        << QStringList{QStringLiteral("typing|keyboard|English typing|Aim for 30.5 words/min|-")}
        << QVariant();
    // Three discussions are left, so only the post's own flag keeps the task out.
    QTest::newRow("a post without discussion never gets the discussion task")
        << dashboardOf({.post = postOf({.hasDiscussion = false}), .discussions = 3})
        << QStringList{} << QVariant();
}

void TestReadiness::plan()
{
    QFETCH(Dashboard, dashboard);
    QFETCH(QStringList, expected);
    QFETCH(QVariant, forced);
    // A forced action bypasses recommendNext, which lets a row test todaysPlan with an action the
    // dashboard would not lead to by itself.
    const std::optional<NextAction> action =
        forced.isValid() ? std::optional(forced.value<NextAction>()) : recommendNext(dashboard);
    const QList<PlanItem> plan = todaysPlan(dashboard, action);
    QCOMPARE(describe(plan), expected);
    // The strings compared above do not show these members. The practical task alone carries an
    // action and the typing task alone a typing entry, so code handling a task can rely on its
    // kind.
    for (const PlanItem &item : plan) {
        QCOMPARE(item.action.has_value(), item.kind == PlanKind::practical);
        QCOMPARE(item.typing.has_value(), item.kind == PlanKind::typing);
    }
}

void TestReadiness::summary_data()
{
    QTest::addColumn<QList<qint64>>("minutes"); // -1: none
    QTest::addColumn<QString>("expected");
    QTest::newRow("one task without minutes") << QList<qint64>{-1} << QStringLiteral("1 task");
    // The task without minutes is counted but adds nothing to the time: four tasks, 20 + 15 + 22 =
    // 57 minutes. These are the durations of the full plan above.
    QTest::newRow("four tasks, 57 minutes")
        << QList<qint64>{20, -1, 15, 22} << QStringLiteral("4 tasks · about 57 min");
    QTest::newRow("one task with minutes")
        << QList<qint64>{22} << QStringLiteral("1 task · about 22 min");
}

void TestReadiness::summary()
{
    QFETCH(QList<qint64>, minutes);
    QFETCH(QString, expected);
    QList<PlanItem> items;
    for (qint64 m : minutes) {
        PlanItem item;
        // A negative value leaves the optional unset; 0 would be stored as a real duration.
        if (m >= 0)
            item.minutes = m;
        items.append(item);
    }
    QCOMPARE(planSummary(items), expected);
}

// Supplies main() with the application object the tests run under. Because the Q_OBJECT class is
// defined in a source file, its generated moc code has to be included below, after the class
// definition.
QTEST_MAIN(TestReadiness)
#include "test_readiness.moc"
