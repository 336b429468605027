/*
 * Exports one function with C linkage that hands out a static table of the module's version and
 * functions.
 */
#include "audio/audio_parts.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const zp::AudioModule *zp_audio_module()
{
    static const zp::AudioModule module{
        zp::kAudioModuleVersion, &zp::makeModuleSpeakerOutput, &zp::moduleInputDevices,
        &zp::startModuleCapture, &zp::makeModuleEchoProcessor, &zp::moduleSoundServerRunning};
    return &module;
}
