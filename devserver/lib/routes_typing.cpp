#include "accounts.h"
#include "features/typing/preeti.h"
#include "features/typing/typing_scoring.h"
#include "route_helpers.h"
#include "routes.h"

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

Json notSubscribed(const Json &set)
{
    const std::string post = set.at("post_name").get<std::string>();
    return Json{{"message", "Buy a plan for " + post + " to take this typing set."},
                {"code", "not_subscribed"},
                {"post_name", post}};
}

const Json &openSet(const SeedStore &store, qint64 userId, qint64 id)
{
    const Json *set = store.catalog.typingSet(id);
    if (!set)
        throw HttpError(404, QStringLiteral("Typing set not found"));
    if (!isOpen(store, userId, *set))
        throw HttpError(403, notSubscribed(*set));
    return *set;
}

double rounded(double value)
{
    return std::round(value * 10.0) / 10.0;
}

// Marks typed text against the set's paragraphs and its bands of speed, with the client's own
// final reading, so the result agrees with the live panel: a missing word costs that word only.
// Nepali typed in Preeti keys is marked as the Unicode it stands for, as the real backend does;
// a word the keys drew apart carries the invisible separator and never matches.
Json mark(const Json &set, const QString &typed, qint64 seconds, const Json &integrity)
{
    QStringList paragraphs;
    for (const Json &p : set.at("paragraphs"))
        paragraphs << QString::fromStdString(p.get<std::string>());
    const bool preeti =
        set.at("language").get<std::string>() == "nepali" && zp::looksLikePreeti(typed);
    const zp::TypingReading reading = zp::readTyping(
        paragraphs.join(QLatin1Char('\n')), preeti ? zp::preetiToUnicode(typed) : typed, false);
    constexpr char16_t kDrawnApart = 0x2063;

    Json diff = Json::array();
    for (const zp::TypingDiffWord &w : reading.diff) {
        std::optional<QString> shown = w.typed;
        if (shown)
            shown->remove(QChar(kDrawnApart));
        Json word{{"op", w.op.toStdString()},
                  {"typed", textOrNull(shown)},
                  {"expected", textOrNull(w.expected)}};
        if (w.op == QStringLiteral("wrong"))
            word["hint"] = w.hint ? "drawn_apart" : w.expected ? "spelling" : "extra word";
        diff.push_back(word);
    }
    const qint64 total = reading.typedWords;
    const qint64 correct = reading.correctWords;
    const qint64 unreached =
        std::count_if(reading.states.cbegin(), reading.states.cend(), [](zp::WordState state) {
            return state == zp::WordState::untouched || state == zp::WordState::current;
        });
    const double minutes = double(std::max<qint64>(seconds, 1)) / 60.0;
    const double wpm = rounded(double(correct) / minutes);

    const Json &bands = set.at("bands");
    qint64 bandIndex = 0;
    double tableMarks = 0.0;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const Json &band = bands[i];
        const bool above = wpm >= band.at("min").get<double>();
        const bool below = band.at("max").is_null() || wpm < band.at("max").get<double>();
        if (above && below) {
            bandIndex = qint64(i);
            tableMarks = band.at("marks").get<double>();
        }
    }

    Json flags = Json::array();
    Json notes = Json::array();
    if (integrity.value("pasted_events", qint64(0)) > 0) {
        flags.push_back("pasted");
        notes.push_back("Text was pasted; the attempt is flagged for review.");
    }
    if (integrity.value("focus_lost", qint64(0)) > 0)
        notes.push_back("The typing window lost focus during the test.");
    if (unreached > 0)
        notes.push_back(unreached == 1 ? std::string("1 word was not reached.")
                                       : std::to_string(unreached) + " words were not reached.");

    return Json{{"set_id", set.at("id")},
                {"set_title", set.at("title")},
                {"language", set.at("language")},
                {"marks", tableMarks},
                {"max_marks", set.at("max_marks")},
                {"correct_wpm", wpm},
                {"total_words", total},
                {"wrong_words", total - correct},
                {"flagged", !flags.empty()},
                {"created_at", nowText().toStdString()},
                {"time_taken_seconds", seconds},
                {"time_limit_seconds", set.at("time_limit_seconds")},
                {"correct_words", correct},
                {"unreached_words", unreached},
                {"table_marks", tableMarks},
                {"flags", flags},
                {"notes", notes},
                {"bands", bands},
                {"band_index", bandIndex},
                {"diff", diff},
                {"typed_text", typed.toStdString()},
                {"typed_encoding", preeti ? Json("preeti") : Json(nullptr)}};
}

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
    std::optional<double> bestMarks;
    std::optional<double> bestWpm;
    qint64 attempts = 0;
    for (const Json &a : ownedBy(store.catalog.typingAttempts, userId)) {
        if (a.at("set_id") != set.at("id"))
            continue;
        ++attempts;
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
                  if (integrity == body.end() || !integrity->is_object())
                      body::invalid("integrity", "dict_type", "Input should be a valid dictionary");
                  if (seconds < 0)
                      throw HttpError(422, QStringLiteral("time_taken_seconds cannot be negative"));
                  Json attempt = Json{{"id", store.catalog.nextTypingAttempt++}};
                  attempt.update(mark(set, typed, seconds, *integrity));
                  Json stored = attempt;
                  stored["user_id"] = user.id;
                  store.catalog.typingAttempts.insert(store.catalog.typingAttempts.begin(), stored);
                  return Response::json(attempt);
              });

    server.on("GET", QStringLiteral("/typing/attempts"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        bool ok = false;
        const qint64 setId = request.query.queryItemValue(QStringLiteral("set_id")).toLongLong(&ok);
        if (!ok)
            throw HttpError(422, QStringLiteral("set_id is required"));
        Json list = Json::array();
        for (const Json &a : ownedBy(store.catalog.typingAttempts, user.id)) {
            if (a.at("set_id").get<qint64>() == setId)
                list.push_back(brief(a));
        }
        return Response::json(limited(list, request));
    });

    server.on("GET", QStringLiteral("/typing/attempts/{id}"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        const qint64 id = routeId(request, "id");
        for (const Json &a : ownedBy(store.catalog.typingAttempts, user.id)) {
            if (a.at("id").get<qint64>() == id)
                return Response::json(a);
        }
        throw HttpError(404, QStringLiteral("Typing attempt not found"));
    });
}

} // namespace dev
