/*
 * Coroutines that fill the list providers: each takes the ApiClient through its Ref, awaits one
 * call and hands the result on unchanged. Those that watch tokenProvider depend on the sign-in
 * token; typing history, notices and help videos do not. Payment notices alone do more after the
 * answer arrives, arming a timer that drops the build so that the provider can fetch again.
 */
#include "data/list_providers.h"

#include <QMetaObject>

#include <algorithm>
#include <memory>

namespace zp {

namespace {

// The next refresh: a one-shot timer that drops this build. The drop is queued so the timer is
// never destroyed inside its own signal; a rebuild, invalidation or disposal cancels it first.
void scheduleRefresh(const Ref &ref, Clock &clock)
{
    std::shared_ptr<Timer> timer = clock.createTimer();
    timer->setSingleShot(true);
    QObject *anchor = ref.container().anchor();
    QObject::connect(timer.get(), &Timer::timeout, anchor, [ref, anchor] {
        QMetaObject::invokeMethod(
            anchor,
            [ref] {
                // The queued call may run after the build was replaced, so it checks again and
                // leaves a newer build alone.
                if (ref.isCurrent())
                    ref.invalidateSelf();
            },
            Qt::QueuedConnection);
    });
    // This callback's copy of the pointer keeps the timer alive once the function returns; without
    // it the timer could die before firing.
    ref.onDispose([timer] { timer->stop(); });
    timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(kPaymentNoticeRefresh));
}

} // namespace

[[nodiscard]] QCoro::Task<QList<CatalogPost>> fetchCatalog(Ref ref)
{
    (void)ref.watch(tokenProvider);
    ApiClient *api = ref.watch(apiClientProvider).get();
    co_return co_await api->catalogPosts();
}

[[nodiscard]] QCoro::Task<CatalogPostDetail> fetchCatalogPost(Ref ref, qint64 postId)
{
    (void)ref.watch(tokenProvider);
    ApiClient *api = ref.watch(apiClientProvider).get();
    co_return co_await api->catalogPost(postId);
}

[[nodiscard]] QCoro::Task<QList<TypingPostGroup>> fetchTypingSets(Ref ref, TypingLanguage language)
{
    (void)ref.watch(tokenProvider);
    ApiClient *api = ref.watch(apiClientProvider).get();
    co_return co_await api->typingSets(language);
}

[[nodiscard]] QCoro::Task<QList<TypingAttemptBrief>> fetchTypingHistory(Ref ref, qint64 setId)
{
    ApiClient *api = ref.watch(apiClientProvider).get();
    co_return co_await api->typingAttempts(setId);
}

[[nodiscard]] QCoro::Task<QList<AppNotice>> fetchNotices(Ref ref, NoticeQuery query)
{
    ApiClient *api = ref.watch(apiClientProvider).get();
    co_return co_await api->notices(query.postId, query.screen);
}

[[nodiscard]] QCoro::Task<QList<PaymentNotice>> fetchPaymentNotices(Ref ref)
{
    (void)ref.watch(tokenProvider);
    ApiClient *api = ref.watch(apiClientProvider).get();
    // Taken before the await, while the build is known to be running; afterwards the ref is first
    // asked whether it is still current.
    Clock *clock = ref.read(clockProvider);
    QList<PaymentNotice> notices = co_await api->paymentNotices();
    const bool waiting = std::any_of(notices.cbegin(), notices.cend(),
                                     [](const PaymentNotice &n) { return n.isWaiting(); });
    // The build can be replaced during the await, and a stale one must not arm a timer. An empty
    // list has nothing waiting, so polling stops. The 60 s run from the answer, not from the
    // request.
    if (waiting && ref.isCurrent())
        scheduleRefresh(ref, *clock);
    co_return notices;
}

[[nodiscard]] QCoro::Task<QList<DiscussionRecord>> fetchDiscussionHistory(Ref ref)
{
    (void)ref.watch(tokenProvider);
    ApiClient *api = ref.watch(apiClientProvider).get();
    co_return co_await api->discussionSessions();
}

[[nodiscard]] QCoro::Task<QList<InterviewRecord>> fetchInterviewHistory(Ref ref)
{
    (void)ref.watch(tokenProvider);
    ApiClient *api = ref.watch(apiClientProvider).get();
    co_return co_await api->interviewSessions();
}

[[nodiscard]] QCoro::Task<HelpVideos> fetchHelpVideos(Ref ref)
{
    ApiClient *api = ref.watch(apiClientProvider).get();
    co_return co_await api->helpVideos();
}

} // namespace zp
