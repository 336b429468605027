#include "core/resident_memory.h"

namespace zp {

qsizetype releaseReadPages(const void *, qsizetype)
{
    // The working-set manager ages clean pages out of memory by itself.
    return 0;
}

std::optional<ProgramSection> startupRelocations(const QString &)
{
    return std::nullopt;
}

qsizetype releaseStartupRelocations()
{
    return 0;
}

} // namespace zp
