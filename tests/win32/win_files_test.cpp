// Protected files and finished downloads written, flushed and replaced through Win32 handles, on
// Wine.

#include "platform/win32/win_files.h"
#include "win32_test.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using zp::win32::replaceFile;
using zp::win32::writeFileFlushed;

namespace {

// A folder of its own under the temporary folder, with a Devanagari name as profiles can have.
class TempFolder {
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        m_path = std::wstring(base) + L"zp-files-\u0930\u093e\u092e-" +
                 std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~TempFolder()
    {
        for (const std::wstring &name : m_made)
            DeleteFileW(name.c_str());
        RemoveDirectoryW(m_path.c_str());
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    std::wstring file(const wchar_t *name)
    {
        m_made.push_back(m_path + L"\\" + name);
        return m_made.back();
    }

private:
    std::wstring m_path;
    std::vector<std::wstring> m_made;
};

std::string contentOf(const std::wstring &path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string text(4096, '\0');
    DWORD read = 0;
    ReadFile(file, text.data(), DWORD(text.size()), &read, nullptr);
    CloseHandle(file);
    text.resize(read);
    return text;
}

bool write(const std::wstring &path, const std::string &text)
{
    return writeFileFlushed(path, text.data(), text.size());
}

// Opened as a scanner opens a file it looks into: without sharing delete, so it cannot be moved.
HANDLE holdOpen(const std::wstring &path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

ZP_TEST(writeCreatesTruncatesAndFails)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"session.new");
    ZP_CHECK(write(path, "a longer first content"));
    ZP_CHECK_EQ(contentOf(path), std::string("a longer first content"));
    // An existing file is truncated, not overwritten in place.
    ZP_CHECK(write(path, "short"));
    ZP_CHECK_EQ(contentOf(path), std::string("short"));
    ZP_CHECK(write(path, ""));
    ZP_CHECK_EQ(contentOf(path), std::string());
    const std::string binary("\0\xFF\r\n\x1A", 5);
    ZP_CHECK(write(path, binary));
    ZP_CHECK_EQ(contentOf(path), binary);

    // A folder that is not there, and a file another process holds unshared.
    ZP_CHECK(!write(folder.file(L"no-such-folder\\session.new"), "x"));
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ZP_REQUIRE(held != INVALID_HANDLE_VALUE);
    ZP_CHECK(!write(path, "other"));
    CloseHandle(held);
    ZP_CHECK_EQ(contentOf(path), binary);
}

ZP_TEST(replaceMovesOverTheOldFile)
{
    TempFolder folder;
    const std::wstring from = folder.file(L"session.new");
    const std::wstring to = folder.file(L"session");
    // Into a place that is free, then over an existing file.
    ZP_REQUIRE(write(from, "first"));
    ZP_CHECK(replaceFile(from, to));
    ZP_CHECK_EQ(contentOf(to), std::string("first"));
    ZP_REQUIRE(write(from, "second"));
    int pauses = 0;
    ZP_CHECK(replaceFile(from, to, [&](int, unsigned long) { ++pauses; }));
    ZP_CHECK_EQ(pauses, 0);
    ZP_CHECK_EQ(contentOf(to), std::string("second"));
    ZP_CHECK(GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES);
}

ZP_TEST(replaceIsTriedAgainWhileTheNewFileIsHeld)
{
    for (const bool holdNew : {true, false}) {
        TempFolder folder;
        const std::wstring from = folder.file(L"session.new");
        const std::wstring to = folder.file(L"session");
        ZP_REQUIRE(write(to, "old"));
        ZP_REQUIRE(write(from, "new"));
        HANDLE held = holdOpen(holdNew ? from : to);
        ZP_REQUIRE(held != INVALID_HANDLE_VALUE);
        // The holder lets go during the second pause.
        std::vector<unsigned long> pauses;
        const bool replaced = replaceFile(from, to, [&](int attempt, unsigned long pauseMs) {
            pauses.push_back(pauseMs);
            if (attempt == 2)
                CloseHandle(held);
        });
        ZP_CHECK(replaced);
        ZP_CHECK(pauses == (std::vector<unsigned long>{10, 20}));
        ZP_CHECK_EQ(contentOf(to), std::string("new"));
    }
}

ZP_TEST(replaceGivesUpAfterItsTries)
{
    TempFolder folder;
    const std::wstring from = folder.file(L"session.new");
    const std::wstring to = folder.file(L"session");
    ZP_REQUIRE(write(to, "old"));
    ZP_REQUIRE(write(from, "new"));
    HANDLE held = holdOpen(from);
    ZP_REQUIRE(held != INVALID_HANDLE_VALUE);
    std::vector<unsigned long> pauses;
    ZP_CHECK(
        !replaceFile(from, to, [&](int, unsigned long pauseMs) { pauses.push_back(pauseMs); }));
    ZP_CHECK(pauses == (std::vector<unsigned long>{10, 20, 40, 80, 160}));
    CloseHandle(held);
    ZP_CHECK_EQ(contentOf(to), std::string("old"));
    ZP_CHECK_EQ(contentOf(from), std::string("new"));

    // A failure that waiting does not mend ends at once.
    pauses.clear();
    ZP_CHECK(!replaceFile(folder.file(L"missing.new"), to,
                          [&](int, unsigned long pauseMs) { pauses.push_back(pauseMs); }));
    ZP_CHECK(pauses.empty());
}

namespace {

// Folders made one level at a time under the temporary folder, removed with what they hold.
class FolderTree {
public:
    FolderTree()
    {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        m_root = std::wstring(base) + L"zp-downloads-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_root.c_str(), nullptr);
        m_made.push_back(m_root);
    }
    ~FolderTree()
    {
        for (const std::wstring &file : m_files)
            DeleteFileW(file.c_str());
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            RemoveDirectoryW(it->c_str());
    }
    FolderTree(const FolderTree &) = delete;
    FolderTree &operator=(const FolderTree &) = delete;

