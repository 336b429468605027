#pragma once

#include "services/system_opener.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace zp {

// How the exam controller opens starter files and folders; tests hand it a recording fake.
class PathOpener {
public:
    virtual ~PathOpener() = default;
    // Both complete once the platform has said how the open went; a refusal, a failed start or
    // a reported failure is thrown as OpenError.
    [[nodiscard]] virtual QCoro::Task<void> openFolder(QString path) = 0;
    [[nodiscard]] virtual QCoro::Task<void> openFile(QString path) = 0;
};

// Opens through the desktop (core/platform): folders that exist, and files of openable types
// inside the program's working folders.
class SystemPathOpener final : public PathOpener {
public:
    using RootsFunction = std::function<QStringList()>;

    // `roots` yields the folders files may be opened from; by default workingFolders().
    explicit SystemPathOpener(ProcessLauncher &launcher = systemProcessLauncher(),
                              RootsFunction roots = {});

    [[nodiscard]] QCoro::Task<void> openFolder(QString path) override;
    [[nodiscard]] QCoro::Task<void> openFile(QString path) override;

private:
    ProcessLauncher &m_launcher;
    RootsFunction m_roots;
};

} // namespace zp
