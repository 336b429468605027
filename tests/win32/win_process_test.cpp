// Children tied to the program's end, and programs started detached with their arguments whole,
// on Wine.

#include "platform/win32/win_process.h"
#include "win32_test.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kMarkVariable[] = L"ZP_PROCESS_MARK";

// A copy of this program started with the variable set writes its arguments, one a line, into the
// file it names and ends before any test runs.
const bool g_startedAsChild = [] {
    wchar_t mark[MAX_PATH] = {};
    if (GetEnvironmentVariableW(kMarkVariable, mark, MAX_PATH) == 0)
        return false;
    std::wstring text;
    int count = 0;
    if (wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            text += std::wstring(arguments[i]) + L"\n";
        LocalFree(arguments);
    }
    HANDLE file =
        CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, text.data(), DWORD(text.size() * sizeof(wchar_t)), &written, nullptr);
        CloseHandle(file);
    }
    ExitProcess(0);
}();

std::wstring readWide(const std::wstring &path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::wstring text(4096, L'\0');
    DWORD read = 0;
    ReadFile(file, text.data(), DWORD(text.size() * sizeof(wchar_t)), &read, nullptr);
    CloseHandle(file);
    text.resize(read / sizeof(wchar_t));
    return text;
}

} // namespace

ZP_TEST(childJoinsTheKillOnCloseJob)
{
    wchar_t system[MAX_PATH] = {};
    ZP_REQUIRE(GetSystemDirectoryW(system, MAX_PATH) > 0);
    std::wstring command = std::wstring(system) + L"\\cmd.exe /c exit 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    // Suspended, so the child is still there when it is tied.
    ZP_REQUIRE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                              CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                              &child));
    ZP_CHECK(zp::win32::killWithThisProgram(child.dwProcessId));
    BOOL after = FALSE;
    ZP_REQUIRE(IsProcessInJob(child.hProcess, nullptr, &after));
    ZP_CHECK(after == TRUE);
    TerminateProcess(child.hProcess, 0);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
}

ZP_TEST(aChildThatIsGoneIsNotTied)
{
    // Process ids are multiples of four; this one is never handed out.
    ZP_CHECK(!zp::win32::killWithThisProgram(3));
}

ZP_TEST(argumentsAreQuotedAsTheyAreReadBack)
{
    struct Row {
        std::wstring argument;
        std::wstring quoted;
    };
    const Row rows[] = {
        {L"/SILENT", L"/SILENT"},
        {L"", L"\"\""},
        {L"a b", L"\"a b\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"C:\\dir\\", L"C:\\dir\\"},
        {L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
    };
    for (const Row &row : rows) {
        const std::wstring quoted = zp::win32::quoteArgument(row.argument);
        if (quoted != row.quoted)
            ::zp::wintest::fail(__FILE__, __LINE__, "quoted differently");
        // What the system reads back is the argument itself.
        int count = 0;
        const std::wstring line = L"program.exe " + quoted;
        wchar_t **back = CommandLineToArgvW(line.c_str(), &count);
        ZP_REQUIRE(back != nullptr);
        ZP_CHECK_EQ(count, 2);
        if (count == 2 && std::wstring(back[1]) != row.argument)
            ::zp::wintest::fail(__FILE__, __LINE__, "read back differently");
        LocalFree(back);
    }
}

ZP_TEST(aProgramInADevanagariFolderStartsWithItsArguments)
{
    ZP_REQUIRE(!g_startedAsChild);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // …\Temp\राम\ZorimPelvarSkillTest-update\setup.exe, as the update's installer is saved.
    const std::wstring profile = std::wstring(temp) + L"zp-process-\u0930\u093e\u092e-" +
                                 std::to_wstring(GetCurrentProcessId());
    const std::wstring folder = profile + L"\\ZorimPelvarSkillTest-update";
    CreateDirectoryW(profile.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    wchar_t self[MAX_PATH] = {};
    ZP_REQUIRE(GetModuleFileNameW(nullptr, self, MAX_PATH) > 0);
    const std::wstring program = folder + L"\\zorim-pelvar-setup-1.4.0.exe";
    ZP_REQUIRE(CopyFileW(self, program.c_str(), FALSE));
    const std::wstring mark = folder + L"\\started.txt";
    ZP_REQUIRE(SetEnvironmentVariableW(kMarkVariable, mark.c_str()));

    const std::vector<std::wstring> arguments = {L"/SILENT", L"/RELAUNCH=1", L"a b",
                                                 L"\u0928\u0947 \"x\"", L"end\\"};
    const zp::win32::StartResult result = zp::win32::startDetached(program, arguments);
    SetEnvironmentVariableW(kMarkVariable, nullptr);
    ZP_CHECK(result.started);
    ZP_CHECK_EQ(result.error, 0UL);
    std::wstring expected;
    for (const std::wstring &argument : arguments)
        expected += argument + L"\n";
    std::wstring written;
    for (int i = 0; i < 600 && written.empty(); ++i) {
        written = readWide(mark);
        if (written.empty())
            Sleep(50);
    }
    ZP_CHECK(written == expected);

    // A program that is not there: not started, and not for want of an administrator.
    const zp::win32::StartResult missing = zp::win32::startDetached(folder + L"\\gone.exe", {});
    ZP_CHECK(!missing.started);
    ZP_CHECK(missing.error == ERROR_FILE_NOT_FOUND || missing.error == ERROR_PATH_NOT_FOUND);
    ZP_CHECK(!missing.elevationDeclined);

    DeleteFileW(mark.c_str());
    for (int i = 0; i < 100 && !DeleteFileW(program.c_str()); ++i)
        Sleep(50);
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW(profile.c_str());
}
