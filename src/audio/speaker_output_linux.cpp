#include "audio/audio_parts.h"
#include "audio/pulse_linux.h"

#include <QByteArray>

#include <pulse/stream.h>

#include <algorithm>

namespace zp {

namespace {

// Push mode: the stream is written only with what there is, never topped up with silence,
// and a 4 s buffer full of silence would be 4 s of delay before the panel's voice.
//
// The audio server starts a stream only once its whole buffer is full. So the device buffer
// is short, the rest waits here, and the end of a burst is followed by enough silence to fill
// the device buffer: a short last phrase is then heard at once instead of waiting for the next
// one.
class SpeakerOutput final : public PcmOutput {
public:
    ~SpeakerOutput() override { uninit(); }

    int init(int /*bufferMs*/, int /*startThresholdMs*/, int channels, int sampleRate) override
    {
        uninit();
        std::string error;
        std::unique_ptr<PulseConnection> connection = PulseConnection::open(error);
        if (!connection)
            return kNoSoundServer;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(sampleRate), uint8_t(channels)};
        if (!pa_sample_spec_valid(&spec))
            return -1;
        int code = 0;
        {
            const PulseConnection::Lock lock(*connection);
            pa_stream *stream = pa_stream_new(connection->context(), "speaker", &spec, nullptr);
            if (!stream)
                return pa_context_errno(connection->context());
            connection->wakeOnStateChange(stream);
            pa_buffer_attr attr{};
            attr.maxlength = uint32_t(-1);
            attr.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(kDeviceBufferMs) * 1000, &spec));
            attr.prebuf = uint32_t(-1);
            attr.minreq = uint32_t(-1);
            attr.fragsize = uint32_t(-1);
            const bool ready = pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_NOFLAGS,
                                                          nullptr, nullptr) == 0 &&
                               connection->waitUntilReady(stream);
            if (ready) {
                m_stream = stream;
            } else {
                code = std::max(pa_context_errno(connection->context()), 1);
                closeStream(stream);
            }
        }
        if (code == 0)
            m_connection = std::move(connection);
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
        if (!m_connection)
            return;
        const PulseConnection::Lock lock(*m_connection);
        const std::size_t writable = pa_stream_writable_size(m_stream);
        // The server's error value: a stream that failed takes nothing more.
        if (writable == std::size_t(-1))
            return;
        const qsizetype frame = qsizetype(sizeof(float));
        qsizetype room = qsizetype(writable);
        room -= room % frame;
        if (m_pending.isEmpty()) {
            if (m_burst && room > 0) {
                m_burst = false;
                const QByteArray silence(room, '\0');
                write(silence.constData(), room);
            }
            return;
        }
        m_burst = true;
        const qsizetype n = std::min(room, m_pending.size());
        if (n <= 0)
            return;
        if (write(m_pending.constData(), n))
            m_pending.remove(0, n);
    }

    void uninit() override
    {
        if (m_connection) {
            {
                const PulseConnection::Lock lock(*m_connection);
                closeStream(m_stream);
            }
            m_stream = nullptr;
            m_connection.reset();
        }
        m_pending.clear();
        m_burst = false;
    }

private:
    static constexpr int kDeviceBufferMs = 300;

    bool write(const char *data, qsizetype n)
    {
        return pa_stream_write(m_stream, data, std::size_t(n), nullptr, 0, PA_SEEK_RELATIVE) == 0;
    }

    static void closeStream(pa_stream *stream)
    {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }

    std::unique_ptr<PulseConnection> m_connection;
    pa_stream *m_stream = nullptr;
    bool m_burst = false;
    QByteArray m_pending;
};

} // namespace

std::unique_ptr<PcmOutput> makeModuleSpeakerOutput()
{
    return std::make_unique<SpeakerOutput>();
}

} // namespace zp
