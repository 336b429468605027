// The live-session endpoints of ApiClient: the system check and the session histories.
#include "data/api_client.h"

namespace zp {

// The whole request is put together before the task is returned, so nothing here waits: the answer
// is fetched and read inside fetchRecord.
QCoro::Task<SystemCheckReport> ApiClient::systemCheck(std::optional<QString> kind,
                                                      InterviewLanguage language,
                                                      std::optional<qint64> postId)
{
    Request request = Request::call("GET", QStringLiteral("/system/check"));
    request.query.addQueryItem(QStringLiteral("language"), interview_language::code(language));
    // Without a post the key is left out altogether. A post of 12 adds "post_id=12".
    if (postId) {
        request.query.addQueryItem(QStringLiteral("post_id"), QString::number(*postId));
    }
    if (kind) {
        request.query.addQueryItem(QStringLiteral("kind"), *kind);
    }
    // This check has time limits of its own, where the history calls below keep those a Request
    // starts with.
    request.timeouts = m_timeouts.systemCheck;
    return fetchRecord<SystemCheckReport>(std::move(request));
}

// limitTo caps the list at kHistoryLimit, the same cap that interviewSessions uses.
QCoro::Task<QList<DiscussionRecord>> ApiClient::discussionSessions()
{
    Request request = Request::call("GET", QStringLiteral("/me/discussion-sessions"));
    limitTo(request, kHistoryLimit);
    return fetchRecord<QList<DiscussionRecord>>(std::move(request));
}

// Mirrors discussionSessions, so a change to how histories are limited belongs in both.
QCoro::Task<QList<InterviewRecord>> ApiClient::interviewSessions()
{
    Request request = Request::call("GET", QStringLiteral("/me/interview-sessions"));
    limitTo(request, kHistoryLimit);
    return fetchRecord<QList<InterviewRecord>>(std::move(request));
}

} // namespace zp
