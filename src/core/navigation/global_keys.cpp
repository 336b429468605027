/*
 * Gives out one shared key for each app-level host. Each key is a function-local static, built on
 * the first call and returned by reference.
 */
#include "core/navigation/global_keys.h"

#include "core/navigation/dialog_host.h"
#include "core/navigation/navigator.h"
#include "core/navigation/snack_host.h"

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
