// The dashboard of one account, from its own orders, attempts and records and the catalogue.
#include "accounts.h"
#include "practical_records.h"

#include <QDateTime>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace dev {

namespace {

// Rounds to one decimal place: 66.666 becomes 66.7.
double tenth(double value)
{
    return std::round(value * 10.0) / 10.0;
}

// Only remaining is clamped: 3 bought and 4 used is sent as total 3, used 4, remaining 0.
Json credits(qint64 total, qint64 used)
{
    return Json{{"total", total}, {"used", used}, {"remaining", std::max<qint64>(0, total - used)}};
}

// None stands for a key that is missing or null; any other value must be a string.
std::optional<QDate> day(const Json &post, const char *key)
{
    const auto it = post.find(key);
    if (it == post.end() || it->is_null())
        return std::nullopt;
    return QDate::fromString(QString::fromStdString(it->get<std::string>()), Qt::ISODate);
}

// Both ends count, so the 10th to the 12th is 3 days. A start without an end is one day, and no
// start gives null.
Json daysOf(const Json &post, const char *from, const char *to)
{
    const auto start = day(post, from);
    if (!start)
        return nullptr;
    const auto end = day(post, to);
    return end ? start->daysTo(*end) + 1 : 1;
}

// Joins a catalogue post with the account's standing in it. It serves posts that are not held too,
// with subscribed false.
Json package(const SeedStore &store, qint64 userId, const Json &post)
{
    const qint64 id = post.at("id").get<qint64>();
    const Holding h = holdingOf(store, userId, id);
    Json out = Json::object();
    for (const char *key : {"id", "slug", "name", "description", "level", "commission",
                            "min_qualification", "job_details", "has_syllabus", "interview_only",
                            "has_discussion", "interview_language"}) {
        // A key the post lacks is left out here, unlike the dates further down, which are sent as
        // null.
        if (const auto it = post.find(key); it != post.end())
            out[key] = *it;
    }
    out["subscribed"] = h.holds;
    // A post that is not held has no valid expiry date, so null is sent for it and for the days
    // left.
    out["expires_at"] = h.holds ? Json(timeText(h.expiresAt).toStdString()) : Json();
    out["days_left"] = h.holds ? Json(h.daysLeft) : Json();
    for (const char *key : {"computer_test_date", "computer_test_end_date", "interview_date",
                            "interview_end_date", "discussion_date", "discussion_end_date"})
        out[key] = post.value(key, Json());
    out["interview_days"] = daysOf(post, "interview_date", "interview_end_date");
    out["discussion_days"] = daysOf(post, "discussion_date", "discussion_end_date");
    Json plans = Json::array();
    // The id, name and price must be present, or at() throws; a credit count the plan leaves out
    // is sent as 0.
    for (const Json &plan : post.at("plans"))
        plans.push_back({{"id", plan.at("id")},
                         {"name", plan.at("name")},
                         {"price_npr", plan.at("price_npr")},
                         {"interview_credits", plan.value("interviews", qint64(0))},
                         {"practical_credits", plan.value("practicals", qint64(0))},
                         {"discussion_credits", plan.value("discussions", qint64(0))}});
    out["plans"] = plans;
    Json sets = Json::array();
    // The account is passed along because each summary is made for one user, not for the catalogue
    // alone.
    for (const Json &set : store.catalog.practicalSets) {
        if (set.at("post_id").get<qint64>() == id)
            sets.push_back(setSummary(store, userId, set));
    }
    out["sets"] = sets;
    return out;
}

// The exams of the active post still ahead, soonest first, once the post is held.
Json upcoming(const SeedStore &store, qint64 userId, std::optional<qint64> active)
{
    // The date is kept beside the JSON so that sorting compares dates and need not parse them
    // back.
    struct Exam {
        QDate date;
        Json json;
    };
    std::vector<Exam> exams;
    const QDate today = store.today();
    for (const qint64 postId : heldPosts(store, userId)) {
        // An empty optional equals no id, so without an active post the list stays empty. It stays
        // empty as well when the active post is not held, since only held posts are visited.
        if (postId != active)
            continue;
        // Safe to dereference because heldPosts() takes its ids from the catalogue's own posts.
        const Json &post = *store.catalog.post(postId);
        const struct {
            const char *kind, *from, *to;
        } windows[] = {{"computer", "computer_test_date", "computer_test_end_date"},
                       {"discussion", "discussion_date", "discussion_end_date"},
                       {"interview", "interview_date", "interview_end_date"}};
        for (const auto &w : windows) {
            // An interview-only post may still carry a computer test date; it is ignored.
            if (post.value("interview_only", false) && std::string(w.kind) == "computer")
                continue;
            const auto start = day(post, w.from);
            if (!start)
                continue;
            // An exam without an end date lasts the one day it starts on.
            const QDate end = day(post, w.to).value_or(*start);
            // Compares the end, not the start, so an exam stays listed through its last day.
            if (end < today)
                continue;
            // On the 11th, an exam from the 10th to the 12th has running true and days_until 0, as
            // the negative distance to its start is clamped.
            exams.push_back({*start,
                             {{"post_id", postId},
                              {"post_name", post.at("name")},
                              {"kind", w.kind},
                              {"date", start->toString(Qt::ISODate).toStdString()},
                              {"end_date", post.value(w.to, Json())},
                              {"days_until", std::max<qint64>(0, today.daysTo(*start))},
                              {"running", *start <= today},
                              {"subscribed", true}}});
        }
    }
    // Stable, so exams of one post that start on the same day keep the order of the windows table.
    std::stable_sort(exams.begin(), exams.end(),
                     [](const Exam &a, const Exam &b) { return a.date < b.date; });
    Json list = Json::array();
    for (Exam &e : exams)
        list.push_back(std::move(e.json));
    return list;
}

// Share of the marks won per task category over the account's graded attempts.
Json mastery(const SeedStore &store, qint64 userId)
{
    static const QMap<QString, QString> labels{
        {QStringLiteral("windows"), QStringLiteral("Windows")},
        {QStringLiteral("word"), QStringLiteral("Word")},
        {QStringLiteral("excel"), QStringLiteral("Excel")},
        {QStringLiteral("powerpoint"), QStringLiteral("PowerPoint")}};
    struct Tally {
        double awarded = 0.0;
        double max = 0.0;
        qint64 attempts = 0;
    };
    // Remembers the order in which categories first appear, since QMap would list them
    // alphabetically.
    QList<QString> order;
    QMap<QString, Tally> tallies;
    for (const SeedPracticalAttempt &a : store.catalog.practicalAttempts) {
        const Json *set = store.catalog.practicalSet(a.setId);
        // An attempt without a score is left out entirely, so work not yet graded does not pull a
        // percentage down.
        if (a.userId != userId || !set || !attemptScore(store, a))
            continue;
        const std::vector<double> marks = taskMarks(store, a);
        // Marks and tasks are matched by position, so taskMarks() must return them in the set's
        // task order and never more than the set has tasks.
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const Json &t = set->at("tasks")[i];
            const QString category = QString::fromStdString(t.at("category").get<std::string>());
            // Has to be asked before the lookup below, because operator[] creates the missing
            // entry.
            if (!tallies.contains(category))
                order.append(category);
            Tally &tally = tallies[category];
            tally.awarded += marks[i];
            tally.max += t.at("max_points").get<double>();
            // Counts marked tasks, not whole attempts: one attempt at a set with two Word tasks
            // adds 2.
            ++tally.attempts;
        }
    }
    Json list = Json::array();
    for (const QString &category : order) {
        const Tally &t = tallies.value(category);
        // Points are pooled before dividing, so larger tasks weigh more: 7.5 of 10 and 2.5 of 5
        // give 10 of 15, or 66.7, not the 62.5 of averaging 75 and 50. A category without a label
        // shows its own name.
        list.push_back({{"category", category.toStdString()},
                        {"label", labels.value(category, category).toStdString()},
                        {"percent", t.max > 0 ? tenth(t.awarded / t.max * 100.0) : 0.0},
                        {"attempts", t.attempts}});
    }
    return list;
}

