#pragma once

// Child processes of the program on Windows, behind a header with no Windows types.

namespace zp::win32 {

// Puts a running child into a job that is closed, and the child killed, when this program ends
// for any reason; false when it could not.
[[nodiscard]] bool killWithThisProgram(unsigned long processId);

} // namespace zp::win32
