#pragma once

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

namespace zp {

// Parts of the program whose libraries only some starts need live in modules loaded on first use.
// A module's entry point returns its table, whose first member is the table's version.

// The folders a module is looked for in: beside the program, then (for suites and benchmarks,
// which run from folders of their own) the build tree's.
[[nodiscard]] QStringList moduleFolders();

namespace detail {
using CallEntry = const void *(*)(QFunctionPointer entry);
const void *loadModule(const QString &name, const char *entry, int version, const QStringList &dirs,
                       QString &error, CallEntry call);
} // namespace detail

// The table of the module `name` from the first of `dirs` that holds a usable one; null with
// `error` naming what each folder held when none does (no file, not a library, no entry, another
// version). A module once loaded stays loaded: its objects may live until the program ends.
template <typename Table>
[[nodiscard]] const Table *loadModule(const QString &name, const char *entry, int version,
                                      const QStringList &dirs, QString &error)
{
    // Called through its own type: the sanitizers check indirect calls' signatures.
    const detail::CallEntry call = [](QFunctionPointer f) -> const void * {
        return reinterpret_cast<const Table *(*)()>(f)();
    };
    return static_cast<const Table *>(detail::loadModule(name, entry, version, dirs, error, call));
}

} // namespace zp
