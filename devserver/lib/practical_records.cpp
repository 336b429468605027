/*
 * Grades practical attempts by arithmetic on their stored facts and writes attempts and sets as
 * JSON. Marks are not stored: outcomes() works them out again from the set's tasks, the time used
 * and the recording's size, and scores, analytics, feedback and the recheck list all draw on it,
 * so they agree. Only settle() changes an attempt, moving it from processing to completed; the
 * writers take it as it stands, so an attempt that is due must be settled before it is written.
 */
#include "practical_records.h"

#include "accounts.h"

#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace dev {

namespace {

// One step of the progress display. The percentages form a chain, each stage beginning where the
// one before ends, and the last stops at 99 because completion is a status of the attempt and not
// a stage.
struct Stage {
    const char *code;
    const char *label;
    int seconds;
    int fromPercent;
    int toPercent;
};

// The grader's stages as the records carry them, about a minute in all.
constexpr std::array<Stage, 6> kStages{{
    {"queued", "Waiting for a free examiner", 4, 0, 5},
    {"uploading", "Sending your recording to our system", 6, 5, 15},
    {"preparing", "Preparing your recording", 10, 15, 35},
    {"grading", "Grading your answers", 24, 35, 80},
    {"rechecking", "Checking lost marks again", 8, 80, 92},
    {"scoring", "Adding up your score", 4, 92, 99},
}};

// The stages add up to 4 + 6 + 10 + 24 + 8 + 4 = 56 seconds. settle() and progress() both rest on
// this table, so a changed duration moves the stages and the moment of completion together.
int gradingSeconds()
{
    int total = 0;
    for (const Stage &s : kStages)
        total += s.seconds;
    return total;
}

// Reads the seconds as a time of day: 3725 gives 01:02:05, and a full day wraps round to 00:00:00.
QString clockText(qint64 seconds)
{
    return QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("HH:mm:ss"));
}

const Json &tasksOf(const SeedStore &store, const SeedPracticalAttempt &a)
{
    // Static, so that a reference to it can be returned when the set is unknown; callers then
    // simply loop over no tasks.
    static const Json none = Json::array();
    const Json *set = store.catalog.practicalSet(a.setId);
    return set ? set->at("tasks") : none;
}

// What a ready candidate needs of a task's share of the time limit to finish it.
constexpr double kWorkShare = 0.4;

struct TaskOutcome {
    double awarded = 0.0;
    double done = 0.0;          // the share of the task's work the recording shows
    // Set together with the end or not at all; analytics() reads the end after testing only this
    // one.
    std::optional<qint64> from; // when work on it began, none when it never did
    std::optional<qint64> to;
    // The task's whole share of the time limit, before kWorkShare is applied.
    qint64 expected = 0;
};

