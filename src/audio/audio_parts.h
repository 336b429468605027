/*
 * Declares the functions behind the module's entry table, which the platform's sources and the
 * echo processor implement.
 */
#pragma once

#include "services/audio_module.h"

namespace zp {

// The module's parts, one file each.
[[nodiscard]] std::unique_ptr<PcmOutput> makeModuleSpeakerOutput();
[[nodiscard]] QStringList moduleInputDevices();
[[nodiscard]] bool moduleSoundServerRunning();
// Null with `error` set on failure; otherwise recording goes on until the returned object is
// destroyed.
[[nodiscard]] std::unique_ptr<AudioCapture>
startModuleCapture(int sampleRate, int channels, std::function<void(const QByteArray &)> onChunk,
                   std::string &error);
[[nodiscard]] std::unique_ptr<EchoProcessor>
makeModuleEchoProcessor(int rate, bool echoCancellation, bool noiseSuppression, bool automaticGain);

} // namespace zp
