// Children tied to the program's end, and programs started detached with their arguments whole,
// on Wine.

#include "platform/win32/win_process.h"
#include "test_marks.h"
#include "win32_test.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kMarkVariable[] = L"ZP_PROCESS_MARK";

// A copy of this program started with the variable set writes its arguments, one a line, into its
// mark.
const bool g_startedAsChild = [] {
    const std::optional<std::wstring> mark = zp::wintest::markOfThisCopy(kMarkVariable);
    if (!mark)
        return false;
    std::wstring text;
    for (const std::wstring &argument : zp::wintest::argumentsOfThisProgram())
        text += argument + L"\n";
    zp::wintest::writeMark(*mark, text);
    ExitProcess(0);
}();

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
    const std::wstring program = folder + L"\\zorim-pelvar-setup-1.4.0.exe";
    ZP_REQUIRE(CopyFileW(zp::wintest::thisProgram().c_str(), program.c_str(), FALSE));
    const std::wstring mark = folder + L"\\started.txt";
    ZP_REQUIRE(SetEnvironmentVariableW(kMarkVariable, mark.c_str()));

    const std::vector<std::wstring> arguments = {L"/SILENT", L"/RELAUNCH=1", L"a b",
                                                 L"\u0928\u0947 \"x\"", L"end\\"};
    const zp::win32::StartResult result = zp::win32::startProgram(program, arguments);
    SetEnvironmentVariableW(kMarkVariable, nullptr);
    ZP_CHECK(result.started);
    ZP_CHECK_EQ(result.error, 0UL);
    std::wstring expected;
    for (const std::wstring &argument : arguments)
        expected += argument + L"\n";
    ZP_CHECK(zp::wintest::waitForMark(mark) == expected);

    // A program that is not there: not started, and not for want of an administrator.
    const zp::win32::StartResult missing = zp::win32::startProgram(folder + L"\\gone.exe", {});
    ZP_CHECK(!missing.started);
    ZP_CHECK(missing.error == ERROR_FILE_NOT_FOUND || missing.error == ERROR_PATH_NOT_FOUND);
    ZP_CHECK(!missing.elevationDeclined);

    DeleteFileW(mark.c_str());
    for (int i = 0; i < 100 && !DeleteFileW(program.c_str()); ++i)
        Sleep(50);
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW(profile.c_str());
}
