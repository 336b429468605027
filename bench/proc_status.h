#pragma once

#include <QFile>
#include <QString>

// A memory figure of /proc/<pid>/status ("VmRSS", "VmHWM", ...) in MB; -1 when unreadable.
inline double procStatusMb(const QString &pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = field + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}
