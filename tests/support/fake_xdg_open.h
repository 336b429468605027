#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace zp {

namespace test {

// Programs of the test's own on the search path in place of the desktop's (xdg-open by
// default): each notes "<name> <arguments>" as a line of its log, waits `lingerMs` when asked
// (as an xdg-open that runs the browser itself does) and exits with `exitCode`. `alone` leaves
// them the only programs found on the path, so that whatever else the machine has stays out.
// The path is restored when the fake goes.
class FakeXdgOpen final {
public:
    explicit FakeXdgOpen(int exitCode, QStringList names = {QStringLiteral("xdg-open")},
                         bool alone = false, int lingerMs = 0)
        : m_oldPath(qgetenv("PATH"))
    {
        const QString log = m_dir.filePath(QStringLiteral("log"));
        QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"${0##*/} $*\" >> '" + log.toUtf8() + "'\n";
        if (lingerMs > 0)
            script += "/bin/sleep " + QByteArray::number(lingerMs / 1000.0) + "\n";
        script += "exit " + QByteArray::number(exitCode) + "\n";
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        for (const QString &name : names) {
            QFile file(bin + QLatin1Char('/') + name);
            if (file.open(QIODevice::WriteOnly))
                file.write(script);
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", alone ? bin.toUtf8() : bin.toUtf8() + ':' + m_oldPath);
    }
    ~FakeXdgOpen() { qputenv("PATH", m_oldPath); }
    FakeXdgOpen(const FakeXdgOpen &) = delete;
    FakeXdgOpen &operator=(const FakeXdgOpen &) = delete;

    // The lines logged so far, one a run.
    [[nodiscard]] QStringList runs() const
    {
        QFile file(m_dir.filePath(QStringLiteral("log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

} // namespace test

} // namespace zp
