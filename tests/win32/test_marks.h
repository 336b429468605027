#pragma once

// A test started again as a copy of itself (by the shell, by the layer under test, by a crash it
// stages) tells what it saw through a mark: a file whose path an environment variable names,
// holding wide text. The copy writes it and ends before any test runs; the test waits for it.

#include <windows.h>

#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

namespace zp::wintest {

// The mark's path when this process is the copy (the variable is set), else none.
inline std::optional<std::wstring> markOfThisCopy(const wchar_t *variable)
{
    wchar_t mark[MAX_PATH] = {};
    if (GetEnvironmentVariableW(variable, mark, MAX_PATH) == 0)
        return std::nullopt;
    return std::wstring(mark);
}

inline std::wstring thisProgram()
{
    wchar_t self[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::wstring(self, length);
}

// The arguments this program was given, as the system reads its command line back.
inline std::vector<std::wstring> argumentsOfThisProgram()
{
    std::vector<std::wstring> out;
    int count = 0;
    if (wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            out.emplace_back(arguments[i]);
        LocalFree(arguments);
    }
    return out;
}

inline void writeMark(const std::wstring &mark, const std::wstring &text)
{
    HANDLE file = CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
}

inline std::wstring readMark(const std::wstring &mark)
{
    HANDLE file = CreateFileW(mark.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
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

// What the copy wrote, waited for up to 30 s; empty when it never came.
inline std::wstring waitForMark(const std::wstring &mark)
{
    std::wstring text;
    for (int i = 0; i < 600 && text.empty(); ++i) {
        text = readMark(mark);
        if (text.empty())
            Sleep(50);
    }
    return text;
}

} // namespace zp::wintest
