#pragma once

// Opening files, folders and addresses with the Windows shell, behind a header with no Windows
// types.

#include <string>

namespace zp::win32 {

struct ShellOpenResult {
    bool opened = false;
    // The system's error code when it did not open (ERROR_FILE_NOT_FOUND, ...), else 0.
    unsigned long error = 0;
    // It did not open because no program on this computer is registered for its kind.
    bool noProgram = false;
};

// Opens `target` (a file or folder path, or an address such as https: or ms-settings:) with its
// default handler through ShellExecuteExW, so a path keeps every character (Devanagari among
// them) instead of passing through the ANSI code page. The shell shows no message box of its own:
// the caller tells the candidate. Blocks until the shell has handed the target over; call it off
// the window's thread. Initialises COM on the calling thread for the call's length.
[[nodiscard]] ShellOpenResult shellOpen(const std::wstring &target, bool folder);

} // namespace zp::win32
