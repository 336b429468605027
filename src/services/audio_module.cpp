/*
 * Finds the audio module through loadModule(), keeps the result for the whole run and makes the
 * speaker output from it.
 */
#include "services/audio_module.h"

#include "services/module_loader.h"

#include <QLoggingCategory>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcAudioModule, "zp.audio")

const AudioModule *load()
{
    QString error;
    const AudioModule *module = loadAudioModule(moduleFolders(), error);
    if (!module) {
        qCWarning(lcAudioModule).noquote()
            << QStringLiteral("The audio module could not be loaded; no sound in or out: ") + error;
    }
    return module;
}

} // namespace

const AudioModule *loadAudioModule(const QStringList &dirs, QString &error)
{
    return loadModule<AudioModule>(QStringLiteral("zorim-pelvar-audio"), kAudioModuleEntry,
                                   kAudioModuleVersion, dirs, error);
}

const AudioModule *audioModule()
{
    // The static runs load() once, even when several threads call first, and keeps a null too: a
    // failed load is not retried.
    static const AudioModule *const module = load();
    return module;
}

} // namespace zp

namespace zp {

// Null when there is no module, so callers must check the result.
std::unique_ptr<PcmOutput> makeSpeakerOutput()
{
    const AudioModule *audio = audioModule();
    return audio ? audio->makeSpeakerOutput() : nullptr;
}

} // namespace zp
