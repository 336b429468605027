#include "practical_records.h"

#include "accounts.h"

#include <QTime>

#include <algorithm>
#include <array>

namespace dev {

namespace {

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

int gradingSeconds()
{
    int total = 0;
    for (const Stage &s : kStages)
        total += s.seconds;
    return total;
}

QString clockText(qint64 seconds)
{
    return QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("HH:mm:ss"));
}

const Json &tasksOf(const SeedStore &store, const SeedPracticalAttempt &a)
{
    static const Json none = Json::array();
    const Json *set = store.catalog.practicalSet(a.setId);
    return set ? set->at("tasks") : none;
}

// Each task's marks, and when it was done within the time the client sent: the tasks share the
// time by their weight.
Json analytics(const SeedStore &store, const SeedPracticalAttempt &a)
{
    const Json &tasks = tasksOf(store, a);
    double weights = 0.0;
    for (const Json &t : tasks)
        weights += t.at("max_points").get<double>();
    Json list = Json::array();
    qint64 start = 0;
    std::size_t left = tasks.size();
    for (const Json &t : tasks) {
        const double max = t.at("max_points").get<double>();
        const double awarded = t.at("awarded").get<double>();
        const qint64 share =
            weights > 0 ? qint64(double(a.timeTakenSeconds) * max / weights) : qint64(0);
        // The last task ends when the recording does.
        const qint64 end =
            --left == 0 ? a.timeTakenSeconds : std::min(a.timeTakenSeconds, start + share);
        const qint64 expected = qint64(2700.0 * max / std::max(weights, 1.0));
        list.push_back({{"subtask_id", t.at("id").get<std::string>() + "-a"},
                        {"title", t.at("instructions")},
                        {"completed", awarded >= max},
                        {"points_awarded", awarded},
                        {"max_points", max},
                        {"start_time", clockText(start).toStdString()},
                        {"end_time", clockText(end).toStdString()},
                        {"duration_seconds", end - start},
                        {"expected_seconds", expected},
                        {"evidence", t.at("evidence")},
                        {"confidence", awarded >= max ? "high" : "low"}});
        start = end;
    }
    return list;
}

Json progress(const SeedStore &store, const SeedPracticalAttempt &a)
{
    qint64 elapsed = 0;
    std::size_t index = 0;
    qint64 inStage = 0;
    if (store.instantGrading) {
        index = a.polls == 0 ? 0 : 3;
        elapsed = a.polls * 3;
        inStage = elapsed;
    } else {
        elapsed = std::max<qint64>(0, a.gradingStarted.secsTo(store.now()));
        qint64 left = elapsed;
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
        if (index >= 4 && t.at("awarded").get<double>() < t.at("max_points").get<double>())
            recheck.push_back(t.at("id"));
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
        if (fetched && ++a.polls >= store.pollsUntilGraded) {
            a.status = QStringLiteral("completed");
            a.evaluatedAt = store.now();
        }
        return;
    }
    const QDateTime done = a.gradingStarted.addSecs(gradingSeconds());
    if (store.now() >= done) {
        a.status = QStringLiteral("completed");
        a.evaluatedAt = done;
    }
}

std::optional<double> attemptScore(const SeedStore &store, const SeedPracticalAttempt &a)
{
    if (a.status != QStringLiteral("completed"))
        return std::nullopt;
    double sum = 0.0;
    for (const Json &t : tasksOf(store, a))
        sum += t.at("awarded").get<double>();
    return sum;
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
    const auto score = attemptScore(store, a);
    Json json = {{"id", a.id},
                 {"set_id", a.setId},
                 {"status", a.status.toStdString()},
                 {"score", score ? Json(*score) : Json()},
                 {"max_score", set ? set->at("max_score") : Json(0)},
                 {"time_taken_seconds", a.timeTakenSeconds},
                 {"analytics", score ? analytics(store, a) : Json::array()},
                 {"critical_errors", Json::array()},
                 {"feedback", score && set ? set->at("feedback") : Json()},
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
        latest = &a;
        if (const auto score = attemptScore(store, a)) {
            latestResult = &a;
            best = std::max(best.value_or(0.0), *score);
        }
    }
    Json categories = Json::array();
    for (const Json &t : set.at("tasks")) {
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
