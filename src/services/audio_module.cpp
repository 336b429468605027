#include "services/audio_module.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QLoggingCategory>

#include <memory>
#include <vector>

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
    QString error;
    const AudioModule *module = loadAudioModule(dirs, error);
    if (!module) {
        qCWarning(lcAudioModule).noquote()
            << QStringLiteral("The audio module could not be loaded; no sound in or out: ") + error;
    }
    return module;
}

} // namespace

const AudioModule *loadAudioModule(const QStringList &dirs, QString &error)
{
    // Never unloaded: their objects may live until the program ends.
    static std::vector<std::unique_ptr<QLibrary>> kept;
    QStringList errors;
    for (const QString &dir : dirs) {
        auto library = std::make_unique<QLibrary>(dir + QStringLiteral("/zorim-pelvar-audio"));
        using Entry = const AudioModule *(*)();
        const auto entry = reinterpret_cast<Entry>(library->resolve(kAudioModuleEntry));
        const AudioModule *module = entry ? entry() : nullptr;
        if (module && module->version == kAudioModuleVersion) {
            kept.push_back(std::move(library));
            return module;
        }
        if (module) {
            errors.append(
                QStringLiteral("%1: version %2").arg(library->fileName()).arg(module->version));
        } else if (library->isLoaded()) {
            // Qt has no words of its own for a library that lacks the symbol.
            errors.append(library->fileName() + QStringLiteral(": no ") +
                          QLatin1String(kAudioModuleEntry));
        } else {
            errors.append(library->errorString());
        }
        library->unload();
    }
    error = errors.isEmpty() ? QStringLiteral("no folder to look in") : errors.join(u"; ");
    return nullptr;
}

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
