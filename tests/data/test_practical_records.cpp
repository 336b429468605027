/*
 * Checks how practice-exam records are read from JSON, mostly by patching a known-good fixture and
 * looking at one value of the result. A data slot declares columns and adds rows; each row carries
 * a patch, a field key and an expected value, or an empty key when the parse must throw.
 * checkRecord() applies the patch, calls the record's fromJson(), flattens the result with the
 * matching fields() overload into a map and compares the entry under the key. Two further tests,
 * for exam wording and for user accounts, bring their own columns, and the interview language
 * helpers are called directly.
 */
#include "data/practical_records.h"
#include "record_fixture.h"

#include <QTest>

using namespace zp;

using zp::test::loadFixture;
using zp::test::opt;
using zp::test::patched;
using zp::test::q;

namespace {

// Flattens an attempt into a map whose keys are the strings that rows pass as their field, so
// renaming a key here means changing those rows too. Entries 0 and 1 of analytics are read without
// a size check: a patch that still parses must leave at least two entries there.
QVariantMap fields(const PracticalAttempt &a)
{
    QVariantMap m;
    m[QStringLiteral("id")] = a.id;
    m[QStringLiteral("status")] = a.status;
    // opt() turns an optional into a QVariant, and an unset optional is expected to come out as an
    // invalid QVariant, which is what rows give as QVariant() for "none".
    m[QStringLiteral("score")] = opt(a.score);
    m[QStringLiteral("maxScore")] = a.maxScore;
    m[QStringLiteral("timeTakenSeconds")] = a.timeTakenSeconds;
    m[QStringLiteral("isCompleted")] = a.isCompleted();
    m[QStringLiteral("isFailed")] = a.isFailed();
    m[QStringLiteral("analytics")] = a.analytics.size();
    m[QStringLiteral("analytics[0].durationSeconds")] = opt(a.analytics[0].durationSeconds);
    m[QStringLiteral("analytics[0].startTime")] = opt(a.analytics[0].startTime);
    m[QStringLiteral("analytics[1].evidence")] = a.analytics[1].evidence;
    m[QStringLiteral("analytics[1].confidence")] = a.analytics[1].confidence;
    m[QStringLiteral("analytics[1].lowConfidence")] = a.analytics[1].lowConfidence();
    m[QStringLiteral("analytics[1].pointsAwarded")] = a.analytics[1].pointsAwarded;
    m[QStringLiteral("criticalErrors")] = a.criticalErrors.size();
    // The key is present even when the list is empty, with an invalid value, so a row can ask for
    // it without first knowing the list size.
    m[QStringLiteral("criticalErrors[0].description")] =
        a.criticalErrors.isEmpty() ? QVariant() : QVariant(a.criticalErrors[0].description);
    m[QStringLiteral("feedback")] = opt(a.feedback);
    // Stored as a bool so that rows can tell a missing progress object from one filled with
    // defaults. The progress.* keys below exist only when it is true.
    m[QStringLiteral("progress")] = a.progress.has_value();
    if (a.progress) {
        const AttemptProgress &p = *a.progress;
        m[QStringLiteral("progress.stage")] = p.stage;
        m[QStringLiteral("progress.percent")] = p.percent;
        m[QStringLiteral("progress.nextPercent")] = p.nextPercent;
        m[QStringLiteral("progress.elapsedSeconds")] = p.elapsedSeconds;
        m[QStringLiteral("progress.recheck")] = p.recheck;
        m[QStringLiteral("progress.tasks")] = p.tasks.size();
        // With no tasks the two keys are left out altogether, and a row asking for them then fails
        // on the key lookup in checkRecord() rather than comparing with a made-up value.
        if (!p.tasks.isEmpty()) {
            m[QStringLiteral("progress.tasks[0].title")] = p.tasks[0].title;
            m[QStringLiteral("progress.tasks[0].maxPoints")] = p.tasks[0].maxPoints;
        }
    }
    m[QStringLiteral("errorMessage")] = opt(a.errorMessage);
    m[QStringLiteral("createdAt")] = opt(a.createdAt);
    m[QStringLiteral("evaluatedAt")] = opt(a.evaluatedAt);
    return m;
}

// Expects at least two tasks and two assets, since index 1 is read from both lists without a
// check. Index 1 is used for the values that fall back to a default, such as the missing title and
// the missing asset size.
QVariantMap fields(const SetDetail &d)
{
    QVariantMap m;
    m[QStringLiteral("id")] = d.id;
    m[QStringLiteral("postName")] = d.postName;
    m[QStringLiteral("description")] = d.description;
    m[QStringLiteral("timeLimitSeconds")] = d.timeLimitSeconds;
    m[QStringLiteral("tasks")] = d.tasks.size();
    m[QStringLiteral("tasks[1].title")] = d.tasks[1].title;
    m[QStringLiteral("tasks[1].maxPoints")] = d.tasks[1].maxPoints;
    m[QStringLiteral("assets")] = d.assets.size();
    m[QStringLiteral("assets[1].id")] = d.assets[1].id;
    m[QStringLiteral("assets[1].filename")] = d.assets[1].filename;
    m[QStringLiteral("assets[0].sizeBytes")] = opt(d.assets[0].sizeBytes);
    m[QStringLiteral("assets[1].sizeBytes")] = opt(d.assets[1].sizeBytes);
    return m;
}

// Besides plain fields this calls activePost(), myPosts() and commissionLabel(), so rows can check
// values derived from several parts of the dashboard. Posts 0 and 1 must both exist; the other
// lists may be empty.
QVariantMap fields(const Dashboard &d)
{
    QVariantMap m;
    m[QStringLiteral("activePostId")] = opt(d.activePostId);
    // activePost() is tested before its id is read, because it yields nothing both when the id is
    // absent and when no post has that id, as with 99.
    m[QStringLiteral("activePost")] = d.activePost() ? QVariant(d.activePost()->id) : QVariant();
    // Only the ids are kept, in the order myPosts() returns them, so the expected list has to
    // match in order as well as in content.
    QVariantList mine;
    for (const PostPackage &p : d.myPosts()) {
        mine.append(p.id);
    }
    m[QStringLiteral("myPosts")] = mine;
    m[QStringLiteral("practicals.remaining")] = d.practicals.remaining;
    // The three counters travel as one list in the order total, used, remaining, so a single row
    // can check that a null or absent object gives 0, 0, 0.
    m[QStringLiteral("discussions")] =
        QVariantList{d.discussions.total, d.discussions.used, d.discussions.remaining};
    m[QStringLiteral("mastery")] = d.mastery.size();
    // Looks at the last entry because the separate discussion_mastery object is expected to be
    // appended after the entries of the mastery array.
    m[QStringLiteral("mastery.last")] = d.mastery.isEmpty() ? QString() : d.mastery.last().category;
    m[QStringLiteral("recent")] = d.recent.size();
    m[QStringLiteral("recent[0].at")] = d.recent.isEmpty() ? QVariant() : QVariant(d.recent[0].at);
    m[QStringLiteral("recent[0].score")] = d.recent.isEmpty() ? QVariant() : opt(d.recent[0].score);
    m[QStringLiteral("upcoming")] = d.upcoming.size();
    m[QStringLiteral("typing")] = d.typing.size();
    if (!d.upcoming.isEmpty()) {
        const UpcomingExam &u = d.upcoming[0];
        m[QStringLiteral("upcoming[0].kind")] = examKindName(u.kind);
        m[QStringLiteral("upcoming[0].date")] = u.date;
        m[QStringLiteral("upcoming[0].endDate")] = opt(u.endDate);
        m[QStringLiteral("upcoming[0].running")] = u.running;
    }
    if (!d.typing.isEmpty()) {
        const TypingProgress &t = d.typing[0];
        m[QStringLiteral("typing[0].language")] = typing_language::name(t.language);
        m[QStringLiteral("typing[0].maxMarks")] = t.maxMarks;
        m[QStringLiteral("typing[0].attempts")] = t.attempts;
        m[QStringLiteral("typing[0].bestWpm")] = opt(t.bestWpm);
        m[QStringLiteral("typing[0].bestMarks")] = opt(t.bestMarks);
        m[QStringLiteral("typing[0].nextWpm")] = opt(t.nextWpm);
    }
    // The two posts play different parts: the first is the interview-only one without a
    // commission, the second has sets, plans and a commission. Rows patch /posts/0 or /posts/1
    // accordingly, so their order in the fixture matters.
    const PostPackage &a = d.posts[0];
    m[QStringLiteral("posts[0].hasDiscussion")] = a.hasDiscussion;
    m[QStringLiteral("posts[0].interviewLanguage")] = interview_language::code(a.interviewLanguage);
    m[QStringLiteral("posts[0].commissionLabel")] = opt(a.commissionLabel());
    const PostPackage &b = d.posts[1];
    m[QStringLiteral("posts[1].hasDiscussion")] = b.hasDiscussion;
    m[QStringLiteral("posts[1].interviewLanguage")] = interview_language::code(b.interviewLanguage);
    m[QStringLiteral("posts[1].commissionLabel")] = opt(b.commissionLabel());
    m[QStringLiteral("posts[1].daysLeft")] = opt(b.daysLeft);
    if (!b.sets.isEmpty()) {
        const SetSummary &s = b.sets[0];
        m[QStringLiteral("set.isGrading")] = s.isGrading();
        m[QStringLiteral("set.position")] = s.position;
        m[QStringLiteral("set.categories")] = s.categories;
        m[QStringLiteral("set.attempts")] = s.attempts;
        m[QStringLiteral("set.bestScore")] = opt(s.bestScore);
        // Three outcomes are possible: true, false, or an invalid value when the set has no latest
        // result at all.
        m[QStringLiteral("set.latestResult.isFailed")] =
            s.latestResult ? QVariant(s.latestResult->isFailed()) : QVariant();
    }
    return m;
}

// Runs one row for a record type. The fields() call depends on Record, and argument-dependent
// lookup searches the record's own namespace, not this unnamed one, so a new fields() overload has
// to be declared above this template to be found. The check macros return only from this function
// when they fail, which is enough because the test slots do nothing after calling it.
template <class Record> void checkRecord(const char *fixture)
{
    QFETCH(QByteArray, patch);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    // The fixture is loaded afresh for each row, so patches never build up. Loading and patching
    // stay outside the exception check below: an error in the fixture or the patch must not pass
    // as the expected parse failure.
    const Json json = patched(loadFixture(QString::fromLatin1(fixture)), patch);
    if (field.isEmpty()) {
        // Only a JsonParseError satisfies the check; another exception type, or a normal return,
        // fails the row. The cast to void discards the record, which is of no interest here.
        QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)Record::fromJson(json));
        return;
    }
    const QVariantMap got = fields(Record::fromJson(json));
    // Without this a misspelt key would go unnoticed in rows that expect none:
    // QVariantMap::value() returns an invalid QVariant for a missing key, and that equals the
    // expected QVariant().
    QVERIFY2(got.contains(field), qPrintable(field));
    QCOMPARE(got.value(field), expected);
}

