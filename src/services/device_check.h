#pragma once

#include "services/mic_recorder.h"
#include "services/pcm_player.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

// The lobby's two checks: is the candidate heard, and do the speakers play.
namespace zp {

// noSoundSystem: no device because no sound server runs (Linux).
enum class MicState { starting, noPermission, noDevice, silent, hearing, error, noSoundSystem };

struct MicReading {
    MicState state = MicState::starting;
    double level = 0.0;
    std::optional<QString> device;
    std::optional<QString> error;

    friend bool operator==(const MicReading &, const MicReading &) = default;
};

// The readings of one test; closed by the checker's stop(), after which nothing more arrives.
class MicReadings final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] bool isClosed() const { return m_closed; }

Q_SIGNALS:
    void reading(const zp::MicReading &reading);

private:
    friend class RecordMicChecker;
    bool m_closed = false;
};

class MicChecker {
public:
    virtual ~MicChecker() = default;
    // Begins a test; its readings are delivered from the event loop, so a subscriber that
    // connects right after the call sees the first one.
    [[nodiscard]] virtual MicReadings *start() = 0;
    virtual void stop() = 0;
};

// The raw microphone (no echo or noise processing): the test is of the device itself.
class RecordMicChecker final : public QObject, public MicChecker {
    Q_OBJECT
public:
    static constexpr int kSampleRate = 16000;
    static constexpr double kHearingLevel = 0.12;
    static constexpr int kHearingRun = 3;

    explicit RecordMicChecker(std::unique_ptr<MicRecorder> recorder, QObject *parent = nullptr);
    ~RecordMicChecker() override;

    MicReadings *start() override;
    void stop() override;

    // The run of loud chunks after one of this level, and the state it gives.
    [[nodiscard]] static MicState afterChunk(int &run, double level);

private:
    [[nodiscard]] QCoro::Task<void> open(QPointer<MicReadings> readings);
    void add(const QPointer<MicReadings> &readings, MicReading reading);

    std::unique_ptr<MicRecorder> m_recorder;
    QPointer<MicReadings> m_readings;
    QMetaObject::Connection m_chunks;
    int m_run = 0;
};

class SpeakerTester {
public:
    virtual ~SpeakerTester() = default;
    // Completes once the chime is queued; throws AudioOutputError when the output will not open.
    [[nodiscard]] virtual QCoro::Task<void> playTestTone() = 0;
    virtual void dispose() = 0;
};

class PcmSpeakerTester final : public SpeakerTester {
public:
    static constexpr int kSampleRate = 24000;

    explicit PcmSpeakerTester(PcmPlayerOptions options = {});
    ~PcmSpeakerTester() override;

    [[nodiscard]] QCoro::Task<void> playTestTone() override;
    void dispose() override;
    [[nodiscard]] PcmStreamPlayer *player() const { return m_player.get(); }

    // Two tones, 660 Hz for 0.42 s and 880 Hz for 0.48 s, s16le mono at 24 kHz: 43200 bytes.
    [[nodiscard]] static QByteArray chime();

private:
    PcmPlayerOptions m_options;
    std::unique_ptr<PcmStreamPlayer> m_player;
};

} // namespace zp

Q_DECLARE_METATYPE(zp::MicReading)
