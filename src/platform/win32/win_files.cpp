#include "platform/win32/win_files.h"

#include <io.h>

namespace zp::win32 {

bool commitToDisk(int descriptor)
{
    return ::_commit(descriptor) == 0;
}

} // namespace zp::win32
