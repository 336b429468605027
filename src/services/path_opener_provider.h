#pragma once

#include "services/path_opener.h"
#include "state/state.h"

#include <memory>

// How starter files and exam folders are opened.
inline const zp::state::Provider<std::shared_ptr<PathOpener>> pathOpenerProvider{
    [](zp::state::Ref &) {
        return std::shared_ptr<PathOpener>(std::make_shared<SystemPathOpener>());
    }};
