/*
 * Puts off createClipboardGuard until the returned factory is called with a clock.
 */
#include "features/typing/typing_providers.h"

namespace zp {

ClipboardGuardFactory platformClipboardGuardFactory(zp::Ref &)
{
    return
        [](Clock &clock) -> std::shared_ptr<ClipboardGuard> { return createClipboardGuard(clock); };
}

} // namespace zp
