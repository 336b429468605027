#pragma once

#include <QtGlobal>

namespace zp {

// Pages the program holds without needing them. One file per platform.

// Drops the pages of read-only data (a resource compiled into the program) from memory; they come
// back from the file when read again. `data` need not be page-aligned.
void releaseReadPages(const void *data, qsizetype size);

} // namespace zp
