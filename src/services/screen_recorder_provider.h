#pragma once

#include "data/providers.h"
#include "services/screen_recorder.h"
#include "state/state.h"

#include <functional>
#include <memory>

namespace zp {

// Makes the recorder of one exam page: each attempt records with a recorder of its own.
using ScreenRecorderFactory = std::function<std::shared_ptr<ScreenRecorder>()>;

// ffmpeg with the build's path and frame rate, on the program's clock.
[[nodiscard]] ScreenRecorderFactory ffmpegRecorderFactory(Ref &ref);
inline const Provider<ScreenRecorderFactory> screenRecorderFactoryProvider{&ffmpegRecorderFactory};

} // namespace zp
