#pragma once

#include "core/clock.h"
#include "core/lifetime_guard.h"
#include "core/stopwatch.h"
#include "features/live/wave_mode.h"
#include "services/interview_source.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace zp {

// The phase of both live sessions.
enum class InterviewPhase { connecting, live, ending, ended, failed };

// What both live sessions know between two events; their pages are drawn from it.
struct LiveState {
    InterviewPhase phase = InterviewPhase::connecting;
    QString roomState = QStringLiteral("idle");
    QList<Persona> panel;
    double targetMinutes = 0.0;
    QString partial;
    std::optional<QString> failure;
    std::optional<QString> notice;
    std::optional<SessionEnded> ended;
};

// The wave follows the room only while live.
[[nodiscard]] WaveMode waveModeOf(const LiveState &state);

// The life both live-session controllers share: the phase, the 1 s ticker, the marking
// time-out, failing, and a dispose after which nothing notifies. Each event of the source is
// handed to apply(); the subclass keeps its own state with the helpers below.
class LiveController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kTick{1};
    // The server marks in well under a minute; past this the candidate is not kept waiting.
    static constexpr std::chrono::seconds kMarkingTimeout{200};
    // The server starts a session at once after the handshake; one that has not started by
    // then is not going to, and the candidate is not left on the connecting page.
    static constexpr std::chrono::seconds kStartTimeout{30};

    // The collaborators: the source is the controller's, and dispose() closes it; the clock is
    // borrowed and must outlive the controller.
    template <class Source> struct DepsOf {
        Source *source;
        Clock &clock;
    };
    using Deps = DepsOf<InterviewSource>;

    ~LiveController() override;

    // Subscribes to the source's events, then opens its connection; a failure to connect fails
    // the session with the text to show. Runs once.
    [[nodiscard]] QCoro::Task<void> start();
    // Only while live: asks the server to end and waits for the marks.
    void end();
    // Nothing notifies afterwards; the source is closed and deletes itself.
    void dispose();

    [[nodiscard]] const LiveState &liveState() const { return m_state; }
    [[nodiscard]] InterviewPhase phase() const { return m_state.phase; }
    [[nodiscard]] const QString &roomState() const { return m_state.roomState; }
    [[nodiscard]] const QList<Persona> &panel() const { return m_state.panel; }
    [[nodiscard]] double targetMinutes() const { return m_state.targetMinutes; }
    [[nodiscard]] const QString &partial() const { return m_state.partial; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_state.failure; }
    [[nodiscard]] const std::optional<QString> &notice() const { return m_state.notice; }
    [[nodiscard]] const std::optional<SessionEnded> &ended() const { return m_state.ended; }
    [[nodiscard]] std::chrono::milliseconds elapsed() const { return m_watch.elapsed(); }
    [[nodiscard]] bool isDisposed() const { return m_lifetime.ended(); }

    [[nodiscard]] WaveMode waveMode() const;
    // 0..1: the panel's voice while it speaks, else the microphone.
    [[nodiscard]] double visualLevel() const;

Q_SIGNALS:
    void changed();

protected:
    LiveController(Deps deps, QObject *parent);

    virtual void apply(const InterviewEvent &event) = 0;
    // The close text while connecting, by code and reason.
    [[nodiscard]] virtual QString
    closeTextWhileConnecting(const ConnectionClosed &closed) const = 0;
    [[nodiscard]] virtual QString connectionLostText() const = 0;
    [[nodiscard]] virtual QString markingTimeoutText() const = 0;

    void notify();
    // The panel and target from the event; live, with the ticker running.
    void beginLive(const SessionStarted &started);
    // Sets the room state; "scoring" while live enters the ending phase.
    void setRoomState(const QString &state);
    void setPartial(QString text) { m_state.partial = std::move(text); }
    void clearNotice() { m_state.notice.reset(); }
    void applyServerError(const ServerError &error);
    void applyClosed(const ConnectionClosed &closed);
    void applyEnded(const SessionEnded &ended);
    void fail(const QString &text);

    [[nodiscard]] Clock &clock() const { return m_clock; }
    // The stopwatch that elapsed() reads; stopped when the session ends or fails.
    [[nodiscard]] Stopwatch &watch() { return m_watch; }
    [[nodiscard]] InterviewSource *client() const { return m_client.data(); }

    static const QString kSessionExpired;

private:
    void onEvent(const InterviewEvent &event);
    void enterEnding();

    QPointer<InterviewSource> m_client;
    Clock &m_clock;
    LiveState m_state;
    Stopwatch m_watch;
    std::unique_ptr<Timer> m_ticker;
    std::unique_ptr<Timer> m_markingTimeout; // made once, on the first entry into ending
    std::unique_ptr<Timer> m_startTimeout;   // from the handshake to "session_started"
    QMetaObject::Connection m_subscription;
    bool m_started = false;
    bool m_failedInEvent = false;
    LifetimeGuard m_lifetime;
};

} // namespace zp
