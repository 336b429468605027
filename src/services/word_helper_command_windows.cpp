/*
 * Builds the PowerShell helper command from the Win32 layer's system folder.
 */
#include "services/word_helper_command.h"

#include "platform/win32/win_native.h"

namespace zp {

HelperCommand platformWordHelperCommand()
{
    return powerShellCommand(QString::fromStdWString(win32::WinNative::systemFolder()));
}

} // namespace zp
