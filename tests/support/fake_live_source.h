#pragma once

#include "gate.h"
#include "services/interview_source.h"

#include <QMetaObject>
#include <QPointer>
#include <QStringList>

#include <exception>
#include <memory>

namespace zp::test {

// What a fake live source was asked, and how it answers; shared with the test, which keeps it
// after the source has deleted itself.
struct LiveSourceScript {
    // "connect", "end", "stop capture", "done", "raise hand", "dispose", in order.
    QStringList calls;
    std::exception_ptr connectError; // thrown by connectToServer
    Gate *connectGate = nullptr;     // holds connectToServer until opened
    double micLevel = 0.0;
    PcmStreamPlayer *player = nullptr;
    bool disposed = false;

    [[nodiscard]] qsizetype count(const QString &call) const { return calls.count(call); }
};

// A session client without a socket or audio: the test scripts its events. Like the real
// client, it delivers each event from the event loop, and deletes itself once disposed.
class FakeLiveSource final : public DiscussionSource {
public:
    explicit FakeLiveSource(std::shared_ptr<LiveSourceScript> script) : m_script(std::move(script))
    {}

    [[nodiscard]] QCoro::Task<void> connectToServer() override
    {
        auto script = m_script;
        script->calls << QStringLiteral("connect");
        co_await pass(script->connectGate);
        if (script->connectError)
            std::rethrow_exception(script->connectError);
    }
    void requestEnd() override { m_script->calls << QStringLiteral("end"); }
    void stopCapture() override { m_script->calls << QStringLiteral("stop capture"); }
    void done() override { m_script->calls << QStringLiteral("done"); }
    void raiseHand() override { m_script->calls << QStringLiteral("raise hand"); }
    void dispose() override
    {
        if (m_script->disposed)
            return;
        m_script->calls << QStringLiteral("dispose");
        m_script->disposed = true;
        deleteLater();
    }
    [[nodiscard]] double micLevel() const override { return m_script->micLevel; }
    [[nodiscard]] PcmStreamPlayer *player() const override { return m_script->player; }

    // Queues the event as the client does; nothing once disposed.
    void post(const InterviewEvent &event)
    {
        QMetaObject::invokeMethod(
            this,
            [this, event] {
                if (!m_script->disposed)
                    Q_EMIT eventReceived(event);
            },
            Qt::QueuedConnection);
    }
    // Delivers at once, even after dispose: what a late event would do if nothing guarded it.
    void deliver(const InterviewEvent &event) { Q_EMIT eventReceived(event); }

private:
    std::shared_ptr<LiveSourceScript> m_script;
};

} // namespace zp::test
