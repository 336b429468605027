#pragma once

#include "features/practical/starter_files.h"
#include "gate.h"

#include <utility>

namespace zp {

namespace test {

// Starter files that "arrive" in `folder` (after the gate opens, when there is one), reporting
// half the progress on the way; with `error` set they fail as a file-system failure would.
class FakeStarterFiles final : public StarterFiles {
public:
    int calls = 0;
    QString folder;
    std::optional<QString> error;
    Gate *gate = nullptr;

    [[nodiscard]] QCoro::Task<std::optional<QString>>
    prepare(SetDetail, std::function<void(double)> onProgress) override
    {
        ++calls;
        onProgress(0.5);
        co_await pass(std::exchange(gate, nullptr));
        if (error)
            throw StarterFilesError(*error, folder);
        // A copy: QCoro 0.8 moves from a named value handed to co_return.
        co_return std::optional<QString>(folder);
    }
};

} // namespace test

} // namespace zp