// What the attempt holds decides its marks: the tasks are worked in order, each taking its
// share of the time limit's work; a task that was begun earns its marks in the part of the work
// done, a task that was finished the marks the examiner gives it (the set's "awarded"), and an
// empty recording shows nothing at all. Time beyond the work stretches every task alike, so the
// last task ends when the recording does.
std::vector<TaskOutcome> outcomes(const SeedStore &store, const SeedPracticalAttempt &a)
{
    const Json &tasks = tasksOf(store, a);
    const Json *set = store.catalog.practicalSet(a.setId);
    const double limit = set ? set->at("time_limit_seconds").get<double>() : 0.0;
    double weights = 0.0;
    for (const Json &t : tasks)
        weights += t.at("max_points").get<double>();
    std::vector<TaskOutcome> list;
    double needed = 0.0;
    for (const Json &t : tasks) {
        // Example: a limit of 1000 seconds and tasks of 10 and 30 points give shares of 250 and
        // 750, so the work needed is 100 and 300. With no points at all the shares are 0 instead
        // of a division by zero.
        const double share = weights > 0 ? limit * t.at("max_points").get<double>() / weights : 0;
        TaskOutcome o;
        o.expected = qint64(share);
        list.push_back(o);
        needed += kWorkShare * share;
    }
    const double time = double(std::max<qint64>(0, a.timeTakenSeconds));
    // Never below 1: a short recording cuts the later tasks off and does not squeeze them all.
    // With 400 seconds needed, 800 used doubles each task's span, while 200 used leaves the spans
    // as they are.
    const double stretch = needed > 0 ? std::max(1.0, time / needed) : 1.0;
    const bool recorded = a.recordingBytes != 0;
    double at = 0.0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json &t = tasks[i];
        TaskOutcome &o = list[i];
        const double need = kWorkShare * double(o.expected) * stretch;
        // Strictly less, so a used time of 0 begins no task. In the example with 200 seconds used,
        // the first task runs from 0 to 100 and is whole; the second begins at 100, ends at 200
        // and is 100/300 done, which earns 10 of 30 awarded marks.
        if (at < time) {
            o.from = qint64(at);
            // The last end is pinned to the time used, because the needs come from shares cut to
            // whole seconds and can add up to slightly less.
            o.to = i + 1 == list.size() ? qint64(time) : qint64(std::min(time, at + need));
            // A hair short of the whole is the whole: the shares are sums of doubles.
            o.done = need > 0 ? std::clamp((time - at) / need + 1e-9, 0.0, 1.0) : 1.0;
        }
        // The times stay set when the recording is empty, so a start time alone does not prove
        // that work was seen.
        if (!recorded)
            o.done = 0.0;
        // Half marks, as the examiner gives them.
        o.awarded = std::floor(t.at("awarded").get<double>() * o.done * 2.0) / 2.0;
        at += need;
    }
    return list;
}

QString clockOf(std::optional<qint64> seconds)
{
    return seconds ? clockText(*seconds) : QString();
}

// Each task's marks, and when it was done within the time the client sent.
Json analytics(const SeedStore &store, const SeedPracticalAttempt &a)
{
    const Json &tasks = tasksOf(store, a);
    const std::vector<TaskOutcome> done = outcomes(store, a);
    Json list = Json::array();
    for (std::size_t i = 0; i < done.size(); ++i) {
        const Json &t = tasks[i];
        const TaskOutcome &o = done[i];
        const double max = t.at("max_points").get<double>();
        // The clamp in outcomes() yields exactly 1.0 for whole work, which makes this comparison
        // dependable.
        const bool finished = o.done >= 1.0;
        std::string evidence = t.at("evidence").get<std::string>();
        // The empty recording must be tested first, as its tasks may still carry start times.
        if (a.recordingBytes == 0)
            evidence = "The recording is empty, so nothing of this task could be seen.";
        else if (!o.from)
            evidence = "The recording ends before this task was begun.";
        else if (!finished)
            evidence = "The recording ends before this task was finished.";
        // Completed means full marks, not finished work: a finished task with 6 of 10 is sent as
        // not completed and with low confidence.
        list.push_back({{"subtask_id", t.at("id").get<std::string>() + "-a"},
                        {"title", t.at("instructions")},
                        {"completed", o.awarded >= max},
                        {"points_awarded", o.awarded},
                        {"max_points", max},
                        {"start_time", o.from ? Json(clockOf(o.from).toStdString()) : Json()},
                        {"end_time", o.to ? Json(clockOf(o.to).toStdString()) : Json()},
                        {"duration_seconds", o.from ? Json(*o.to - *o.from) : Json()},
                        {"expected_seconds", o.expected},
                        {"evidence", evidence},
                        // The examiner's doubt is about finished work it could not read well.
                        {"confidence", finished && o.awarded < max ? "low" : "high"}});
    }
    return list;
}

