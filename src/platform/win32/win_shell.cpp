#include "platform/win32/win_shell.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace zp::win32 {

ShellOpenResult shellOpen(const std::wstring &target, bool folder)
{
    if (target.empty())
        return {false, ERROR_INVALID_PARAMETER};
    // Shell extensions and protocol handlers may use COM; an apartment of another kind already
    // on this thread serves as well.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC: the hand-over is finished when the call returns, even on a thread that ends soon.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    // A folder opens in the file manager; anything else with its type's default verb.
    info.lpVerb = folder ? L"open" : nullptr;
    info.lpFile = target.c_str();
    info.nShow = SW_SHOWNORMAL;
    ShellOpenResult result;
    result.opened = ShellExecuteExW(&info) != FALSE;
    if (!result.opened)
        result.error = GetLastError();
    if (info.hProcess != nullptr)
        CloseHandle(info.hProcess);
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}

} // namespace zp::win32
