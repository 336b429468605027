/*
 * Records from the sound server's default source, lists the microphones and probes whether a
 * server answers. Each of these opens a PulseConnection of its own, so none depends on another's
 * state. In a capture, onReadable takes fragments on the client library's thread and posts them as
 * queued calls to the receiver's thread, where the callback runs. Calls on the stream are made
 * with the connection's lock held, and tear-down ends the library's thread before the receiver
 * goes.
 */
#include "audio/audio_parts.h"
#include "audio/pulse_linux.h"

#include <QObject>

#include <pulse/introspect.h>
#include <pulse/stream.h>

namespace zp {

namespace {

// A record stream on the default source. Chunks are read on the client library's thread and
// handed to the thread that started the capture through `m_receiver`.
class SourceCapture final : public AudioCapture {
public:
    // The receiver belongs to the thread that runs this constructor, and that thread needs a
    // running event loop for chunks to arrive.
    explicit SourceCapture(std::function<void(const QByteArray &)> onChunk)
        : m_receiver(std::make_unique<QObject>()), m_onChunk(std::move(onChunk))
    {}

    ~SourceCapture() override
    {
        if (m_stream) {
            // The lock ends with this block, before the connection is reset: stopping the
            // library's thread while holding its lock would deadlock.
            const PulseConnection::Lock lock(*m_connection);
            // The callbacks go first, so that disconnecting cannot call back into this object.
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        // The thread is gone before the receiver, so no chunk can be posted to a dead one.
        m_connection.reset();
        // This also discards the calls still queued for the receiver, so their captured `self` is
        // not used after the capture is gone.
        m_receiver.reset();
    }

    bool start(int sampleRate, int channels, std::string &error)
    {
        m_connection = PulseConnection::open(error);
        if (!m_connection) {
            // Replaces the more detailed text that open has put in `error`.
            error = "no input device";
            return false;
        }
        const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(sampleRate), uint8_t(channels)};
        if (!pa_sample_spec_valid(&spec)) {
            error = "the input device could not be opened (format)";
            return false;
        }
        const PulseConnection::Lock lock(*m_connection);
        m_stream = pa_stream_new(m_connection->context(), "microphone", &spec, nullptr);
        if (!m_stream) {
            error = openError();
            return false;
        }
        // Without this callback, nothing would wake waitUntilReady when the stream's state
        // changes.
        m_connection->wakeOnStateChange(m_stream);
        pa_stream_set_read_callback(m_stream, &SourceCapture::onReadable, this);
        pa_buffer_attr attr{};
        // A value of -1 leaves the field to the server; only the fragment size is chosen here.
        attr.maxlength = uint32_t(-1);
        // At 16000 Hz, mono, 20 ms are 20000 microseconds, or 320 samples of two bytes: 640 bytes.
        attr.fragsize = uint32_t(pa_usec_to_bytes(pa_usec_t(kChunkMs) * 1000, &spec));
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        const bool ready =
            pa_stream_connect_record(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY) == 0 &&
            m_connection->waitUntilReady(m_stream);
        // m_stream stays set on this path; the destructor releases it, after this function has
        // given up the lock.
        if (!ready) {
            error = openError();
            return false;
        }
        return true;
    }

private:
    static constexpr int kChunkMs = 20;

    std::string openError() const
    {
        return "the input device could not be opened (code " +
               std::to_string(pa_context_errno(m_connection->context())) + ")";
    }

    // On the client library's thread, with its lock held.
    static void onReadable(pa_stream *stream, std::size_t /*length*/, void *userdata)
    {
        auto *self = static_cast<SourceCapture *>(userdata);
        const void *data = nullptr;
        std::size_t size = 0;
        // One notification can stand for several fragments, so the loop drains them all. A failed
        // stream reports its size as -1, which is positive once unsigned; the peek then fails and
        // ends the loop.
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &size) == 0) {
            // Nothing was peeked in this case, so there is nothing to drop either.
            if (size == 0)
                break;
            // A hole in the recording carries no data; it is skipped like a lost chunk.
            QByteArray bytes;
            if (data)
                bytes = QByteArray(static_cast<const char *>(data), qsizetype(size));
            // Dropping gives the fragment's memory back to the library, hence the deep copy above.
            // A hole has to be dropped too, or the next peek would return it again.
            pa_stream_drop(stream);
            if (bytes.isEmpty())
                continue;
            QMetaObject::invokeMethod(
                self->m_receiver.get(),
                [self, bytes = std::move(bytes)] {
                    // A copy: the callee may stop the capture and so destroy the original.
                    const auto onChunk = self->m_onChunk;
                    onChunk(bytes);
                },
                Qt::QueuedConnection);
        }
    }

    std::unique_ptr<QObject> m_receiver;
    std::function<void(const QByteArray &)> m_onChunk;
    std::unique_ptr<PulseConnection> m_connection;
    pa_stream *m_stream = nullptr;
};

} // namespace

// Connects and at once disconnects. The call blocks meanwhile, up to PulseConnection::kTimeoutMs
// for a server that hangs.
bool moduleSoundServerRunning()
{
    std::string error;
    return PulseConnection::open(error) != nullptr;
}

QStringList moduleInputDevices()
{
    std::string error;
    const std::unique_ptr<PulseConnection> connection = PulseConnection::open(error);
    if (!connection)
        return {};
    // Lives on this function's stack and is filled in from the library's thread while waitFor
    // sleeps.
    struct Listing {
        pa_threaded_mainloop *loop;
        QStringList labels;
        bool done = false;
    } listing{connection->loop()};
    // Declared after `connection` so that it is released first on return; the connection's
    // destructor must not run under the lock.
    const PulseConnection::Lock lock(*connection);
    pa_operation *operation = pa_context_get_source_info_list(
        connection->context(),
        [](pa_context *, const pa_source_info *info, int eol, void *userdata) {
            auto *l = static_cast<Listing *>(userdata);
            // Non-zero at the end of the list and also on an error; both end the wait, with the
            // labels gathered so far.
            if (eol) {
                l->done = true;
                pa_threaded_mainloop_signal(l->loop, 0);
                return;
            }
            // A sink's monitor is no microphone.
            if (info && info->monitor_of_sink == PA_INVALID_INDEX)
                l->labels.append(QString::fromUtf8(info->description));
        },
        &listing);
    if (!operation)
        return {};
    const bool finished =
        connection->waitFor([&listing] { return listing.done; }, PulseConnection::kTimeoutMs);
    // A listing cut short must not call back into `listing` once it is gone.
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished ? listing.labels : QStringList();
}

std::unique_ptr<AudioCapture> startModuleCapture(int sampleRate, int channels,
                                                 std::function<void(const QByteArray &)> onChunk,
                                                 std::string &error)
{
    auto capture = std::make_unique<SourceCapture>(std::move(onChunk));
    if (!capture->start(sampleRate, channels, error))
        return nullptr;
    return capture;
}

} // namespace zp
