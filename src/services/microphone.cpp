/*
 * Implements the recorder on top of the audio module, which is looked up on each call and may be
 * absent. A capture lasts as long as the object in m_capture: start() fills it, stop() and the
 * destructor empty it.
 */
#include "services/audio_module.h"
#include "services/mic_consent.h"
#include "services/mic_recorder.h"

#include <QPointer>

#include <stdexcept>

namespace zp {

namespace {

class Microphone final : public MicRecorder {
public:
    ~Microphone() override { stop(); }

    [[nodiscard]] QCoro::Task<bool> hasPermission() override { co_return microphoneConsent(); }

    [[nodiscard]] QCoro::Task<QStringList> inputDevices() override
    {
        const AudioModule *audio = audioModule();
        co_return audio ? audio->inputDevices() : QStringList();
    }

    [[nodiscard]] QCoro::Task<bool> soundSystemRunning() override
    {
        const AudioModule *audio = audioModule();
        // Without the module the answer is true, so its absence is not reported as a missing sound
        // server.
        co_return !audio || audio->soundServerRunning();
    }

    [[nodiscard]] QCoro::Task<void> start(MicSettings settings) override
    {
        // The earlier capture is released before the new one is opened, so a failed start leaves
        // none running.
        stop();
        const AudioModule *audio = audioModule();
        if (!audio)
            throw std::runtime_error("no input device");
        std::string error;
        // The callback tests this guarded pointer before it emits, since the recorder may be gone
        // by then.
        const QPointer<Microphone> self(this);
        m_capture = audio->startCapture(
            settings.sampleRate, settings.channels,
            [self](const QByteArray &bytes) {
                if (self)
                    Q_EMIT self->chunk(bytes);
            },
            error);
        if (!m_capture)
            throw std::runtime_error(error);
        co_return;
    }

    void stop() override { m_capture.reset(); }

private:
    std::unique_ptr<AudioCapture> m_capture;
};

} // namespace

std::unique_ptr<MicRecorder> makeMicrophone()
{
    return std::make_unique<Microphone>();
}

} // namespace zp
