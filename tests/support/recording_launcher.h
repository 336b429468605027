#pragma once

#include "core/platform.h"

#include <QList>

namespace zp {

namespace test {

// Records what would be started instead of starting it; can be told to fail.
class RecordingLauncher final : public ProcessLauncher {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };

    void startDetached(const QString &program, const QStringList &arguments) override
    {
        if (!failWith.isEmpty())
            throw OpenError(failWith);
        starts.append({program, arguments});
    }

    QList<Start> starts;
    QString failWith;
};

} // namespace test

} // namespace zp
