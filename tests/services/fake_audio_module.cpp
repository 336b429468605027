// A module of another version: the program must refuse it rather than call into it.
#include "services/audio_module.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const zp::AudioModule *zp_audio_module()
{
    static const zp::AudioModule module{zp::kAudioModuleVersion + 1, nullptr, nullptr, nullptr,
                                        nullptr};
    return &module;
}
