// The C runtime's flush of a written file to the disk, on Wine.

#include "platform/win32/win_files.h"
#include "win32_test.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <string>

ZP_TEST(writtenFileIsCommittedAndReadBack)
{
    wchar_t folder[MAX_PATH] = {};
    ZP_REQUIRE(GetTempPathW(MAX_PATH, folder) > 0);
    const std::wstring path = std::wstring(folder) + L"zp-commit-test.bin";
    const int fd =
        _wopen(path.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    ZP_REQUIRE(fd >= 0);
    ZP_CHECK_EQ(_write(fd, "secret", 6), 6);
    ZP_CHECK(zp::win32::commitToDisk(fd));
    _close(fd);

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ZP_REQUIRE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    ZP_CHECK_EQ(data.nFileSizeLow, DWORD(6));
    DeleteFileW(path.c_str());
}
