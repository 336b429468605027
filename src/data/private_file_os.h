#pragma once

#include <QByteArray>
#include <QString>

namespace zp {

// What the per-user files do differently on each platform (one file per platform).
namespace private_file::os {

// Restricts a folder made here to its owner where that is not already so.
void restrictFolder(const QString &folder);
// Writes the bytes (a new file owner-only, an existing one truncated), flushed to the disk.
[[nodiscard]] bool writeFlushed(const QString &path, const QByteArray &bytes);
// Moves `from` over `to` in one step.
[[nodiscard]] bool replace(const QString &from, const QString &to);

} // namespace private_file::os

} // namespace zp
