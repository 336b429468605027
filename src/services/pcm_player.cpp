/*
 * Turns s16le chunks into float samples and hands them to the output a little ahead of the clock.
 * enqueue() fills the queue, releaseTick() empties it piece by piece until the schedule is far
 * enough ahead, and addPoints() advances that schedule while it records the loudness that level()
 * reads. start() opens the output that the released pieces go to. flush() resets the queue,
 * schedule, timeline and carried byte together.
 */
#include "pcm_player.h"

#include "services/audio_math.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zp {

AudioOutputError::AudioOutputError(int code)
    : m_code(code),
      m_message(
          code == PcmOutput::kNoSoundServer
              ? QStringLiteral("The sound system is not running, so nothing can be played.")
              : QStringLiteral("Could not open the audio output device (code %1).").arg(code)),
      m_utf8(m_message.toUtf8())
{}

PcmStreamPlayer::PcmStreamPlayer(int sampleRate, PcmPlayerOptions options, QObject *parent)
    : QObject(parent), m_rate(sampleRate), m_options(std::move(options))
{
    if (sampleRate < kMinRate || sampleRate > kMaxRate)
        throw std::invalid_argument("PCM sample rate out of range");
    if (m_options.clockUs) {
        m_clock = m_options.clockUs;
    } else {
        auto watch = std::make_shared<QElapsedTimer>();
        watch->start();
        m_clock = [watch] { return watch->nsecsElapsed() / 1000; };
    }
    if (!m_options.output)
        m_options.output = [] { return makeSpeakerOutput(); };
}

PcmStreamPlayer::~PcmStreamPlayer()
{
    dispose();
}

void PcmStreamPlayer::start()
{
    if (m_started)
        return;
    std::unique_ptr<PcmOutput> output = m_options.output();
    // A factory that yields no output is reported as code -1. The members are set only after
    // success, so a failed start can be tried again.
    const int code = output ? output->init(kBufferMs, kStartThresholdMs, 1, m_rate) : -1;
    if (code != 0)
        throw AudioOutputError(code);
    m_output = std::move(output);
    m_started = true;
    if (m_options.ownTimer) {
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(kTickMs);
        connect(m_timer, &QTimer::timeout, this, &PcmStreamPlayer::releaseTick);
        m_timer->start();
    }
}

void PcmStreamPlayer::enqueue(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    QByteArray joined = bytes;
    if (m_carry) {
        joined.prepend(*m_carry);
        m_carry.reset();
    }
    // A sample is two bytes, so an odd last byte waits for the next chunk: 5 bytes give two
    // samples and a carry, and 3 more then give another two.
    if (joined.size() % 2 != 0) {
        m_carry = joined.back();
        joined.chop(1);
    }
    if (joined.isEmpty())
        return;
    auto samples = std::make_shared<const std::vector<float>>(pcm16ToFloat32(joined));
    const std::size_t n = samples->size();
    m_queue.push_back({std::move(samples), 0, n});
    m_queuedSamples += qint64(n);
    trimQueue();
}

// Drops the oldest samples beyond the cap. At 16000 Hz the cap is 480000, so with 490000 queued
// and a head of 4000 the whole head goes, then 6000 more from the pieces behind it.
void PcmStreamPlayer::trimQueue()
{
    const qint64 cap = qint64(m_rate) * kMaxQueuedSeconds;
    while (m_queuedSamples > cap && !m_queue.empty()) {
        Piece &head = m_queue.front();
        const qint64 excess = m_queuedSamples - cap;
        if (qint64(head.size) <= excess) {
            m_queuedSamples -= qint64(head.size);
            m_queue.pop_front();
        } else {
            // The sample buffer is const and may be shared, so a partial drop only moves the start
            // of the view.
            head.offset += std::size_t(excess);
            head.size -= std::size_t(excess);
            m_queuedSamples -= excess;
        }
    }
}

void PcmStreamPlayer::releaseTick()
{
    if (m_output)
        m_output->pump();
    // A fifth of a second: 3200 samples at 16000 Hz.
    const std::size_t piece = std::size_t(m_rate / 5);
    while (!m_queue.empty()) {
        const qint64 lead = m_scheduledUntil - m_clock();
        // The lead is tested before each piece, so a lead of 899 ms still lets a 200 ms piece
        // through and ends at 1099 ms.
        if (lead / 1000 >= kMaxLeadMs)
            break;
        Piece head = m_queue.front();
        m_queue.pop_front();
        if (head.size > piece) {
            // The rest goes back to the front, keeping the order, and shares the same buffer.
            m_queue.push_front({head.samples, head.offset + piece, head.size - piece});
            head.size = piece;
        }
        m_queuedSamples -= qint64(head.size);
        const float *data = head.samples->data() + head.offset;
        addPoints(data, head.size);
        const std::span<const float> view(data, head.size);
        if (m_output)
            m_output->push(view);
        if (m_options.onPlayed)
            m_options.onPlayed(view);
    }
}

void PcmStreamPlayer::addPoints(const float *samples, std::size_t n)
{
    // Continues where the last piece ends, or at the present moment when the schedule has run dry
    // or was flushed.
    const qint64 start = std::max(m_clock(), m_scheduledUntil);
    // Loudness windows of 20 ms, 320 samples at 16000 Hz. The last one may be shorter, so its sum
    // is divided by its own length.
    const std::size_t window = std::size_t(m_rate / 50);
    for (std::size_t c = 0; c < n; c += window) {
        const std::size_t end = std::min(c + window, n);
        double sum = 0.0;
        for (std::size_t i = c; i < end; ++i)
            sum += double(samples[i]) * double(samples[i]);
        const double rms = std::sqrt(sum / double(end - c));
        m_timeline.push_back({start + qint64(c) * 1000000 / m_rate, rmsToLevel(rms)});
    }
    m_scheduledUntil = start + qint64(n) * 1000000 / m_rate;
}

double PcmStreamPlayer::level()
{
    const qint64 t = m_clock() - qint64(kLookBackMs) * 1000;
    // Drops a point once its successor has begun, which leaves the window around t at the front.
    while (m_timeline.size() >= 2 && m_timeline[1].at <= t)
        m_timeline.pop_front();
    if (m_timeline.empty())
        return 0.0;
    const AmpPoint &head = m_timeline.front();
    // 20000 is the window length in microseconds; a moment in a gap between pieces counts as
    // silence.
    return head.at <= t && t < head.at + 20000 ? head.level : 0.0;
}

void PcmStreamPlayer::flush()
{
    m_queue.clear();
    m_queuedSamples = 0;
    m_timeline.clear();
    // With the schedule at zero the next piece starts at the clock's current time.
    m_scheduledUntil = 0;
    m_carry.reset();
}

// May be called repeatedly, and start() can open a new output afterwards.
void PcmStreamPlayer::dispose()
{
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
    }
    flush();
    if (m_output) {
        m_output->uninit();
        m_output.reset();
    }
    m_started = false;
}

} // namespace zp
