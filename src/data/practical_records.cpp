/*
 * Builds the records of practical tests and of the dashboard out of JSON objects. A builder wraps
 * its object in a field reader tagged with the record's name, copies the fields out one by one,
 * and calls the builders of the records nested inside, so a dashboard pulls in posts, posts pull
 * in sets and sets pull in attempt briefs. Reads cast to void keep nothing; they are there so that
 * the field is checked with the rest. Some reads use a value read just before as their bound or
 * default, so those statements must stay in order. The remaining functions map enums to text or
 * look things up in a finished record.
 */
#include "data/practical_records.h"

#include "core/format.h"
#include "data/json_ranges.h"

namespace zp {

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// at a newly added kind. The computer case breaks out to the final return, which also gives a
// stray value a text.
QString examKindName(ExamKind kind)
{
    switch (kind) {
    case ExamKind::discussion:
        return QStringLiteral("discussion");
    case ExamKind::interview:
        return QStringLiteral("interview");
    case ExamKind::computer:
        break;
    }
    return QStringLiteral("computer");
}

namespace interview_language {

// Two-way choice: whatever is not english gives "ne", so a third language would need its own
// branch here and in the functions below. fromCode(code(x)) gives x back for both values.
QString code(InterviewLanguage language)
{
    return language == InterviewLanguage::english ? QStringLiteral("en") : QStringLiteral("ne");
}

QString label(InterviewLanguage language)
{
    return language == InterviewLanguage::english ? QStringLiteral("English")
                                                  : QStringLiteral("Nepali");
}

// Differs from label() only for Nepali, which is written here in Devanagari.
QString nativeLabel(InterviewLanguage language)
{
    return language == InterviewLanguage::english ? QStringLiteral("English")
                                                  : QStringLiteral(u"नेपाली");
}

// The presence test comes first, so an empty optional is never dereferenced. The comparison is
// exact and case-sensitive: "en" is english, while "EN" and "en-US" both end up as nepali.
InterviewLanguage fromCode(const std::optional<QString> &code)
{
    return code && *code == QStringLiteral("en") ? InterviewLanguage::english
                                                 : InterviewLanguage::nepali;
}

} // namespace interview_language

ProgressTask ProgressTask::fromJson(const Json &json)
{
    const JsonFields f(json, "ProgressTask");
    ProgressTask t;
    t.id = f.text("id");
    t.title = f.textOr("title", QString());
    t.category = f.text("category");
    // Falls back to 0 when the field is left out, unlike SubtaskResult and SetTask, which read
    // their max_points without a fallback.
    t.maxPoints = ranged::realOr(f, "max_points", 0.0, range::score);
    return t;
}

// Only the stage is read without a fallback, so a progress object carrying nothing else still
// gives a usable record. The label, index and total are read for checking and dropped.
AttemptProgress AttemptProgress::fromJson(const Json &json)
{
    const JsonFields f(json, "AttemptProgress");
    AttemptProgress p;
    p.stage = f.text("stage");
    (void)f.optText("label");
    (void)f.optWhole("index");
    (void)f.optWhole("total");
    p.percent = ranged::wholeOr(f, "percent", 0, range::hundred);
    // The fallback of 99 repeats the member's initial value in the header; change both together,
    // or a record built from JSON will differ from a default one.
    p.nextPercent = ranged::wholeOr(f, "next_percent", 99, range::hundred);
    p.elapsedSeconds = ranged::wholeOr(f, "elapsed_seconds", 0, range::seconds);
    p.stageElapsedSeconds = ranged::wholeOr(f, "stage_elapsed_seconds", 0, range::seconds);
    p.tasks = f.listOr<ProgressTask>("tasks");
    p.recheck = f.textListOr("recheck");
    return p;
}

// The completion flag and both point values have no fallback, while the times, durations and
// evidence may be missing. The subtask id is checked but not stored.
SubtaskResult SubtaskResult::fromJson(const Json &json)
{
    const JsonFields f(json, "SubtaskResult");
    SubtaskResult r;
    (void)f.text("subtask_id");
    r.title = f.text("title");
    r.completed = f.flag("completed");
    r.pointsAwarded = ranged::real(f, "points_awarded", range::score);
    r.maxPoints = ranged::real(f, "max_points", range::score);
    // Start and end stay as the text that was sent; no date is parsed here, so their format cannot
    // fail the record.
    r.startTime = f.optText("start_time");
    r.endTime = f.optText("end_time");
    r.durationSeconds = ranged::optWhole(f, "duration_seconds", range::seconds);
    r.expectedSeconds = ranged::optWhole(f, "expected_seconds", range::seconds);
    r.evidence = f.textOr("evidence", QString());
    // A missing confidence counts as "high", so lowConfidence() is true only when the server
    // actually says "low".
    r.confidence = f.textOr("confidence", QStringLiteral("high"));
    return r;
}

namespace {

// A free function because CriticalError has no fromJson of its own; PracticalAttempt hands it to
// the list reader by name.
CriticalError criticalErrorFromJson(const Json &json)
{
    const JsonFields f(json, "CriticalError");
    CriticalError e;
    e.timestamp = f.text("timestamp");
    e.severity = f.text("severity");
    e.description = f.text("description");
    return e;
}

SetAsset setAssetFromJson(const Json &json)
{
    const JsonFields f(json, "SetAsset");
    SetAsset a;
    a.id = f.whole("id");
    a.filename = f.text("filename");
    // Stays empty when the size is not sent, which callers must tell apart from a size of 0.
    a.sizeBytes = f.optWhole("size_bytes");
    return a;
}

// Validated only: the dashboard keeps nothing of its subscriptions.
bool subscriptionFromJson(const Json &json)
{
    const JsonFields f(json, "SubscriptionInfo");
    (void)f.whole("post_id");
    (void)f.text("post_name");
    (void)f.time("expires_at");
    (void)f.optWhole("days_left");
    // The value carries no meaning. It only gives the list reader an element to collect, and
    // Dashboard::fromJson throws the resulting list away.
    return true;
}

// An empty optional compares unequal to any string, so a missing kind needs no test of its own and
// falls through to computer. So does text in another case, such as "Interview".
ExamKind examKindFromWire(const std::optional<QString> &kind)
{
    if (kind == QStringLiteral("interview")) {
        return ExamKind::interview;
    }
    if (kind == QStringLiteral("discussion")) {
        return ExamKind::discussion;
    }
    return ExamKind::computer;
}

} // namespace

// Builds the full attempt, including one still being graded: score, progress, feedback, error
// message and both times are optional, so their absence is no error.
PracticalAttempt PracticalAttempt::fromJson(const Json &json)
{
    const JsonFields f(json, "PracticalAttempt");
    PracticalAttempt a;
    a.id = f.whole("id");
    (void)f.whole("set_id");
    a.status = f.text("status");
    a.score = ranged::optReal(f, "score", range::score);
    // Must be read before the comparison below, which needs the final value. When the field is
    // left out the limit is 100.
    a.maxScore = ranged::wholeOr(f, "max_score", 100, range::count);
    // The limit differs from attempt to attempt, so the fixed range::score cannot cover it. With
    // max_score 50, a score of 50 is kept and 50.5 is cleared. The attempt itself survives and
    // simply has no score.
    if (a.score && *a.score > double(a.maxScore)) {
        a.score.reset(); // more than full marks
    }
    a.timeTakenSeconds = ranged::wholeOr(f, "time_taken_seconds", 0, range::seconds);
    a.analytics = f.list<SubtaskResult>("analytics");
    a.criticalErrors = f.list("critical_errors", criticalErrorFromJson);
    a.feedback = f.optText("feedback");
    a.progress = f.optNested<AttemptProgress>("progress");
    a.errorMessage = f.optText("error_message");
    a.createdAt = f.optTime("created_at");
    a.evaluatedAt = f.optTime("evaluated_at");
    return a;
}

SetTask SetTask::fromJson(const Json &json)
{
    const JsonFields f(json, "SetTask");
    SetTask t;
    t.id = f.text("id");
    t.number = f.whole("number");
    t.category = f.text("category");
    // A task may come without a title and then gets an empty one, but its number, category,
    // instructions and points have no fallback.
    t.title = f.textOr("title", QString());
    t.instructions = f.text("instructions");
    t.maxPoints = ranged::real(f, "max_points", range::score);
    return t;
}

// The post id is checked and dropped, since the record keeps only the post's name. A missing
// description becomes an empty string.
SetDetail SetDetail::fromJson(const Json &json)
{
    const JsonFields f(json, "SetDetail");
    SetDetail d;
    d.id = f.whole("id");
    (void)f.whole("post_id");
    d.postName = f.text("post_name");
    d.title = f.text("title");
    d.description = f.textOr("description", QString());
    d.timeLimitSeconds = ranged::whole(f, "time_limit_seconds", range::seconds);
    d.maxScore = ranged::whole(f, "max_score", range::count);
    d.tasks = f.list<SetTask>("tasks");
    d.assets = f.list("assets", setAssetFromJson);
    return d;
}

// The three numbers are taken as sent. remaining is not worked out from total and used, so this
// code does not rely on them adding up.
QuotaItem QuotaItem::fromJson(const Json &json)
{
    const JsonFields f(json, "QuotaItem");
    QuotaItem q;
    q.total = ranged::whole(f, "total", range::count);
    q.used = ranged::whole(f, "used", range::count);
    q.remaining = ranged::whole(f, "remaining", range::count);
    return q;
}

MasteryItem MasteryItem::fromJson(const Json &json)
{
    const JsonFields f(json, "MasteryItem");
    MasteryItem m;
    m.category = f.text("category");
    m.label = f.text("label");
    m.percent = ranged::real(f, "percent", range::hundred);
    m.attempts = ranged::whole(f, "attempts", range::count);
    return m;
}

// Only the id is kept. The name, price and credits are still read, so a plan with a wrong field
// fails the post that lists it.
PlanInfo PlanInfo::fromJson(const Json &json)
{
    const JsonFields f(json, "PlanInfo");
    PlanInfo p;
    p.id = f.whole("id");
    (void)f.text("name");
    (void)f.whole("price_npr");
    (void)f.optWhole("interview_credits");
    (void)f.optWhole("practical_credits");
    (void)f.optWhole("discussion_credits");
    return p;
}

// The score and time are checked and then dropped, so they play no part when two briefs are
// compared.
AttemptBrief AttemptBrief::fromJson(const Json &json)
{
    const JsonFields f(json, "AttemptBrief");
    AttemptBrief b;
    b.id = f.whole("id");
    b.status = f.text("status");
    (void)f.optReal("score");
    (void)f.time("at");
    return b;
}

SetSummary SetSummary::fromJson(const Json &json)
{
    const JsonFields f(json, "SetSummary");
    SetSummary s;
    s.id = f.whole("id");
    s.title = f.text("title");
    s.position = f.wholeOr("position", 0);
    s.timeLimitSeconds = ranged::whole(f, "time_limit_seconds", range::seconds);
    s.taskCount = ranged::whole(f, "task_count", range::count);
    s.maxScore = ranged::whole(f, "max_score", range::count);
    s.categories = f.textListOr("categories");
    s.locked = f.flag("locked");
    // The bound is this set's own full marks, so maxScore has to be read first; before that it is
    // still 0. A set with max_score 40 gets the range up to 40.0.
    s.bestScore = ranged::optReal(f, "best_score", range::upTo(double(s.maxScore)));
    s.attempts = ranged::wholeOr(f, "attempts", 0, range::count);
    // Attempt and result are read independently, so a set can have a newest attempt still in
    // processing beside an older result.
    s.latestAttempt = f.optNested<AttemptBrief>("latest_attempt");
    s.latestResult = f.optNested<AttemptBrief>("latest_result");
    return s;
}

// Much of the post is only checked: the slug, description, exam dates, day counts and plans are
// read and dropped. What remains is what the record's fields and its equality work on.
PostPackage PostPackage::fromJson(const Json &json)
{
    const JsonFields f(json, "PostPackage");
    PostPackage p;
    p.id = f.whole("id");
    (void)f.text("slug");
    p.name = f.text("name");
    (void)f.optText("description");
    p.level = f.optText("level");
    p.commission = f.optText("commission");
    p.minQualification = f.optText("min_qualification");
    p.jobDetails = f.optText("job_details");
    (void)f.optFlag("has_syllabus");
    p.interviewOnly = f.flagOr("interview_only", false);
    // Without has_discussion the answer is the opposite of interviewOnly, so that flag must be set
    // on the line before. If both fields are missing the result is true; with interview_only true
    // alone it is false. A value that is sent wins over either.
    p.hasDiscussion = f.flagOr("has_discussion", !p.interviewOnly);
    // An unfamiliar or missing code becomes nepali instead of failing the post.
    p.interviewLanguage = interview_language::fromCode(f.optText("interview_language"));
    p.subscribed = f.flag("subscribed");
    (void)f.optTime("expires_at");
    p.daysLeft = ranged::optWhole(f, "days_left", range::count);
    (void)f.optDay("computer_test_date");
    (void)f.optDay("computer_test_end_date");
    (void)f.optDay("interview_date");
    (void)f.optDay("interview_end_date");
    (void)f.optWhole("interview_days");
    (void)f.optDay("discussion_date");
    (void)f.optDay("discussion_end_date");
    (void)f.optWhole("discussion_days");
    (void)f.list<PlanInfo>("plans");
    p.sets = f.list<SetSummary>("sets");
    return p;
}

// Tests for presence, not for content: a commission sent as an empty string still gives a label,
// made of the suffix alone.
std::optional<QString> PostPackage::commissionLabel() const
{
    if (!commission) {
        return std::nullopt;
    }
    return *commission + QStringLiteral(" PSC");
}

// The kind stays plain text here, unlike in UpcomingExam, so a new kind passes through unchanged.
// Either id may be missing.
RecentActivity RecentActivity::fromJson(const Json &json)
{
    const JsonFields f(json, "RecentActivity");
    RecentActivity r;
    r.kind = f.text("kind");
    r.title = f.text("title");
    r.score = ranged::optReal(f, "score", range::score);
    r.at = f.time("at");
    r.attemptId = f.optWhole("attempt_id");
    r.setId = f.optWhole("set_id");
    return r;
}

UpcomingExam UpcomingExam::fromJson(const Json &json)
{
    const JsonFields f(json, "UpcomingExam");
    UpcomingExam u;
    u.postId = f.whole("post_id");
    u.postName = f.text("post_name");
    // Lenient on purpose: an unknown or absent kind is a computer test, never a failure.
    const Json *kind = f.find("kind");
    // Looks at the raw value instead of using optText, so a wrong kind of JSON cannot throw. The
    // pointer is tested before is_string(), and only a string is converted: a kind of 3 becomes an
    // empty optional and so computer, while "discussion" is mapped to its enumerator.
    u.kind = examKindFromWire(
        kind && kind->is_string()
            ? std::optional<QString>(QString::fromStdString(kind->get_ref<const std::string &>()))
            : std::nullopt);
    u.date = f.day("date");
    u.endDate = f.optDay("end_date");
    u.daysUntil = f.whole("days_until");
    u.running = f.flagOr("running", false);
    (void)f.optFlag("subscribed");
    return u;
}

// Only running and daysUntil reach the wording; date and endDate do not affect it.
QString UpcomingExam::says(const QString &label) const
{
    return examSays(label, ExamDateWindow{running, daysUntil});
}

TypingProgress TypingProgress::fromJson(const Json &json)
{
    const JsonFields f(json, "TypingProgress");
    TypingProgress t;
    // Lenient: only exactly "nepali" is nepali; anything else, of any kind, is english.
    const Json *language = f.find("language");
    // The tests run left to right: present, then a string, then equal. get_ref needs a string
    // value, so the order must stay.
    t.language =
        language && language->is_string() && language->get_ref<const std::string &>() == "nepali"
            ? TypingLanguage::nepali
            : TypingLanguage::english;
    t.label = f.text("label");
    (void)f.optWhole("sets");
    t.attempts = ranged::wholeOr(f, "attempts", 0, range::count);
    // Read ahead of bestMarks and nextMarks, which are both bounded by it. When it is missing, 2.5
    // is the upper bound for those two.
    t.maxMarks = ranged::realOr(f, "max_marks", 2.5, range::score);
    t.bestMarks = ranged::optReal(f, "best_marks", range::upTo(t.maxMarks));
    t.bestWpm = ranged::optReal(f, "best_wpm", range::score);
    (void)f.optTime("last_at");
    t.nextWpm = ranged::optReal(f, "next_wpm", range::score);
    t.nextMarks = ranged::optReal(f, "next_marks", range::upTo(t.maxMarks));
    return t;
}

// Assembles everything from one object. The user and subscriptions are checked but not kept, so an
// error in them still rejects the dashboard.
Dashboard Dashboard::fromJson(const Json &json)
{
    const JsonFields f(json, "Dashboard");
    Dashboard d;
    (void)f.nested<AuthUser>("user");
    d.activePostId = f.optWhole("active_post_id");
    d.interviews = f.nested<QuotaItem>("interviews");
    d.practicals = f.nested<QuotaItem>("practicals");
    // The quota for discussions may be missing and then counts as all zeros, while the other two
    // are read as present.
    d.discussions = f.optNested<QuotaItem>("discussions").value_or(QuotaItem{});
    (void)f.list("subscriptions", subscriptionFromJson);
    d.mastery = f.list<MasteryItem>("mastery");
    // Must follow the assignment of mastery above, which would otherwise overwrite the appended
    // entry.
    if (auto discussion = f.optNested<MasteryItem>("discussion_mastery")) {
        d.mastery.append(std::move(*discussion));
    }
    d.posts = f.list<PostPackage>("posts");
    d.recent = f.list<RecentActivity>("recent");
    d.upcoming = f.listOr<UpcomingExam>("upcoming");
    d.typing = f.listOr<TypingProgress>("typing");
    return d;
}

// Returns a pointer into posts, not a copy: it holds only while this dashboard lives and its posts
// are left unchanged. Callers must handle null, which comes back both without an active id and
// when no post carries that id.
const PostPackage *Dashboard::activePost() const
{
    if (!activePostId) {
        return nullptr;
    }
    for (const PostPackage &post : posts) {
        if (post.id == *activePostId) {
            return &post;
        }
    }
    return nullptr;
}

// Gives copies in the order of posts, so the result may outlive the dashboard. It is empty when
// nothing is subscribed.
QList<PostPackage> Dashboard::myPosts() const
{
    QList<PostPackage> mine;
    for (const PostPackage &post : posts) {
        if (post.subscribed) {
            mine.append(post);
        }
    }
    return mine;
}

} // namespace zp
