// Children tied to the program's end, on Wine.

#include "platform/win32/win_process.h"
#include "win32_test.h"

#include <windows.h>

#include <string>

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
