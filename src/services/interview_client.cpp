/*
 * Runs one live session over a WebSocket. connectToServer waits for the handshake, after which
 * text messages go through the parser into handle and binary ones to the player. A SessionStarted
 * event opens the player and starts runCapture, whose microphone chunks go back up the same
 * socket, cleaned against the played audio when clean capture is on. Session events reach the
 * owner through post, which queues them. m_closed stops sending, m_eventsClosed stops delivery,
 * and m_captureGeneration tells a suspended capture start that it was overtaken.
 */
#include "interview_client.h"

#include "core/async.h"
#include "data/api_exception.h"
#include "data/api_failure.h"
#include "services/audio_math.h"

#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QSslError>
#include <QWebSocket>

#include <QCoroSignal>

#include <string>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcLive, "zp.live")

const QString kMicPermission =
    QStringLiteral("Microphone permission was denied. Enable it in system settings.");

} // namespace

QString InterviewClient::tooLargeText()
{
    return QStringLiteral("The server sent more than a live session can take at once. Please "
                          "try again in a moment, or contact support if it keeps happening.");
}

InterviewClient::InterviewClient(QUrl address, std::optional<QString> token,
                                 InterviewClientOptions options, QObject *parent)
    : DiscussionSource(parent), m_address(std::move(address)), m_token(std::move(token)),
      m_options(std::move(options))
{
    // The option has a default, but a caller can still pass null, and onText calls the pointer
    // unchecked.
    if (!m_options.parser)
        m_options.parser = parseInterviewEvent;
    m_recorder = m_options.recorder ? m_options.recorder() : makeMicrophone();
}

InterviewClient::~InterviewClient()
{
    // Ended before teardown, which may resume a waiting connectToServer: that coroutine has to
    // find its watch gone.
    m_lifetime.end();
    teardown();
}

QCoro::Task<void> InterviewClient::connectToServer()
{
    // One connect per object: m_socket stays set after a failed handshake, so a retry needs a new
    // client.
    if (m_socket || m_lifetime.ended())
        throw ApiException(QString::fromUtf8(api_failure::kSessionRefused));
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    QNetworkRequest request(m_address);
    if (m_token)
        request.setRawHeader("Authorization", "Bearer " + m_token->toUtf8());
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A message can arrive in many frames, so the frame cap alone would not bound what is held in
    // memory.
    m_socket->setMaxAllowedIncomingMessageSize(kMaxIncomingBytes);
    m_socket->setMaxAllowedIncomingFrameSize(kMaxIncomingBytes);
    // Set before open, so that the first outcome, whichever signal brings it, is taken as the
    // handshake's.
    m_handshakePending = true;
    connect(m_socket, &QWebSocket::connected, this, [this] { finishHandshake(true, {}); });
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &InterviewClient::onSocketError);
    connect(m_socket, &QWebSocket::disconnected, this, &InterviewClient::onDisconnected);
    // The verdict is kept for onSocketError, which words the failure by it. The errors are not
    // ignored here, so Qt still fails the connection.
    m_certificate = api_failure::CertificateVerdict::accepted;
    connect(m_socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        m_certificate = api_failure::weighCertificate(errors);
    });
    m_handshakeTimer = (m_options.clock ? *m_options.clock : Clock::system()).createTimer();
    m_handshakeTimer->setSingleShot(true);
    // The network is there (the connection was taken); the server is what does not answer.
    connect(m_handshakeTimer.get(), &Timer::timeout, this,
            [this] { finishHandshake(false, QString::fromUtf8(api_failure::kTooSlow)); });
    m_handshakeTimer->start(m_options.handshakeTimeout);
    m_socket->open(request);

    // Resumed by finishHandshake, whether the cause was success, a socket error, a disconnect, the
    // time-out or teardown.
    const auto [ok, failure] = co_await qCoro(this, &InterviewClient::handshakeFinished);
    if (watch.gone())
        co_return;
    // The failure travels as display text, so the offline case is recognised by comparing it with
    // kOffline.
    if (!ok)
        throw ApiException(failure, std::nullopt,
                           failure == QString::fromUtf8(api_failure::kOffline));
}

void InterviewClient::finishHandshake(bool ok, const QString &failure)
{
    // Several signals can report the same attempt; the first one settles it and the rest return
    // here.
    if (!m_handshakePending)
        return;
    m_handshakePending = false;
    if (m_handshakeTimer)
        m_handshakeTimer->stop();
    if (ok) {
        // Connected here and not after the co_await, so a message right behind the handshake is
        // not missed.
        listen();
    } else if (m_socket) {
        // Nothing of a failed connection is listened to.
        disconnect(m_socket, nullptr, this, nullptr);
        // abort can emit disconnected. With the handshake no longer pending, onDisconnected would
        // post a ConnectionClosed on top of the failure, hence the disconnect first.
        m_socket->abort();
    }
    Q_EMIT handshakeFinished(ok, failure);
}

void InterviewClient::listen()
{
    m_listening = true;
    connect(m_socket, &QWebSocket::textMessageReceived, this, &InterviewClient::onText);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &InterviewClient::onBinary);
}