// The examiner's word on the attempt: the set's for work that was all done, else what stopped it.
Json feedbackOf(const SeedStore &store, const SeedPracticalAttempt &a)
{
    const Json *set = store.catalog.practicalSet(a.setId);
    if (a.recordingBytes == 0)
        return "The recording came empty, so there was nothing to mark. Record the whole "
               "screen and try again.";
    const std::vector<TaskOutcome> done = outcomes(store, a);
    const auto unfinished =
        std::count_if(done.begin(), done.end(), [](const TaskOutcome &o) { return o.done < 1.0; });
    if (unfinished == 0)
        return set->at("feedback");
    return QStringLiteral("The recording stops after %1, with %2 of %3 tasks unfinished. Use "
                          "the whole time next time.")
        .arg(clockText(a.timeTakenSeconds))
        .arg(unfinished)
        .arg(done.size())
        .toStdString();
}

Json progress(const SeedStore &store, const SeedPracticalAttempt &a)
{
    qint64 elapsed = 0;
    std::size_t index = 0;
    qint64 inStage = 0;
    if (store.instantGrading) {
        // Without a clock to follow, the first answer shows the queue and later ones the grading
        // stage, each fetch counting as three seconds. The recheck list stays empty in this mode,
        // since it starts at index 4.
        index = a.polls == 0 ? 0 : 3;
        elapsed = a.polls * 3;
        inStage = elapsed;
    } else {
        elapsed = std::max<qint64>(0, a.gradingStarted.secsTo(store.now()));
        qint64 left = elapsed;
        // Takes whole stages off the elapsed time: after 25 seconds, 4, 6 and 10 are gone, leaving
        // 5 seconds into grading. The bound on the index keeps an overdue attempt in the last
        // stage.
        while (index + 1 < kStages.size() && left >= kStages[index].seconds) {
            left -= kStages[index].seconds;
            ++index;
        }
        inStage = left;
    }
    const Stage &stage = kStages[index];
    Json tasks = Json::array();
    Json recheck = Json::array();
    for (const Json &t : tasksOf(store, a)) {
        tasks.push_back({{"id", t.at("id")},
                         {"title", t.at("title")},
                         {"category", t.at("category")},
                         {"max_points", t.at("max_points")}});
    }
    // From rechecking onwards, the tasks short of full marks are named.
    if (index >= 4) {
        const std::vector<TaskOutcome> done = outcomes(store, a);
        const Json &all = tasksOf(store, a);
        for (std::size_t i = 0; i < done.size(); ++i) {
            if (done[i].awarded < all[i].at("max_points").get<double>())
                recheck.push_back(all[i].at("id"));
        }
    }
    return {{"stage", stage.code},
            {"label", stage.label},
            {"index", index + 1},
            {"total", kStages.size()},
            {"percent", stage.fromPercent},
            {"next_percent", stage.toPercent},
            {"elapsed_seconds", elapsed},
            {"stage_elapsed_seconds", inStage},
            {"tasks", tasks},
            {"recheck", recheck}};
}

} // namespace

void settle(const SeedStore &store, SeedPracticalAttempt &a, bool fetched)
{
    if (a.status != QStringLiteral("processing"))
        return;
    if (store.instantGrading) {
        // The counter moves only on a fetch of the attempt, thanks to the short circuit. With
        // pollsUntilGraded at 2, the first fetch leaves it processing and the second completes it.
        if (fetched && ++a.polls >= store.pollsUntilGraded) {
            a.status = QStringLiteral("completed");
            a.evaluatedAt = store.now();
        }
        return;
    }
    const QDateTime done = a.gradingStarted.addSecs(gradingSeconds());
    if (store.now() >= done) {
        a.status = QStringLiteral("completed");
        // The due time and not the present one, so the result is the same however late the attempt
        // is looked at.
        a.evaluatedAt = done;
    }
}

std::optional<double> attemptScore(const SeedStore &store, const SeedPracticalAttempt &a)
{
    // No score differs from a score of 0, which a graded empty recording gets.
    if (a.status != QStringLiteral("completed"))
        return std::nullopt;
    double sum = 0.0;
    for (const TaskOutcome &o : outcomes(store, a))
        sum += o.awarded;
    return sum;
}

