#pragma once

#include "gate.h"
#include "services/device_check.h"
#include "services/pcm_player.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace zp::test {

// What the lobby's device checks were asked, and how they answer; shared with the test, which
// keeps it after the checks are gone.
struct DeviceCheckScript {
    // "start" and "stop" of the microphone checker, "play" and "dispose" of the speaker tester,
    // in the order they were called.
    QStringList calls;
    // The readings of the latest microphone test; null once it was stopped.
    QPointer<MicReadings> readings;
    // The speaker tester's answer: none plays the chime, a code fails as the output would.
    std::optional<int> toneFailure;
    Gate *toneGate = nullptr;
};

// A microphone checker whose readings the test sends.
class FakeMicChecker final : public QObject, public MicChecker {
public:
    explicit FakeMicChecker(std::shared_ptr<DeviceCheckScript> script) : m_script(std::move(script))
    {}

    MicReadings *start() override
    {
        m_script->calls << QStringLiteral("start");
        m_script->readings = new MicReadings(this);
        return m_script->readings;
    }
    void stop() override
    {
        m_script->calls << QStringLiteral("stop");
        if (m_script->readings)
            m_script->readings->deleteLater();
        m_script->readings = nullptr;
    }

private:
    std::shared_ptr<DeviceCheckScript> m_script;
};

// Sends a reading on the latest open test; false when none is open.
inline bool sendReading(const std::shared_ptr<DeviceCheckScript> &script, MicReading reading)
{
    if (!script->readings)
        return false;
    Q_EMIT script->readings->reading(reading);
    return true;
}

class FakeSpeakerTester final : public SpeakerTester {
public:
    explicit FakeSpeakerTester(std::shared_ptr<DeviceCheckScript> script)
        : m_script(std::move(script))
    {}

    [[nodiscard]] QCoro::Task<void> playTestTone() override
    {
        // The script, not `this`: the tester may be gone when the gate opens.
        auto script = m_script;
        script->calls << QStringLiteral("play");
        co_await pass(script->toneGate);
        if (script->toneFailure)
            throw AudioOutputError(*script->toneFailure);
    }
    void dispose() override { m_script->calls << QStringLiteral("dispose"); }

private:
    std::shared_ptr<DeviceCheckScript> m_script;
};

} // namespace zp::test
