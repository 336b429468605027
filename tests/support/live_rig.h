#pragma once

#include "fake_clock.h"
#include "fake_live_source.h"
#include "features/live/live_controller.h"
#include "task_outcome.h"

#include <QList>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

// Scripted live sessions for the controllers: events as the client would deliver them, time on
// a fake clock, and the candidate's "end".
namespace zp::test {

namespace live {

inline Persona seat(const char *key, const char *name = "", const char *title = "")
{
    return Persona{QString::fromUtf8(key), QString::fromUtf8(name), QString::fromUtf8(title)};
}

inline InterviewEvent started(const Json &extra = Json::object(), int maxTurns = 6,
                              double targetMinutes = 20)
{
    SessionStarted e;
    e.inputSampleRate = 16000;
    e.outputSampleRate = 24000;
    e.panel = {seat("chair", "Dr. Asha Rai", "Chair"),
               seat("expert", "Bikash Shrestha", "Subject expert")};
    e.maxTurns = maxTurns;
    e.targetMinutes = targetMinutes;
    e.raw = Json{{"type", "session_started"}};
    for (const auto &[key, value] : extra.items())
        e.raw[key] = value;
    return e;
}

inline InterviewEvent state(const char *s)
{
    return StateChanged{QString::fromUtf8(s)};
}

inline InterviewEvent persona(const char *key)
{
    return PersonaChanged{seat(key, "Someone")};
}

inline InterviewEvent said(const char *key, const char *text)
{
    return InterviewerText{QString::fromUtf8(text), QString::fromUtf8(key)};
}

inline InterviewEvent answer(const char *text)
{
    return UserFinal{QString::fromUtf8(text)};
}

inline InterviewEvent partial(const char *text)
{
    return UserPartial{QString::fromUtf8(text)};
}

inline InterviewEvent error(const char *message, bool fatal)
{
    return ServerError{QStringLiteral("test"), QString::fromUtf8(message), fatal};
}

inline InterviewEvent ended(double overall = 70, const Json &raw = Json{{"type", "session_ended"}})
{
    SessionEnded e;
    e.scores = InterviewScores{overall, overall, overall, overall};
    e.raw = raw;
    return e;
}

inline InterviewEvent closed(std::optional<int> code, std::optional<QString> reason)
{
    return ConnectionClosed{code, std::move(reason)};
}

// Without a reason; built field by field, which keeps GCC's uninitialised-use check quiet.
inline InterviewEvent closed(int code)
{
    ConnectionClosed e;
    e.code = code;
    return e;
}

inline InterviewEvent room(const Json &raw)
{
    return RoomEvent{QString::fromStdString(raw.value("type", std::string())), raw};
}

} // namespace live

struct Wait {
    std::chrono::milliseconds by;
};
struct PressEnd {};
using Step = std::variant<InterviewEvent, Wait, PressEnd>;
using Script = QList<Step>;

// The steps that bring a started session into a phase.
inline Script reach(InterviewPhase phase)
{
    switch (phase) {
    case InterviewPhase::connecting:
        return {};
    case InterviewPhase::live:
        return {live::started()};
    case InterviewPhase::ending:
        return {live::started(), PressEnd{}};
    case InterviewPhase::ended:
        return {live::started(), live::ended(81)};
    case InterviewPhase::failed:
        return {live::started(), live::error("The panel left.", true)};
    }
    return {};
}

// A controller over a fake source on a fake clock, started, counting its notifications.
template <class Controller> struct LiveRig {
    FakeClock clock;
    std::shared_ptr<LiveSourceScript> source = std::make_shared<LiveSourceScript>();
    QPointer<FakeLiveSource> fake = new FakeLiveSource(source);
    std::unique_ptr<Controller> controller = std::make_unique<Controller>(
        typename Controller::Deps{.source = fake.data(), .clock = clock});
    QSignalSpy changes{controller.get(), &LiveController::changed};

    explicit LiveRig(bool started = true)
    {
        if (started)
            finish(controller->start());
    }
    ~LiveRig()
    {
        controller.reset();
        delete fake.data();
    }

    void feed(const InterviewEvent &event)
    {
        if (fake)
            fake->deliver(event);
    }
    void run(const Script &script)
    {
        for (const Step &step : script) {
            if (const auto *event = std::get_if<InterviewEvent>(&step))
                feed(*event);
            else if (const auto *wait = std::get_if<Wait>(&step))
                clock.advance(wait->by);
            else
                controller->end();
        }
    }
    [[nodiscard]] int notifications() const { return int(changes.count()); }
};

// One row for each phase, in the column `from`.
inline void everyPhaseRows()
{
    QTest::addColumn<InterviewPhase>("from");
    QTest::newRow("connecting") << InterviewPhase::connecting;
    QTest::newRow("live") << InterviewPhase::live;
    QTest::newRow("ending") << InterviewPhase::ending;
    QTest::newRow("ended") << InterviewPhase::ended;
    QTest::newRow("failed") << InterviewPhase::failed;
}

// The columns of a table of closes: the code and reason, whether the session had started, and
// the failure's text.
inline void closeColumns()
{
    QTest::addColumn<std::optional<int>>("code");
    QTest::addColumn<std::optional<QString>>("reason");
    QTest::addColumn<bool>("afterStart");
    QTest::addColumn<QString>("text");
}
// The row's close fails the session with the row's text.
template <class Controller> void checkCloseText()
{
    QFETCH(std::optional<int>, code);
    QFETCH(std::optional<QString>, reason);
    QFETCH(bool, afterStart);
    QFETCH(QString, text);
    LiveRig<Controller> rig;
    if (afterStart)
        rig.feed(live::started());
    rig.feed(live::closed(code, reason));
    QCOMPARE(rig.controller->phase(), InterviewPhase::failed);
    QCOMPARE(rig.controller->failure(), text);
}

} // namespace zp::test

Q_DECLARE_METATYPE(zp::InterviewEvent)
Q_DECLARE_METATYPE(zp::test::Script)
Q_DECLARE_METATYPE(zp::InterviewPhase)
