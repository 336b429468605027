/*
 * Turns the signals of a network reply into the phases connecting, sending, receiving and done,
 * with one timer re-armed on entering a phase and a second one running for the whole request. The
 * signal handlers move between phases through enter, which sets the matching limit. When either
 * timer fires, timedOut records the current phase as the failure and aborts the reply.
 */
#include "data/request_phases.h"

#include <QNetworkReply>

namespace zp {

RequestPhases::RequestPhases(QNetworkReply *reply, Clock &clock, RequestTimeouts timeouts,
                             QObject *parent)
    : QObject(parent), m_reply(reply), m_timer(clock.createTimer()),
      m_deadline(clock.createTimer()), m_timeouts(timeouts)
{
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &Timer::timeout, this, &RequestPhases::timedOut);
    m_deadline->setSingleShot(true);
    // Told as the phase it cuts short, as a phase's own time-out would be.
    connect(m_deadline.get(), &Timer::timeout, this, &RequestPhases::timedOut);
    if (m_timeouts.whole) {
        m_deadline->start(*m_timeouts.whole);
    }
    connect(reply, &QNetworkReply::encrypted, this, &RequestPhases::connected);
    connect(reply, &QNetworkReply::requestSent, this, &RequestPhases::requestWritten);
    connect(reply, &QNetworkReply::uploadProgress, this, &RequestPhases::uploaded);
    connect(reply, &QNetworkReply::metaDataChanged, this, &RequestPhases::answerActivity);
    connect(reply, &QNetworkReply::readyRead, this, &RequestPhases::answerActivity);
    connect(reply, &QNetworkReply::downloadProgress, this, &RequestPhases::answerActivity);
    connect(reply, &QNetworkReply::finished, this, [this] { enter(Phase::done); });
    enter(Phase::connecting);
}

bool RequestPhases::uploadPending() const
{
    // A total of 0 or below, as before the first report or for an unknown size, counts as nothing
    // pending; 300 of 1000 is pending.
    return m_total > 0 && m_sent < m_total;
}

void RequestPhases::connected()
{
    if (m_phase == Phase::connecting) {
        enter(Phase::sending);
    }
}

void RequestPhases::requestWritten()
{
    if (m_phase == Phase::done || m_answered) {
        return;
    }
    // With no body left to send, the wait for the answer begins; if it already has, its idle time
    // is not restarted here.
    if (uploadPending()) {
        connected();
    } else if (m_phase != Phase::receiving) {
        enter(Phase::receiving);
    }
}

void RequestPhases::uploaded(qint64 sent, qint64 total)
{
    m_sent = sent;
    m_total = total;
    // Zero bytes sent is no sign of a live connection, so the connect limit keeps running.
    if (m_phase == Phase::done || m_answered || sent <= 0) {
        return;
    }
    // 1000 of 1000 starts the wait for the answer; with an unknown total the phase stays at
    // sending until requestSent or the answer itself.
    if (total > 0 && sent >= total) {
        if (m_phase != Phase::receiving) {
            enter(Phase::receiving);
        }
    } else if (m_phase != Phase::sending) {
        // The send limit covers the whole body, so a progress report does not restart it.
        enter(Phase::sending);
    }
}

void RequestPhases::answerActivity()
{
    if (m_phase == Phase::done) {
        return;
    }
    // Every bit of the answer restarts the receive idle time.
    m_answered = true;
    enter(Phase::receiving);
}

void RequestPhases::enter(Phase phase)
{
    m_phase = phase;
    m_timer->stop();
    if (phase == Phase::done) {
        m_deadline->stop();
    }
    std::optional<std::chrono::milliseconds> limit;
    switch (phase) {
    case Phase::connecting:
        limit = m_timeouts.connect;
        break;
    case Phase::sending:
        limit = m_timeouts.send;
        break;
    case Phase::receiving:
        limit = m_timeouts.receive;
        break;
    case Phase::done:
        break;
    }
    // The timer was stopped above, so a phase without a limit, such as sending by default, runs
    // under the whole request's deadline alone.
    if (limit) {
        m_timer->start(*limit);
    }
}

void RequestPhases::timedOut()
{
    switch (m_phase) {
    case Phase::connecting:
        m_expired = FailureKind::connectionTimeout;
        break;
    case Phase::sending:
        m_expired = FailureKind::sendTimeout;
        break;
    case Phase::receiving:
        m_expired = FailureKind::receiveTimeout;
        break;
    case Phase::done:
        return;
    }
    // The failure and the done phase are set before abort(), because that emits finished and its
    // handlers may then ask expired().
    m_phase = Phase::done;
    m_timer->stop();
    m_deadline->stop();
    if (m_reply && m_reply->isRunning()) {
        m_reply->abort();
    }
}

} // namespace zp