// A plain average of the overall scores, where each discussion weighs the same: 60 and 75 give
// 67.5. The score is used as a percentage without scaling. Null means that no completed discussion
// has a score, and dashboardJson() then leaves the entry out.
Json discussionMastery(const SeedStore &store, qint64 userId)
{
    double sum = 0.0;
    qint64 count = 0;
    for (const Json &r : ownedBy(store.catalog.discussions, userId)) {
        const Json score = r.value("overall_score", Json());
        // The number test skips a completed discussion whose score is null or missing, which would
        // otherwise throw in get().
        if (r.value("status", std::string()) == "completed" && score.is_number()) {
            sum += score.get<double>();
            ++count;
        }
    }
    if (count == 0)
        return nullptr;
    return {{"category", "discussion"},
            {"label", "Group discussion"},
            {"percent", tenth(sum / double(count))},
            {"attempts", count}};
}

// Per language of the post's typing sets (every post's without one): the best of the
// account's attempts at them and the next band above it. A post whose tests hold no typing
// has no entry, so nothing offers it a typing test.
Json typing(const SeedStore &store, qint64 userId, std::optional<qint64> postId)
{
    Json list = Json::array();
    // Fetched once, since both languages filter the same list by set id.
    const Json attempts = ownedBy(store.catalog.typingAttempts, userId);
    const auto ofPost = [postId](const Json &set) {
        return !postId || set.at("post_id").get<qint64>() == *postId;
    };
    for (const char *language : {"english", "nepali"}) {
        qint64 sets = 0;
        double maxMarks = 0.0;
        const Json *bands = nullptr;
        QList<qint64> setIds;
        for (const Json &set : store.catalog.typingSets) {
            if (set.at("language").get<std::string>() != language || !ofPost(set))
                continue;
            ++sets;
            setIds.append(set.at("id").get<qint64>());
            maxMarks = std::max(maxMarks, set.at("max_marks").get<double>());
            // The bands come from the first matching set alone, while the maximum marks are the
            // highest over all of them; sets of one language are thus taken to share their bands.
            if (!bands)
                bands = &set.at("bands");
        }
        std::optional<double> bestMarks;
        std::optional<double> bestWpm;
        std::optional<std::string> lastAt;
        qint64 tried = 0;
        if (sets == 0)
            continue;
        for (const Json &a : attempts) {
            if (!setIds.contains(a.at("set_id").get<qint64>()))
                continue;
            // Counted before the flagged test, so a flagged attempt still shows in the number of
            // attempts and in last_at.
            ++tried;
            // The latest time is found by comparing text, which relies on all created_at values
            // being written in one sortable form.
            lastAt =
                std::max(lastAt.value_or(std::string()), a.at("created_at").get<std::string>());
            // Withheld marks raise neither the best nor the readiness built on it.
            if (a.at("flagged").get<bool>())
                continue;
            bestMarks = std::max(bestMarks.value_or(0.0), a.at("marks").get<double>());
            // Kept apart from the best marks, so the two figures may come from different attempts.
            bestWpm = std::max(bestWpm.value_or(0.0), a.at("correct_wpm").get<double>());
        }
        Json row{{"language", language},
                 {"label", std::string(language) == "english" ? "English typing" : "Nepali typing"},
                 {"sets", sets},
                 {"attempts", tried},
                 {"max_marks", maxMarks > 0 ? maxMarks : 2.5},
                 {"best_marks", bestMarks ? Json(*bestMarks) : Json()},
                 {"best_wpm", bestWpm ? Json(*bestWpm) : Json()},
                 {"last_at", lastAt ? Json(*lastAt) : Json()},
                 {"next_wpm", Json()},
                 {"next_marks", Json()}};
        // Takes the first band worth more than the best marks, so bands must be listed with rising
        // marks. With bands worth 1, 1.5 and 2 and a best of 1.5, the next is 2. Without a counted
        // attempt the best is 0, and at the top band both fields stay null.
        for (const Json &band : bands ? *bands : Json::array()) {
            const double marks = band.at("marks").get<double>();
            if (marks > bestMarks.value_or(0.0)) {
                row["next_wpm"] = band.at("min");
                row["next_marks"] = marks;
                break;
            }
        }
        list.push_back(std::move(row));
    }
    return list;
}

} // namespace

