/*
 * Serves the catalogue: the posts in short form, one post in full, the notices of a screen and the
 * help entry. The handlers read the shared store without changing it and answer without a sign-in;
 * a post's detail adds what the user holds when the request carries a known session. Ids in the
 * path go through pathId(), which routeId() offers to the other route files.
 */
#include "accounts.h"
#include "routes.h"

#include <algorithm>

namespace dev {

namespace {

// The keys of a post that the catalogue list shows.
const char *const kSummaryKeys[] = {"id",
                                    "slug",
                                    "name",
                                    "description",
                                    "level",
                                    "commission",
                                    "interview_only",
                                    "has_discussion",
                                    "computer_test_date",
                                    "computer_test_end_date",
                                    "interview_date",
                                    "interview_end_date",
                                    "discussion_date",
                                    "discussion_end_date",
                                    "from_price_npr",
                                    "plan_count"};

// A key the post lacks is left out, while one that is present with null is copied as null.
Json summary(const Json &post)
{
    Json out = Json::object();
    for (const char *key : kSummaryKeys) {
        if (const auto it = post.find(key); it != post.end())
            out[key] = *it;
    }
    return out;
}

// What the candidate holds for the post: the credits of its paid orders still to use.
Json holdingJson(const SeedStore &store, qint64 userId, qint64 postId)
{
    const Holding h = holdingOf(store, userId, postId);
    // A user who holds nothing gets null, the same value the detail route writes for a request
    // without a session.
    if (!h.holds)
        return nullptr;
    const CreditCounts left = h.remaining();
    return Json{{"holding", true},
                {"expires_at", timeText(h.expiresAt).toStdString()},
                {"days_left", h.daysLeft},
                {"interviews", left.interview},
                {"practicals", left.practical},
                {"discussions", left.discussion}};
}

// The whole segment must be a number: "12" gives 12, while "12a", an empty segment or an unknown
// parameter name gives the 422.
qint64 pathId(const Request &request, const char *name)
{
    bool ok = false;
    const qint64 id = request.params.value(QString::fromLatin1(name)).toLongLong(&ok);
    if (!ok)
        throw HttpError(422, QStringLiteral("The id must be a number"));
    return id;
}

} // namespace

// Returns nothing for a missing or unknown token instead of throwing, so a route open to everyone
// can still answer.
std::optional<qint64> SeedStore::signedInUser(const Request &request) const
{
    const auto it = sessions.constFind(request.bearerToken());
    if (it == sessions.constEnd())
        return std::nullopt;
    return it->userId;
}

qint64 routeId(const Request &request, const char *name)
{
    return pathId(request, name);
}

void installCatalogRoutes(DevServer &server, SeedStore &store)
{
    server.on("GET", QStringLiteral("/catalog/posts"), [&store](const Request &) {
        Json list = Json::array();
        for (const Json &post : store.catalog.posts)
            list.push_back(summary(post));
        return Response::json(list);
    });

    server.on("GET", QStringLiteral("/catalog/posts/{id}"), [&store](const Request &request) {
        const Json *post = store.catalog.post(pathId(request, "id"));
        if (!post)
            throw HttpError(404, QStringLiteral("Post not found"));
        // A copy, so that "you", which differs from user to user, is never written into the shared
        // catalogue.
        Json detail = *post;
        if (const auto user = store.signedInUser(request))
            detail["you"] = holdingJson(store, *user, detail.at("id").get<qint64>());
        else
            detail["you"] = nullptr;
        return Response::json(detail);
    });

    server.on("GET", QStringLiteral("/catalog/notices"), [&store](const Request &request) {
        const QString screen = request.query.queryItemValue(QStringLiteral("screen"));
        if (screen.isEmpty())
            throw HttpError(422, QStringLiteral("screen is required"));
        // Stays empty when the query has no post_id; one that is present but not a number is
        // refused, not ignored.
        std::optional<qint64> postId;
        if (request.query.hasQueryItem(QStringLiteral("post_id"))) {
            bool ok = false;
            postId = request.query.queryItemValue(QStringLiteral("post_id")).toLongLong(&ok);
            if (!ok)
                throw HttpError(422, QStringLiteral("post_id must be a number"));
        }
        Json list = Json::array();
        for (const Json &notice : store.catalog.notices) {
            const Json &screens = notice.at("screens");
            const bool onScreen = std::find(screens.begin(), screens.end(),
                                            Json(screen.toStdString())) != screens.end();
            // A notice without a post_id fits every request. One for post 7 shows only when the
            // query asks for post 7, so a request without post_id does not get it.
            const auto forPost = notice.find("post_id");
            const bool fitsPost =
                forPost == notice.end() || (postId && forPost->get<qint64>() == *postId);
            if (onScreen && fitsPost) {
                // The two keys serve only to choose the notice, so they are taken off a copy and
                // the stored notice keeps them for the next request.
                Json out = notice;
                out.erase("screens");
                out.erase("post_id");
                list.push_back(std::move(out));
            }
        }
        return Response::json(list);
    });

    server.on("GET", QStringLiteral("/catalog/help"),
              [&store](const Request &) { return Response::json(store.catalog.help); });
}

} // namespace dev
