#pragma once

#include "services/pcm_output.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace zp {

// The audio output could not be opened; the message is for the candidate.
class AudioOutputError final : public std::exception {
public:
    explicit AudioOutputError(int code);
    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    [[nodiscard]] int code() const noexcept { return m_code; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

private:
    int m_code;
    QString m_message;
    QByteArray m_utf8;
};

struct PcmPlayerOptions {
    PcmOutputFactory output;         // empty: the speakers
    std::function<qint64()> clockUs; // empty: a stopwatch started with the player
    bool ownTimer = true;            // false: the caller drives releaseTick()
    // Every piece handed to the output, as floats (the echo canceller's far-end reference).
    std::function<void(std::span<const float>)> onPlayed;
};

// Plays raw s16le mono chunks through the platform output, paced by its own clock, and keeps a
// loudness timeline of what was released so a visualiser can ask how loud "now" is.
class PcmStreamPlayer final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLeadMs = 900;
    static constexpr int kLookBackMs = 70;
    static constexpr int kTickMs = 25;
    static constexpr int kBufferMs = 4000;
    static constexpr int kStartThresholdMs = 60;
    // A server that sends faster than real time must not grow the queue without end.
    static constexpr int kMaxQueuedSeconds = 30;
    static constexpr int kMinRate = 8000;
    static constexpr int kMaxRate = 48000;

    // The rate must lie within kMinRate..kMaxRate (std::invalid_argument otherwise): the pieces
    // and loudness windows are fractions of it.
    explicit PcmStreamPlayer(int sampleRate, PcmPlayerOptions options = {},
                             QObject *parent = nullptr);
    ~PcmStreamPlayer() override;

    [[nodiscard]] int sampleRate() const { return m_rate; }

    // Opens the output once; throws AudioOutputError and then keeps neither output nor timer.
    void start();
    void enqueue(const QByteArray &bytes);
    [[nodiscard]] double level();
    void flush();
    void dispose();

    // One tick of the release timer.
    void releaseTick();

    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] qint64 scheduledUntilUs() const { return m_scheduledUntil; }
    [[nodiscard]] qint64 queuedSamples() const { return m_queuedSamples; }
    [[nodiscard]] qint64 clockUs() const { return m_clock(); }

private:
    struct Piece {
        std::shared_ptr<const std::vector<float>> samples;
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    struct AmpPoint {
        qint64 at = 0;
        double level = 0.0;
    };

    void addPoints(const float *samples, std::size_t n);
    void trimQueue();

    int m_rate;
    PcmPlayerOptions m_options;
    std::function<qint64()> m_clock;
    std::unique_ptr<PcmOutput> m_output;
    QTimer *m_timer = nullptr;
    bool m_started = false;
    std::deque<Piece> m_queue;
    qint64 m_queuedSamples = 0;
    std::deque<AmpPoint> m_timeline;
    qint64 m_scheduledUntil = 0;
    std::optional<char> m_carry;
};

} // namespace zp
