#pragma once

#include "state/provider.h"

#include <vector>

namespace zp {

// The screens one feature opens in another (data/screen_providers.h), each made by the feature
// that has it: the shell's sections and their pages, the catalogue's post page and the live lobby.
[[nodiscard]] std::vector<Override> screenOverrides();

} // namespace zp
