#pragma once

#include "core/clock.h"
#include "core/lifetime_guard.h"
#include "data/api_failure.h"
#include "services/echo_canceller.h"
#include "services/interview_source.h"
#include "services/mic_recorder.h"
#include "services/pcm_output.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QWebSocket;

namespace zp {

struct InterviewClientOptions {
    InterviewParser parser = parseInterviewEvent; // the discussion gives parseDiscussionEvent
    MicRecorderFactory recorder;                  // empty: the microphone
    PcmOutputFactory output;                      // empty: the speakers
    // Echo cancellation and noise suppression on what goes up (the panel's voice as the
    // reference), never gain; off, the microphone's bytes go up untouched.
    bool cleanCapture = true;
    // A server that accepts the connection and never completes the handshake.
    std::chrono::milliseconds handshakeTimeout{30000};
    Clock *clock = nullptr; // of the handshake's time-out; none: the system clock
};

// The one client of both live sessions: one WebSocket, the microphone up as raw PCM, the
// panel's voice down through a PcmStreamPlayer, the server's messages as typed events.
class InterviewClient final : public DiscussionSource {
    Q_OBJECT
public:
    // Live audio outside this range is refused: the player's pieces and windows divide it.
    static constexpr int kMinRate = PcmStreamPlayer::kMinRate;
    static constexpr int kMaxRate = PcmStreamPlayer::kMaxRate;
    // The server's events are a few kB and its audio comes in short frames; the marks of a
    // long interview stay far below this. Qt's own cap is 2 GiB, held whole in memory.
    static constexpr quint64 kMaxIncomingBytes = 4 * 1024 * 1024;

    // The close reason when a message past the cap ended the connection.
    [[nodiscard]] static QString tooLargeText();

    InterviewClient(QUrl address, std::optional<QString> token, InterviewClientOptions options = {},
                    QObject *parent = nullptr);
    ~InterviewClient() override;

    [[nodiscard]] QCoro::Task<void> connectToServer() override;
    void requestEnd() override;
    void stopCapture() override;
    void dispose() override;
    void done() override;
    void raiseHand() override;
    [[nodiscard]] double micLevel() const override { return m_micLevel; }
    [[nodiscard]] PcmStreamPlayer *player() const override { return m_player.get(); }

    [[nodiscard]] bool isClosed() const { return m_closed; }
    [[nodiscard]] bool isCapturing() const { return m_capturing; }

Q_SIGNALS:
    // Fired once per connect: whether the handshake completed, and the text to show if not.
    void handshakeFinished(bool ok, const QString &failure);

private:
    void finishHandshake(bool ok, const QString &failure);
    void listen();
    void onText(const QString &text);
    void onBinary(const QByteArray &bytes);
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void closing(std::optional<int> code, std::optional<QString> reason);
    void handle(InterviewEvent event);
    [[nodiscard]] bool openPlayer(int rate);
    [[nodiscard]] QCoro::Task<void> runCapture(int sampleRate, quint64 generation);
    void onChunk(const QByteArray &pcm);
    void post(InterviewEvent event);
    void sendType(const char *type);
    void teardown();

    QUrl m_address;
    std::optional<QString> m_token;
    InterviewClientOptions m_options;
    std::unique_ptr<MicRecorder> m_recorder;
    std::unique_ptr<PcmStreamPlayer> m_player;
    std::unique_ptr<EchoCanceller> m_echo;
    QWebSocket *m_socket = nullptr;
    std::unique_ptr<Timer> m_handshakeTimer;
    QMetaObject::Connection m_chunks;
    bool m_handshakePending = false;
    bool m_listening = false;
    api_failure::CertificateVerdict m_certificate = api_failure::CertificateVerdict::accepted;
    bool m_closed = false;
    LifetimeGuard m_lifetime;
    bool m_eventsClosed = false;
    bool m_captureStarted = false; // once per connection, even if a second "session_started" comes
    bool m_capturing = false;
    quint64 m_captureGeneration = 0;
    double m_micLevel = 0.0;
};

} // namespace zp
