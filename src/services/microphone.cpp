#include "services/mic_recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <stdexcept>

namespace zp {

namespace {

class Microphone final : public MicRecorder {
public:
    ~Microphone() override { stop(); }

    // Linux has no per-application microphone permission.
    QCoro::Task<bool> hasPermission() override { co_return true; }

    QCoro::Task<QStringList> inputDevices() override
    {
        QStringList labels;
        for (const QAudioDevice &device : QMediaDevices::audioInputs())
            labels.append(device.description());
        co_return labels;
    }

    QCoro::Task<void> start(MicSettings settings) override
    {
        stop();
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            throw std::runtime_error("no input device");
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Int16);
        format.setChannelCount(settings.channels);
        format.setSampleRate(settings.sampleRate);
        auto source = std::make_unique<QAudioSource>(device, format);
        QIODevice *io = source->start();
        if (!io || source->error() != QAudio::NoError)
            throw std::runtime_error("the input device could not be opened (code " +
                                     std::to_string(int(source->error())) + ")");
        connect(io, &QIODevice::readyRead, this, [this, io] {
            const QByteArray bytes = io->readAll();
            if (!bytes.isEmpty())
                Q_EMIT chunk(bytes);
        });
        m_source = std::move(source);
        co_return;
    }

    void stop() override
    {
        if (!m_source)
            return;
        m_source->stop();
        m_source.reset();
    }

private:
    std::unique_ptr<QAudioSource> m_source;
};

} // namespace

std::unique_ptr<MicRecorder> makeMicrophone()
{
    return std::make_unique<Microphone>();
}

} // namespace zp
