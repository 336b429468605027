#pragma once

#include <functional>
#include <memory>
#include <span>

namespace zp {

// The platform's PCM output stream as the player drives it.
class PcmOutput {
public:
    virtual ~PcmOutput() = default;

    // init's result when no sound server can be reached (Linux), apart from the device's codes.
    static constexpr int kNoSoundServer = -100;

    // 0 on success, else the platform's result code. The start threshold may be ignored.
    [[nodiscard]] virtual int init(int bufferMs, int startThresholdMs, int channels,
                                   int sampleRate) = 0;
    // Never blocks; the samples play after what the stream already holds.
    virtual void push(std::span<const float> samples) = 0;
    // Called on every release tick, also when nothing new was pushed.
    virtual void pump() {}
    virtual void uninit() = 0;
};

using PcmOutputFactory = std::function<std::unique_ptr<PcmOutput>()>;

// The speakers of this computer, through the audio module (push mode).
[[nodiscard]] std::unique_ptr<PcmOutput> makeSpeakerOutput();

} // namespace zp
