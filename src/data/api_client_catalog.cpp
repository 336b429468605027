// The catalogue, notice and help endpoints of ApiClient.
#include "data/api_client.h"

namespace zp {

// Not a coroutine itself: it returns fetchRecord's task, whose by-value parameters keep the
// request alive across the wait. One entry that doesn't fit fails the whole list.
QCoro::Task<QList<CatalogPost>> ApiClient::catalogPosts()
{
    return fetchRecord<QList<CatalogPost>>(Request::call("GET", QStringLiteral("/catalog/posts")));
}

QCoro::Task<CatalogPostDetail> ApiClient::catalogPost(qint64 id)
{
    Request request = Request::call("GET", QStringLiteral("/catalog/posts/%1").arg(id));
    return fetchRecord<CatalogPostDetail>(std::move(request));
}

QCoro::Task<QList<AppNotice>> ApiClient::notices(std::optional<qint64> postId, QString screen)
{
    Request request = Request::call("GET", QStringLiteral("/catalog/notices"));
    request.query.addQueryItem(QStringLiteral("screen"), screen);
    // Only an absent postId drops the key; 0 is still sent. Screen "home" with post 7 gives
    // ?screen=home&post_id=7.
    if (postId) {
        request.query.addQueryItem(QStringLiteral("post_id"), QString::number(*postId));
    }
    return fetchRecord<QList<AppNotice>>(std::move(request));
}

QCoro::Task<HelpVideos> ApiClient::helpVideos()
{
    // HelpVideos is no QList, so readRecord hands the whole answer to its fromJson.
    return fetchRecord<HelpVideos>(Request::call("GET", QStringLiteral("/catalog/help")));
}

} // namespace zp
