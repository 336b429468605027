#pragma once

#include "core/clock.h"
#include "data/api_failure.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkReply;

namespace zp {

// The time-outs of one request; none means that phase may take as long as it likes. Beside the
// three phases, the whole request has a deadline that no activity restarts, so an answer that
// trickles a byte now and then still ends.
struct RequestTimeouts {
    std::optional<std::chrono::milliseconds> connect = std::chrono::seconds(8);
    std::optional<std::chrono::milliseconds> send;
    std::optional<std::chrono::milliseconds> receive = std::chrono::seconds(30);
    std::optional<std::chrono::milliseconds> whole = std::chrono::seconds(120);
};

// Watches one reply through its phases and aborts it when a phase runs out of time.
// Qt offers a single inactivity timer per request; the failure mapping needs to know whether
// the connection, the upload or the answer was too slow, so each phase has its own timer:
// connect until the first sign of a live connection, send until the body is out, and receive
// as an idle time that every bit of the answer restarts. The deadline of the whole request runs
// beside them.
class RequestPhases final : public QObject {
    Q_OBJECT
public:
    RequestPhases(QNetworkReply *reply, Clock &clock, RequestTimeouts timeouts,
                  QObject *parent = nullptr);

    // The phase whose time-out aborted the reply, if one did.
    [[nodiscard]] std::optional<FailureKind> expired() const { return m_expired; }

private:
    enum class Phase { connecting, sending, receiving, done };

    void connected();
    void requestWritten();
    void uploaded(qint64 sent, qint64 total);
    [[nodiscard]] bool uploadPending() const;
    void answerActivity();
    void enter(Phase phase);
    void timedOut();

    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<Timer> m_timer;
    std::unique_ptr<Timer> m_deadline;
    RequestTimeouts m_timeouts;
    Phase m_phase = Phase::connecting;
    bool m_answered = false;
    qint64 m_sent = 0;
    qint64 m_total = 0;
    std::optional<FailureKind> m_expired;
};

} // namespace zp
