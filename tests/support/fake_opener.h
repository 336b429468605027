#pragma once

#include "services/path_opener.h"

#include <QStringList>

namespace zp {

namespace test {

// Records what would be opened: "folder <path>", "file <path>".
class FakeOpener final : public PathOpener {
public:
    QStringList opened;

    QCoro::Task<void> openFolder(QString path) override
    {
        opened << QStringLiteral("folder ") + path;
        co_return;
    }
    QCoro::Task<void> openFile(QString path) override
    {
        opened << QStringLiteral("file ") + path;
        co_return;
    }
};

} // namespace test

} // namespace zp
