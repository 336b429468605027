#pragma once

#include <QString>

#include <filesystem>

namespace zp {

// What the per-user files do differently on each platform (one file per platform).
namespace private_file::os {

// The path as the file system library reads it.
[[nodiscard]] std::filesystem::path fsPath(const QString &path);
// Restricts a folder made here to its owner where that is not already so.
void restrictFolder(const QString &folder);
// Flushes an open file's contents to the disk.
[[nodiscard]] bool syncToDisk(int handle);

} // namespace private_file::os

} // namespace zp
