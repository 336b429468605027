/*
 * Lists typing sets by post, hands out the text of a set the candidate may open, and marks and
 * keeps the attempts. A set goes through openSet both when it is read and when an attempt is sent,
 * so the lock holds in both places. Marked attempts go into the store's catalogue with their
 * owner's id, and the lists, the single view and the best results are all read from there for the
 * signed-in user alone.
 */
#include "accounts.h"
#include "route_helpers.h"
#include "routes.h"
#include "typing_marks.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace dev {

namespace {

// A set is open when it is not locked or the candidate holds its post.
bool isOpen(const SeedStore &store, qint64 userId, const Json &set)
{
    return !set.at("locked").get<bool>() ||
           holdsPost(store, userId, set.at("post_id").get<qint64>());
}

// The body of the 403 for a locked set. It carries a code and the post's name beside the message,
// so a client can react without reading the sentence.
Json notSubscribed(const Json &set)
{
    const std::string post = set.at("post_name").get<std::string>();
    return Json{{"message", "Buy a plan for " + post + " to take this typing set."},
                {"code", "not_subscribed"},
                {"post_name", post}};
}

// Returns a reference into the catalogue, so a caller that wants to change the set must copy it
// first.
const Json &openSet(const SeedStore &store, qint64 userId, qint64 id)
{
    const Json *set = store.catalog.typingSet(id);
    if (!set)
        throw HttpError(404, QStringLiteral("Typing set not found"));
    if (!isOpen(store, userId, *set))
        throw HttpError(403, notSubscribed(*set));
    return *set;
}

// The fields of an attempt that the list shows. Each must be present in a stored attempt, as brief
// reads them with at(), which throws on a missing key.
const char *const kBriefKeys[] = {"id",          "set_id",    "set_title",   "language",
                                  "marks",       "max_marks", "correct_wpm", "total_words",
                                  "wrong_words", "flagged",   "created_at"};

Json brief(const Json &attempt)
{
    Json out = Json::object();
    for (const char *key : kBriefKeys)
        out[key] = attempt.at(key);
    return out;
}

Json summary(const SeedStore &store, qint64 userId, const Json &set)
{
    // Empty until an unflagged attempt is found, so a set without one reports null and not a best
    // of 0.
    std::optional<double> bestMarks;
    std::optional<double> bestWpm;
    qint64 attempts = 0;
    for (const Json &a : ownedBy(store.catalog.typingAttempts, userId)) {
        if (a.at("set_id") != set.at("id"))
            continue;
        // Flagged attempts are counted too. With marks 12 flagged, 8 and 10, the set shows 3
        // attempts and a best of 10.
        ++attempts;
        // Withheld marks are no one's best.
        if (a.at("flagged").get<bool>())
            continue;
        // The two bests are taken separately and may come from different attempts.
        bestMarks = std::max(bestMarks.value_or(0.0), a.at("marks").get<double>());
        bestWpm = std::max(bestWpm.value_or(0.0), a.at("correct_wpm").get<double>());
    }
    return Json{{"id", set.at("id")},
                {"title", set.at("title")},
                {"description", set.at("description")},
                {"language", set.at("language")},
                {"time_limit_seconds", set.at("time_limit_seconds")},
                {"word_count", set.at("word_count")},
                {"locked", !isOpen(store, userId, set)},
                {"best_marks", bestMarks ? Json(*bestMarks) : Json(nullptr)},
                {"best_wpm", bestWpm ? Json(*bestWpm) : Json(nullptr)},
                {"attempts", attempts}};
}

} // namespace

void installTypingRoutes(DevServer &server, SeedStore &store)
{
    server.on("GET", QStringLiteral("/typing/sets"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        const QString language = request.query.queryItemValue(QStringLiteral("language"));
        if (language != QStringLiteral("english") && language != QStringLiteral("nepali"))
            throw HttpError(422, QStringLiteral("language must be english or nepali"));
        Json groups = Json::array();
        for (const Json &post : store.catalog.posts) {
            Json sets = Json::array();
            for (const Json &set : store.catalog.typingSets) {
                if (set.at("post_id") == post.at("id") &&
                    set.at("language").get<std::string>() == language.toStdString())
                    sets.push_back(summary(store, user.id, set));
            }
            // A post with no set in this language is left out of the answer.
            if (sets.empty())
                continue;
            const qint64 postId = post.at("id").get<qint64>();
            groups.push_back(Json{{"post_id", postId},
                                  {"post_name", post.at("name")},
                                  {"subscribed", holdsPost(store, user.id, postId)},
                                  {"sets", sets}});
        }
        return Response::json(groups);
    });

    server.on("GET", QStringLiteral("/typing/sets/{id}"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        // A copy, so that erasing the key below leaves the catalogue's set as it is.
        Json set = openSet(store, user.id, routeId(request, "id"));
        set.erase("locked");
        return Response::json(set);
    });

    server.on("POST", QStringLiteral("/typing/sets/{id}/attempts"),
              [&store](const Request &request) {
                  const SeedUser &user = store.authenticate(request);
                  const Json &set = openSet(store, user.id, routeId(request, "id"));
                  const Json body = body::object(request);
                  const QString typed = body::requiredText(body, "typed_text");
                  const qint64 seconds = body::requiredInt(body, "time_taken_seconds");
                  const auto integrity = body.find("integrity");
                  // The integrity report must be there and be an object, since markTyping is
                  // handed it below.
                  if (integrity == body.end() || !integrity->is_object())
                      body::invalid("integrity", "dict_type", "Input should be a valid dictionary");
                  if (seconds < 0)
                      throw HttpError(422, QStringLiteral("time_taken_seconds cannot be negative"));
                  // The id is taken after the checks above, so a body they refuse uses none up.
                  Json attempt = Json{{"id", store.catalog.nextTypingAttempt++}};
                  attempt.update(markTyping(set, typed, seconds, *integrity, store.now()));
                  // The owner's id goes only into the stored copy; the answer is sent without it.
                  Json stored = attempt;
                  stored["user_id"] = user.id;
                  // Inserted at the front, which keeps the newest attempt first in the lists.
                  store.catalog.typingAttempts.insert(store.catalog.typingAttempts.begin(), stored);
                  return Response::json(attempt);
              });

    server.on("GET", QStringLiteral("/typing/attempts"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        // Stays false for a missing set_id as well as for one that is not a number.
        bool ok = false;
        const qint64 setId = request.query.queryItemValue(QStringLiteral("set_id")).toLongLong(&ok);
        if (!ok)
            throw HttpError(422, QStringLiteral("set_id is required"));
        Json list = Json::array();
        for (const Json &a : ownedBy(store.catalog.typingAttempts, user.id)) {
            if (a.at("set_id").get<qint64>() == setId)
                list.push_back(brief(a));
        }
        // Limited after the filter, so attempts at other sets do not use up the limit.
        return Response::json(limited(list, request));
    });

    server.on("GET", QStringLiteral("/typing/attempts/{id}"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        const qint64 id = routeId(request, "id");
        // Searches the user's own attempts only, so someone else's id ends in the same 404 as an
        // unknown one.
        for (const Json &a : ownedBy(store.catalog.typingAttempts, user.id)) {
            if (a.at("id").get<qint64>() == id)
                return Response::json(a);
        }
        throw HttpError(404, QStringLiteral("Typing attempt not found"));
    });
}

} // namespace dev
