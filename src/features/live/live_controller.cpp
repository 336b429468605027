#include "features/live/live_controller.h"

#include "data/api_failure.h"

#include <exception>

namespace zp {

const QString LiveController::kSessionExpired =
    QStringLiteral("Your session expired. Sign out and sign in again.");

namespace {

// Once the marks are in, nothing may take them away or reopen the session.
bool disturbsMarks(const InterviewEvent &event)
{
    if (const auto *error = std::get_if<ServerError>(&event))
        return error->fatal;
    return std::holds_alternative<SessionStarted>(event) ||
           std::holds_alternative<SessionEnded>(event) ||
           std::holds_alternative<ConnectionClosed>(event);
}

// Words said: they belong to a running session, not to the wait before it or the marks after.
bool isSpeech(const InterviewEvent &event)
{
    return std::holds_alternative<InterviewerText>(event) ||
           std::holds_alternative<UserFinal>(event) || std::holds_alternative<UserPartial>(event);
}

} // namespace

LiveController::LiveController(Deps deps, QObject *parent)
    : QObject(parent), m_client(deps.source), m_clock(deps.clock), m_watch(deps.clock),
      m_ticker(deps.clock.createTimer()), m_startTimeout(deps.clock.createTimer())
{
    connect(m_ticker.get(), &Timer::timeout, this, &LiveController::notify);
    m_startTimeout->setSingleShot(true);
    connect(m_startTimeout.get(), &Timer::timeout, this, [this] {
        if (m_lifetime.ended() || m_state.phase != InterviewPhase::connecting)
            return;
        // The connection is given up: a start that comes later must not reopen the session.
        disconnect(m_subscription);
        if (m_client)
            m_client->dispose();
        m_client = nullptr;
        fail(QString::fromUtf8(api_failure::kSessionRefused));
    });
}

LiveController::~LiveController()
{
    dispose();
}

void LiveController::notify()
{
    if (!m_lifetime.ended())
        Q_EMIT changed();
}

QCoro::Task<void> LiveController::start()
{
    if (m_started || m_lifetime.ended() || !m_client)
        co_return;
    m_started = true;
    m_state.phase = InterviewPhase::connecting;
    m_state.failure.reset();
    notify();
    // Events are queued by the source, so none can arrive before this subscription.
    m_subscription =
        connect(m_client.data(), &InterviewSource::eventReceived, this, &LiveController::onEvent);

    const LifetimeGuard::Watch watch = m_lifetime.watch();
    std::exception_ptr error;
    try {
        co_await m_client->connectToServer();
    } catch (...) {
        error = std::current_exception();
    }
    if (watch.gone())
        co_return;
    if (error) {
        fail(friendlyConnectError(error));
        co_return;
    }
    if (m_state.phase == InterviewPhase::connecting)
        m_startTimeout->start(kStartTimeout);
}

void LiveController::end()
{
    if (m_lifetime.ended() || m_state.phase != InterviewPhase::live)
        return;
    if (m_client)
        m_client->requestEnd();
    enterEnding();
    notify();
}

void LiveController::dispose()
{
    if (m_lifetime.ended())
        return;
    m_lifetime.end();
    m_ticker->stop();
    m_startTimeout->stop();
    if (m_markingTimeout)
        m_markingTimeout->stop();
    disconnect(m_subscription);
    if (m_client)
        m_client->dispose();
    m_client = nullptr;
}

WaveMode waveModeOf(const LiveState &state)
{
    if (state.phase != InterviewPhase::live)
        return WaveMode::idle;
    if (state.roomState == QLatin1String("speaking"))
        return WaveMode::speaking;
    if (state.roomState == QLatin1String("thinking"))
        return WaveMode::thinking;
    if (state.roomState == QLatin1String("listening"))
        return WaveMode::listening;
    return WaveMode::idle;
}

WaveMode LiveController::waveMode() const
{
    return waveModeOf(m_state);
}

double LiveController::visualLevel() const
{
    if (!m_client)
        return 0.0;
    if (m_state.phase == InterviewPhase::live && m_state.roomState == QLatin1String("speaking")) {
        PcmStreamPlayer *player = m_client->player();
        return player ? player->level() : 0.0;
    }
    return m_client->micLevel();
}

void LiveController::onEvent(const InterviewEvent &event)
{
    if (m_lifetime.ended())
        return;
    if (m_state.phase == InterviewPhase::ended && disturbsMarks(event))
        return;
    if ((m_state.phase == InterviewPhase::connecting || m_state.phase == InterviewPhase::ended) &&
        isSpeech(event))
        return;
    m_failedInEvent = false;
    apply(event);
    // A failure has notified already.
    if (!m_failedInEvent)
        notify();
}

void LiveController::beginLive(const SessionStarted &started)
{
    m_state.panel = started.panel;
    m_state.targetMinutes = started.targetMinutes;
    m_state.phase = InterviewPhase::live;
    m_startTimeout->stop();
    m_ticker->setSingleShot(false);
    m_ticker->start(kTick);
}

void LiveController::setRoomState(const QString &state)
{
    m_state.roomState = state;
    if (state == QLatin1String("scoring") && m_state.phase == InterviewPhase::live)
        enterEnding();
}

void LiveController::enterEnding()
{
    m_state.phase = InterviewPhase::ending;
    // Marking needs no more of the candidate's voice; the socket stays open for the marks.
    if (m_client)
        m_client->stopCapture();
    if (m_markingTimeout)
        return;
    m_markingTimeout = m_clock.createTimer();
    m_markingTimeout->setSingleShot(true);
    connect(m_markingTimeout.get(), &Timer::timeout, this, [this] {
        if (!m_lifetime.ended())
            fail(markingTimeoutText());
    });
    m_markingTimeout->start(kMarkingTimeout);
}

void LiveController::applyServerError(const ServerError &error)
{
    if (error.fatal)
        fail(error.message);
    else
        m_state.notice = error.message;
}

void LiveController::applyClosed(const ConnectionClosed &closed)
{
    switch (m_state.phase) {
    case InterviewPhase::ended:
    case InterviewPhase::failed:
        return;
    case InterviewPhase::connecting:
        fail(closeTextWhileConnecting(closed));
        return;
    case InterviewPhase::live:
    case InterviewPhase::ending:
        fail(connectionLostText());
        return;
    }
}

void LiveController::applyEnded(const SessionEnded &ended)
{
    // The marks may come with no "scoring" before them: the microphone stops here too.
    if (m_client)
        m_client->stopCapture();
    if (m_markingTimeout)
        m_markingTimeout->stop();
    m_ticker->stop();
    m_watch.stop();
    m_state.ended = ended;
    m_state.phase = InterviewPhase::ended;
}

void LiveController::fail(const QString &text)
{
    if (m_lifetime.ended() || m_state.phase == InterviewPhase::ended)
        return;
    m_state.failure = text;
    m_state.phase = InterviewPhase::failed;
    m_ticker->stop();
    m_startTimeout->stop();
    m_watch.stop();
    if (m_client)
        m_client->stopCapture();
    m_failedInEvent = true;
    notify();
}

} // namespace zp
