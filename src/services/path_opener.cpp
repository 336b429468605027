#include "services/path_opener.h"

#include <utility>

namespace zp {

SystemPathOpener::SystemPathOpener(ProcessLauncher &launcher, RootsFunction roots)
    : m_launcher(launcher), m_roots(roots ? std::move(roots) : RootsFunction(&workingFolders))
{}

QCoro::Task<void> SystemPathOpener::openFolder(QString path)
{
    zp::openFolder(path, m_launcher);
    co_return;
}

QCoro::Task<void> SystemPathOpener::openFile(QString path)
{
    zp::openFile(path, m_roots(), m_launcher);
    co_return;
}

} // namespace zp
