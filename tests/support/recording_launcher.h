#pragma once

#include "core/platform.h"

#include <QList>

namespace zp {

namespace test {

// Records what would be started or opened instead of doing it; can be told to fail to start (for
// want of an administrator, too), or to report that the opener did not open its target.
class RecordingLauncher final : public ProcessLauncher {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };
    struct ShellOpen {
        QString target;
        bool folder;
    };

    void startDetached(const QString &program, const QStringList &arguments) override
    {
        if (!failWith.isEmpty())
            throw OpenError(failWith, elevationDeclined);
        starts.append({program, arguments});
    }

    [[nodiscard]] QCoro::Task<OpenerOutcome> runOpener(QString program,
                                                       QStringList arguments) override
    {
        startDetached(program, arguments);
        co_return outcome;
    }

    [[nodiscard]] QCoro::Task<OpenerOutcome> shellOpen(QString target, bool folder) override
    {
        if (!failWith.isEmpty())
            throw OpenError(failWith);
        shellOpens.append({target, folder});
        co_return outcome;
    }

    QList<Start> starts;
    QList<ShellOpen> shellOpens;
    QString failWith;
    // A start that fails does so as a declined administrator prompt.
    bool elevationDeclined = false;
    OpenerOutcome outcome = OpenerOutcome::opened;
};

} // namespace test

} // namespace zp
