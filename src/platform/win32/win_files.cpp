/*
 * Writes a file through to the disk and moves a file over another, reporting each failure as
 * false. Writing goes through an owning handle that closes on every early return, while moving
 * retries only for errors that suggest another process has the file open. The two share no state,
 * so a caller can write a new file first and then move it over the old one.
 */
#include "platform/win32/win_files.h"

#include <windows.h>

#include <algorithm>

namespace zp::win32 {

namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    [[nodiscard]] HANDLE get() const { return m_handle; }
    [[nodiscard]] bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Gives the result of closing, which the destructor has to drop; a second call does nothing
    // and returns true.
    bool close()
    {
        if (!valid())
            return true;
        const bool closed = CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

// What a scanner or indexer that has the file open gives; they let go within moments.
bool heldByAnotherProcess(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

} // namespace

bool writeFileFlushed(const std::wstring &path, const void *data, std::size_t size)
{
    // Not shared: nobody reads a half-written file.
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return false;
    const auto *bytes = static_cast<const char *>(data);
    std::size_t left = size;
    while (left > 0) {
        // WriteFile takes a 32-bit length, so larger data goes out in pieces of at most 1 GiB. A
        // size of 0 skips the loop and leaves an empty file.
        const DWORD chunk = DWORD(std::min<std::size_t>(left, 1u << 30));
        DWORD written = 0;
        // A write that succeeds with 0 bytes would make no progress and loop forever, so it counts
        // as a failure.
        if (!WriteFile(file.get(), bytes, chunk, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        left -= written;
    }
    if (!FlushFileBuffers(file.get()))
        return false;
    // Closed explicitly so that an error at this last step still reaches the caller.
    return file.close();
}

bool replaceFile(const std::wstring &from, const std::wstring &to)
{
    return replaceFile(from, to, [](int, unsigned long pauseMs) { Sleep(pauseMs); });
}

bool replaceFile(const std::wstring &from, const std::wstring &to,
                 const std::function<void(int attempt, unsigned long pauseMs)> &pause)
{
    // Six failed tries have five pauses between them: 10, 20, 40, 80 and 160 ms, 310 ms in all.
    unsigned long pauseMs = kReplaceFirstPauseMs;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        if (attempt >= kReplaceAttempts || !heldByAnotherProcess(GetLastError()))
            return false;
        pause(attempt, pauseMs);
        pauseMs *= 2;
    }
}

} // namespace zp::win32
