/*
 * Forwards folders and files to the system opener's functions with the stored launcher; files also
 * carry the folders they may come from.
 */
#include "services/path_opener.h"

#include <utility>

namespace zp {

SystemPathOpener::SystemPathOpener(ProcessLauncher &launcher, RootsFunction roots)
    : m_launcher(launcher), m_roots(roots ? std::move(roots) : RootsFunction(&workingFolders))
{}

QCoro::Task<void> SystemPathOpener::openFolder(QString path)
{
    QCoro::Task<void> opening = zp::openFolder(std::move(path), m_launcher);
    co_await std::move(opening);
}

QCoro::Task<void> SystemPathOpener::openFile(QString path)
{
    // The roots are asked for on each open, not remembered from construction.
    QCoro::Task<void> opening = zp::openFile(std::move(path), m_roots(), m_launcher);
    co_await std::move(opening);
}

} // namespace zp
