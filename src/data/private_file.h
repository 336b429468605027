#pragma once

#include <QByteArray>
#include <QString>

namespace zp {

// Small helpers for the per-user files: folders only the owner may enter, files only the owner
// may read, contents flushed to disk before they count as written.
namespace private_file {

// Creates the folder with its parents; a folder made here is restricted to the owner.
[[nodiscard]] bool ensureFolder(const QString &folder);

// Writes the bytes to the path (created owner-only, truncated), flushed to disk.
[[nodiscard]] bool writeFlushed(const QString &path, const QByteArray &bytes);

// Moves `from` over `to`, replacing it in one step. QFile::rename refuses to replace.
[[nodiscard]] bool replace(const QString &from, const QString &to);

} // namespace private_file

} // namespace zp
