#include "routes.h"

#include <algorithm>

namespace dev {

namespace {

Json check(const char *id, const char *label, const char *status, const std::string &detail,
           bool blocking, Json fix = nullptr, Json ms = nullptr)
{
    return Json{{"id", id},   {"label", label}, {"status", status},    {"detail", detail},
                {"fix", fix}, {"ms", ms},       {"blocking", blocking}};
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
        const bool discussion = request.query.hasQueryItem(QStringLiteral("kind"));
        if (discussion &&
            request.query.queryItemValue(QStringLiteral("kind")) != QStringLiteral("discussion"))
            throw HttpError(422, QStringLiteral("kind must be discussion"));
        std::string postName = "any post";
        if (request.query.hasQueryItem(QStringLiteral("post_id"))) {
            bool ok = false;
            const qint64 postId =
                request.query.queryItemValue(QStringLiteral("post_id")).toLongLong(&ok);
            const Json *post = ok ? store.catalog.post(postId) : nullptr;
            if (!post)
                throw HttpError(404, QStringLiteral("Post not found"));
            postName = post->at("name").get<std::string>();
        }

        const qint64 total =
            user.id == SeedStore::kCandidateId
                ? (discussion ? store.catalog.discussionsTotal : store.catalog.interviewsTotal)
                : 0;
        const Json &done = discussion ? store.catalog.discussions : store.catalog.interviews;
        const qint64 used = qint64(ownedBy(done, user.id).size());
        const qint64 remaining = std::max<qint64>(0, total - used);
        const std::string what = discussion ? "group discussion" : "mock interview";

        Json checks = Json::array();
        checks.push_back(check("speech", "Speech service", "ok",
                               language == QStringLiteral("ne") ? "Nepali speech is ready."
                                                                : "English speech is ready.",
                               true, nullptr, 142));
        checks.push_back(check("panel", discussion ? "Discussion group" : "Interview panel", "ok",
                               "Ready for " + postName + ".", true));
        checks.push_back(
            remaining > 0 ? check("credits", "Credits", "ok",
                                  std::to_string(remaining) + " " + what + " credits left.", true)
                          : check("credits", "Credits", "fail", "No " + what + " credits are left.",
                                  true, "Buy more credits on the post page."));
        checks.push_back(check("latency", "Connection", "warn",
                               "The connection is slower than usual.", false,
                               "Close other downloads.", 380));
        return Response::json(Json{{"ready", remaining > 0},
                                   {"checks", checks},
                                   {"support",
                                    {{"email", "help@example.com"},
                                     {"phone", "01-5550100"},
                                     {"url", "https://example.com/help"},
                                     {"hours", "Sunday to Friday, 10:00 to 17:00"}}},
                                   {"interviews_remaining", remaining},
                                   {"interviews_total", total},
                                   {"checked_at", nowText().toStdString()}});
    });

    server.on("GET", QStringLiteral("/me/interview-sessions"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        return Response::json(limited(ownedBy(store.catalog.interviews, user.id), request));
    });

    server.on("GET", QStringLiteral("/me/discussion-sessions"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        return Response::json(limited(ownedBy(store.catalog.discussions, user.id), request));
    });
}

} // namespace dev