    // The folder `parts` below the root, each made when missing.
    std::wstring folder(const std::vector<std::wstring> &parts)
    {
        std::wstring path = m_root;
        for (const std::wstring &part : parts) {
            path += L"\\" + part;
            if (CreateDirectoryW(path.c_str(), nullptr))
                m_made.push_back(path);
        }
        return path;
    }
    std::wstring file(const std::wstring &folder, const std::wstring &name)
    {
        m_files.push_back(folder + L"\\" + name);
        return m_files.back();
    }

private:
    std::wstring m_root;
    std::vector<std::wstring> m_made;
    std::vector<std::wstring> m_files;
};

std::string utf8(const std::wstring &wide)
{
    std::string out(wide.size() * 3, '\0');
    out.resize(size_t(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), int(wide.size()), out.data(),
                                          int(out.size()), nullptr, nullptr)));
    return out;
}

} // namespace

// A download ends by moving "<target>.part" over the target: the starter files in a folder named
// after a Nepali set's title, the installer under a profile whose folder is in Devanagari.
ZP_TEST(aDownloadFinishesInADevanagariFolder)
{
    FolderTree tree;
    const std::wstring profile = L"\u0930\u093e\u092e \u0936\u094d\u0930\u0947\u0937\u094d\u0920";
    // नायब सुब्बा - कम्प्युटर सीप: the safe title, then the stamp.
    const std::wstring starter =
        tree.folder({profile, L"Desktop", L"ExamFiles",
                     L"\u0928\u093e\u092f\u092c \u0938\u0941\u092c\u094d\u092c\u093e - "
                     L"\u0915\u092e\u094d\u092a\u094d\u092f\u0941\u091f\u0930 \u0938\u0940\u092a "
                     L"- 2025-03-07 09-05"});
    const std::wstring update =
        tree.folder({profile, L"AppData", L"Local", L"Temp", L"ZorimPelvarSkillTest-update"});
    const std::wstring targets[] = {
        tree.file(starter, L"\u092c\u091c\u0947\u091f.xlsx"), // बजेट.xlsx
        tree.file(starter, L"report.docx"),
        tree.file(update, L"zorim-pelvar-setup-1.4.0.exe"),
    };
    for (const std::wstring &target : targets) {
        const std::wstring part = tree.file(target.substr(0, target.rfind(L'\\')),
                                            target.substr(target.rfind(L'\\') + 1) + L".part");
        ZP_REQUIRE(write(part, "downloaded"));
        // The narrow call reads its UTF-8 in the ANSI code page and finds no such folder.
        std::error_code ec;
        std::filesystem::rename(utf8(part), utf8(target), ec);
        ZP_CHECK(ec);
        ZP_CHECK_EQ(contentOf(target), std::string("<missing>"));

        ZP_CHECK(replaceFile(part, target));
        ZP_CHECK_EQ(contentOf(target), std::string("downloaded"));
        ZP_CHECK(GetFileAttributesW(part.c_str()) == INVALID_FILE_ATTRIBUTES);
        // A second download of the same file replaces the first.
        ZP_REQUIRE(write(part, "again"));
        ZP_CHECK(replaceFile(part, target));
        ZP_CHECK_EQ(contentOf(target), std::string("again"));
    }
}
