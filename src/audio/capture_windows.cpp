/*
 * Records from the default input through Qt Multimedia and lists the input devices.
 * startModuleCapture opens a 16-bit source, connects its device's readyRead to the caller's
 * callback and passes the source to a SourceCapture, which keeps recording alive until it is
 * destroyed. The callback runs in the thread the device lives in, without a queue of its own.
 */
#include "audio/audio_parts.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

namespace zp {

namespace {

class SourceCapture final : public AudioCapture {
public:
    // Expects a source that has already been started; this class only holds and stops it.
    explicit SourceCapture(std::unique_ptr<QAudioSource> source) : m_source(std::move(source)) {}
    ~SourceCapture() override { m_source->stop(); }

private:
    std::unique_ptr<QAudioSource> m_source;
};

} // namespace

// Windows' audio service is part of the system; a missing device is told by the device list.
bool moduleSoundServerRunning()
{
    return true;
}

QStringList moduleInputDevices()
{
    QStringList labels;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        labels.append(device.description());
    return labels;
}

std::unique_ptr<AudioCapture> startModuleCapture(int sampleRate, int channels,
                                                 std::function<void(const QByteArray &)> onChunk,
                                                 std::string &error)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    // Checked before anything is opened, so that a missing device gets a message of its own.
    if (device.isNull()) {
        error = "no input device";
        return nullptr;
    }
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Int16);
    format.setChannelCount(channels);
    format.setSampleRate(sampleRate);
    auto source = std::make_unique<QAudioSource>(device, format);
    QIODevice *io = source->start();
    // On failure the local pointer destroys the source, and `io` with it.
    if (!io || source->error() != QAudio::NoError) {
        error = "the input device could not be opened (code " +
                std::to_string(int(source->error())) + ")";
        return nullptr;
    }
    // The device belongs to the source, so the connection ends with the capture.
    QObject::connect(io, &QIODevice::readyRead, io, [io, onChunk = std::move(onChunk)] {
        // Takes whatever has been buffered, so chunks vary in length; empty reads are not passed
        // on.
        const QByteArray bytes = io->readAll();
        if (!bytes.isEmpty())
            onChunk(bytes);
    });
    // Only the pointer moves; the source stays where it is, so `io` and the connection remain
    // valid.
    return std::make_unique<SourceCapture>(std::move(source));
}

} // namespace zp
