#pragma once

#include "gate.h"
#include "services/mic_recorder.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <stdexcept>

namespace zp::test {

// What a fake microphone was asked, and how it answers; shared with the test, which keeps it
// after the recorder is gone.
struct MicScript {
    bool permission = true;
    QStringList devices{QStringLiteral("Fake microphone")};
    bool soundSystem = true; // a sound server runs
    std::optional<std::string> startError;
    Gate *startGate = nullptr;
    int starts = 0;
    int stops = 0;
    MicSettings settings;
    bool running = false;
    QPointer<MicRecorder> recorder; // the latest one made
};

class FakeMicRecorder final : public MicRecorder {
public:
    explicit FakeMicRecorder(std::shared_ptr<MicScript> script) : m_script(std::move(script))
    {
        m_script->recorder = this;
    }

    [[nodiscard]] QCoro::Task<bool> hasPermission() override { co_return m_script->permission; }
    [[nodiscard]] QCoro::Task<QStringList> inputDevices() override { co_return m_script->devices; }
    [[nodiscard]] QCoro::Task<bool> soundSystemRunning() override
    {
        co_return m_script->soundSystem;
    }
    [[nodiscard]] QCoro::Task<void> start(MicSettings settings) override
    {
        auto script = m_script;
        co_await pass(script->startGate);
        ++script->starts;
        script->settings = settings;
        if (script->startError)
            throw std::runtime_error(*script->startError);
        script->running = true;
    }
    void stop() override
    {
        ++m_script->stops;
        m_script->running = false;
    }

    // Delivers a chunk the way the device would, only while started.
    void deliver(const QByteArray &pcm)
    {
        if (m_script->running)
            Q_EMIT chunk(pcm);
    }

private:
    std::shared_ptr<MicScript> m_script;
};

inline MicRecorderFactory fakeMicrophones(const std::shared_ptr<MicScript> &script)
{
    return [script] { return std::make_unique<FakeMicRecorder>(script); };
}

// Delivers through the latest fake recorder of the script, if it still exists.
inline void deliverChunk(const std::shared_ptr<MicScript> &script, const QByteArray &pcm)
{
    if (auto *fake = qobject_cast<MicRecorder *>(script->recorder.data()))
        static_cast<FakeMicRecorder *>(fake)->deliver(pcm);
}

} // namespace zp::test