// Has to run before the first fails() or gives() in a data slot. Both stream their values in
// exactly this column order and with these types, and checkRecord() fetches them by the same
// names.
void columns()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("field"); // empty: the parse must fail
    QTest::addColumn<QVariant>("expected");
}

// Adds a row that expects the parse to throw. The empty field is the signal for that, and the
// expected value is only a filler because a row must supply data for each column.
void fails(const char *name, const char *patch)
{
    QTest::newRow(name) << q(patch) << QString() << QVariant();
}

// Adds a row that expects the parse to succeed and the named field to hold the given value. An
// empty patch tests the fixture as it stands. Field must not be empty, or the row would turn into
// one that expects a failure.
void gives(const char *name, const char *patch, const char *field, const QVariant &expected)
{
    QTest::newRow(name) << q(patch) << QString::fromLatin1(field) << expected;
}

// Builds the moment from UTC parts and then converts it to the machine's zone. QDateTime compares
// moments in time, so an expectation such as 10:30 UTC holds wherever the tests run.
QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toLocalTime();
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name without the suffix, which then runs once per
// row.
class TestPracticalRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each row and makes a warning with any text fail it. It belongs here and not in
    // initTestCase() because Qt Test drops these patterns at the end of each test function.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void practicalAttempt_data()
    {
        columns();
        // A patch maps paths to new values: '/analytics/1/confidence' is the confidence of the
        // second entry, null writes a JSON null, and '<absent>' stands for a key that is not
        // there. Absent and null get separate rows where both matter.
        gives("fixture reads whole", "", "analytics", 2);
        gives("score of 7 is a real", "", "score", 7.0);
        gives("completed", "", "isCompleted", true);
        gives("failed status", "{'/status': 'failed'}", "isFailed", true);
        gives("status compared exactly", "{'/status': 'Completed'}", "isCompleted", false);
        gives("max score absent is 100", "{'/max_score': '<absent>'}", "maxScore", qint64(100));
        gives("max score null is 100", "{'/max_score': null}", "maxScore", qint64(100));
        // Whole-number fields accept a fractional number and cut it off rather than round it: 99.9
        // becomes 99, and a duration of 3.9 becomes 3. A number written as text is refused.
        gives("max score 99.9 is 99", "{'/max_score': 99.9}", "maxScore", qint64(99));
        fails("max score as string fails", "{'/max_score': '100'}");
        gives("time taken absent is 0", "{'/time_taken_seconds': '<absent>'}", "timeTakenSeconds",
              qint64(0));
        fails("analytics absent fails", "{'/analytics': '<absent>'}");
        fails("analytics null fails", "{'/analytics': null}");
        fails("critical errors absent fails", "{'/critical_errors': '<absent>'}");
        // The parser also checks keys whose values the record does not store. Dropping such a
        // check as unused would make this row and the other "though not kept" rows fail.
        fails("set id absent fails though not kept", "{'/set_id': '<absent>'}");
        fails("set id as string fails though not kept", "{'/set_id': '3'}");
        fails("status as number fails", "{'/status': 1}");
        // One malformed entry rejects the whole attempt; entries are not skipped one by one, so a
        // successful parse never hides a shortened list.
        fails("bad analytics entry fails the attempt", "{'/analytics/1': 'Rename'}");
        fails("subtask id absent fails though not kept", "{'/analytics/1/subtask_id': '<absent>'}");
        fails("subtask completed as number fails", "{'/analytics/1/completed': 0}");
        gives("points 0 read as real", "", "analytics[1].pointsAwarded", 0.0);
        gives("duration truncated", "{'/analytics/0/duration_seconds': 3.9}",
              "analytics[0].durationSeconds", qint64(3));
        gives("start time kept as text", "", "analytics[0].startTime", QStringLiteral("00:00:12"));
        // A missing confidence counts as high, and only the exact text 'low' makes lowConfidence()
        // true. 'LOW' therefore reads as not low.
        gives("confidence absent is high", "", "analytics[1].confidence", QStringLiteral("high"));
        gives("confidence low", "{'/analytics/1/confidence': 'low'}", "analytics[1].lowConfidence",
              true);
        gives("confidence LOW is not low", "{'/analytics/1/confidence': 'LOW'}",
              "analytics[1].lowConfidence", false);
        gives("evidence absent is empty", "", "analytics[1].evidence", QString());
        fails("critical error without severity fails",
              "{'/critical_errors/0/severity': '<absent>'}");
        gives("critical error read inline", "", "criticalErrors[0].description",
              QStringLiteral("Saved outside the folder"));
        // Progress is optional as a whole, yet strict once it is there: null or absent gives none,
        // while a present object still needs its stage and the right types inside.
        gives("progress absent is none", "{'/progress': '<absent>'}", "progress", false);
        gives("progress null is none", "{'/progress': null}", "progress", false);
        fails("progress not an object fails", "{'/progress': 'grading'}");
        gives("progress read", "", "progress.nextPercent", qint64(70));
        // The two percentages fall back differently, percent to 0 and nextPercent to 99. The same
        // fallbacks apply when the number is out of range.
        gives("next percent absent is 99", "{'/progress/next_percent': '<absent>'}",
              "progress.nextPercent", qint64(99));
        gives("percent absent is 0", "{'/progress/percent': '<absent>'}", "progress.percent",
              qint64(0));
        fails("progress without stage fails", "{'/progress/stage': '<absent>'}");
        fails("progress label as number fails though not kept", "{'/progress/label': 3}");
        fails("progress index as text fails though not kept", "{'/progress/index': 'three'}");
        fails("recheck holding a number fails the attempt", "{'/progress/recheck': ['t1', 2]}");
        gives("recheck null is empty", "{'/progress/recheck': null}", "progress.recheck",
              QStringList{});
        gives("tasks absent is empty", "{'/progress/tasks': '<absent>'}", "progress.tasks", 0);
        gives("task title absent is empty", "{'/progress/tasks/0/title': '<absent>'}",
              "progress.tasks[0].title", QString());
        gives("task max points of 5 is a real", "", "progress.tasks[0].maxPoints", 5.0);
        fails("task without category fails", "{'/progress/tasks/0/category': null}");
        gives("error message null is none", "", "errorMessage", QVariant());
        gives("created at is local time", "", "createdAt", utc(2025, 1, 5, 10, 30));
        gives("offset time converted", "", "evaluatedAt", utc(2025, 1, 5, 4, 47));
        fails("created at not a time fails", "{'/created_at': 'soon'}");
        gives("created at absent is none", "{'/created_at': '<absent>'}", "createdAt", QVariant());
    }
    void practicalAttempt() { checkRecord<PracticalAttempt>("practical_attempt"); }

    // A number outside its meaning reads as absent: none, the default, or a failed parse.
    void attemptValuesOutsideTheirMeaning_data()
    {
        columns();
        // 1e308 is a 1 followed by 308 zeros. It still fits a double, so it is a valid JSON number
        // and has to be turned away by the range check instead of by its type.
        gives("a 309-digit score is none", "{'/score': 1e308}", "score", QVariant());
        gives("a negative score is none", "{'/score': -1}", "score", QVariant());
        // The upper bound is the attempt's own full marks and is inclusive: 100 is kept and 101
        // becomes none.
        gives("a score above full marks is none", "{'/score': 101}", "score", QVariant());
        gives("full marks is a score", "{'/score': 100}", "score", 100.0);
        gives("a negative full marks is 100", "{'/max_score': -5}", "maxScore", qint64(100));
        gives("a negative time taken is 0", "{'/time_taken_seconds': -1}", "timeTakenSeconds",
              qint64(0));
        // 1.5e11 seconds divided by about 31.5 million seconds a year is roughly 4750 years, so
        // the value is treated as absent and the default of 0 is used.
        gives("a time taken of 4700 years is 0", "{'/time_taken_seconds': 1.5e11}",
              "timeTakenSeconds", qint64(0));
        gives("a negative subtask duration is none", "{'/analytics/0/duration_seconds': -3.9}",
              "analytics[0].durationSeconds", QVariant());
        // Points in an analytics entry are required, so an out-of-range value leaves nothing to
        // fall back on and the attempt fails. The task mark under progress has a default, which is
        // why -5 there only gives 0.
        fails("negative points awarded fail the attempt", "{'/analytics/1/points_awarded': -2}");
        fails("a 309-digit full mark fails the attempt", "{'/analytics/1/max_points': 1e308}");
        gives("a percent past 100 is 0", "{'/progress/percent': 250}", "progress.percent",
              qint64(0));
        gives("a negative next percent is 99", "{'/progress/next_percent': -1}",
              "progress.nextPercent", qint64(99));
        gives("negative elapsed seconds are 0", "{'/progress/elapsed_seconds': -60}",
              "progress.elapsedSeconds", qint64(0));
        gives("a negative task mark is 0", "{'/progress/tasks/0/max_points': -5}",
              "progress.tasks[0].maxPoints", 0.0);
    }
    void attemptValuesOutsideTheirMeaning() { checkRecord<PracticalAttempt>("practical_attempt"); }

    // Follows the same rule as the attempt rows: what a bad number leads to depends on whether the
    // field is required, has a default or is optional. One bad required number, even deep inside a
    // post's set, fails the entire dashboard.
    void dashboardValuesOutsideTheirMeaning_data()
    {
        columns();
        fails("negative credits left fail the dashboard", "{'/practicals/remaining': -1}");
        fails("negative credits fail the dashboard", "{'/practicals/total': -1}");
        fails("a negative mastery percent fails", "{'/mastery/0/percent': -9}");
        fails("a mastery of 1e308 percent fails", "{'/mastery/0/percent': 1e308}");
        fails("negative mastery attempts fail", "{'/mastery/0/attempts': -1}");
        // Zero and negative must stay apart here: 0 days left is a real value and is kept, while
        // -1 becomes none.
        gives("negative days left are none", "{'/posts/1/days_left': -1}", "posts[1].daysLeft",
              QVariant());
        gives("zero days left are kept", "{'/posts/1/days_left': 0}", "posts[1].daysLeft",
              qint64(0));
        // A set's best score is limited by that set's full marks. The row works only while the
        // fixture's maximum for this set is below 51.
        gives("a best score above full marks is none", "{'/posts/1/sets/0/best_score': 51}",
              "set.bestScore", QVariant());
        gives("negative set attempts are 0", "{'/posts/1/sets/0/attempts': -1}", "set.attempts",
              qint64(0));
        fails("a negative time limit fails", "{'/posts/1/sets/0/time_limit_seconds': -1}");
        fails("a negative task count fails", "{'/posts/1/sets/0/task_count': -6}");
        gives("a 309-digit activity score is none", "{'/recent/0/score': 1e308}", "recent[0].score",
              QVariant());
        gives("negative typing attempts are 0", "{'/typing/0/attempts': -1}", "typing[0].attempts",
              qint64(0));
        // The fallback is the same 2.5 that an absent max_marks gives, so a negative maximum never
        // becomes the limit for the best marks.
        gives("negative full typing marks are 2.5", "{'/typing/0/max_marks': -1}",
              "typing[0].maxMarks", 2.5);
        gives("best typing marks above full marks are none", "{'/typing/0/best_marks': 6}",
              "typing[0].bestMarks", QVariant());
        gives("a 309-digit speed is none", "{'/typing/0/best_wpm': 1e308}", "typing[0].bestWpm",
              QVariant());
        gives("a negative next speed is none", "{'/typing/0/next_wpm': -25}", "typing[0].nextWpm",
              QVariant());
    }
    void dashboardValuesOutsideTheirMeaning() { checkRecord<Dashboard>("dashboard"); }

    void setDetail_data()
    {
        columns();
        gives("fixture reads whole", "", "assets", 2);
        gives("task title defaults to empty", "", "tasks[1].title", QString());
        gives("task max points real", "", "tasks[1].maxPoints", 12.5);
        gives("asset read inline", "", "assets[1].filename", QStringLiteral("data.xlsx"));
        gives("description null is empty", "{'/description': null}", "description", QString());
        fails("post id absent fails though not kept", "{'/post_id': '<absent>'}");
        fails("post name absent fails", "{'/post_name': '<absent>'}");
        fails("time limit as text fails", "{'/time_limit_seconds': '2700'}");
        fails("assets absent fails", "{'/assets': '<absent>'}");
        gives("asset size kept", "", "assets[0].sizeBytes", qint64(20480));
        gives("asset without size has none", "", "assets[1].sizeBytes", QVariant());
        // An asset size may be missing, but a size that is present must be a number. Optional does
        // not mean that a wrong type is read as none.
        fails("asset size as text fails", "{'/assets/0/size_bytes': '20 KB'}");
        fails("asset without filename fails", "{'/assets/1/filename': '<absent>'}");
        fails("task without instructions fails", "{'/tasks/0/instructions': '<absent>'}");
        fails("task number as text fails", "{'/tasks/0/number': '1'}");
        fails("task entry not an object fails", "{'/tasks/1': 2}");
    }
    void setDetail() { checkRecord<SetDetail>("set_detail"); }

    void dashboard_data()
    {
        columns();
        gives("fixture reads whole", "", "recent", 1);
        fails("user absent fails though not kept", "{'/user': '<absent>'}");
        fails("user without role fails", "{'/user/role': '<absent>'}");
        gives("active post", "", "activePost", qint64(12));
        gives("no active post id gives no active post", "{'/active_post_id': '<absent>'}",
              "activePost", QVariant());
        gives("unknown active post id gives none", "{'/active_post_id': 99}", "activePost",
              QVariant());
        gives("my posts are the subscribed ones", "", "myPosts", QVariantList{qint64(12)});
        fails("practicals absent fails", "{'/practicals': '<absent>'}");
        fails("quota without remaining fails", "{'/interviews/remaining': '<absent>'}");
        gives("discussions null is zeros", "{'/discussions': null}", "discussions",
              QVariantList{qint64(0), qint64(0), qint64(0)});
        gives("discussions absent is zeros", "{'/discussions': '<absent>'}", "discussions",
              QVariantList{qint64(0), qint64(0), qint64(0)});
        fails("subscriptions absent fails", "{'/subscriptions': '<absent>'}");
        fails("subscription without expires at fails", "{'/subscriptions/0/expires_at': null}");
        fails("subscription days left as text fails", "{'/subscriptions/0/days_left': '40'}");
        // The fixture's mastery array holds two entries and the separate discussion object adds a
        // third, giving 3. With that object null nothing is appended and the count is 2.
        gives("discussion mastery appended last", "", "mastery", 3);
        gives("discussion mastery is the last entry", "", "mastery.last",
              QStringLiteral("discussion"));
        gives("discussion mastery null is not appended", "{'/discussion_mastery': null}", "mastery",
              2);
        fails("discussion mastery without label fails", "{'/discussion_mastery/label': null}");
        fails("mastery percent as text fails", "{'/mastery/0/percent': '62.5'}");
        fails("posts absent fails", "{'/posts': '<absent>'}");
        fails("recent absent fails", "{'/recent': '<absent>'}");
        fails("recent without at fails", "{'/recent/0/at': '<absent>'}");
        gives("recent at is a local time", "", "recent[0].at", utc(2025, 1, 4, 9, 0));
        gives("upcoming absent is empty", "{'/upcoming': '<absent>'}", "upcoming", 0);
        gives("typing null is empty", "{'/typing': null}", "typing", 0);
        // Day fields take a bare date only. A text with a time part is refused even at midnight,
        // and the refusal fails the whole dashboard.
        fails("upcoming date-time in a day fails the dashboard",
              "{'/upcoming/0/date': '2025-03-04T00:00:00Z'}");
        gives("upcoming unpadded day", "{'/upcoming/0/date': '2025-3-4'}", "upcoming[0].date",
              QDate(2025, 3, 4));
        // Days past the end of a month carry over instead of failing: February 2025 has 28 days,
        // so the 30th lands two days later, on 2 March.
        gives("upcoming day rolls over", "{'/upcoming/0/date': '2025-02-30'}", "upcoming[0].date",
              QDate(2025, 3, 2));
        fails("upcoming without days until fails", "{'/upcoming/0/days_until': null}");
        // Kinds are matched with exact case, and a text that does not match falls back to computer
        // instead of failing the parse.
        gives("upcoming Interview is a computer exam", "{'/upcoming/0/kind': 'Interview'}",
              "upcoming[0].kind", QStringLiteral("computer"));
        gives("upcoming interview", "{'/upcoming/0/kind': 'interview'}", "upcoming[0].kind",
              QStringLiteral("interview"));
        gives("upcoming kind absent is computer", "{'/upcoming/0/kind': '<absent>'}",
              "upcoming[0].kind", QStringLiteral("computer"));
        gives("upcoming running absent is false", "{'/upcoming/0/running': '<absent>'}",
              "upcoming[0].running", false);
        fails("upcoming subscribed as text fails though not kept",
              "{'/upcoming/0/subscribed': 'yes'}");
        gives("typing nepali", "", "typing[0].language", QStringLiteral("nepali"));
        // Typing language falls back to english, whereas interview language further down falls
        // back to nepali. The two defaults are independent and must not be merged.
        gives("typing Nepali is english", "{'/typing/0/language': 'Nepali'}", "typing[0].language",
              QStringLiteral("english"));
        gives("typing language absent is english", "{'/typing/0/language': '<absent>'}",
              "typing[0].language", QStringLiteral("english"));
        gives("typing max marks default", "{'/typing/0/max_marks': '<absent>'}",
              "typing[0].maxMarks", 2.5);
        gives("typing attempts default", "{'/typing/0/attempts': null}", "typing[0].attempts",
              qint64(0));
        fails("typing without label fails", "{'/typing/0/label': '<absent>'}");
        fails("typing last at not a time fails", "{'/typing/0/last_at': 'yesterday'}");
        gives("interview only post has no discussion", "", "posts[0].hasDiscussion", false);
        // The interview-only default is no discussion, but an explicit has_discussion in the JSON
        // takes precedence over it.
        gives("interview only post with has discussion", "{'/posts/0/has_discussion': true}",
              "posts[0].hasDiscussion", true);
        gives("post has discussion by default", "", "posts[1].hasDiscussion", true);
        gives("interview language en", "", "posts[1].interviewLanguage", QStringLiteral("en"));
        gives("interview language absent is nepali", "", "posts[0].interviewLanguage",
              QStringLiteral("ne"));
        gives("interview language fr is nepali", "{'/posts/1/interview_language': 'fr'}",
              "posts[1].interviewLanguage", QStringLiteral("ne"));
        gives("interview language null is nepali", "{'/posts/1/interview_language': null}",
              "posts[1].interviewLanguage", QStringLiteral("ne"));
        // Unknown text such as 'fr' is tolerated and gives the default, but a value of another
        // type is an error.
        fails("interview language as number fails", "{'/posts/1/interview_language': 1}");
        gives("commission label", "", "posts[1].commissionLabel",
              QStringLiteral("Lok Sewa Aayog PSC"));
        gives("no commission gives no label", "", "posts[0].commissionLabel", QVariant());
        fails("post without slug fails though not kept", "{'/posts/0/slug': '<absent>'}");
        fails("post without plans fails", "{'/posts/0/plans': '<absent>'}");
        fails("plan without price fails though not kept", "{'/posts/1/plans/0/price_npr': null}");
        fails("post bad test date fails the dashboard",
              "{'/posts/1/computer_test_date': '2025-03-04T00:00:00'}");
        fails("post expires at not a time fails", "{'/posts/1/expires_at': 'June'}");
        fails("post subscribed absent fails", "{'/posts/1/subscribed': null}");
        // Grading is decided by the status of the latest attempt: processing gives true, completed
        // gives false, and no attempt at all also gives false.
        gives("latest attempt processing is grading", "", "set.isGrading", true);
        gives("no latest attempt is not grading", "{'/posts/1/sets/0/latest_attempt': null}",
              "set.isGrading", false);
        gives("completed latest attempt is not grading",
              "{'/posts/1/sets/0/latest_attempt/status': 'completed'}", "set.isGrading", false);
        fails("attempt brief without at fails though not kept",
              "{'/posts/1/sets/0/latest_result/at': '<absent>'}");
        gives("set defaults",
              "{'/posts/1/sets/0/position': '<absent>', "
              "'/posts/1/sets/0/attempts': null}",
              "set.attempts", qint64(0));
        gives("set categories absent is empty", "{'/posts/1/sets/0/categories': '<absent>'}",
              "set.categories", QStringList{});
        fails("set category number fails", "{'/posts/1/sets/0/categories': ['word', 1]}");
        fails("set locked absent fails", "{'/posts/1/sets/0/locked': '<absent>'}");
    }
    void dashboard() { checkRecord<Dashboard>("dashboard"); }

    // Uses its own columns because no JSON is involved. Running is true in one row only, with 0
    // days, where it takes precedence over "starts today". Without it, 0 and below read as today,
    // 1 as tomorrow, and larger counts are spelled out, as in "in 12 days".
    void says_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("daysUntil");
        QTest::addColumn<QString>("expected");
        QTest::newRow("running") << true << 0 << "Computer test is running";
        QTest::newRow("today") << false << 0 << "Computer test starts today";
        QTest::newRow("past days count as today") << false << -2 << "Computer test starts today";
        QTest::newRow("tomorrow") << false << 1 << "Computer test starts tomorrow";
        QTest::newRow("in days") << false << 12 << "Computer test starts in 12 days";
    }
    void says()
    {
        QFETCH(bool, running);
        QFETCH(int, daysUntil);
        QFETCH(QString, expected);
        // Only the two members that the rows vary are set; the name of the exam is passed to
        // says() as an argument.
        UpcomingExam exam;
        exam.running = running;
        exam.daysUntil = daysUntil;
        QCOMPARE(exam.says(QStringLiteral("Computer test")), expected);
    }

    void authUser_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<bool>("hasName");
        QTest::addColumn<bool>("isAdmin");
        // Deliberately an unfinished object: each row appends its extra keys and the closing
        // brace. A row may repeat a key already given here, such as role or full_name, and relies
        // on the parser keeping the last one.
        const char *base = "{'id': 5.7, 'email': 'a@b.np', 'full_name': ' Sita ', 'role': 'admin'";
        // The defaults serve rows that expect a failure, where the last three columns are never
        // compared, and rows in which only the contact matters.
        const auto row = [&](const char *name, const char *rest, bool ok, const char *contact = "",
                             bool hasName = true, bool isAdmin = true) {
            QTest::newRow(name) << q(base) + q(rest) << ok << QString::fromUtf8(contact) << hasName
                                << isAdmin;
        };
        row("no phone gives e-mail", "}", true, "a@b.np");
        row("empty phone gives e-mail", ", 'phone': ''}", true, "a@b.np");
        // A thirteen-digit number starting with 977 is split into country code and the remaining
        // ten digits. The next row has only twelve digits and must come back untouched.
        row("nepali number", ", 'phone': '9779801234567'}", true, "+977 9801234567");
        row("twelve digits as they are", ", 'phone': '977980123456'}", true, "977980123456");
        row("other number as it is", ", 'phone': '+1 555 0100'}", true, "+1 555 0100");
        // A name made only of spaces counts as no name, so hasName() is false although the key is
        // present.
        row("blank name", ", 'full_name': '  '}", true, "a@b.np", false);
        row("role compared exactly", ", 'role': 'Admin'}", true, "a@b.np", true, false);
        row("phone as number fails", ", 'phone': 9779801234567}", false);
        row("consent version as text fails", ", 'consent_version': '1'}", false);
        row("role null fails", ", 'role': null}", false);
    }
    void authUser()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        // Parsing the text happens before the exception check, so broken JSON in a row shows up as
        // an error and not as the refusal that AuthUser::fromJson() is expected to give.
        const Json value = Json::parse(json.toStdString());
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)AuthUser::fromJson(value));
            return;
        }
        const AuthUser user = AuthUser::fromJson(value);
        // The base text has the id as 5.7, so this also checks that ids are cut to whole numbers.
        // It is the same for all rows and needs no column.
        QCOMPARE(user.id, qint64(5));
        // QTEST compares directly with the named column of the current row, which is why these
        // three columns are not fetched above.
        QTEST(user.contact(), "contact");
        QTEST(user.hasName(), "hasName");
        QTEST(user.isAdmin(), "isAdmin");
    }

    // Calls the helpers without a record around them. Codes are matched with exact case, so "EN"
    // and a missing code both give nepali, while "en" survives the trip to the enum and back.
    void interviewLanguageTexts()
    {
        using namespace interview_language;
        QCOMPARE(fromCode(QStringLiteral("EN")), InterviewLanguage::nepali);
        QCOMPARE(fromCode(std::nullopt), InterviewLanguage::nepali);
        QCOMPARE(label(InterviewLanguage::english), QStringLiteral("English"));
        QCOMPARE(nativeLabel(InterviewLanguage::nepali), QStringLiteral(u"नेपाली"));
        QCOMPARE(code(fromCode(QStringLiteral("en"))), QStringLiteral("en"));
    }
};

// Provides a main() with a QCoreApplication and no GUI, as only data is tested. The .moc file has
// to be included after the class because a Q_OBJECT class defined in a .cpp file gets its
// generated code that way.
QTEST_GUILESS_MAIN(TestPracticalRecords)
#include "test_practical_records.moc"
