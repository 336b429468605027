/*
 * Cleans microphone audio in 10 ms frames, with the played audio as reference. farEnd() resamples
 * playback into a queue whose head has a play time; process() gathers capture bytes, hands the
 * processor the reference that is due, then the capture frame, and returns the result. Without a
 * processor, reference audio is ignored and capture comes back as it was. Both methods change the
 * same queue without a lock, so they must not overlap.
 */
#include "echo_canceller.h"

#include "services/audio_module.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

// More than this much far-end audio waiting means the capture stopped; the oldest is dropped.
constexpr std::size_t kMaxFarSeconds = 2;

} // namespace

EchoCanceller::EchoCanceller(int captureRate, EchoOptions options)
    : m_rate(captureRate), m_frame(captureRate / 100), m_options(options)
{
    const AudioModule *audio = audioModule();
    if (!audio)
        return;
    m_apm = audio->makeEchoProcessor(captureRate, m_options.echoCancellation,
                                     m_options.noiseSuppression, m_options.automaticGain);
    if (!m_apm)
        return;
    m_in.resize(std::size_t(m_frame));
    m_out.resize(std::size_t(m_frame));
}

EchoCanceller::~EchoCanceller() = default;

void EchoCanceller::farEnd(std::span<const float> samples, int rate, std::optional<qint64> playAtUs)
{
    if (!m_apm || rate <= 0 || samples.empty())
        return;
    if (playAtUs) {
        // When the queue runs out: 160 samples at 16 kHz starting at 0 end at 10000 us, so audio
        // due at 15000 us gets 80 zeros before it. Audio due earlier than this end is simply
        // appended.
        const qint64 queuedEnd = m_farStartUs + qint64(m_far.size()) * 1000000 / m_rate;
        if (m_far.empty()) {
            m_farStartUs = *playAtUs;
        } else if (*playAtUs > queuedEnd) {
            // Silence between two bursts is part of the reference too.
            m_far.insert(m_far.end(), std::size_t((*playAtUs - queuedEnd) * m_rate / 1000000),
                         0.0f);
        }
    }
    // Linear interpolation is plenty for a reference signal.
    const double step = double(rate) / double(m_rate);
    // Position 0 is the previous chunk's last sample, so interpolation crosses the seam. From 24
    // to 16 kHz the step is 1.5: starting at 0, four samples are read at 0, 1.5 and 3, and 4.5
    // leaves phase 0.5.
    double pos = m_farPhase;
    float previous = m_farLast;
    const auto at = [&](std::ptrdiff_t i) { return i < 0 ? previous : samples[std::size_t(i)]; };
    while (pos < double(samples.size())) {
        const auto i = std::ptrdiff_t(std::floor(pos)) - 1;
        const double frac = pos - std::floor(pos);
        const float a = at(i);
        const float b = at(i + 1);
        m_far.push_back(float(a + (b - a) * frac));
        pos += step;
    }
    m_farPhase = pos - double(samples.size());
    m_farLast = samples.back();
    const std::size_t cap = kMaxFarSeconds * std::size_t(m_rate);
    while (m_far.size() > cap) {
        m_far.pop_front();
        m_farStartUs += 1000000 / m_rate;
    }
}

void EchoCanceller::feedFarEnd(std::optional<qint64> nowUs)
{
    if (m_far.size() < std::size_t(m_frame))
        return;
    if (nowUs && m_farStartUs > *nowUs)
        return;
    // m_in and m_out are scratch space here, so this must run before process() fills m_in with the
    // capture frame.
    std::copy_n(m_far.begin(), m_frame, m_in.begin());
    m_far.erase(m_far.begin(), m_far.begin() + m_frame);
    m_farStartUs += 10000;
    m_apm->farEnd(m_in.data(), m_out.data());
}

QByteArray EchoCanceller::process(const QByteArray &pcm, std::optional<qint64> nowUs)
{
    if (!m_apm)
        return pcm;
    m_captureRest.append(pcm);
    const qsizetype frameBytes = qsizetype(m_frame) * 2;
    QByteArray out;
    out.reserve(m_captureRest.size());
    qsizetype at = 0;
    for (; at + frameBytes <= m_captureRest.size(); at += frameBytes) {
        // Everything already heard by the time this frame was captured, a frame per frame.
        if (nowUs) {
            // With less than a frame queued, feedFarEnd() changes nothing, and only the count ends
            // the loop.
            for (int i = 0; i < 50 && !m_far.empty() && m_farStartUs <= *nowUs; ++i)
                feedFarEnd(nowUs);
        } else {
            feedFarEnd(std::nullopt);
        }
        const char *bytes = m_captureRest.constData() + at;
        for (int i = 0; i < m_frame; ++i) {
            const auto s =
                qint16(quint16(quint8(bytes[2 * i])) | quint16(quint8(bytes[2 * i + 1]) << 8));
            m_in[std::size_t(i)] = float(s) / 32768.0f;
        }
        if (!m_apm->capture(m_in.data(), m_out.data(), m_options.streamDelayMs))
            std::copy(m_in.begin(), m_in.end(), m_out.begin());
        for (int i = 0; i < m_frame; ++i) {
            const float v = std::clamp(m_out[std::size_t(i)], -1.0f, 1.0f);
            // A sample of 1.0 scales to 32768, one more than qint16 holds, hence the upper limit
            // of 32767.
            const auto s = qint16(std::lround(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
            out.append(char(s & 0xff));
            out.append(char((s >> 8) & 0xff));
        }
    }
    m_captureRest.remove(0, at);
    return out;
}

} // namespace zp
