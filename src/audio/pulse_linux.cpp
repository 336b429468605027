/*
 * Opens and closes one connection to the sound server and turns its asynchronous callbacks into
 * blocking waits. open creates the loop and the context, starts the library's thread and waits
 * until the context is ready. waitFor is the core: it sleeps on the loop, is woken by state
 * callbacks, by other callbacks that signal, or by its timer, and then tests the caller's
 * condition again. waitUntilReady applies it to a stream.
 */
#include "audio/pulse_linux.h"

#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>

namespace zp {

namespace {

void wake(pa_context * /*context*/, void *loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

// A context that has been terminated counts as failed too; one that is still connecting does not.
bool failed(pa_context *context)
{
    const pa_context_state_t state = pa_context_get_state(context);
    return !PA_CONTEXT_IS_GOOD(state);
}

} // namespace

std::unique_ptr<PulseConnection> PulseConnection::open(std::string &error)
{
    // Each early return below destroys this half-built connection, so the destructor has to cope
    // with null members.
    std::unique_ptr<PulseConnection> connection(new PulseConnection);
    connection->m_loop = pa_threaded_mainloop_new();
    if (!connection->m_loop) {
        error = "the sound server's client could not start";
        return nullptr;
    }
    connection->m_context =
        pa_context_new(pa_threaded_mainloop_get_api(connection->m_loop), "zorim-pelvar");
    if (!connection->m_context) {
        error = "the sound server's client could not start";
        return nullptr;
    }
    pa_context_set_state_callback(connection->m_context, wake, connection->m_loop);
    if (pa_context_connect(connection->m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        error =
            std::string("no sound server: ") + pa_strerror(pa_context_errno(connection->m_context));
        return nullptr;
    }
    // The thread starts only now, so the set-up above needed no lock; from here on it does.
    if (pa_threaded_mainloop_start(connection->m_loop) < 0) {
        error = "the sound server's client could not start";
        return nullptr;
    }
    // Declared after `connection`, so a failed return unlocks before the destructor stops the
    // thread. On success it still unlocks properly, as it keeps the loop's pointer and not the
    // connection's.
    const Lock lock(*connection);
    pa_context *context = connection->m_context;
    if (!connection->waitFor(
            [context] { return pa_context_get_state(context) == PA_CONTEXT_READY; }, kTimeoutMs)) {
        error = std::string("no sound server: ") + pa_strerror(pa_context_errno(context));
        return nullptr;
    }
    return connection;
}

PulseConnection::~PulseConnection()
{
    // The thread ends first: nothing of the context is then used from two threads at once.
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

bool PulseConnection::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    struct Timer {
        pa_threaded_mainloop *loop;
        bool expired = false;
    } timer{m_loop};
    // The wait below has no time limit of its own, so this timer provides the wake-up. For 5000 ms
    // it is set 5,000,000 microseconds ahead.
    pa_time_event *event = pa_context_rttime_new(
        m_context, pa_rtclock_now() + pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC,
        [](pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata) {
            auto *t = static_cast<Timer *>(userdata);
            t->expired = true;
            pa_threaded_mainloop_signal(t->loop, 0);
        },
        &timer);
    bool ok = true;
    // Tested before the first sleep, since the condition may already hold, and after each wake-up,
    // since a signal does not say what it was for. A condition that holds wins over an expired
    // timer.
    while (!done()) {
        if (timer.expired || failed(m_context)) {
            ok = false;
            break;
        }
        // Gives up the lock while sleeping and holds it again on return; this is where callbacks
        // get their chance to run.
        pa_threaded_mainloop_wait(m_loop);
    }
    // `timer` is on this stack, so the event must be gone before the function returns.
    if (event)
        pa_threaded_mainloop_get_api(m_loop)->time_free(event);
    return ok;
}

void PulseConnection::wakeOnStateChange(pa_stream *stream) const
{
    pa_stream_set_state_callback(
        stream,
        [](pa_stream *, void *loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
        },
        m_loop);
}

bool PulseConnection::waitUntilReady(pa_stream *stream)
{
    // The condition also ends on a failed stream, so that a refusal is not waited out for the
    // whole timeout. The second look at the state then tells ready from failed.
    return waitFor(
               [stream] {
                   const pa_stream_state_t state = pa_stream_get_state(stream);
                   return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
               },
               kTimeoutMs) &&
           pa_stream_get_state(stream) == PA_STREAM_READY;
}

} // namespace zp
