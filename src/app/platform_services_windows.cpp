#include "app/platform_services.h"

namespace zp {

NotifierKind platformNotifierKind()
{
    // Windows has no freedesktop service; its notification area shows toasts.
    return NotifierKind::tray;
}

} // namespace zp
