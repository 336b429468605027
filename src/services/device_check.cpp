/*
 * Tests the microphone and the speaker. start() returns the MicReadings of a new run, while open()
 * asks for permission, looks for devices and starts the recorder, reporting through add(). From
 * then on each chunk becomes a level and a state. stop() closes the run by flagging its readings,
 * which open() and add() test, so a late result is dropped. The speaker side synthesises a
 * two-note chime and queues it on a player made on first use.
 */
#include "device_check.h"

#include "core/async.h"
#include "services/audio_math.h"

#include <QLoggingCategory>

#include <cmath>
#include <numbers>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcDeviceCheck, "zp.live.devices")

} // namespace

RecordMicChecker::RecordMicChecker(std::unique_ptr<MicRecorder> recorder, QObject *parent)
    : QObject(parent), m_recorder(std::move(recorder))
{}

RecordMicChecker::~RecordMicChecker()
{
    stop();
}

MicReadings *RecordMicChecker::start()
{
    // One run at a time: the previous readings are closed and deleted later, so a caller must not
    // keep them past the next start().
    stop();
    m_readings = new MicReadings(this);
    m_run = 0;
    startDetached(open(m_readings), lcDeviceCheck(), "opening the microphone test");
    return m_readings;
}

void RecordMicChecker::add(const QPointer<MicReadings> &readings, MicReading reading)
{
    if (!readings || readings->m_closed)
        return;
    // Queued so that a reading posted while start() is still running reaches a caller that
    // connects after it returns. The run may close in between, hence the second check.
    QMetaObject::invokeMethod(
        readings.data(),
        [readings, reading = std::move(reading)] {
            if (readings && !readings->m_closed)
                Q_EMIT readings->reading(reading);
        },
        Qt::QueuedConnection);
}

// Loud chunks must follow one another: one below kHearingLevel sets the count back to 0. The level
// compared is the curved display value, not the raw rms.
MicState RecordMicChecker::afterChunk(int &run, double level)
{
    run = level >= kHearingLevel ? run + 1 : 0;
    return run >= kHearingRun ? MicState::hearing : MicState::silent;
}

QCoro::Task<void> RecordMicChecker::open(QPointer<MicReadings> readings)
{
    QPointer<RecordMicChecker> self(this);
    std::optional<QString> device;
    const auto stale = [&] { return !self || !readings || readings->m_closed; };
    try {
        add(readings, {MicState::starting, 0.0, {}, {}});
        const bool allowed = co_await m_recorder->hasPermission();
        if (stale())
            co_return;
        if (!allowed) {
            add(readings, {MicState::noPermission, 0.0, {}, {}});
            co_return;
        }
        const QStringList devices = co_await m_recorder->inputDevices();
        if (stale())
            co_return;
        if (devices.isEmpty()) {
            const bool running = co_await m_recorder->soundSystemRunning();
            if (stale())
                co_return;
            add(readings, {running ? MicState::noDevice : MicState::noSoundSystem, 0.0, {}, {}});
            co_return;
        }
        device = devices.first();
        co_await m_recorder->start(MicSettings{kSampleRate, 1});
        // Checked apart from stale(): a deleted checker has no m_recorder left to stop.
        if (!self)
            co_return;
        if (stale()) {
            m_recorder->stop();
            co_return;
        }
        m_chunks = connect(m_recorder.get(), &MicRecorder::chunk, this,
                           [this, readings, device](const QByteArray &pcm) {
                               const double level = rmsToLevel(pcm16Rms(pcm));
                               const MicState state = afterChunk(m_run, level);
                               add(readings, {state, level, device, {}});
                           });
    } catch (const std::exception &error) {
        if (stale())
            co_return;
        add(readings, {MicState::error, 0.0, device, QString::fromUtf8(error.what())});
    }
}

void RecordMicChecker::stop()
{
    if (m_chunks)
        disconnect(m_chunks);
    m_chunks = {};
    if (m_recorder)
        m_recorder->stop();
    if (m_readings) {
        m_readings->m_closed = true;
        m_readings->deleteLater();
    }
    m_readings = nullptr;
}

PcmSpeakerTester::PcmSpeakerTester(PcmPlayerOptions options) : m_options(std::move(options)) {}

PcmSpeakerTester::~PcmSpeakerTester()
{
    dispose();
}

QCoro::Task<void> PcmSpeakerTester::playTestTone()
{
    if (!m_player) {
        auto player = std::make_unique<PcmStreamPlayer>(kSampleRate, m_options);
        player->start();
        // Stored only once started, so that a throwing start() leaves no player behind and the
        // next call tries again.
        m_player = std::move(player);
    }
    m_player->enqueue(chime());
    co_return;
}

void PcmSpeakerTester::dispose()
{
    if (m_player)
        m_player->dispose();
    m_player.reset();
}

// The two tones make 21600 samples of two bytes, the 43200 reserved. Each rises over its first 480
// samples and decays to nearly 0, so neither edge clicks; halfway through the first, at sample
// 5040, the decay is 0.5^1.5, about 0.35.
QByteArray PcmSpeakerTester::chime()
{
    struct Tone {
        double frequency;
        int samples;
    };
    QByteArray out;
    out.reserve(43200);
    for (const Tone tone : {Tone{660.0, 10080}, Tone{880.0, 11520}}) {
        for (int j = 0; j < tone.samples; ++j) {
            const double attack = std::min(j / 480.0, 1.0);
            const double decay = std::pow(1.0 - double(j) / tone.samples, 1.5);
            const double wave =
                std::sin(2.0 * std::numbers::pi * tone.frequency * j / double(kSampleRate));
            // std::round rounds halves away from zero.
            const auto value =
                static_cast<qint16>(std::round(attack * decay * 0.35 * wave * 32767.0));
            out.append(char(value & 0xff));
            out.append(char((value >> 8) & 0xff));
        }
    }
    return out;
}

} // namespace zp
