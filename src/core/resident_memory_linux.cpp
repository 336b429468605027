#include "core/resident_memory.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace zp {

void releaseReadPages(const void *data, qsizetype size)
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const auto end = (std::uintptr_t(data) + std::uintptr_t(size)) & ~(page - 1);
    // Only whole pages inside the data: a neighbour's page may be written or in use.
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
}

} // namespace zp
