#pragma once

#include "state/provider.h"

#include <vector>

namespace zp {

// The end of one live session's road in the program: the lobby (app/screen_wiring.h) hands over
// at Start to the interview or the discussion by the room's kind.
[[nodiscard]] std::vector<Override> liveSessionOverrides();

} // namespace zp
