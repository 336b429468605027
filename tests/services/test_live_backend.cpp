/*
 * Drives an interview client through sessions on the development backend and checks the events
 * that come out, the audio that went each way and how the connection closed. Live owns the client
 * and appends each event to lists, which the tests poll with timeouts while the Qt event loop
 * runs. It also plays the candidate by calling speak() whenever the state turns to listening, so
 * the tests need not supply answers. Faults and turn counts are set in the store before the client
 * is made and connected.
 */
#include "devices.h"
#include "live_backend.h"
#include "task_outcome.h"

#include <QPointer>
#include <QTest>

#include <vector>

using namespace zp;
using namespace zp::test;

namespace {

// One client on the development backend's live routes, its events kept.
struct Live : LiveBackend {
    // Becomes null by itself if the client is destroyed elsewhere, so the destructor cannot delete
    // it twice.
    QPointer<InterviewClient> client;
    std::vector<InterviewEvent> events;
    QStringList states;
    QStringList phases;

    // The client goes first, while the event lists and the base class are still alive, because its
    // signal handler writes to this object.
    ~Live()
    {
        if (client)
            delete client.data();
    }

    // With real devices only the parser is set and the other client options keep their defaults;
    // signedIn counts only in the other branch. The discussion parser is needed there for room
    // events such as phase and hand to come through.
    void make(bool discussion, bool signedIn = true, bool realDevices = false)
    {
        if (realDevices) {
            QUrl url = server.wsUrl(discussion ? QStringLiteral("/group-discussion")
                                               : QStringLiteral("/interview"));
            url.setQuery(QStringLiteral("language=en"));
            InterviewClientOptions options;
            options.parser = discussion ? parseDiscussionEvent : parseInterviewEvent;
            client = new InterviewClient(url, signIn(), std::move(options));
        } else {
            client = LiveBackend::client(discussion, signedIn);
        }
        // The client is also the context object, so the connection ends with it. The call is
        // qualified because Live has a connect() of its own.
        QObject::connect(
            client, &InterviewSource::eventReceived, client, [this](const InterviewEvent &e) {
                events.push_back(e);
                if (const auto *state = std::get_if<StateChanged>(&e)) {
                    states << state->state;
                    // The candidate answers whenever the panel listens.
                    if (state->state == QLatin1String("listening"))
                        speak();
                }
                if (const auto *room = std::get_if<RoomEvent>(&e);
                    room && room->type == QLatin1String("phase"))
                    phases << QString::fromStdString(room->raw.value("phase", std::string()));
            });
    }
    // Waits up to ten seconds for the task and asks for failure only once it is done. In
    // refusals() this still has to return true, since the refusal comes later as a
    // ConnectionClosed event.
    bool connect()
    {
        auto outcome = start(client->connectToServer());
        return QTest::qWaitFor([&] { return outcome->done; }, 10000) && !outcome->failed();
    }
    // Searches from the newest event and gives null if there is none. The result points into the
    // vector, so it may dangle once another event is appended.
    template <class E> [[nodiscard]] const E *last() const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (const E *e = std::get_if<E>(&*it))
                return e;
        return nullptr;
    }
    template <class E> [[nodiscard]] int count() const
    {
        int n = 0;
        for (const InterviewEvent &e : events)
            n += std::holds_alternative<E>(e) ? 1 : 0;
        return n;
    }
};

} // namespace

