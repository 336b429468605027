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

} // namespace zp