// Builds the whole answer afresh from the store. The attempts are settled first, then the active
// post is chosen, and the sections are filled from both; the user JSON is passed through
// unchanged.
Json dashboardJson(SeedStore &store, const Json &user, qint64 userId, std::optional<qint64> postId)
{
    // Runs before anything else because the credits, the mastery and the recent list all read the
    // attempts. It covers the attempts of every account, not just this one.
    for (SeedPracticalAttempt &a : store.catalog.practicalAttempts)
        settle(store, a, false);
    const QList<qint64> held = heldPosts(store, userId);
    // The requested post wins even when the account does not hold it; its credits are then all
    // zero. Otherwise the first held post in catalogue order is used, or none.
    std::optional<qint64> active = postId;
    if (!active && !held.isEmpty())
        active = held.first();
    const Holding h = active ? holdingOf(store, userId, *active) : Holding{};

    Json subscriptions = Json::array();
    for (const qint64 id : held) {
        const Holding sub = holdingOf(store, userId, id);
        subscriptions.push_back({{"post_id", id},
                                 {"post_name", store.catalog.post(id)->at("name")},
                                 {"expires_at", timeText(sub.expiresAt).toStdString()},
                                 {"days_left", sub.daysLeft}});
    }
    Json posts = Json::array();
    // Every post is listed, held or not, whereas the subscriptions above cover held posts only.
    for (const Json &post : store.catalog.posts)
        posts.push_back(package(store, userId, post));

    // Practical attempts and marked interviews, newest first; the client adds the discussions.
    std::vector<std::pair<QDateTime, Json>> activity;
    for (const SeedPracticalAttempt &a : store.catalog.practicalAttempts) {
        const Json *set = store.catalog.practicalSet(a.setId);
        if (a.userId != userId || !set)
            continue;
        // Unlike in mastery(), an attempt without a score is kept, with a null score.
        const auto score = attemptScore(store, a);
        activity.emplace_back(a.createdAt, Json{{"kind", "practical"},
                                                {"title", set->at("title")},
                                                {"score", score ? Json(*score) : Json()},
                                                {"at", timeText(a.createdAt).toStdString()},
                                                {"attempt_id", a.id},
                                                {"set_id", a.setId}});
    }
    for (const Json &r : store.catalog.interviews) {
        // The checks make the reads below valid: ended_at must be a string before it is parsed,
        // and a missing score is skipped like a null one.
        if (r.value("user_id", qint64(0)) != userId ||
            r.value("status", std::string()) != "completed" ||
            r.value("overall_score", Json()).is_null() || !r.value("ended_at", Json()).is_string())
            continue;
        const QString ended = QString::fromStdString(r.at("ended_at").get<std::string>());
        activity.emplace_back(QDateTime::fromString(ended, Qt::ISODate),
                              Json{{"kind", "interview"},
                                   {"title", "Mock interview"},
                                   {"score", r.at("overall_score")},
                                   {"at", ended.toStdString()}});
    }
    // Stable, so at equal times practical attempts stay ahead of interviews, in the order they
    // were added.
    std::stable_sort(activity.begin(), activity.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    Json recent = Json::array();
    for (const auto &[at, item] : activity) {
        // The cut comes after sorting, so these are the five newest of both kinds together, not
        // five of each.
        if (recent.size() == 5)
            break;
        recent.push_back(item);
    }

    // The three credit entries cover the active post alone, while mastery spans all of the
    // account's graded attempts.
    Json out{{"user", user},
             {"active_post_id", active ? Json(*active) : Json()},
             {"interviews", credits(h.total.interview, h.used.interview)},
             {"practicals", credits(h.total.practical, h.used.practical)},
             {"discussions", credits(h.total.discussion, h.used.discussion)},
             {"subscriptions", subscriptions},
             {"mastery", mastery(store, userId)}};
    if (Json d = discussionMastery(store, userId); !d.is_null())
        out["discussion_mastery"] = d;
    out["posts"] = posts;
    out["recent"] = recent;
    out["upcoming"] = upcoming(store, userId, active);
    // Without an active post this covers the typing sets of every post, whereas upcoming() returns
    // an empty list.
    out["typing"] = typing(store, userId, active);
    return out;
}

} // namespace dev