class TestLiveBackend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sessions with faults fall under this too: a refusal, a bad frame or a dropped connection
    // must not log a warning.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void aWholeInterview()
    {
        Live live;
        live.make(false);
        QVERIFY(live.connect());
        QTRY_VERIFY_WITH_TIMEOUT(live.last<SessionEnded>() != nullptr, 30000);
        // This pointer is last used before the wait for ConnectionClosed below, because appending
        // that event may move the vector's storage.
        const SessionEnded *ended = live.last<SessionEnded>();
        QVERIFY(ended->scores);
        QCOMPARE(ended->reviews.size(), 2);
        QCOMPARE(live.count<UserFinal>(), 2);
        QVERIFY(live.count<UserPartial>() >= 2);
        QVERIFY(live.states.contains(QStringLiteral("speaking")));
        QCOMPARE(live.states.last(), QStringLiteral("scoring"));
        QVERIFY(!live.out->samples.empty());
        QCOMPARE(live.out->sampleRate, 22050);
        QCOMPARE(live.mic->settings.sampleRate, 16000);
        QVERIFY(ended->metrics.at("audio_bytes_in").get<qint64>() > 0);
        // The close comes as an event of its own after the session has ended, so it needs its own
        // wait. 1000 is the WebSocket code for a normal closure, and -1 stands for no code.
        QTRY_COMPARE(live.count<ConnectionClosed>(), 1);
        QCOMPARE(live.last<ConnectionClosed>()->code.value_or(-1), 1000);
    }

    void endEndsTheInterviewEarly()
    {
        Live live;
        // With four turns allowed, a single review at the end shows that requestEnd() cut the
        // session short. The wait for the first UserFinal makes sure there is one answer to
        // review.
        live.store.live.turns = 4;
        live.make(false);
        QVERIFY(live.connect());
        QTRY_COMPARE_WITH_TIMEOUT(live.count<UserFinal>(), 1, 20000);
        live.client->requestEnd();
        QTRY_VERIFY_WITH_TIMEOUT(live.last<SessionEnded>() != nullptr, 10000);
        QCOMPARE(live.last<SessionEnded>()->reviews.size(), 1);
    }

    void aWholeDiscussion()
    {
        Live live;
        live.make(true);
        QVERIFY(live.connect());
        QTRY_VERIFY_WITH_TIMEOUT(live.states.contains(QStringLiteral("preparing")), 10000);
        live.client->done();
        QTRY_VERIFY_WITH_TIMEOUT(live.phases.contains(QStringLiteral("open")), 20000);
        live.client->raiseHand();
        QTRY_VERIFY_WITH_TIMEOUT(
            live.last<RoomEvent>() && live.last<RoomEvent>()->type == QLatin1String("hand"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(live.last<SessionEnded>() != nullptr, 30000);
        // Compares the whole list, so a phase that is skipped, repeated or out of order fails.
        QCOMPARE(live.phases, (QStringList{QStringLiteral("welcome"), QStringLiteral("prep"),
                                           QStringLiteral("round1"), QStringLiteral("open"),
                                           QStringLiteral("final"), QStringLiteral("closing")}));
        const DiscussionFeedback feedback =
            DiscussionFeedback::fromJson(live.last<SessionEnded>()->raw);
        QVERIFY(feedback.scores);
        QCOMPARE(feedback.participation.voluntary, 1);
        QCOMPARE(feedback.participation.contributions, 3);
        // Also requires SessionStarted to be the very first event, since get_if gives null for any
        // other kind.
        const auto &started = *std::get_if<SessionStarted>(&live.events.front());
        QCOMPARE(started.raw.at("participants").size(), std::size_t(4));
    }

    void refusals_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("discussion");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("signed out") << int(dev::LiveFault::none) << false << false << 4401
                                    << QStringLiteral("Session expired");
        QTest::newRow("expired") << int(dev::LiveFault::expired) << true << false << 4401
                                 << QStringLiteral("Session expired");
        QTest::newRow("no credits") << int(dev::LiveFault::noCredits) << true << false << 4403
                                    << QStringLiteral("No credits");
        // The same fault gives a different reason on each route: no_topics for a discussion and
        // not_ready for an interview, both with code 4503.
        QTest::newRow("no topics")
            << int(dev::LiveFault::notReady) << true << true << 4503 << QStringLiteral("no_topics");
        QTest::newRow("panel not ready") << int(dev::LiveFault::notReady) << true << false << 4503
                                         << QStringLiteral("not_ready");
    }
    void refusals()
    {
        QFETCH(int, fault);
        QFETCH(bool, signedIn);
        QFETCH(bool, discussion);
        QFETCH(int, code);
        QFETCH(QString, reason);
        Live live;
        live.store.live.fault = dev::LiveFault(fault);
        live.make(discussion, signedIn);
        QVERIFY(live.connect());
        QTRY_COMPARE(live.count<ConnectionClosed>(), 1);
        QCOMPARE(live.last<ConnectionClosed>()->code.value_or(-1), code);
        QCOMPARE(live.last<ConnectionClosed>()->reason.value_or(QString()), reason);
        // A refused client must be closed before any session starts.
        QCOMPARE(live.count<SessionStarted>(), 0);
    }

    void aDropMidwayIsAnErrorWithoutCode()
    {
        Live live;
        live.store.live.fault = dev::LiveFault::dropMidway;
        live.make(false);
        QVERIFY(live.connect());
        QTRY_COMPARE_WITH_TIMEOUT(live.count<ConnectionClosed>(), 1, 10000);
        // The connection breaks without a close code, so the optional has to stay empty. The
        // single SessionStarted shows that the break came after the start.
        QVERIFY(!live.last<ConnectionClosed>()->code);
        QCOMPARE(live.count<SessionStarted>(), 1);
    }

    void badFramesAndASilentPanelStillEnd_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("bad frames") << int(dev::LiveFault::badFrames);
        QTest::newRow("silent panel") << int(dev::LiveFault::silentPanel);
    }
    void badFramesAndASilentPanelStillEnd()
    {
        QFETCH(int, fault);
        Live live;
        live.store.live.fault = dev::LiveFault(fault);
        live.make(false);
        QVERIFY(live.connect());
        QTRY_VERIFY_WITH_TIMEOUT(live.last<SessionEnded>() != nullptr, 30000);
        QCOMPARE(live.count<SessionStarted>(), 1);
        // Neither fault may cost an answer: both turns finish, and with the silent panel they do
        // so without one sample reaching the output.
        QCOMPARE(live.count<UserFinal>(), 2);
        if (dev::LiveFault(fault) == dev::LiveFault::silentPanel)
            QVERIFY(live.out->samples.empty());
    }

    void aWholeInterviewOnRealAudio()
    {
        ZP_REQUIRE_DEVICE(whyNoAudio());
        Live live;
        live.store.live.voiced = true;
        live.store.live.turns = 1;
        live.make(false, true, true);
        QVERIFY(live.connect());
        QTRY_VERIFY_WITH_TIMEOUT(live.last<SessionEnded>() != nullptr, 60000);
        // The sine source was heard as the answer.
        QCOMPARE(live.count<UserFinal>(), 1);
        // A stricter bound than the one in aWholeInterview(), which accepts anything above zero.
        QVERIFY(live.last<SessionEnded>()->metrics.at("audio_bytes_in").get<qint64>() > 16000);
    }
};

// The application object supplies the event loop that the QTRY macros and qWaitFor() run while
// they wait.
QTEST_GUILESS_MAIN(TestLiveBackend)
#include "test_live_backend.moc"
