#pragma once

#include "state/provider.h"

#include <vector>

namespace zp {

// The road of one live session in the program: Start on the dashboard or a section opens the
// lobby, and the lobby's Start hands over to the interview or the discussion by the room's kind.
[[nodiscard]] std::vector<Override> liveSessionOverrides();

} // namespace zp
