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

// Where a damaged file, or a folder in a file's place, is moved aside: "<path>.bad", then
// "<path>.bad.1" up to ".bad.4", the first free name. With every name taken the oldest copy
// goes and the others move up one, so the newest ones are kept.
inline constexpr QLatin1StringView kAsideSuffix{".bad"};
inline constexpr int kAsideCopies = 5;
[[nodiscard]] bool moveAside(const QString &path);

// Makes room for a file at the path: a folder there (which no write could replace) is moved
// aside. False when it stays.
[[nodiscard]] bool clearForFile(const QString &path);

} // namespace private_file

} // namespace zp
