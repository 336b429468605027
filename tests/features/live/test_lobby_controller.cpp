#include "api_fixture.h"
#include "fake_clock.h"
#include "fake_device_checks.h"
#include "task_outcome.h"

#include "features/live/lobby_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(zp::RoomKind)
Q_DECLARE_METATYPE(zp::SpeakerState)
Q_DECLARE_METATYPE(zp::MicState)

namespace {

PostPackage post(qint64 id, InterviewLanguage language)
{
    PostPackage p;
    p.id = id;
    p.name = u"Computer Operator"_s;
    p.interviewLanguage = language;
    return p;
}

// The lobby over the development backend, with scripted device checks and its own fake clock
// (the client's time-outs stay on the backend's clock, which no test moves).
struct Rig {
    ApiBackend backend;
    FakeClock clock;
    std::shared_ptr<DeviceCheckScript> devices = std::make_shared<DeviceCheckScript>();
    std::unique_ptr<LobbyController> lobby;
    std::unique_ptr<QSignalSpy> changes;

    [[nodiscard]] bool make(RoomKind kind = RoomKind::interview,
                            std::optional<PostPackage> forPost = std::nullopt,
                            ApiClient *client = nullptr)
    {
        if (!backend.signIn())
            return false;
        lobby = std::make_unique<LobbyController>(
            LobbyController::Deps{
                .client = client ? *client : backend.api(),
                .micChecker = std::make_unique<FakeMicChecker>(devices),
                .speakerTester = std::make_unique<FakeSpeakerTester>(devices),
                .clock = clock,
            },
            kind, std::move(forPost));
        changes = std::make_unique<QSignalSpy>(lobby.get(), &LobbyController::changed);
        return true;
    }
    [[nodiscard]] LobbyRow row(const QString &id) const
    {
        for (const LobbyRow &r : lobby->rows()) {
            if (r.id == id)
                return r;
        }
        return {};
    }
    [[nodiscard]] QStringList shown() const
    {
        QStringList out;
        for (const LobbyRow &r : lobby->rows())
            out << lobby::statusName(r.status) + u" "_s + r.detail;
        return out;
    }
    [[nodiscard]] QList<dev::Request> checks() const
    {
        return backend.server.log("GET", u"/system/check"_s);
    }
    // Runs the checks until the server check has ended.
    [[nodiscard]] bool runToEnd()
    {
        auto out = start(lobby->run());
        return QTest::qWaitFor([&] { return out->done; }, 10000) && !out->failed();
    }
    // Holds the next answer of the check under `tag`.
    void holdNext(const QString &tag, dev::Response answer)
    {
        answer.holdTag = tag;
        backend.server.script("GET", u"/system/check"_s, answer);
    }
};

dev::Response lateReport()
{
    return dev::Response::json(dev::Json{
        {"ready", false},
        {"checks", {{{"id", "gemini"}, {"label", "Late"}, {"status", "fail"}, {"detail", "Old"}}}},
        {"interviews_remaining", 9},
        {"interviews_total", 9}});
}

} // namespace