void InterviewClient::onSocketError(QAbstractSocket::SocketError error)
{
    const QString text =
        friendlyConnectError(error, m_socket ? m_socket->errorString() : QString(), m_certificate);
    // Before the handshake is settled an error is thrown to the caller of connectToServer;
    // afterwards it becomes a ConnectionClosed event without a code.
    if (m_handshakePending) {
        finishHandshake(false, text);
        return;
    }
    closing(std::nullopt, text);
}

void InterviewClient::onDisconnected()
{
    if (m_handshakePending) {
        finishHandshake(false, QString::fromUtf8(api_failure::kOffline));
        return;
    }
    const int code = int(m_socket->closeCode());
    // A normal close, 1000, is passed on as 1000; a connection that just dropped, 1006, is passed
    // on as no code.
    std::optional<int> kept;
    // "No status" and "abnormal closure" are Qt's names for a close without a code.
    if (code != QWebSocketProtocol::CloseCodeMissingStatusCode &&
        code != QWebSocketProtocol::CloseCodeAbnormalDisconnection)
        kept = code;
    // A close for a fault in the frames carries Qt's own English words (a close frame too short,
    // a close code out of range, text that is not UTF-8), or a server's protocol complaint:
    // neither is for the candidate, who is told the session's own texts. A message past the cap
    // has ours.
    QString reason;
    if (code == QWebSocketProtocol::CloseCodeTooMuchData) {
        reason = tooLargeText();
    } else if (code != QWebSocketProtocol::CloseCodeProtocolError &&
               code != QWebSocketProtocol::CloseCodeDatatypeNotSupported &&
               code != QWebSocketProtocol::CloseCodeWrongDatatype) {
        reason = m_socket->closeReason();
    }
    closing(kept, reason.isEmpty() ? std::nullopt : std::optional<QString>(reason));
}

void InterviewClient::closing(std::optional<int> code, std::optional<QString> reason)
{
    // An error and the disconnect after it both lead here; the first one's text is the one
    // delivered. The socket itself is kept until teardown.
    if (m_closed)
        return;
    m_closed = true;
    stopCapture();
    post(ConnectionClosed{code, std::move(reason)});
}

void InterviewClient::onText(const QString &text)
{
    std::optional<InterviewEvent> event;
    try {
        // A bad message costs only itself: it is logged and dropped, and the session goes on.
        event = m_options.parser(jsonread::parse(text.toStdString(), "live message"));
    } catch (const JsonParseError &error) {
        qCDebug(lcLive) << "dropped a message that is not JSON:" << error.what();
        return;
    }
    if (!event) {
        qCDebug(lcLive) << "dropped a message the parser refused";
        return;
    }
    handle(std::move(*event));
}

void InterviewClient::handle(InterviewEvent event)
{
    // Acts on the event first and posts it last, so by the time SessionStarted is delivered the
    // player exists. Where audio cannot start, a fatal ServerError is posted in its place.
    if (auto *started = std::get_if<SessionStarted>(&event)) {
        const auto inRange = [](int rate) { return rate >= kMinRate && rate <= kMaxRate; };
        if (!inRange(started->inputSampleRate) || !inRange(started->outputSampleRate)) {
            qCWarning(lcLive) << "refused sample rates" << started->inputSampleRate
                              << started->outputSampleRate;
            stopCapture();
            post(ServerError{QStringLiteral("audio_rate"),
                             QString::fromUtf8(api_failure::kSessionRefused), true});
            return;
        }
        // A repeated SessionStarted keeps the first player, even if it names another output rate.
        // openPlayer has already posted its own error when it fails.
        if (!m_player && !openPlayer(started->outputSampleRate))
            return;
        if (!m_captureStarted && !m_closed) {
            m_captureStarted = true;
            // Set before the recorder runs, so a stopCapture during the permission wait also
            // reaches the recorder. The generation is passed by value for runCapture to compare
            // after each wait.
            m_capturing = true;
            startDetached(runCapture(started->inputSampleRate, m_captureGeneration), lcLive(),
                          "starting the microphone");
        }
    } else if (const auto *state = std::get_if<StateChanged>(&event)) {
        // Marking has begun: the candidate's microphone is not streamed any more.
        if (state->state == QLatin1String("scoring"))
            stopCapture();
    } else if (std::holds_alternative<SessionEnded>(event)) {
        // The marks end the session, whether or not "scoring" came first.
        stopCapture();
    } else if (const auto *error = std::get_if<ServerError>(&event)) {
        if (error->fatal)
            stopCapture();
    }
    post(std::move(event));
}

bool InterviewClient::openPlayer(int rate)
{
    PcmPlayerOptions options;
    options.output = m_options.output;
    options.onPlayed = [this, rate](std::span<const float> samples) {
        // m_player is still null while start runs below, and m_echo exists only once clean capture
        // has begun; until then there is nothing to feed.
        if (!m_echo || !m_player)
            return;
        // The start is reckoned back from the end of what is scheduled: 480 samples at 24000 Hz
        // last 20000 µs, so an end at 500000 gives a start at 480000.
        const qint64 startUs =
            m_player->scheduledUntilUs() - qint64(samples.size()) * 1000000 / rate;
        m_echo->farEnd(samples, rate, startUs);
    };
    auto player = std::make_unique<PcmStreamPlayer>(rate, std::move(options), this);
    try {
        player->start();
    } catch (const AudioOutputError &error) {
        stopCapture();
        post(ServerError{QStringLiteral("audio_output"), error.message(), true});
        return false;
    }
    // Kept only after start succeeded, so a failure leaves m_player null.
    m_player = std::move(player);
    return true;
}

