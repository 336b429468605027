#pragma once

// Files written and replaced through the Win32 API, behind a header with no Windows types: a
// descriptor of the C runtime would tie the flush to the runtime that opened it.

#include <cstddef>
#include <functional>
#include <string>

namespace zp::win32 {

// Writes the bytes to `path` (created, or truncated when it is there) and flushes them to the disk
// through the file's own handle before closing it; false on any failure.
[[nodiscard]] bool writeFileFlushed(const std::wstring &path, const void *data, std::size_t size);

// How often replaceFile tries, and the pause before each further try (doubling from the first):
// about a third of a second in all.
inline constexpr int kReplaceAttempts = 6;
inline constexpr unsigned long kReplaceFirstPauseMs = 10;

// Moves `from` over `to` in one step, written through to the disk. While another process still
// holds one of them (an antivirus scanning the new file), it is tried again after a short pause,
// kReplaceAttempts times at most; other failures end it at once.
[[nodiscard]] bool replaceFile(const std::wstring &from, const std::wstring &to);
// The same with the pause given: called with the number of the failed try (1 on) and the pause
// the default would sleep.
[[nodiscard]] bool
replaceFile(const std::wstring &from, const std::wstring &to,
            const std::function<void(int attempt, unsigned long pauseMs)> &pause);

} // namespace zp::win32
