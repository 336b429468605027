#include "audio/audio_parts.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

namespace zp {

namespace {

// Push mode: a sink that pulled would be topped up with silence, and a 4 s buffer full of
// silence is 4 s of delay before the panel's voice.
//
// The audio server starts a stream only once its whole buffer is full, and Qt has no start
// threshold. So the device buffer is short, the rest waits here, and the end of a burst is
// followed by enough silence to fill the device buffer: a short last phrase is then heard at
// once instead of waiting for the next one.
class SpeakerOutput final : public PcmOutput {
public:
    ~SpeakerOutput() override { uninit(); }

    int init(int bufferMs, int /*startThresholdMs*/, int channels, int sampleRate) override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return -1;
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Float);
        format.setChannelCount(channels);
        format.setSampleRate(sampleRate);
        m_sink = std::make_unique<QAudioSink>(device, format);
        (void)bufferMs;
        m_sink->setBufferSize(format.bytesForDuration(qint64(kDeviceBufferMs) * 1000));
        m_io = m_sink->start();
        const int code = m_io ? int(m_sink->error()) : int(QAudio::OpenError);
        if (code != 0) {
            m_sink.reset();
            m_io = nullptr;
        }
        return code;
    }

    void push(std::span<const float> samples) override
    {
        m_pending.append(reinterpret_cast<const char *>(samples.data()),
                         qsizetype(samples.size_bytes()));
        pump();
    }

    void pump() override
    {
        if (!m_sink || !m_io)
            return;
        const qsizetype frame = qsizetype(sizeof(float));
        qsizetype room = m_sink->bytesFree();
        room -= room % frame;
        if (m_pending.isEmpty()) {
            if (m_burst && room > 0) {
                m_burst = false;
                const QByteArray silence(room, '\0');
                m_io->write(silence);
            }
            return;
        }
        m_burst = true;
        const qsizetype n = std::min(room, m_pending.size());
        if (n <= 0)
            return;
        const qint64 written = m_io->write(m_pending.constData(), n);
        if (written > 0)
            m_pending.remove(0, qsizetype(written));
    }

    void uninit() override
    {
        if (m_sink)
            m_sink->stop();
        m_sink.reset();
        m_io = nullptr;
        m_pending.clear();
    }

private:
    static constexpr int kDeviceBufferMs = 300;

    std::unique_ptr<QAudioSink> m_sink;
    bool m_burst = false;
    QIODevice *m_io = nullptr;
    QByteArray m_pending;
};

} // namespace

std::unique_ptr<PcmOutput> makeModuleSpeakerOutput()
{
    return std::make_unique<SpeakerOutput>();
}

} // namespace zp