class TestLobbyController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void runChecksTheServerForTheRoom_data()
    {
        QTest::addColumn<RoomKind>("kind");
        QTest::addColumn<qint64>("postId");
        QTest::addColumn<int>("postLanguage");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("questions");
        QTest::addColumn<QString>("credits");
        const int en = int(InterviewLanguage::english);
        const int ne = int(InterviewLanguage::nepali);
        QTest::newRow("interview without a post")
            << RoomKind::interview << qint64(0) << ne << u"language=ne"_s
            << u"Ready for any post."_s
            << u"2 of 3 left. If a technical problem ends an interview, its credit is returned."_s;
        QTest::newRow("interview in the post's language")
            << RoomKind::interview << qint64(12) << en << u"language=en&post_id=12"_s
            << u"Ready for Computer Operator."_s
            << u"2 of 3 left. If a technical problem ends an interview, its credit is returned."_s;
        QTest::newRow("discussion names its kind")
            << RoomKind::discussion << qint64(12) << ne
            << u"language=ne&post_id=12&kind=discussion"_s << u"Ready for Computer Operator."_s
            << u"1 of 2 left. If a technical problem ends a discussion, its credit is returned."_s;
    }
    void runChecksTheServerForTheRoom()
    {
        QFETCH(RoomKind, kind);
        QFETCH(qint64, postId);
        QFETCH(int, postLanguage);
        Rig rig;
        std::optional<PostPackage> forPost;
        if (postId != 0)
            forPost = post(postId, InterviewLanguage(postLanguage));
        QVERIFY(rig.make(kind, forPost));
        QCOMPARE(int(rig.lobby->language()), postLanguage);

        auto out = start(rig.lobby->run());
        // The first notification comes before the answer, with every check running.
        QCOMPARE(rig.changes->size(), 1);
        QVERIFY(rig.lobby->serverRunning());
        QCOMPARE(rig.row(u"credits"_s).detail, u"Checking…"_s);
        QVERIFY(!rig.lobby->canStart());
        QTRY_VERIFY(out->done);

        QCOMPARE(rig.checks().size(), 1);
        QTEST(rig.checks().first().query.toString(), "query");
        QVERIFY(!rig.lobby->serverRunning());
        QCOMPARE(rig.changes->size(), 2);
        QCOMPARE(rig.row(u"server"_s).detail, u"Connected in 0 ms."_s);
        QCOMPARE(rig.row(u"gemini"_s).status, RowStatus::ok);
        QTEST(rig.row(u"gemini"_s).detail, "questions");
        QCOMPARE(rig.row(u"deepgram"_s).status, RowStatus::ok);
        QCOMPARE(rig.row(u"elevenlabs"_s).status, RowStatus::ok);
        QTEST(rig.row(u"credits"_s).detail, "credits");
        // The microphone has not answered yet: the lobby still waits for it.
        QCOMPARE(rig.lobby->overall(), LobbyOverall::checking);
        QVERIFY(sendReading(rig.devices, {MicState::hearing, 0.5, u"Mic"_s, {}}));
        QCOMPARE(rig.lobby->overall(), LobbyOverall::ready);
        QVERIFY(rig.lobby->canStart());
    }

    void lateAnswerOfAnOlderCheckChangesNothing_data()
    {
        QTest::addColumn<QString>("again");
        QTest::addColumn<bool>("lateFailure");
        QTest::newRow("language changed, late report") << u"language"_s << false;
        QTest::newRow("language changed, late failure") << u"language"_s << true;
        QTest::newRow("server checked again, late report") << u"recheck"_s << false;
        QTest::newRow("every check run again, late failure") << u"run"_s << true;
    }
    void lateAnswerOfAnOlderCheckChangesNothing()
    {
        QFETCH(QString, again);
        QFETCH(bool, lateFailure);
        Rig rig;
        QVERIFY(rig.make());
        rig.holdNext(u"first"_s,
                     lateFailure ? dev::Response::error(503, u"Late failure"_s) : lateReport());
        auto first = start(rig.lobby->run());
        QTRY_COMPARE(rig.backend.server.heldCount(u"first"_s), 1);

        std::shared_ptr<Outcome<void>> second;
        if (again == u"language"_s)
            rig.lobby->chooseLanguage(InterviewLanguage::english);
        else if (again == u"recheck"_s)
            second = start(rig.lobby->recheckServer());
        else
            second = start(rig.lobby->run());
        QCOMPARE(rig.lobby->generation(), 2);
        QTRY_VERIFY(!rig.lobby->serverRunning());
        QCOMPARE(rig.row(u"gemini"_s).detail, u"Ready for any post."_s);
        const QStringList shown = rig.shown();
        const auto notified = rig.changes->size();

        rig.backend.server.release(u"first"_s);
        QTRY_VERIFY(first->done);
        QVERIFY(!first->failed());
        QCOMPARE(rig.shown(), shown);
        QVERIFY(!rig.lobby->serverRunning());
        QCOMPARE(rig.lobby->report()->interviewsRemaining, 2);
        QCOMPARE(rig.changes->size(), notified);
        QCOMPARE(rig.checks().size(), 2);
        if (again == u"language"_s)
            QCOMPARE(rig.checks().last().query.toString(), u"language=en"_s);
    }

    void languageRepeatsOnlyTheServerCheck()
    {
        Rig rig;
        QVERIFY(rig.make(RoomKind::interview, post(12, InterviewLanguage::nepali)));
        QVERIFY(rig.runToEnd());
        QVERIFY(sendReading(rig.devices, {MicState::hearing, 0.5, {}, {}}));
        const auto notified = rig.changes->size();

        rig.lobby->chooseLanguage(InterviewLanguage::nepali);
        QCOMPARE(rig.changes->size(), notified);
        QCOMPARE(rig.lobby->generation(), 1);

        rig.lobby->chooseLanguage(InterviewLanguage::english);
        QCOMPARE(int(rig.lobby->language()), int(InterviewLanguage::english));
        QVERIFY(rig.lobby->serverRunning());
        QTRY_VERIFY(!rig.lobby->serverRunning());
        QCOMPARE(rig.checks().size(), 2);
        QCOMPARE(rig.checks().last().query.toString(), u"language=en&post_id=12"_s);
        QCOMPARE(rig.row(u"deepgram"_s).detail, u"English speech is ready."_s);
        // The microphone test goes on as it was.
        QCOMPARE(rig.devices->calls, (QStringList{u"stop"_s, u"start"_s}));
        QCOMPARE(rig.lobby->mic().state, MicState::hearing);
    }

    void answerTimeDecidesTheServerRow_data()
    {
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::newRow("3000 ms is fine")
            << 3000 << int(RowStatus::ok) << u"Connected in 3000 ms."_s;
        QTest::newRow("3001 ms is slow")
            << 3001 << int(RowStatus::warn) << u"Connected, but slow (3.0 s to answer)."_s;
    }
    void answerTimeDecidesTheServerRow()
    {
        QFETCH(int, waitMs);
        Rig rig;
        QVERIFY(rig.make());
        dev::Response answer = dev::Response::json(dev::Json{
            {"ready", true}, {"checks", dev::Json::array()}, {"interviews_remaining", 1}});
        rig.holdNext(u"slow"_s, answer);
        auto out = start(rig.lobby->run());
        QTRY_COMPARE(rig.backend.server.heldCount(u"slow"_s), 1);
        rig.clock.advance(std::chrono::milliseconds(waitMs));
        rig.backend.server.release(u"slow"_s);
        QTRY_VERIFY(out->done);
        const LobbyRow server = rig.row(u"server"_s);
        QTEST(int(server.status), "status");
        QTEST(server.detail, "detail");
        QCOMPARE(server.ms, std::optional<qint64>(waitMs));
    }

    void serverFailuresEndTheCheck_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("offline");
        QTest::newRow("backend error") << u"busy"_s << u"Maintenance until noon"_s << false;
        QTest::newRow("no connection")
            << u"offline"_s
            << u"No internet connection. Please check that this computer is online, then try "
               u"again."_s
            << true;
        QTest::newRow("an answer that is not a report")
            << u"unreadable"_s << u"Something went wrong. Please try again."_s << false;
        QTest::newRow("an answer that is not JSON")
            << u"garbage"_s << u"Something went wrong. Please try again."_s << false;
    }
    void serverFailuresEndTheCheck()
    {
        QFETCH(QString, failure);
        QFETCH(QString, detail);
        QFETCH(bool, offline);
        Rig rig;
        std::unique_ptr<ClientFixture> nowhere;
        if (failure == u"offline"_s)
            nowhere = std::make_unique<ClientFixture>(dev::closedPortUrl());
        else if (failure == u"busy"_s)
            rig.backend.server.script("GET", u"/system/check"_s,
                                      dev::Response::error(503, u"Maintenance until noon"_s));
        else if (failure == u"unreadable"_s)
            rig.backend.server.script("GET", u"/system/check"_s,
                                      dev::Response::json(dev::Json{{"checks", 5}}));
        else
            rig.backend.server.script("GET", u"/system/check"_s, scripted(200, "<html>"));
        QVERIFY(rig.make(RoomKind::interview, std::nullopt, nowhere ? &nowhere->client : nullptr));
        QVERIFY(rig.runToEnd());

        QVERIFY(!rig.lobby->serverRunning());
        const LobbyRow server = rig.row(u"server"_s);
        QCOMPARE(server.status, RowStatus::fail);
        QCOMPARE(server.detail, detail);
        QCOMPARE(server.fix->startsWith(u"Check that this computer is online"_s), offline);
        QCOMPARE(rig.lobby->overall(), LobbyOverall::blocked);
        QCOMPARE(rig.row(u"credits"_s).detail, u"Unknown until the server answers."_s);
        QCOMPARE(rig.row(u"gemini"_s).status, RowStatus::idle);

        // Nothing is retried until the candidate asks; then the row starts over.
        rig.backend.server.clearScripts();
        if (!nowhere) {
            QVERIFY(rig.runToEnd());
            QCOMPARE(rig.row(u"server"_s).status, RowStatus::ok);
        }
    }

    void microphoneHasEightSeconds_data()
    {
        QTest::addColumn<QList<MicState>>("readings");
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        using M = MicState;
        QTest::newRow("quiet just before the limit")
            << QList<M>{M::starting, M::silent} << 7999 << false << int(RowStatus::checking)
            << u"Microphone open (Desk mic). Say a sentence out loud and watch the bar."_s;
        QTest::newRow("never heard")
            << QList<M>{M::starting, M::silent} << 8000 << true << int(RowStatus::warn)
            << u"We cannot hear you yet (Desk mic)."_s;
        QTest::newRow("never delivered a sound")
            << QList<M>{M::starting} << 8000 << true << int(RowStatus::fail)
            << u"The microphone did not send any sound (Desk mic)."_s;
        QTest::newRow("heard in time") << QList<M>{M::silent, M::hearing} << 8000 << false
                                       << int(RowStatus::ok) << u"We can hear you (Desk mic)."_s;
        QTest::newRow("heard, then quiet, stays heard")
            << QList<M>{M::hearing, M::silent, M::silent} << 9000 << false << int(RowStatus::ok)
            << u"We can hear you (Desk mic)."_s;
    }
    void microphoneHasEightSeconds()
    {
        QFETCH(QList<MicState>, readings);
        QFETCH(int, afterMs);
        QFETCH(bool, timedOut);
        Rig rig;
        QVERIFY(rig.make());
        QVERIFY(rig.runToEnd());
        double level = 0.3;
        for (MicState state : readings) {
            level -= 0.1;
            QVERIFY(sendReading(rig.devices, {state, level, u"Desk mic"_s, {}}));
        }
        rig.clock.advance(std::chrono::milliseconds(afterMs));
        QCOMPARE(rig.lobby->state().micTimedOut, timedOut);
        const LobbyRow mic = rig.row(u"mic"_s);
        QTEST(int(mic.status), "status");
        QTEST(mic.detail, "detail");
        // A quiet chunk after hearing keeps its own level.
        QCOMPARE(rig.lobby->mic().level, level);
        // Only a quiet microphone lets the candidate start anyway; one that sent nothing blocks.
        QCOMPARE(mic.blocking, mic.status != RowStatus::warn);
        QCOMPARE(rig.lobby->canStart(),
                 mic.status == RowStatus::warn || mic.status == RowStatus::ok);
    }

    void quietReadingKeepsHeardDevice()
    {
        Rig rig;
        QVERIFY(rig.make());
        QVERIFY(rig.runToEnd());
        QVERIFY(sendReading(rig.devices, {MicState::hearing, 0.6, u"Desk mic"_s, {}}));
        QVERIFY(sendReading(rig.devices, {MicState::silent, 0.02, {}, {}}));
        QCOMPARE(rig.lobby->mic(), (MicReading{MicState::hearing, 0.02, u"Desk mic"_s, {}}));
        QVERIFY(sendReading(rig.devices, {MicState::silent, 0.03, u"Headset"_s, {}}));
        QCOMPARE(rig.lobby->mic().device, std::optional<QString>(u"Headset"_s));
        // Any other reading replaces the shown one.
        QVERIFY(sendReading(rig.devices, {MicState::error, 0.0, {}, u"gone"_s}));
        QCOMPARE(rig.lobby->mic(), (MicReading{MicState::error, 0.0, {}, u"gone"_s}));
    }

    void runAgainStartsOver()
    {
        Rig rig;
        QVERIFY(rig.make());
        QVERIFY(rig.runToEnd());
        QCOMPARE(rig.devices->calls, (QStringList{u"stop"_s, u"start"_s}));
        QPointer<MicReadings> old = rig.devices->readings;
        QVERIFY(sendReading(rig.devices, {MicState::silent, 0.05, {}, {}}));
        rig.clock.advance(5000ms);

        auto again = start(rig.lobby->run());
        const auto notified = rig.changes->size();
        QVERIFY(rig.lobby->serverRunning());
        QVERIFY(!rig.lobby->report());
        QCOMPARE(rig.lobby->mic(), MicReading{});
        QCOMPARE(rig.devices->calls, (QStringList{u"stop"_s, u"start"_s, u"stop"_s, u"start"_s}));
        // The earlier test's readings no longer reach the lobby.
        QVERIFY(old);
        Q_EMIT old->reading({MicState::hearing, 0.9, {}, {}});
        QCOMPARE(rig.lobby->mic().state, MicState::starting);
        QCOMPARE(rig.changes->size(), notified);
        QTRY_VERIFY(again->done);

        // The first timer was replaced: 8 s count from the second run.
        QVERIFY(sendReading(rig.devices, {MicState::silent, 0.05, {}, {}}));
        rig.clock.advance(3000ms);
        QVERIFY(!rig.lobby->state().micTimedOut);
        rig.clock.advance(5000ms);
        QVERIFY(rig.lobby->state().micTimedOut);
    }

    void speakerTest_data()
    {
        QTest::addColumn<bool>("heardBefore");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<SpeakerState>("after");
        QTest::addColumn<QString>("toneError");
        QTest::newRow("first chime") << false << false << SpeakerState::played << QString();
        QTest::newRow("playing again asks again")
            << true << false << SpeakerState::played << QString();
        QTest::newRow("no output leaves it untested")
            << false << true << SpeakerState::untested
            << u"Could not open the audio output device (code -3)."_s;
        QTest::newRow("no output keeps the answer")
            << true << true << SpeakerState::heard
            << u"Could not open the audio output device (code -3)."_s;
    }
    void speakerTest()
    {
        QFETCH(bool, heardBefore);
        QFETCH(bool, fails);
        QFETCH(SpeakerState, after);
        QFETCH(QString, toneError);
        Rig rig;
        QVERIFY(rig.make());
        if (heardBefore) {
            QVERIFY(succeeds(rig.lobby->playTone()));
            rig.lobby->confirmSpeaker(true);
            QCOMPARE(rig.lobby->speaker(), SpeakerState::heard);
        }
        if (fails)
            rig.devices->toneFailure = -3;
        const auto notified = rig.changes->size();
        QVERIFY(succeeds(rig.lobby->playTone()));
        QCOMPARE(rig.lobby->speaker(), after);
        QCOMPARE(rig.lobby->toneError().value_or(QString()), toneError);
        QCOMPARE(rig.changes->size(), notified + 1);

        rig.devices->toneFailure.reset();
        QVERIFY(succeeds(rig.lobby->playTone()));
        QVERIFY(!rig.lobby->toneError());
        rig.lobby->confirmSpeaker(false);
        QCOMPARE(rig.lobby->speaker(), SpeakerState::notHeard);
        QCOMPARE(rig.row(u"speaker"_s).status, RowStatus::fail);
    }

    void disposedLobbyStaysQuiet_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("disposed") << false;
        QTest::newRow("destroyed") << true;
    }
    void disposedLobbyStaysQuiet()
    {
        QFETCH(bool, destroy);
        Rig rig;
        QVERIFY(rig.make());
        rig.holdNext(u"held"_s, lateReport());
        auto out = start(rig.lobby->run());
        QTRY_COMPARE(rig.backend.server.heldCount(u"held"_s), 1);
        Gate tone;
        rig.devices->toneGate = &tone;
        auto playing = start(rig.lobby->playTone());

        if (destroy)
            rig.lobby.reset();
        else
            rig.lobby->dispose();
        QCOMPARE(rig.devices->calls,
                 (QStringList{u"stop"_s, u"start"_s, u"play"_s, u"stop"_s, u"dispose"_s}));
        QVERIFY(!sendReading(rig.devices, {MicState::hearing, 0.5, {}, {}}));
        rig.backend.server.release(u"held"_s);
        QTRY_VERIFY(out->done);
        tone.open();
        QTRY_VERIFY(playing->done);
        rig.clock.advance(10s);
        QCOMPARE(rig.clock.activeTimers(), 0);
        if (destroy)
            return;

        const auto notified = rig.changes->size();
        QVERIFY(rig.lobby->serverRunning());
        rig.lobby->chooseLanguage(InterviewLanguage::english);
        rig.lobby->confirmSpeaker(true);
        QVERIFY(succeeds(rig.lobby->playTone()));
        QVERIFY(succeeds(rig.lobby->run()));
        QCOMPARE(rig.changes->size(), notified);
        QCOMPARE(rig.checks().size(), 1);
        QCOMPARE(rig.lobby->speaker(), SpeakerState::untested);
    }

    void reportTextReadsTheLobbyClock()
    {
        Rig rig;
        QVERIFY(rig.make());
        QVERIFY(rig.runToEnd());
        rig.clock.advance(1234ms);
        const QStringList lines = rig.lobby->reportText().split(u'\n');
        QCOMPARE(lines.mid(0, 4),
                 (QStringList{u"Zorim Pelvar Skill Test & Interview - system check"_s,
                              u"Time: 2026-01-05T09:00:01.234"_s,
                              u"Computer: "_s + lobby::thisComputer(), QString()}));
        QCOMPARE(lines.at(4), u"[OK] Exam server: Connected in 0 ms."_s);
        // Seven rows, none with advice here, and the last line feed.
        QCOMPARE(lines.size(), 4 + 7 + 1);
        QVERIFY(lines.last().isEmpty());
    }
};

QTEST_MAIN(TestLobbyController)
#include "test_lobby_controller.moc"
