#pragma once

// Child processes of the program on Windows, behind a header with no Windows types.

#include <string>
#include <vector>

namespace zp::win32 {

struct StartResult {
    bool started = false;
    // The system's error code when it did not start, else 0.
    unsigned long error = 0;
    // Windows asked for an administrator and the prompt was declined (or nobody could answer it).
    bool elevationDeclined = false;
};

// One argument as the C runtime and CommandLineToArgvW read it back: bare when it has no blank or
// double quote, else quoted with its backslashes doubled where they precede a quote.
[[nodiscard]] std::wstring quoteArgument(const std::wstring &argument);

// Starts `program` (a full path) with `arguments`, detached: nothing is waited for and no handle is
// inherited. A program that must run as an administrator (its manifest says so) is started
// through the elevation prompt.
[[nodiscard]] StartResult startProgram(const std::wstring &program,
                                       const std::vector<std::wstring> &arguments);

// Puts a running child into a job that is closed, and the child killed, when this program ends
// for any reason; false when it could not.
[[nodiscard]] bool killWithThisProgram(unsigned long processId);

} // namespace zp::win32
