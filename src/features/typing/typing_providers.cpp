#include "features/typing/typing_providers.h"

#include "core/navigation/navigator.h"
#include "data/providers.h"
#include "features/catalog/post_detail_screen.h"

#include <QPointer>

namespace zp {

ClipboardGuardFactory platformClipboardGuardFactory(zp::Ref &)
{
    return
        [](Clock &clock) -> std::shared_ptr<ClipboardGuard> { return createClipboardGuard(clock); };
}

TypingSubmit backendTypingSubmit(zp::Ref &ref)
{
    return typingSubmitThrough(*ref.watch(apiClientProvider));
}

TypingAttemptFetch backendTypingAttemptFetch(zp::Ref &ref)
{
    ApiClient *api = ref.watch(apiClientProvider).get();
    return [api](qint64 attemptId) { return api->typingAttempt(attemptId); };
}

TypingSetFetch backendTypingSetFetch(zp::Ref &ref)
{
    ApiClient *api = ref.watch(apiClientProvider).get();
    return [api](qint64 setId) { return api->typingSet(setId); };
}

namespace {

QCoro::Task<void> pushPostPage(QWidget *context, qint64 postId)
{
    const QPointer<Navigator> nav(Navigator::of(context));
    if (!nav)
        co_return;
    (void)co_await nav->push(new PostDetailScreen(context, postId));
}

} // namespace

PostPageOpener postDetailPageOpener(zp::Ref &)
{
    return &pushPostPage;
}

} // namespace zp
