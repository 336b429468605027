#pragma once

#include "services/path_opener.h"

#include <QStringList>

#include <optional>

namespace zp {

namespace test {

// Records what would be opened: "folder <path>", "file <path>"; with `failWith`, every open
// ends as one the desktop did not manage, with that message.
class FakeOpener final : public PathOpener {
public:
    QStringList opened;
    std::optional<QString> failWith;

    [[nodiscard]] QCoro::Task<void> openFolder(QString path) override
    {
        opened << QStringLiteral("folder ") + path;
        if (failWith)
            throw OpenError(*failWith);
        co_return;
    }
    [[nodiscard]] QCoro::Task<void> openFile(QString path) override
    {
        opened << QStringLiteral("file ") + path;
        if (failWith)
            throw OpenError(*failWith);
        co_return;
    }
};

} // namespace test

} // namespace zp
