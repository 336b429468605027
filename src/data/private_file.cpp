/*
 * Prepares the places where per-user files are written: makes the folder, passes flushed writes
 * and one-step replacement to the platform functions in os, and moves whatever blocks a path to a
 * numbered spare name through moveAside and its local helpers.
 */
#include "data/private_file.h"

#include "data/private_file_os.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zp {

namespace private_file {

bool ensureFolder(const QString &folder)
{
    if (folder.isEmpty()) {
        return false;
    }
    if (QFileInfo(folder).isDir()) {
        return true;
    }
    if (!QDir().mkpath(folder)) {
        return false;
    }
    os::restrictFolder(folder);
    return true;
}

bool writeFlushed(const QString &path, const QByteArray &bytes)
{
    return os::writeFlushed(path, bytes);
}

bool replace(const QString &from, const QString &to)
{
    return os::replace(from, to);
}

namespace {

QString asideName(const QString &path, int n)
{
    const QString base = path + kAsideSuffix;
    return n == 0 ? base : QStringLiteral("%1.%2").arg(base).arg(n);
}

bool occupied(const QString &path)
{
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to see that
    // the name is taken.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Renames files and folders alike; never replaces what is at `to`.
bool rename(const QString &from, const QString &to)
{
    return !occupied(to) && QDir().rename(from, to);
}

bool removeCopy(const QString &path)
{
    // A link to a folder is removed as a link; recursing would delete what it points to.
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        return QDir(path).removeRecursively();
    }
    return QFile::remove(path);
}

} // namespace

bool moveAside(const QString &path)
{
    for (int n = 0; n < kAsideCopies; ++n) {
        if (!occupied(asideName(path, n))) {
            return rename(path, asideName(path, n));
        }
    }
    if (!removeCopy(asideName(path, 0))) {
        return false;
    }
    // Lowest number first, as rename refuses a taken name: .bad.1 moves to the freed .bad, then
    // .bad.2 to .bad.1, up to .bad.4 to .bad.3, which frees .bad.4 for the path.
    for (int n = 1; n < kAsideCopies; ++n) {
        if (!rename(asideName(path, n), asideName(path, n - 1))) {
            return false;
        }
    }
    return rename(path, asideName(path, kAsideCopies - 1));
}

bool clearForFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink()) {
        return true;
    }
    return moveAside(path);
}

} // namespace private_file

} // namespace zp
