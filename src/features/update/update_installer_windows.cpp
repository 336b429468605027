/*
 * Hands callers the Windows installer as a shared UpdateInstaller.
 */
#include "features/update/update_installer.h"

namespace zp {

std::shared_ptr<UpdateInstaller> makePlatformUpdateInstaller()
{
    return std::make_shared<WindowsUpdateInstaller>();
}

} // namespace zp
