#include "services/audio_module.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QLoggingCategory>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcAudioModule, "zp.audio")

const AudioModule *load()
{
    QStringList dirs;
    if (QCoreApplication::instance())
        dirs.append(QCoreApplication::applicationDirPath());
#ifdef ZP_AUDIO_MODULE_BUILD_DIR
    // Suites and benchmarks run from their own folders of the build tree.
    dirs.append(QStringLiteral(ZP_AUDIO_MODULE_BUILD_DIR));
#endif
    // Never unloaded: its objects may live until the program ends.
    static QLibrary library;
    QStringList errors;
    for (const QString &dir : std::as_const(dirs)) {
        library.setFileName(dir + QStringLiteral("/zorim-pelvar-audio"));
        using Entry = const AudioModule *(*)();
        const auto entry = reinterpret_cast<Entry>(library.resolve(kAudioModuleEntry));
        const AudioModule *module = entry ? entry() : nullptr;
        if (module && module->version == kAudioModuleVersion)
            return module;
        errors.append(
            module ? QStringLiteral("%1: version %2").arg(library.fileName()).arg(module->version)
                   : library.errorString());
    }
    qCWarning(lcAudioModule).noquote()
        << QStringLiteral("The audio module could not be loaded; no sound in or out: ") +
               errors.join(QStringLiteral("; "));
    return nullptr;
}

} // namespace

const AudioModule *audioModule()
{
    static const AudioModule *const module = load();
    return module;
}

} // namespace zp

namespace zp {

std::unique_ptr<PcmOutput> makeSpeakerOutput()
{
    const AudioModule *audio = audioModule();
    return audio ? audio->makeSpeakerOutput() : nullptr;
}

} // namespace zp
