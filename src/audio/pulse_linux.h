#pragma once

#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <functional>
#include <memory>
#include <string>

namespace zp {

// A connection of its own to the sound server: the client library's thread and a context on
// it. Qt Multimedia keeps its connections until static destruction and tears them down while
// their threads still run, which crashed the process at exit when a reply was in flight;
// each of ours goes with its owner, thread first.
class PulseConnection {
public:
    // Null with `error` set when the server does not answer.
    [[nodiscard]] static std::unique_ptr<PulseConnection> open(std::string &error);
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    [[nodiscard]] pa_threaded_mainloop *loop() const { return m_loop; }
    [[nodiscard]] pa_context *context() const { return m_context; }

    // Every call on the context or its streams holds this; callbacks run with it held.
    class Lock {
    public:
        explicit Lock(const PulseConnection &connection) : m_loop(connection.m_loop)
        {
            pa_threaded_mainloop_lock(m_loop);
        }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
    };

    // With the lock held: sleeps until `done` holds, the context fails or the time is up
    // (false for the last two). Callbacks wake it with pa_threaded_mainloop_signal.
    [[nodiscard]] bool waitFor(const std::function<bool()> &done, int timeoutMs);

    // With the lock held: the stream's state changes wake waitFor.
    void wakeOnStateChange(pa_stream *stream) const;
    // With the lock held, after the stream's connect call: true once it is ready, false when it
    // fails or the time is up.
    [[nodiscard]] bool waitUntilReady(pa_stream *stream);

    // A server that answers does so at once; this is for one that hangs.
    static constexpr int kTimeoutMs = 5000;

private:
    PulseConnection() = default;

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};

} // namespace zp
