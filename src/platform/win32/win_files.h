#pragma once

// File operations of the C runtime on Windows, behind a header with no Windows types.

namespace zp::win32 {

// Flushes what was written through the C runtime descriptor to the disk (_commit).
[[nodiscard]] bool commitToDisk(int descriptor);

} // namespace zp::win32
