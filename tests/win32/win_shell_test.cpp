// Opening through the shell's Unicode call, on Wine: a Devanagari path reaches the program that
// the shell starts whole, and a missing file is reported as not opened.

#include "platform/win32/win_shell.h"
#include "win32_test.h"

#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kMarkVariable[] = L"ZP_SHELL_OPEN_MARK";

// A copy of this program opened by the shell writes the path it was started from into the file
// the variable names, and ends before any test runs.
const bool g_openedAsChild = [] {
    wchar_t mark[MAX_PATH] = {};
    if (GetEnvironmentVariableW(kMarkVariable, mark, MAX_PATH) == 0)
        return false;
    wchar_t self[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    HANDLE file =
        CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, self, length * sizeof(wchar_t), &written, nullptr);
        CloseHandle(file);
    }
    ExitProcess(0);
}();

std::wstring tempFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    std::wstring folder(buffer, length);
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

// A fresh folder named in Devanagari (राम, as a profile may be) under the temporary folder.
std::wstring devanagariFolder()
{
    const std::wstring folder =
        tempFolder() + L"\\zp-shell-\u0930\u093e\u092e-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::wstring readWide(const std::wstring &path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    wchar_t buffer[MAX_PATH] = {};
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer - sizeof(wchar_t), &read, nullptr);
    CloseHandle(file);
    return std::wstring(buffer, read / sizeof(wchar_t));
}

} // namespace

ZP_TEST(aDevanagariPathOpensWhole)
{
    ZP_REQUIRE(!g_openedAsChild);
    const std::wstring folder = devanagariFolder();
    wchar_t self[MAX_PATH] = {};
    ZP_REQUIRE(GetModuleFileNameW(nullptr, self, MAX_PATH) > 0);
    // पाठ.exe: the name as well as the folder outside every ANSI code page.
    const std::wstring program = folder + L"\\\u092a\u093e\u0920.exe";
    ZP_REQUIRE(CopyFileW(self, program.c_str(), FALSE));
    const std::wstring mark = folder + L"\\opened.txt";
    ZP_REQUIRE(SetEnvironmentVariableW(kMarkVariable, mark.c_str()));

    const zp::win32::ShellOpenResult result = zp::win32::shellOpen(program, false);
    SetEnvironmentVariableW(kMarkVariable, nullptr);
    ZP_CHECK(result.opened);
    ZP_CHECK_EQ(result.error, 0UL);

    // The child writes the mark once it runs: wait for it, up to 30 s.
    std::wstring started;
    for (int i = 0; i < 600 && started.empty(); ++i) {
        started = readWide(mark);
        if (started.empty())
            Sleep(50);
    }
    ZP_CHECK(started == program);
    DeleteFileW(mark.c_str());
    for (int i = 0; i < 100 && !DeleteFileW(program.c_str()); ++i)
        Sleep(50);
    RemoveDirectoryW(folder.c_str());
}

ZP_TEST(aMissingFileIsNotOpened)
{
    const std::wstring folder = devanagariFolder();
    const zp::win32::ShellOpenResult result =
        zp::win32::shellOpen(folder + L"\\\u092a\u093e\u0920.docx", false);
    ZP_CHECK(!result.opened);
    ZP_CHECK(result.error == ERROR_FILE_NOT_FOUND || result.error == ERROR_PATH_NOT_FOUND);
    ZP_CHECK(!zp::win32::shellOpen(L"", false).opened);
    RemoveDirectoryW(folder.c_str());
}
