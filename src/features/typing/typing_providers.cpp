#include "features/typing/typing_providers.h"

#include "data/providers.h"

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

} // namespace zp
