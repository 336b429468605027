#include "features/update/update_installer.h"

std::shared_ptr<UpdateInstaller> makePlatformUpdateInstaller()
{
    return std::make_shared<WindowsUpdateInstaller>();
}
