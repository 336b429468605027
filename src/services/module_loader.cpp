/*
 * Loads a versioned module from the first folder that holds a usable one. In each folder the entry
 * point is resolved and called for its table, and the table's version is compared; each miss adds
 * its reason to the error text.
 */
#include "services/module_loader.h"

#include <QCoreApplication>
#include <QLibrary>

#include <memory>
#include <vector>

namespace zp {

QStringList moduleFolders()
{
    QStringList dirs;
    // applicationDirPath() needs an application object, so without one this folder is left out.
    if (QCoreApplication::instance())
        dirs.append(QCoreApplication::applicationDirPath());
#ifdef ZP_MODULE_BUILD_DIR
    dirs.append(QStringLiteral(ZP_MODULE_BUILD_DIR));
#endif
    return dirs;
}

const void *detail::loadModule(const QString &name, const char *entry, int version,
                               const QStringList &dirs, QString &error, CallEntry call)
{
    // Keeps the library object of each accepted module, so the code and table handed out are not
    // unloaded here.
    static std::vector<std::unique_ptr<QLibrary>> kept;
    QStringList errors;
    for (const QString &dir : dirs) {
        auto library = std::make_unique<QLibrary>(dir + u'/' + name);
        const QFunctionPointer resolved = library->resolve(entry);
        const void *table = resolved ? call(resolved) : nullptr;
        // Every table starts with its version.
        const int found = table ? *static_cast<const int *>(table) : 0;
        if (table && found == version) {
            kept.push_back(std::move(library));
            return table;
        }
        if (table) {
            errors.append(QStringLiteral("%1: version %2").arg(library->fileName()).arg(found));
        } else if (library->isLoaded()) {
            // Qt has no words of its own for a library that lacks the symbol.
            errors.append(library->fileName() + QStringLiteral(": no ") + QLatin1String(entry));
        } else {
            errors.append(library->errorString());
        }
        // Reached only by a rejected library; its table must not be used after this.
        library->unload();
    }
    error = errors.isEmpty() ? QStringLiteral("no folder to look in") : errors.join(u"; ");
    return nullptr;
}

} // namespace zp
