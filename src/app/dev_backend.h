#pragma once

#include "core/config.h"

#include <optional>

namespace zp {

// A development build (its backend on loopback) may be pointed at another loopback backend with
// ZP_DEV_BACKEND_URL, so that tests can run the program against a backend on a free port. Any
// other build, or an address off this computer, keeps the compiled-in backend.
[[nodiscard]] std::optional<AppConfig> devBackendConfig();

} // namespace zp
