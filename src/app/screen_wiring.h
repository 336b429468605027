#pragma once

#include "state/provider.h"

#include <vector>

namespace zp {

// The screens one feature opens in another (data/screen_providers.h), each made by the feature
// that has it: the shell's sections and their pages, the computer section's tabs, the
// catalogue's post page, the sign-in on the way to the checkout and the checkout, the consent
// before a recording, the live lobby, a past discussion, the practical test's screens and the
// strip that tells of an update.
[[nodiscard]] std::vector<Override> screenOverrides();

} // namespace zp
