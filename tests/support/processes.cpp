#include "processes.h"

#include <QDir>
#include <QFile>

namespace zp::test {

QList<qint64> processesNaming(const QString &needle, const QString &program)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromUtf8(cmdline.readAll());
        if (line.contains(needle) && line.contains(program))
            found.append(pid);
    }
    return found;
}

} // namespace zp::test
