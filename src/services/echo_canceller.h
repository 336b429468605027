#pragma once

#include <QByteArray>

#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zp {

class EchoProcessor;

struct EchoOptions {
    bool echoCancellation = true;
    bool noiseSuppression = true;
    // Off in a live session: what goes up keeps the microphone's own level.
    bool automaticGain = false;
    // Time from a far-end frame being given to its echo reaching the capture; the canceller
    // also searches for the delay itself.
    int streamDelayMs = 40;
};

// Echo cancellation, noise suppression and, when asked, gain for the live session's microphone (Qt
// has none), with the panel's voice as the far-end reference. Capture rates other than 8, 16, 32
// and 48 kHz pass through untouched.
class EchoCanceller final {
public:
    explicit EchoCanceller(int captureRate, EchoOptions options = {});
    ~EchoCanceller();
    EchoCanceller(const EchoCanceller &) = delete;
    EchoCanceller &operator=(const EchoCanceller &) = delete;

    [[nodiscard]] bool active() const { return m_apm != nullptr; }
    [[nodiscard]] int captureRate() const { return m_rate; }

    // Far-end audio at its own rate (resampled to the capture rate), and when it starts to
    // play on the same clock as process() is given; without times, a frame per frame.
    void farEnd(std::span<const float> samples, int rate,
                std::optional<qint64> playAtUs = std::nullopt);
    // s16le capture in any chunk size; gives back whole 10 ms frames processed, in order.
    [[nodiscard]] QByteArray process(const QByteArray &pcm,
                                     std::optional<qint64> nowUs = std::nullopt);

private:
    void feedFarEnd(std::optional<qint64> nowUs);

    int m_rate;
    int m_frame; // samples in 10 ms
    EchoOptions m_options;
    std::unique_ptr<EchoProcessor> m_apm;
    std::deque<float> m_far;
    qint64 m_farStartUs = 0; // when the head of m_far plays
    double m_farPhase = 0.0;
    float m_farLast = 0.0f;
    QByteArray m_captureRest;
    std::vector<float> m_in;
    std::vector<float> m_out;
};

} // namespace zp
