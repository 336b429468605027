/*
 * Serves the lobby's check, the live interview and discussion sockets, and the history of past
 * sessions. On a socket, the handler authenticates the user, finds the post whose credit pays and
 * starts a LiveSession with its own copy of the script; a refusal becomes a fault in that script
 * instead of an error reply. When the session ends, its callback puts a record into the store's
 * catalogue, where the history routes read it. Interviews and discussions share this path and
 * differ by one flag.
 */
#include "accounts.h"
#include "routes.h"

#include "live_session.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QWebSocket>

#include <algorithm>
#include <optional>

namespace dev {

namespace {

// "fix" and "ms" are written as null when not given, so every check has the same keys. In the
// lobby only a failed credits check carries a fix.
Json check(const char *id, const char *label, const char *status, const std::string &detail,
           bool blocking, Json fix = nullptr, Json ms = nullptr)
{
    return Json{{"id", id},   {"label", label}, {"status", status},    {"detail", detail},
                {"fix", fix}, {"ms", ms},       {"blocking", blocking}};
}

// A finished session kept as the candidate's record, newest first, as the history lists it.
// Dated by the backend's clock at the start; its length is the time the session really ran.
void keepRecord(Json &records, bool discussion, qint64 userId, const Json &postId,
                const QString &language, const QDateTime &started, qint64 seconds,
                const Json &ended)
{
    // The new id is one above the highest in the list, whoever owns it. An empty list gives 601
    // for a discussion and 501 for an interview; a highest id of 507 gives 508.
    qint64 id = discussion ? 600 : 500;
    for (const Json &r : records)
        id = std::max(id, r.value("id", qint64(0)));
    // The caller cuts milliseconds down to whole seconds, so a session of 900 ms arrives as 0. It
    // is kept as 1, which also puts the end after the start.
    const qint64 duration = std::max<qint64>(1, seconds);
    // Null for a session with nothing to mark.
    Json scores = ended.value("scores", Json::object());
    // value() uses its default only for an absent key, so a null in the message arrives here as
    // null, and the value() calls below would throw on it.
    if (!scores.is_object())
        scores = Json::object();
    Json record{{"id", id + 1},
                {"user_id", userId},
                {"post_id", postId},
                {"language", language.toStdString()},
                // A session with nothing to mark gave its credit back and uses none.
                {"status", ended.value("credit_refunded", false) ? "refunded" : "completed"},
                {"started_at", timeText(started).toStdString()},
                {"ended_at", timeText(started.addSecs(duration)).toStdString()},
                {"duration_seconds", duration},
                {"overall_score", scores.value("overall", Json())}};
    Json transcript = Json::array();
    // The metrics are the closing message without its envelope keys. An interview also drops
    // "scores", since its parts get fields of their own; a discussion keeps them in the metrics.
    Json metrics = ended;
    metrics.erase("type");
    metrics.erase("status");
    if (discussion) {
        record["topic_title"] =
            language == QLatin1String("ne") ? "डिजिटल सार्वजनिक सेवा" : "Digital public services";
        for (const Json &c : ended.value("contributions", Json::array()))
            transcript.push_back(
                {{"role", "you"}, {"name", "You"}, {"text", c.value("said", std::string())}});
    } else {
        record["content_score"] = scores.value("content", Json());
        record["composure_score"] = scores.value("composure", Json());
        record["fluency_score"] = scores.value("fluency", Json());
        metrics.erase("scores");
        // Each review makes two entries, its question and then its comment, so three reviews give
        // a transcript of six. Missing texts become empty strings.
        for (const Json &r : ended.value("reviews", Json::array())) {
            transcript.push_back({{"role", "panel"}, {"text", r.value("question", std::string())}});
            transcript.push_back(
                {{"role", "candidate"}, {"text", r.value("comment", std::string())}});
        }
    }
    record["metrics"] = metrics;
    record["transcript"] = transcript;
    records.insert(records.begin(), record);
}

// The post whose credit pays for a session: the asked one while it has a credit of the kind
// left; without one (a lobby opened with no dashboard), the first held post that has.
std::optional<qint64> creditFor(const SeedStore &store, qint64 userId, std::optional<qint64> post,
                                bool discussion)
{
    // An asked post is the only one tried: if it has no credit left the result is empty, even when
    // another held post has some. Only without an asked post are the held ones searched, in the
    // order heldPosts() gives.
    const QList<qint64> posts = post ? QList<qint64>{*post} : heldPosts(store, userId);
    for (const qint64 id : posts) {
        const CreditCounts left = holdingOf(store, userId, id).remaining();
        if ((discussion ? left.discussion : left.interview) > 0)
            return id;
    }
    return std::nullopt;
}

} // namespace

void installLiveRoutes(DevServer &server, SeedStore &store)
{
    // What the lobby checks before a live session: the speech service, the panel, credits.
    server.on("GET", QStringLiteral("/system/check"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        const QString language = request.query.queryItemValue(QStringLiteral("language"));
        if (language != QStringLiteral("ne") && language != QStringLiteral("en"))
            throw HttpError(422, QStringLiteral("language must be ne or en"));
        // Leaving "kind" out means an interview. When it is present its only accepted value is
        // "discussion", so a misspelt kind is refused and not taken for an interview.
        const bool discussion = request.query.hasQueryItem(QStringLiteral("kind"));
        if (discussion &&
            request.query.queryItemValue(QStringLiteral("kind")) != QStringLiteral("discussion"))
            throw HttpError(422, QStringLiteral("kind must be discussion"));
        std::string postName = "any post";
        std::optional<qint64> postId;
        if (request.query.hasQueryItem(QStringLiteral("post_id"))) {
            bool ok = false;
            postId = request.query.queryItemValue(QStringLiteral("post_id")).toLongLong(&ok);
            // A post_id that is not a number gets the same 404 as an unknown post. The name found
            // here goes into the first check's text, which otherwise says "any post".
            const Json *post = ok ? store.catalog.post(*postId) : nullptr;
            if (!post)
                throw HttpError(404, QStringLiteral("Post not found"));
            postName = post->at("name").get<std::string>();
        }

        // The summary covers both kinds of credit; the flag picks which pair of counts the rest of
        // the handler uses.
        const CreditSummary credits = creditsOf(store, user.id, postId);
        const qint64 total = discussion ? credits.total.discussion : credits.total.interview;
        const qint64 remaining =
            discussion ? credits.remaining.discussion : credits.remaining.interview;
        const std::string what = discussion ? "group discussion" : "mock interview";

        // The outside services the lobby shows by these ids; the panel's voice never blocks.
        Json checks = Json::array();
        // The three service checks always report ok with fixed timings. Only the credits check can
        // fail, which is why "ready" below tests nothing but the remaining count.
        checks.push_back(check("gemini", "Panel's questions and marking", "ok",
                               "Ready for " + postName + ".", true, nullptr, 212));
        checks.push_back(check("deepgram", "Panel listening to you", "ok",
                               language == QStringLiteral("ne") ? "Nepali speech is ready."
                                                                : "English speech is ready.",
                               true, nullptr, 142));
        checks.push_back(check("elevenlabs", "Panel's voice", "ok", "The voices are ready.", false,
                               nullptr, 96));
        checks.push_back(
            remaining > 0 ? check("credits", "Credits", "ok",
                                  std::to_string(remaining) + " " + what + " credits left.", true)
                          : check("credits", "Credits", "fail", "No " + what + " credits are left.",
                                  true, "Buy more credits on the post page."));
        // The "interviews_" keys carry the discussion counts when the request asked for a
        // discussion; the key names stay the same for both kinds.
        return Response::json(Json{{"ready", remaining > 0},
                                   {"checks", checks},
                                   {"support",
                                    {{"email", "help@example.com"},
                                     {"phone", "01-5550100"},
                                     {"url", "https://example.com/help"},
                                     {"hours", "Sunday to Friday, 10:00 to 17:00"}}},
                                   {"interviews_remaining", remaining},
                                   {"interviews_total", total},
                                   {"checked_at", timeText(store.now()).toStdString()}});
    });

    // The live sessions: a voiced panel or group over one WebSocket each.
    for (const bool discussion : {false, true}) {
        const QString path =
            discussion ? QStringLiteral("/group-discussion") : QStringLiteral("/interview");
        // The flag is captured by value because the loop variable is gone by the time a socket
        // connects. The store is captured by reference and must outlive the handlers.
        server.onWebSocket(path, [&store, discussion](QWebSocket *socket, const Request &upgrade) {
            const QString language = upgrade.query.queryItemValue(QStringLiteral("language"));
            // A copy, so a fault set below affects this session only and not the script in the
            // store.
            LiveScript script = store.live;
            std::optional<qint64> userId;
            std::optional<qint64> paidBy;
            QString candidate;
            try {
                const SeedUser &user = store.authenticate(upgrade);
                // Set straight after authentication: an empty userId further down means that
                // nobody was signed in, and no record is kept then.
                userId = user.id;
                candidate = user.fullName.isEmpty() ? user.email : user.fullName;
                bool ok = false;
                const qint64 post =
                    upgrade.query.queryItemValue(QStringLiteral("post_id")).toLongLong(&ok);
                // A missing or non-numeric post_id counts as no post asked, so creditFor()
                // searches the held posts instead of refusing.
                paidBy =
                    creditFor(store, user.id, ok ? std::optional(post) : std::nullopt, discussion);
                // A fault already set in the store's script wins; lack of credits is reported only
                // when the script has none.
                if (script.fault == LiveFault::none && !paidBy)
                    script.fault = LiveFault::noCredits;
            } catch (const HttpError &) {
                // The exception stops here, and the session is still created below with this fault
                // in its script.
                script.fault = LiveFault::expired;
            }
            // Anything but "ne" is spoken in English, an empty or unknown language included,
            // whereas the lobby check answers those with a 422.
            const QString spoken =
                language == QLatin1String("ne") ? language : QStringLiteral("en");
            auto *session = new LiveSession(socket, discussion, spoken, script, candidate);
            if (!userId)
                return;
            QElapsedTimer running;
            running.start();
            // The handler returns long before the session ends, so everything but the store is
            // captured by value. The copied timer keeps its starting point. The start comes from
            // the store's clock and the length from this timer, so a change to the store's clock
            // does not stretch the session.
            session->onEnded([&store, discussion, user = *userId,
                              postId = paidBy ? Json(*paidBy) : Json(), spoken,
                              started = store.now(), running](const Json &ended) {
                // Whole seconds only: 61900 ms is passed on as 61. The post is null when no credit
                // was found to pay for the session.
                keepRecord(discussion ? store.catalog.discussions : store.catalog.interviews,
                           discussion, user, postId, spoken, started, running.elapsed() / 1000,
                           ended);
                // On disk before the marks go out: the candidate may stop the demo on seeing
                // them.
                if (store.changed)
                    store.changed();
            });
        });
    }

    server.on("GET", QStringLiteral("/me/interview-sessions"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        // The records of all users share one array, so ownedBy() has to run before limited();
        // otherwise other users' sessions would count towards the limit.
        return Response::json(limited(ownedBy(store.catalog.interviews, user.id), request));
    });

    server.on("GET", QStringLiteral("/me/discussion-sessions"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        return Response::json(limited(ownedBy(store.catalog.discussions, user.id), request));
    });
}

} // namespace dev
