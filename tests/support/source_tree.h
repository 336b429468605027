#pragma once

#include <QString>
#include <QtGlobal>

namespace zp::test {

// A file of the repository, by its path from the top. CTest tells the suites where the tree is
// (ZP_SOURCE_DIR), so that no folder of this clone is compiled into them.
inline QString sourceFile(const QString &relative)
{
    const QString root = qEnvironmentVariable("ZP_SOURCE_DIR");
    if (root.isEmpty())
        qFatal("ZP_SOURCE_DIR is not set: run the suites through CTest");
    return root + QLatin1Char('/') + relative;
}

} // namespace zp::test
