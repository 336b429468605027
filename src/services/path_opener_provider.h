#pragma once

#include "services/path_opener.h"
#include "state/state.h"

#include <memory>

namespace zp {

// How starter files and exam folders are opened.
inline const Provider<std::shared_ptr<PathOpener>> pathOpenerProvider{
    [](Ref &) { return std::shared_ptr<PathOpener>(std::make_shared<SystemPathOpener>()); }};

} // namespace zp
