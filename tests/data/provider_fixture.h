#pragma once

// Kept for the suites outside this folder that still include it; new code includes the shared
// fixture itself.
#include "api_fixture.h"
#include "task_outcome.h"

namespace zp {

namespace test {

struct ProviderBackend : ApiBackend {
    explicit ProviderBackend(std::vector<Override> extra = {})
        : ApiBackend(practicalBackend(std::move(extra)))
    {}
};

} // namespace test

} // namespace zp
