/*
 * Fills the configuration from the build constants and derives the program's addresses from
 * baseUrl. withPath gives a plain page address on the origin; liveUri starts from that and adds
 * the WebSocket scheme and the query for the two kinds of live session.
 */
#include "core/config.h"

#include "core/build_settings.h"

#include <QUrlQuery>

namespace zp {

AppConfig AppConfig::fromBuild()
{
    AppConfig config;
    config.appVersion = QString::fromUtf8(build::kAppVersion);
    config.baseUrl = QString::fromUtf8(build::kBackendUrl);
    config.ffmpegPath = QString::fromUtf8(build::kFfmpegPath);
    config.recordingFrameRate = 3;
    return config;
}

QUrl AppConfig::withPath(const QString &path) const
{
    QUrl url(baseUrl);
    // Replaces the whole path instead of appending to it, so path must begin with a slash to
    // follow the host.
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl AppConfig::liveUri(const QString &path, const QString &languageCode,
                        std::optional<qint64> postId) const
{
    QUrl url = withPath(path);
    // Only the scheme changes; host and port stay those of baseUrl.
    url.setScheme(url.scheme() == QStringLiteral("https") ? QStringLiteral("wss")
                                                          : QStringLiteral("ws"));
    QUrlQuery query;
    if (postId) {
        query.addQueryItem(QStringLiteral("post_id"), QString::number(*postId));
    }
    // Post 7 in "ne" gives post_id=7&language=ne; without a post only the language is sent.
    query.addQueryItem(QStringLiteral("language"), languageCode);
    url.setQuery(query);
    return url;
}

QUrl AppConfig::interviewUriFor(const QString &languageCode, std::optional<qint64> postId) const
{
    return liveUri(QStringLiteral("/interview"), languageCode, postId);
}

QUrl AppConfig::discussionUriFor(const QString &languageCode, std::optional<qint64> postId) const
{
    return liveUri(QStringLiteral("/group-discussion"), languageCode, postId);
}

QUrl AppConfig::adminPanelUri() const
{
    return withPath(QStringLiteral("/admin/"));
}

QUrl AppConfig::downloadPageUri() const
{
    return withPath(QStringLiteral("/download"));
}

} // namespace zp
