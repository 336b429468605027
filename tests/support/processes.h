#pragma once

#include <QList>
#include <QString>

namespace zp::test {

// The running processes whose command line names `needle` (say a private profile only one test
// uses) and, when given, `program`. Reads /proc, so Linux only.
[[nodiscard]] QList<qint64> processesNaming(const QString &needle, const QString &program = {});

} // namespace zp::test
