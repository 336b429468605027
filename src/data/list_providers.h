#pragma once

// Providers of the catalogue, the notices and help videos, the payment notices, the typing sets
// and history, and the records of past live sessions. Kinds and the token rule as in
// data/providers.h.

#include "data/catalog_records.h"
#include "data/live_records.h"
#include "data/providers.h"
#include "data/shop_records.h"
#include "data/typing_language.h"
#include "data/typing_records.h"
#include "state/state.h"

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace zp {

// How long a payment notice that waits for review stays on screen before it is asked for again.
inline constexpr std::chrono::seconds kPaymentNoticeRefresh{60};

// The notices of one screen, for one post or none.
struct NoticeQuery {
    std::optional<qint64> postId;
    QString screen;

    friend bool operator==(const NoticeQuery &, const NoticeQuery &) = default;
};
[[nodiscard]] inline size_t qHash(const NoticeQuery &q, size_t seed = 0)
{
    return qHashMulti(seed, q.postId.value_or(-1), q.postId.has_value(), q.screen);
}

[[nodiscard]] QCoro::Task<QList<CatalogPost>> fetchCatalog(Ref ref);
inline const FutureProvider<QList<CatalogPost>> catalogProvider{&fetchCatalog};

[[nodiscard]] QCoro::Task<CatalogPostDetail> fetchCatalogPost(Ref ref, qint64 postId);
inline const Family<FutureProvider<CatalogPostDetail>, qint64> catalogPostProvider{
    &fetchCatalogPost};

[[nodiscard]] QCoro::Task<QList<TypingPostGroup>> fetchTypingSets(Ref ref, TypingLanguage language);
inline const Family<FutureProvider<QList<TypingPostGroup>>, TypingLanguage> typingSetsProvider{
    &fetchTypingSets};

// Token-blind, like the notices and the help videos.
[[nodiscard]] QCoro::Task<QList<TypingAttemptBrief>> fetchTypingHistory(Ref ref, qint64 setId);
inline const Family<FutureProvider<QList<TypingAttemptBrief>>, qint64> typingHistoryProvider{
    &fetchTypingHistory};

[[nodiscard]] QCoro::Task<QList<AppNotice>> fetchNotices(Ref ref, NoticeQuery query);
inline const Family<FutureProvider<QList<AppNotice>>, NoticeQuery> noticesProvider{&fetchNotices};

// The ids of the notice bars the candidate closed; kept for the whole run, also across sign-out.
class ClosedNotices final : public Notifier<QSet<qint64>> {
public:
    State build(Ref &) override { return {}; }
    void close(qint64 noticeId)
    {
        QSet<qint64> next = state();
        next.insert(noticeId);
        setState(std::move(next));
    }
};
inline const NotifierProvider<ClosedNotices> closedNoticesProvider;

// While a notice waits for review, fetched again 60 s after each fetch, for as long as watched.
[[nodiscard]] QCoro::Task<QList<PaymentNotice>> fetchPaymentNotices(Ref ref);
inline const FutureProvider<QList<PaymentNotice>> paymentNoticesProvider{&fetchPaymentNotices};

[[nodiscard]] QCoro::Task<QList<DiscussionRecord>> fetchDiscussionHistory(Ref ref);
inline const FutureProvider<QList<DiscussionRecord>> discussionHistoryProvider{
    &fetchDiscussionHistory};

[[nodiscard]] QCoro::Task<QList<InterviewRecord>> fetchInterviewHistory(Ref ref);
inline const FutureProvider<QList<InterviewRecord>> interviewHistoryProvider{
    &fetchInterviewHistory};

[[nodiscard]] QCoro::Task<HelpVideos> fetchHelpVideos(Ref ref);
inline const FutureProvider<HelpVideos> helpVideosProvider{&fetchHelpVideos};

} // namespace zp