std::vector<double> taskMarks(const SeedStore &store, const SeedPracticalAttempt &attempt)
{
    std::vector<double> marks;
    if (attempt.status != QStringLiteral("completed"))
        return marks;
    for (const TaskOutcome &o : outcomes(store, attempt))
        marks.push_back(o.awarded);
    return marks;
}

Json attemptBrief(const SeedStore &store, const SeedPracticalAttempt &a)
{
    const auto score = attemptScore(store, a);
    return {{"id", a.id},
            {"status", a.status.toStdString()},
            {"score", score ? Json(*score) : Json()},
            {"at", timeText(a.createdAt).toStdString()}};
}

Json attemptJson(const SeedStore &store, const SeedPracticalAttempt &a)
{
    const Json *set = store.catalog.practicalSet(a.setId);
    // Doubles as the sign that grading is complete: analytics, feedback and the evaluation time
    // stay empty without it.
    const auto score = attemptScore(store, a);
    Json json = {{"id", a.id},
                 {"set_id", a.setId},
                 {"status", a.status.toStdString()},
                 {"score", score ? Json(*score) : Json()},
                 {"max_score", set ? set->at("max_score") : Json(0)},
                 {"time_taken_seconds", a.timeTakenSeconds},
                 {"analytics", score ? analytics(store, a) : Json::array()},
                 {"critical_errors", Json::array()},
                 {"feedback", score && set ? feedbackOf(store, a) : Json()},
                 {"progress", Json()},
                 {"error_message", a.status == QStringLiteral("failed")
                                       ? Json("The recording could not be read.")
                                       : Json()},
                 {"created_at", timeText(a.createdAt).toStdString()},
                 {"evaluated_at",
                  score && a.evaluatedAt ? Json(timeText(*a.evaluatedAt).toStdString()) : Json()}};
    if (a.status == QStringLiteral("processing"))
        json["progress"] = progress(store, a);
    return json;
}

bool setOpen(const SeedStore &store, qint64 userId, const Json &set)
{
    return !set.at("locked").get<bool>() &&
           holdsPost(store, userId, set.at("post_id").get<qint64>());
}

Json setSummary(const SeedStore &store, qint64 userId, const Json &set)
{
    const qint64 id = set.at("id").get<qint64>();
    const SeedPracticalAttempt *latest = nullptr;
    const SeedPracticalAttempt *latestResult = nullptr;
    std::optional<double> best;
    int count = 0;
    for (const SeedPracticalAttempt &a : store.catalog.practicalAttempts) {
        if (a.setId != id || a.userId != userId)
            continue;
        ++count;
        // The last match in the store's order wins, so this relies on attempts being kept oldest
        // first. It may still be processing, while latestResult holds graded ones only.
        latest = &a;
        if (const auto score = attemptScore(store, a)) {
            latestResult = &a;
            best = std::max(best.value_or(0.0), *score);
        }
    }
    Json categories = Json::array();
    for (const Json &t : set.at("tasks")) {
        // Keeps each category once, in the order the tasks first show it.
        if (std::find(categories.begin(), categories.end(), t.at("category")) == categories.end())
            categories.push_back(t.at("category"));
    }
    return {{"id", id},
            {"title", set.at("title")},
            {"position", set.at("position")},
            {"time_limit_seconds", set.at("time_limit_seconds")},
            {"task_count", set.at("tasks").size()},
            {"max_score", set.at("max_score")},
            {"categories", categories},
            {"locked", !setOpen(store, userId, set)},
            {"best_score", best ? Json(*best) : Json()},
            {"attempts", count},
            {"latest_attempt", latest ? attemptBrief(store, *latest) : Json()},
            {"latest_result", latestResult ? attemptBrief(store, *latestResult) : Json()}};
}

} // namespace dev
