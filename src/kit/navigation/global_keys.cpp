/*
 * Each accessor keeps its slot in a function-local static, created empty on the first call, so
 * callers share it whatever the initialisation order.
 */
#include "kit/navigation/global_keys.h"

#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"

namespace zp {

GlobalKey<Navigator> &navigatorKey()
{
    static GlobalKey<Navigator> key;
    return key;
}

GlobalKey<SnackHost> &scaffoldMessengerKey()
{
    static GlobalKey<SnackHost> key;
    return key;
}

GlobalKey<DialogHost> &dialogHostKey()
{
    static GlobalKey<DialogHost> key;
    return key;
}

} // namespace zp
