#include "platform/win32/win_shell.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>

namespace zp::win32 {

namespace {

// Whether a program is registered to open a file of this path's kind. Asked only after the shell
// failed: it names a missing handler itself on Windows (ERROR_NO_ASSOCIATION), not everywhere.
bool noProgramFor(const std::wstring &path)
{
    // Only for a file path: a drive or a network share, not an address.
    const bool isPath = (path.size() > 2 && path[1] == L':') || path.rfind(L"\\\\", 0) == 0;
    if (!isPath)
        return false;
    const std::size_t name = path.find_last_of(L"\\/");
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (name != std::wstring::npos && dot < name))
        return true;
    const std::wstring extension = path.substr(dot);
    wchar_t command[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    const HRESULT found = AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_COMMAND,
                                            extension.c_str(), nullptr, command, &length);
    // A command longer than the buffer is still a command.
    return FAILED(found) && found != E_POINTER;
}

} // namespace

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
    if (!result.opened) {
        result.error = GetLastError();
        // A file that is there but of a kind nothing is registered for.
        result.noProgram = result.error == ERROR_NO_ASSOCIATION ||
                           (!folder && result.error != ERROR_FILE_NOT_FOUND &&
                            result.error != ERROR_PATH_NOT_FOUND && noProgramFor(target));
    }
    if (info.hProcess != nullptr)
        CloseHandle(info.hProcess);
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}

} // namespace zp::win32
