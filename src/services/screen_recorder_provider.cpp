/*
 * Reads the recorder options and the clock once, then returns a closure that builds a fresh ffmpeg
 * recorder on every call.
 */
#include "services/screen_recorder_provider.h"

namespace zp {

ScreenRecorderFactory ffmpegRecorderFactory(Ref &ref)
{
    const FfmpegRecorderOptions options =
        FfmpegRecorderOptions::fromConfig(ref.watch(appConfigProvider));
    Clock *clock = ref.watch(clockProvider);
    return [options, clock]() -> std::shared_ptr<ScreenRecorder> {
        return std::make_shared<FfmpegScreenRecorder>(options, *clock);
    };
}

} // namespace zp
