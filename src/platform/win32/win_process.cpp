#include "platform/win32/win_process.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace zp::win32 {

namespace {

// What CreateProcess answers for a program whose manifest asks for an administrator; the MinGW
// headers do not name it.
constexpr DWORD kElevationRequired = 740;

// One job for every child; its handle is never closed, so only the program's end closes it.
HANDLE killOnCloseJob()
{
    static const HANDLE job = [] {
        HANDLE created = CreateJobObjectW(nullptr, nullptr);
        if (created != nullptr) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
            info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(created, JobObjectExtendedLimitInformation, &info, sizeof info);
        }
        return created;
    }();
    return job;
}

} // namespace

bool killWithThisProgram(unsigned long processId)
{
    const HANDLE job = killOnCloseJob();
    if (job == nullptr)
        return false;
    HANDLE handle = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, processId);
    if (handle == nullptr)
        return false;
    const bool assigned = AssignProcessToJobObject(job, handle) != FALSE;
    CloseHandle(handle);
    return assigned;
}

std::wstring quoteArgument(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each stands for two, and the quote for
        // one more.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Before the closing quote as well.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

StartResult startProgram(const std::wstring &program, const std::vector<std::wstring> &arguments)
{
    std::wstring parameters;
    for (const std::wstring &argument : arguments) {
        if (!parameters.empty())
            parameters += L' ';
        parameters += quoteArgument(argument);
    }
    std::wstring commandLine = quoteArgument(program);
    if (!parameters.empty())
        commandLine += L' ' + parameters;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return {true, 0, false};
    }
    const DWORD error = GetLastError();
    if (error != kElevationRequired)
        return {false, error, false};

    // Only the shell shows the elevation prompt; the candidate may say no to it. It runs while the
    // prompt holds the screen, as the window could not be used meanwhile anyway.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    StartResult result;
    result.started = ShellExecuteExW(&info) != FALSE;
    if (!result.started) {
        result.error = GetLastError();
        result.elevationDeclined = result.error == ERROR_CANCELLED;
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}

} // namespace zp::win32