void InterviewClient::onBinary(const QByteArray &bytes)
{
    // Audio that comes before SessionStarted has no player and is dropped.
    if (m_player)
        m_player->enqueue(bytes);
}

QCoro::Task<void> InterviewClient::runCapture(int sampleRate, quint64 generation)
{
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    // The order matters: watch.gone() comes first because the other two read members, which a
    // destroyed object no longer has.
    const auto stale = [&] {
        return watch.gone() || m_captureGeneration != generation || !m_recorder;
    };
    try {
        const bool allowed = co_await m_recorder->hasPermission();
        if (stale())
            co_return;
        if (!allowed) {
            m_capturing = false;
            post(ServerError{QStringLiteral("mic_permission"), kMicPermission, true});
            co_return;
        }
        co_await m_recorder->start(MicSettings{sampleRate, 1});
        // Gone and stale part ways here. A gone object must not be touched, but a live one whose
        // capture was stopped during the wait has to stop the recorder that has just started.
        if (watch.gone())
            co_return;
        if (stale()) {
            if (m_recorder)
                m_recorder->stop();
            co_return;
        }
        // Made before the chunks are connected, so the first one is already processed.
        if (m_options.cleanCapture)
            m_echo = std::make_unique<EchoCanceller>(sampleRate);
        m_chunks = connect(m_recorder.get(), &MicRecorder::chunk, this, &InterviewClient::onChunk);
    } catch (const std::exception &error) {
        // A failure of a start that was already overtaken is not reported.
        if (stale())
            co_return;
        m_capturing = false;
        post(ServerError{QStringLiteral("mic_failed"),
                         QStringLiteral("Could not start the microphone: ") +
                             QString::fromUtf8(error.what()),
                         true});
    }
}

void InterviewClient::onChunk(const QByteArray &pcm)
{
    // Measured before the check below, so the level follows the microphone even when nothing can
    // be sent.
    m_micLevel = rmsToLevel(pcm16Rms(pcm));
    if (m_closed || !m_socket || !m_listening)
        return;
    const QByteArray up =
        m_echo ? m_echo->process(pcm, m_player ? std::optional<qint64>(m_player->clockUs())
                                               : std::nullopt)
               : pcm;
    if (!up.isEmpty())
        m_socket->sendBinaryMessage(up);
}

void InterviewClient::stopCapture()
{
    // Makes a runCapture that is still waiting stale. m_captureStarted stays set, so capture does
    // not start again on this connection.
    ++m_captureGeneration;
    if (m_chunks)
        disconnect(m_chunks);
    m_chunks = {};
    m_micLevel = 0.0;
    if (m_capturing && m_recorder)
        m_recorder->stop();
    m_capturing = false;
}

void InterviewClient::sendType(const char *type)
{
    if (m_closed || !m_socket || !m_listening)
        return;
    // The type goes into the JSON unescaped, so it must be a plain word: "end" gives
    // {"type":"end"}.
    m_socket->sendTextMessage(QStringLiteral("{\"type\":\"%1\"}").arg(QLatin1String(type)));
}

void InterviewClient::requestEnd()
{
    if (m_closed)
        return;
    sendType("end");
    stopCapture();
}

void InterviewClient::done()
{
    sendType("done");
}

void InterviewClient::raiseHand()
{
    sendType("raise_hand");
}

void InterviewClient::post(InterviewEvent event)
{
    if (m_eventsClosed)
        return;
    // The flag is tested again on delivery because dispose may come between queuing and the event
    // loop's turn.
    QMetaObject::invokeMethod(
        this,
        [this, event = std::move(event)] {
            if (!m_eventsClosed)
                Q_EMIT eventReceived(event);
        },
        Qt::QueuedConnection);
}

void InterviewClient::teardown()
{
    m_closed = true;
    stopCapture();
    if (m_socket) {
        // Cut first, so that closing on purpose does not come back through onDisconnected.
        disconnect(m_socket, nullptr, this, nullptr);
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->close();
        else
            m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    if (m_player)
        m_player->dispose();
    // Unconditional, unlike in stopCapture, which stops the recorder only while m_capturing is
    // set.
    if (m_recorder)
        m_recorder->stop();
    m_eventsClosed = true;
    // A connect still waiting resumes now, while this object is alive, and returns.
    finishHandshake(false, QString::fromUtf8(api_failure::kOffline));
}

void InterviewClient::dispose()
{
    // A second call does nothing. After the first, deleteLater brings the destructor, which runs
    // teardown again with m_socket already null.
    if (m_lifetime.ended())
        return;
    m_lifetime.end();
    teardown();
    deleteLater();
}

} // namespace zp
