#pragma once

#include "services/pcm_output.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

namespace zp {

// A running capture of the default input device; destroying it stops it.
class AudioCapture {
public:
    virtual ~AudioCapture() = default;
};

// One 10 ms mono frame at a time, in and out as floats in [-1, 1].
class EchoProcessor {
public:
    virtual ~EchoProcessor() = default;
    virtual void farEnd(const float *frame, float *scratch) = 0;
    // False when the frame could not be processed; `out` is then unspecified.
    [[nodiscard]] virtual bool capture(const float *in, float *out, int streamDelayMs) = 0;
};

// What needs the sound server's client or the echo library lives in a module of its own, loaded
// on first use: a start that never plays nor records never maps those libraries and what they pull
// in. Built with the program by the same compiler, so C++ types cross the boundary as they are.
struct AudioModule {
    int version;
    std::unique_ptr<PcmOutput> (*makeSpeakerOutput)();
    QStringList (*inputDevices)();
    // Null with `error` set when the default input cannot be opened; chunks arrive on the
    // calling thread.
    std::unique_ptr<AudioCapture> (*startCapture)(int sampleRate, int channels,
                                                  std::function<void(const QByteArray &)> onChunk,
                                                  std::string &error);
    // Null for a rate the library does not take.
    std::unique_ptr<EchoProcessor> (*makeEchoProcessor)(int rate, bool echoCancellation,
                                                        bool noiseSuppression, bool automaticGain);
    // Whether the sound server answers (Linux); no devices and no server are told apart.
    bool (*soundServerRunning)();
};

inline constexpr int kAudioModuleVersion = 2;
inline constexpr char kAudioModuleEntry[] = "zp_audio_module";

// The module from the first of `dirs` that holds a usable one; null with `error` naming what
// each folder held when none does (no file, not a library, no entry, another version).
[[nodiscard]] const AudioModule *loadAudioModule(const QStringList &dirs, QString &error);

// The module beside the program (or in the build tree), loaded once; null when it cannot be
// loaded, which is written to the log once.
[[nodiscard]] const AudioModule *audioModule();

} // namespace zp
