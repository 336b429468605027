/*
 * Selects the freedesktop notification service as this platform's desktop notifier.
 */
#include "app/platform_services.h"

namespace zp {

NotifierKind platformNotifierKind()
{
    return NotifierKind::freedesktop;
}

} // namespace zp
