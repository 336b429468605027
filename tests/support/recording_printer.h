#pragma once

#include "services/print_paper.h"

#include <QStringList>

namespace zp {

namespace test {

// Keeps every paper it is asked to show: its name, then its page.
class RecordingPrinter final : public PaperPrinter {
public:
    QStringList shown;

    [[nodiscard]] QCoro::Task<void> show(QString name, QString html) override
    {
        shown << name << html;
        co_return;
    }
};

} // namespace test

} // namespace zp
