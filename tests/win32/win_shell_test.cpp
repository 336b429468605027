// Opening through the shell's Unicode call, on Wine: a Devanagari path reaches the program that
// the shell starts whole, a printable page in a Devanagari folder opens by its plain path, a
// missing file is reported as not opened and a file of a kind nothing opens says so.

#include "platform/win32/win_shell.h"
#include "test_marks.h"
#include "win32_test.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kMarkVariable[] = L"ZP_SHELL_OPEN_MARK";

// A copy of this program opened by the shell writes the path it was started from, and after a
// line break the first argument it was given, into its mark.
const bool g_openedAsChild = [] {
    const std::optional<std::wstring> mark = zp::wintest::markOfThisCopy(kMarkVariable);
    if (!mark)
        return false;
    std::wstring text = zp::wintest::thisProgram();
    const std::vector<std::wstring> arguments = zp::wintest::argumentsOfThisProgram();
    if (!arguments.empty())
        text += L"\n" + arguments.front();
    zp::wintest::writeMark(*mark, text);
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

bool writeEmpty(const std::wstring &path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

std::optional<std::wstring> defaultValue(const std::wstring &key)
{
    wchar_t value[256] = {};
    DWORD bytes = sizeof value;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value,
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

bool setDefaultValue(const std::wstring &key, const std::wstring &value)
{
    return RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                           DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Pages open with this program while it lives, as they would with the browser; the prefix's own
// handler comes back afterwards.
class PagesOpenWithThisProgram {
public:
    PagesOpenWithThisProgram() : m_previous(defaultValue(L".html"))
    {
        m_ready = setDefaultValue(L".html", kProgId) &&
                  setDefaultValue(std::wstring(kProgId) + L"\\shell\\open\\command",
                                  L"\"" + zp::wintest::thisProgram() + L"\" \"%1\"");
    }
    ~PagesOpenWithThisProgram()
    {
        if (m_previous)
            setDefaultValue(L".html", *m_previous);
        else
            RegDeleteTreeW(HKEY_CLASSES_ROOT, L".html");
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
    }
    PagesOpenWithThisProgram(const PagesOpenWithThisProgram &) = delete;
    PagesOpenWithThisProgram &operator=(const PagesOpenWithThisProgram &) = delete;

    [[nodiscard]] bool ready() const { return m_ready; }

private:
    static constexpr wchar_t kProgId[] = L"ZorimPelvarTest.Page";
    std::optional<std::wstring> m_previous;
    bool m_ready = false;
};

} // namespace

ZP_TEST(aDevanagariPathOpensWhole)
{
    ZP_REQUIRE(!g_openedAsChild);
    const std::wstring folder = devanagariFolder();
    // पाठ.exe: the name as well as the folder outside every ANSI code page.
    const std::wstring program = folder + L"\\\u092a\u093e\u0920.exe";
    ZP_REQUIRE(CopyFileW(zp::wintest::thisProgram().c_str(), program.c_str(), FALSE));
    const std::wstring mark = folder + L"\\opened.txt";
    ZP_REQUIRE(SetEnvironmentVariableW(kMarkVariable, mark.c_str()));

    const zp::win32::ShellOpenResult result = zp::win32::shellOpen(program, false);
    SetEnvironmentVariableW(kMarkVariable, nullptr);
    ZP_CHECK(result.opened);
    ZP_CHECK_EQ(result.error, 0UL);

    ZP_CHECK(zp::wintest::waitForMark(mark) == program);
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

ZP_TEST(aPaperOpensFromADevanagariFolder)
{
    const std::wstring folder = devanagariFolder();
    const std::wstring papers = folder + L"\\mavrel_print";
    CreateDirectoryW(papers.c_str(), nullptr);
    // प्रश्नपत्र.html, as a paper of a Nepali set is named.
    const std::wstring page =
        papers + L"\\\u092a\u094d\u0930\u0936\u094d\u0928\u092a\u0924\u094d\u0930.html";
    ZP_REQUIRE(writeEmpty(page));
    const PagesOpenWithThisProgram handler;
    ZP_REQUIRE(handler.ready());
    const std::wstring mark = folder + L"\\opened.txt";
    ZP_REQUIRE(SetEnvironmentVariableW(kMarkVariable, mark.c_str()));

    // The plain path reaches the page's program whole.
    const zp::win32::ShellOpenResult result = zp::win32::shellOpen(page, false);
    ZP_CHECK(result.opened);
    const std::wstring started = zp::wintest::waitForMark(mark);
    ZP_CHECK(started.substr(started.find(L'\n') + 1) == page);
    DeleteFileW(mark.c_str());

    // What the program used to hand over: the shell finds no such path.
    std::wstring encoded = L"file:///";
    for (const char c : [&] {
             std::string utf8(page.size() * 3, '\0');
             utf8.resize(
                 size_t(WideCharToMultiByte(CP_UTF8, 0, page.c_str(), int(page.size()), utf8.data(),
                                            int(utf8.size()), nullptr, nullptr)));
             return utf8;
         }()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            encoded += L'/';
        } else if (byte < 0x80 && byte != ' ') {
            encoded += wchar_t(byte);
        } else {
            wchar_t hex[4] = {};
            swprintf(hex, 4, L"%%%02X", byte);
            encoded += hex;
        }
    }
    const zp::win32::ShellOpenResult viaUrl = zp::win32::shellOpen(encoded, false);
    SetEnvironmentVariableW(kMarkVariable, nullptr);
    ZP_CHECK(!viaUrl.opened);
    ZP_CHECK_EQ(viaUrl.error, static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));

    DeleteFileW(page.c_str());
    RemoveDirectoryW(papers.c_str());
    RemoveDirectoryW(folder.c_str());
}

ZP_TEST(aFileOfAKindNothingOpensSaysSo)
{
    const std::wstring folder = devanagariFolder();
    const std::wstring file = folder + L"\\\u092a\u093e\u0920.zp-no-such-kind";
    ZP_REQUIRE(writeEmpty(file));
    const zp::win32::ShellOpenResult result = zp::win32::shellOpen(file, false);
    ZP_CHECK(!result.opened);
    ZP_CHECK(result.noProgram);
    // A missing file is not the same failure.
    const zp::win32::ShellOpenResult missing = zp::win32::shellOpen(folder + L"\\gone.docx", false);
    ZP_CHECK(!missing.opened);
    ZP_CHECK(!missing.noProgram);
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
}
