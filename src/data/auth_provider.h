#pragma once

// The session's provider sits with the other shared providers.
#include "data/providers.h"

namespace zp {} // namespace zp
