#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace zp {

// Pages the program holds without needing them. One file per platform.

// Drops the pages of read-only data (a resource compiled into the program, a table read once at
// start) from memory; they come back from the file when read again. `data` need not be
// page-aligned. Returns how many bytes were dropped: the whole pages inside the data only.
qsizetype releaseReadPages(const void *data, qsizetype size);

// Where a section of a program file lies: `address` in its image before the load bias is added,
// `offset` in the file.
struct ProgramSection {
    quint64 address = 0;
    quint64 offset = 0;
    quint64 size = 0;
};

// The start-up relocation table (.rela.dyn) of the ELF program at `path`; nothing when the file
// cannot be read as one or any header points outside it. Nothing on Windows.
std::optional<ProgramSection> startupRelocations(const QString &path);

// Drops the whole pages of this program's start-up relocation table, which the dynamic linker
// reads once before main. Returns how many bytes were released; 0 when it could not tell where
// the table is.
qsizetype releaseStartupRelocations();

} // namespace zp
