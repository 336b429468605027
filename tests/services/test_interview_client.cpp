/*
 * Runs InterviewClient against a local WebSocket server with a fake microphone and a fake audio
 * output, and checks the handshake, the audio both ways, and how a session starts, fails and ends.
 * Rig holds it all: its server adds a ServerSide for each connection, which keeps what the client
 * sent, while the client's events go into a list. A test usually calls open(), then
 * startSession(), then acts on one end and waits for the effect on the other. Messages on one
 * socket keep their order, so many tests send a harmless one last: once it has arrived, whatever
 * went before it has been handled.
 */
#include "core/config.h"
#include "data/api_exception.h"
#include "data/api_failure.h"
#include "dev_server.h"
#include "fake_mic_recorder.h"
#include "fake_pcm_output.h"
#include "idle.h"
#include "services/interview_client.h"
#include "task_outcome.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <vector>

using namespace zp;
using namespace zp::test;

namespace {

// The client's texts are compared with the shared constants, so a change of wording there needs no
// change here.
const QString kOffline = QString::fromUtf8(api_failure::kOffline);
const QString kRefused = QString::fromUtf8(api_failure::kSessionRefused);

// The greeting that starts a session. The two rates are parameters because the client checks them,
// and because the microphone and the player take theirs from here.
Json started(int inputRate = 16000, int outputRate = 24000)
{
    return Json{
        {"type", "session_started"},
        {"session_id", 1},
        {"input_audio", {{"sample_rate", inputRate}}},
        {"output_audio", {{"sample_rate", outputRate}}},
        {"panel", Json::array({Json{{"key", "chair"}, {"name", "Asha"}, {"title", "Chair"}}})},
        {"max_turns", 10},
        {"target_minutes", 22}};
}

// Makes 16-bit samples, low byte first, that swing between -amplitude and +amplitude. With 8000
// the first sample is -8000, or 0xE0C0, and goes out as C0 E0; the next is 0x1F40, as 40 1F. The
// result has two bytes for each sample, and is loud enough for a level meter to show something.
QByteArray pcm(int samples, int amplitude = 8000)
{
    QByteArray out;
    for (int i = 0; i < samples; ++i) {
        const int s = i % 2 ? amplitude : -amplitude;
        out.append(char(s & 0xff));
        out.append(char((s >> 8) & 0xff));
    }
    return out;
}

// The server's end of one live session, as the test scripts it.
struct ServerSide {
    // Turns null when the socket is deleted, which a test can meet after the client has gone.
    QPointer<QWebSocket> socket;
    dev::Request upgrade;
    QStringList texts;
    QByteArray upAudio;

    // The socket must still exist: the pointer is not checked here.
    void send(const Json &message)
    {
        socket->sendTextMessage(QString::fromStdString(message.dump()));
    }
};

// A client on a development backend with a fake microphone and a fake output.
struct Rig {
    dev::DevServer server;
    // Owned here and deleted in the destructor. A connection is added when the server accepts it,
    // so the newest is at the back.
    std::vector<ServerSide *> sessions;
    std::shared_ptr<MicScript> mic = std::make_shared<MicScript>();
    std::shared_ptr<PcmOutputLog> out = std::make_shared<PcmOutputLog>();
    // The client can delete itself after dispose(). The guarded pointer then turns null, which
    // tests wait for and the destructor needs to know.
    QPointer<InterviewClient> client;
    std::vector<InterviewEvent> events;
    // What the client held when each SessionStarted reached a subscriber.
    bool playerAtStart = false;
    // Despite its type this is a flag: -1 while no SessionStarted has come, then 1 if the client
    // was capturing at that moment and 0 if not.
    int captureStartsAtStart = -1;
    // Read in make(), so a test has to set it before make() or open().
    bool cleanCapture = false; // the bytes go up as they came, so a test can compare them

    Rig()
    {
        server.listen();
        server.onWebSocket(
            QStringLiteral("/interview"), [this](QWebSocket *socket, const dev::Request &upgrade) {
                auto *side = new ServerSide{socket, upgrade, {}, {}};
                sessions.push_back(side);
                // The socket is also the context object, so these connections end together with
                // it.
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                                 [side](const QString &t) { side->texts << t; });
                QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                                 [side](const QByteArray &b) { side->upAudio += b; });
            });
    }
    ~Rig()
    {
        // The client goes first, while the event list and the fakes it reports to still exist.
        // After a dispose() it may have deleted itself already; the null pointer then prevents a
        // second delete.
        if (client)
            delete client.data();
        for (ServerSide *side : sessions)
            delete side;
    }

    // Builds the client without connecting it. An empty address means the rig's own server with
    // language "en" and post 12, which handshake() looks for in the query. No token means a client
    // that is signed out.
    void make(std::optional<QString> token = QStringLiteral("tok-1"), QUrl address = {},
              std::chrono::milliseconds timeout = std::chrono::milliseconds(30000))
    {
        AppConfig config;
        config.baseUrl = server.url().toString();
        InterviewClientOptions options;
        options.recorder = fakeMicrophones(mic);
        options.output = fakeOutputs(out);
        options.handshakeTimeout = timeout;
        options.cleanCapture = cleanCapture;
        client = new InterviewClient(
            address.isEmpty() ? config.interviewUriFor(QStringLiteral("en"), 12) : address,
            std::move(token), std::move(options));
        // Connected before connectToServer() can run, so no event is missed.
        QObject::connect(client, &InterviewSource::eventReceived, client,
                         [this](const InterviewEvent &event) {
                             if (std::holds_alternative<SessionStarted>(event)) {
                                 // Taken inside the handler, because a look at the client after
                                 // the wait would not tell whether the player was there in time
                                 // for a subscriber.
                                 playerAtStart = client->player() != nullptr;
                                 captureStartsAtStart = client->isCapturing() ? 1 : 0;
                             }
                             events.push_back(event);
                         });
    }

    // Makes the client and connects it; the server's side is sessions.back().
    bool open(std::optional<QString> token = QStringLiteral("tok-1"))
    {
        // The two ends finish the handshake separately, so the client may be connected before the
        // server's handler has added the session. Both are awaited; otherwise side() could be
        // called on an empty list. Meant for one call per rig: a second would find the old session
        // and not wait.
        make(std::move(token));
        auto outcome = start(client->connectToServer());
        return QTest::qWaitFor([&] { return outcome->done; }) && !outcome->failed() &&
               QTest::qWaitFor([&] { return !sessions.empty(); });
    }

    // Needs a session, so open() must have succeeded first.
    ServerSide &side() { return *sessions.back(); }

    template <class E> [[nodiscard]] int count() const
    {
        int n = 0;
        for (const InterviewEvent &e : events)
            n += std::holds_alternative<E>(e) ? 1 : 0;
        return n;
    }
    // Goes backwards, so the newest event of the type is found, or null if there is none. The
    // pointer leads into the event list, and a further event may move the list's storage: use it
    // before waiting again.
    template <class E> [[nodiscard]] const E *last() const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (const E *e = std::get_if<E>(&*it))
                return e;
        return nullptr;
    }
    // Waits for the event and then for the microphone, which can start later than the event
    // arrives. A session whose start is meant to fail would make this wait in vain, so those tests
    // send started() themselves.
    bool startSession(int inputRate = 16000, int outputRate = 24000)
    {
        side().send(started(inputRate, outputRate));
        return QTest::qWaitFor([&] { return count<SessionStarted>() > 0; }) &&
               QTest::qWaitFor([&] { return mic->running; });
    }
};

} // namespace

class TestInterviewClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Any Qt warning fails a test unless it was announced with ignoreMessage(), as
    // refusedSampleRates() does.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void handshake_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("signed in: the bearer token")
            << std::optional<QString>(QStringLiteral("abc")) << QByteArray("Bearer abc");
        QTest::newRow("signed out: no header") << std::optional<QString>() << QByteArray();
    }
    void handshake()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(QByteArray, authorization);
        Rig rig;
        QVERIFY(rig.open(token));
        const dev::Request &upgrade = rig.side().upgrade;
        QCOMPARE(upgrade.path, QStringLiteral("/interview"));
        QCOMPARE(upgrade.query.toString(), QStringLiteral("post_id=12&language=en"));
        // Signed out means no header at all, not a header with an empty value; comparing the value
        // alone could not tell the two apart.
        QCOMPARE(upgrade.hasHeader("Authorization"), !authorization.isEmpty());
        QCOMPARE(upgrade.header("Authorization"), authorization);
        QVERIFY(!upgrade.hasHeader("X-App-Version"));
        QVERIFY(!upgrade.hasHeader("X-App-Platform"));
        QVERIFY(!upgrade.hasHeader("Sec-WebSocket-Protocol"));
        QVERIFY(!upgrade.hasHeader("Origin"));
    }

    void audioBeforeTheSessionIsDroppedThenOnePlayerPlaysIt()
    {
        Rig rig;
        QVERIFY(rig.open());
        rig.side().socket->sendBinaryMessage(pcm(2400));
        rig.side().send(Json{{"type", "state"}, {"state", "speaking"}});
        // The state message was sent after the audio, so once it is counted the audio has been
        // dealt with, and the missing player shows that it was not kept for later.
        QTRY_COMPARE(rig.count<StateChanged>(), 1);
        QVERIFY(rig.client->player() == nullptr);

        QVERIFY(rig.startSession());
        QVERIFY(rig.playerAtStart);
        QCOMPARE(rig.captureStartsAtStart, 1);
        PcmStreamPlayer *player = rig.client->player();
        QCOMPARE(player->sampleRate(), 24000);
        QCOMPARE(rig.out->inits, 1);

        // An odd frame's last byte waits for the next one.
        rig.side().socket->sendBinaryMessage(pcm(100) + QByteArray(1, '\x01'));
        rig.side().socket->sendBinaryMessage(QByteArray(1, '\x00') + pcm(99));
        // The output may have taken some samples from the queue already, so what waits and what
        // was played are added. Exactly 200 also shows that none of the 2400 samples from before
        // the session came back.
        QTRY_COMPARE(player->queuedSamples() + qint64(rig.out->samples.size()), qint64(200));

        // A second session_started neither makes a player nor a second capture.
        rig.side().send(started(8000, 8000));
        QTRY_COMPARE(rig.count<SessionStarted>(), 2);
        QCOMPARE(rig.client->player(), player);
        QCOMPARE(rig.mic->starts, 1);
        QCOMPARE(rig.mic->settings.sampleRate, 16000);
    }

    void microphoneGoesUpUntilEndIsRequested()
    {
        Rig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.startSession());
        // 667 bytes, an odd number: without cleaning, a chunk goes up byte for byte and is not cut
        // to whole samples.
        const QByteArray chunk = pcm(333) + QByteArray(1, '\x07');
        deliverChunk(rig.mic, chunk);
        QTRY_COMPARE(rig.side().upAudio, chunk);
        QVERIFY(rig.client->micLevel() > 0.0);

        rig.client->requestEnd();
        // Checked without waiting: the level and the microphone have to stop within requestEnd()
        // itself, not when the server answers.
        QCOMPARE(rig.client->micLevel(), 0.0);
        QVERIFY(!rig.mic->running);
        deliverChunk(rig.mic, pcm(100));
        QTRY_COMPARE(rig.side().texts, QStringList{QStringLiteral("{\"type\":\"end\"}")});

        // The socket stays open for the marks.
        rig.side().send(Json{{"type", "session_ended"}, {"status", "completed"}});
        QTRY_COMPARE(rig.count<SessionEnded>(), 1);
        // Compared again only now: the server got the "end" message after anything the second
        // chunk could have sent, so that chunk was held back.
        QCOMPARE(rig.side().upAudio, chunk);
        QCOMPARE(rig.count<ConnectionClosed>(), 0);
    }

    void cleanedCaptureGoesUpInWholeFrames()
    {
        Rig rig;
        rig.cleanCapture = true;
        QVERIFY(rig.open());
        QVERIFY(rig.startSession());
        // At 16000 samples a second, 250 samples give one frame of 160 and leave 90. With the next
        // 250 there are 340, which give two more and leave 20. So three frames of 320 bytes go up.
        deliverChunk(rig.mic, pcm(250));
        deliverChunk(rig.mic, pcm(250));
        // Three 10 ms frames of 160 samples; the rest waits for the next chunk.
        QTRY_COMPARE(rig.side().upAudio.size(), 3 * 320);
    }

    void discussionMessagesGoUp()
    {
        Rig rig;
        QVERIFY(rig.open());
        // No session has started here; these messages need the connection alone.
        rig.client->done();
        rig.client->raiseHand();
        QTRY_COMPARE(rig.side().texts, (QStringList{QStringLiteral("{\"type\":\"done\"}"),
                                                    QStringLiteral("{\"type\":\"raise_hand\"}")}));
    }

    // Each end of a session stops the microphone by itself, with no "end" from the candidate:
    // nothing of the candidate goes up after it.
    void markingOrFailureStopsTheMicrophoneWithoutEnd_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("scoring") << QByteArray(R"({"type":"state","state":"scoring"})");
        QTest::newRow("fatal error")
            << QByteArray(R"({"type":"error","code":"x","message":"Broken.","fatal":true})");
        // A server may send the marks with no "scoring" before them, and keep the socket open.
        QTest::newRow("the marks with no scoring state")
            << QByteArray(R"({"type":"session_ended","status":"completed"})");
    }
    void markingOrFailureStopsTheMicrophoneWithoutEnd()
    {
        QFETCH(QByteArray, message);
        Rig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.startSession());
        rig.side().socket->sendTextMessage(QString::fromUtf8(message));
        // Two events: the SessionStarted and the one made from the row's message.
        QTRY_COMPARE(rig.events.size(), std::size_t(2));
        QVERIFY(!rig.mic->running);
        QVERIFY(!rig.client->isCapturing());
        QCOMPARE(rig.client->micLevel(), 0.0);
        // The candidate still speaks; a message sent after it reaches the server after any
        // frame would.
        deliverChunk(rig.mic, pcm(100));
        rig.client->done();
        QTRY_COMPARE(rig.side().texts, QStringList{QStringLiteral("{\"type\":\"done\"}")});
        // The "done" has arrived, and it was sent after the chunk on the same socket, so no frame
        // can still be on its way.
        QVERIFY(rig.side().upAudio.isEmpty());
        // The client does not hang up by itself at any of these ends; closing is left to the
        // server or to dispose().
        QCOMPARE(rig.count<ConnectionClosed>(), 0);
    }

    // The connection stands in these rows, but no session_started was sent. The server's code and
    // reason have to reach the event unchanged, whether they are the service's own or the normal
    // 1000.
    void closeCodesWhileConnecting_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("expectedCode");
        QTest::newRow("expired") << 4401 << QString() << 4401;
        QTest::newRow("no credits") << 4403 << QStringLiteral("none left") << 4403;
        QTest::newRow("not ready") << 4503 << QStringLiteral("no_topics") << 4503;
        QTest::newRow("other code") << 4000 << QStringLiteral("Busy") << 4000;
        QTest::newRow("normal") << 1000 << QString() << 1000;
    }
    void closeCodesWhileConnecting()
    {
        QFETCH(int, code);
        QFETCH(QString, reason);
        QFETCH(int, expectedCode);
        Rig rig;
        QVERIFY(rig.open());
        rig.side().socket->close(QWebSocketProtocol::CloseCode(code), reason);
        QTRY_COMPARE(rig.count<ConnectionClosed>(), 1);
        const ConnectionClosed *closed = rig.last<ConnectionClosed>();
        // -1 stands for a missing code, which then cannot match a row.
        QCOMPARE(closed->code.value_or(-1), expectedCode);
        // A row with no reason accepts both a missing and an empty one.
        QCOMPARE(closed->reason.value_or(QString()), reason);
        QVERIFY(rig.client->isClosed());
        // Nothing goes up after the end, and no second closing event comes.
        rig.client->requestEnd();
        rig.client->done();
        // Gives a second closing event the time to arrive, so that the count after it means
        // something.
        QVERIFY(runUntilIdle());
        QCOMPARE(rig.count<ConnectionClosed>(), 1);
    }

    // A close for a fault in the frames carries Qt's own English words as its reason; the
    // candidate is never shown them, so the session's own close texts are.
    void protocolFaultsCloseWithoutQtsWords_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("code");
        // Server frames are unmasked: opcode 0x8 is a close, then the payload's length.
        QTest::newRow("close payload too small") << QByteArray("\x88\x01\x03", 3) << 1002;
        // 0x03ed is 1005, a code that the WebSocket standard keeps for local use and forbids in a
        // frame.
        QTest::newRow("close code out of range") << QByteArray("\x88\x02\x03\xed", 4) << 1002;
        QTest::newRow("close reason not UTF-8")
            << QByteArray("\x88\x04\x03\xe8\xc3\x28", 6) << 1007;
        // 0xf1 is a final text frame with all three reserved bits set, which is allowed only after
        // an extension has been agreed.
        QTest::newRow("reserved bits set") << QByteArray("\xf1\x01\x41", 3) << 1002;
        QTest::newRow("unknown opcode") << QByteArray("\x83\x01\x41", 3) << 1002;
    }

    void protocolFaultsCloseWithoutQtsWords()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, code);
        Rig rig;
        QVERIFY(rig.open());
        // Written past the server's QWebSocket, which would not build such frames itself.
        QVERIFY(rig.server.writeRawFrame(rig.side().socket, frame));
        QTRY_COMPARE(rig.count<ConnectionClosed>(), 1);
        const ConnectionClosed *closed = rig.last<ConnectionClosed>();
        QCOMPARE(closed->code, std::optional<int>(code));
        // The code is kept, as it tells what happened; the reason has to be absent, not just
        // empty.
        QCOMPARE(closed->reason, std::nullopt);
    }

    void aDroppedConnectionIsAnErrorWithoutCode()
    {
        Rig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.startSession());
        // Drops the connection with no closing handshake, as a lost network would. There is no
        // code from the server to report, so the client gives its own offline text.
        rig.side().socket->abort();
        QTRY_COMPARE(rig.count<ConnectionClosed>(), 1);
        const ConnectionClosed *closed = rig.last<ConnectionClosed>();
        QVERIFY(!closed->code.has_value());
        QCOMPARE(closed->reason, std::optional<QString>(kOffline));
        QVERIFY(!rig.mic->running);
        QCOMPARE(rig.client->micLevel(), 0.0);
    }

    // A message or a frame past the cap ends the connection before it is held whole; one at
    // the cap is taken, and the session goes on.
    void incomingMessagesAreCapped_data()
    {
        QTest::addColumn<bool>("binary");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("frameBytes"); // the server's frame size; 0: its default
        QTest::addColumn<bool>("refused");
        const auto cap = qint64(InterviewClient::kMaxIncomingBytes);
        QTest::newRow("audio at the cap, in one frame") << true << cap << cap << false;
        // Two bytes more, not one, so the audio is still made of whole samples and its size is the
        // one thing wrong with it.
        QTest::newRow("audio past the cap, in one frame") << true << cap + 2 << cap + 2 << true;
        // Each frame can be small while the message as a whole is too big, so a limit on frames
        // alone would let this row through.
        QTest::newRow("a text past the cap, in many frames") << false << cap + 1 << 0LL << true;
        QTest::newRow("a text past the cap, in one frame") << false << cap + 1 << cap + 1 << true;
    }
    void incomingMessagesAreCapped()
    {
        QFETCH(bool, binary);
        QFETCH(qint64, bytes);
        QFETCH(qint64, frameBytes);
        QFETCH(bool, refused);
        Rig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.startSession());
        QWebSocket *socket = rig.side().socket;
        // Without this the socket splits a large message into frames of its default size, and the
        // rows for a single frame would test the same as the row for many.
        if (frameBytes > 0)
            socket->setOutgoingFrameSize(quint64(frameBytes));
        if (binary)
            socket->sendBinaryMessage(QByteArray(bytes, '\0'));
        else
            socket->sendTextMessage(QString(bytes, u'x'));
        // A message after it tells whether the connection went on.
        rig.side().send(Json{{"type", "state"}, {"state", "speaking"}});
        if (refused) {
            QTRY_COMPARE(rig.count<ConnectionClosed>(), 1);
            const ConnectionClosed *closed = rig.last<ConnectionClosed>();
            // The code is the one for too much data, and the text is the client's own. The state
            // message sent after the big one must not come through.
            QCOMPARE(closed->code, std::optional<int>(QWebSocketProtocol::CloseCodeTooMuchData));
            QCOMPARE(closed->reason, std::optional<QString>(InterviewClient::tooLargeText()));
            QCOMPARE(rig.count<StateChanged>(), 0);
            QVERIFY(!rig.mic->running);
        } else {
            QTRY_COMPARE(rig.count<StateChanged>(), 1);
            QCOMPARE(rig.count<ConnectionClosed>(), 0);
            // Silence counts as audio here: the zero samples have to reach the output.
            QTRY_VERIFY(!rig.out->samples.empty());
        }
    }

    void rejectedHandshakes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("HTTP 503 on the upgrade") << QStringLiteral("503") << kRefused;
        QTest::newRow("nothing listens") << QStringLiteral("closed") << kOffline;
        // The connection was taken: it is the server, not the network, that does not answer.
        QTest::newRow("never answers")
            << QStringLiteral("silent") << QString::fromUtf8(api_failure::kTooSlow);
    }
    void rejectedHandshakes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        Rig rig;
        dev::SilentServer silent;
        QUrl address;
        if (kind == QLatin1String("503")) {
            // An upgrade is a GET request, so a scripted plain answer on that path refuses the
            // handshake.
            rig.server.script("GET", QStringLiteral("/group-discussion"),
                              dev::Response::raw(503, QByteArray()));
            address = rig.server.wsUrl(QStringLiteral("/group-discussion"));
        } else if (kind == QLatin1String("closed")) {
            address = dev::closedPortUrl();
            address.setScheme(QStringLiteral("ws"));
        } else {
            address = silent.url();
            address.setScheme(QStringLiteral("ws"));
        }
        // 300 ms keeps the row without an answer short; the default is 30 s.
        rig.make(QStringLiteral("tok"), address, std::chrono::milliseconds(300));
        auto outcome = start(rig.client->connectToServer());
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->messageOf<ApiException>(), std::optional<QString>(text));
        QVERIFY(runUntilIdle());
        // A failed handshake is told through the exception alone. A ConnectionClosed as well would
        // report the same failure twice.
        QVERIFY(rig.events.empty());
    }

    void disposeWhileConnectingEndsTheWaitAndTheClient()
    {
        Rig rig;
        dev::SilentServer silent;
        QUrl address = silent.url();
        address.setScheme(QStringLiteral("ws"));
        rig.make(QStringLiteral("tok"), address);
        auto outcome = start(rig.client->connectToServer());
        // Waits until the server has taken the connection, so dispose() comes in the middle of the
        // handshake and not before it.
        QTRY_COMPARE(silent.accepted(), 1);
        rig.client->dispose();
        // The wait is shorter than the 30 s handshake limit, so it is dispose() that ends the
        // attempt, and it ends without an error.
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->failed());
        QTRY_VERIFY(rig.client.isNull());
        QVERIFY(rig.events.empty());
    }

    void disposeBeforeConnectEmitsNothing()
    {
        Rig rig;
        rig.make();
        rig.client->dispose();
        QTRY_VERIFY(rig.client.isNull());
        QVERIFY(rig.events.empty());
    }

    void disposeAfterTheSessionSendsNothingMore()
    {
        Rig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.startSession());
        rig.client->dispose();
        QVERIFY(!rig.mic->running);
        // The server's socket may be closed but still there, or already deleted. Either way the
        // connection is over.
        QTRY_VERIFY(rig.side().socket.isNull() ||
                    rig.side().socket->state() == QAbstractSocket::UnconnectedState);
        QTRY_VERIFY(rig.client.isNull());
        QCOMPARE(rig.count<ConnectionClosed>(), 0);
        // The output is released, and exactly once, although both dispose() and the client's
        // destruction follow the session.
        QCOMPARE(rig.out->uninits, 1);
    }

    // The rates must lie between 8 kHz and 48 kHz. 7999 and 48001 miss the range by one; the
    // others are values no device could be opened with. In each row one rate is good, so the bad
    // one alone causes the refusal.
    void refusedSampleRates_data()
    {
        QTest::addColumn<int>("inputRate");
        QTest::addColumn<int>("outputRate");
        QTest::newRow("output zero") << 16000 << 0;
        QTest::newRow("output tiny") << 16000 << 4;
        QTest::newRow("input below 8 kHz") << 7999 << 24000;
        QTest::newRow("output above 48 kHz") << 16000 << 48001;
        QTest::newRow("input huge") << 2000000000 << 24000;
    }
    void refusedSampleRates()
    {
        QFETCH(int, inputRate);
        QFETCH(int, outputRate);
        Rig rig;
        QVERIFY(rig.open());
        // Announced before the message is sent, because init() makes every other warning fail the
        // test. It also works the other way: the test fails if the warning does not come.
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(
                QStringLiteral("refused sample rates %1 %2").arg(inputRate).arg(outputRate)));
        rig.side().send(started(inputRate, outputRate));
        QTRY_COMPARE(rig.count<ServerError>(), 1);
        const ServerError *error = rig.last<ServerError>();
        QVERIFY(error->fatal);
        QCOMPARE(error->message, kRefused);
        // The check comes before everything else: no subscriber hears of a session, and neither
        // the player nor the microphone is touched.
        QCOMPARE(rig.count<SessionStarted>(), 0);
        QVERIFY(rig.client->player() == nullptr);
        QCOMPARE(rig.mic->starts, 0);
    }

    void microphoneFailuresAreFatal_data()
    {
        QTest::addColumn<bool>("permission");
        QTest::addColumn<QString>("startError");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no permission")
            << false << QString() << QStringLiteral("mic_permission")
            << QStringLiteral("Microphone permission was denied. Enable it in system settings.");
        QTest::newRow("start fails")
            << true << QStringLiteral("device busy") << QStringLiteral("mic_failed")
            << QStringLiteral("Could not start the microphone: device busy");
    }
    void microphoneFailuresAreFatal()
    {
        QFETCH(bool, permission);
        QFETCH(QString, startError);
        QFETCH(QString, code);
        QFETCH(QString, message);
        Rig rig;
        rig.mic->permission = permission;
        if (!startError.isEmpty())
            rig.mic->startError = startError.toStdString();
        QVERIFY(rig.open());
        rig.side().send(started());
        QTRY_COMPARE(rig.count<ServerError>(), 1);
        QCOMPARE(rig.last<ServerError>()->code, code);
        QCOMPARE(rig.last<ServerError>()->message, message);
        QVERIFY(rig.last<ServerError>()->fatal);
        // The session was announced before the microphone failed, so a subscriber sees the start
        // first and the fatal error after it.
        QCOMPARE(rig.count<SessionStarted>(), 1);
    }

    void anOutputThatWillNotOpenFailsTheSession()
    {
        Rig rig;
        // A result other than 0 is a failure, and the number appears in the message.
        rig.out->initResult = 1;
        QVERIFY(rig.open());
        rig.side().send(started());
        QTRY_COMPARE(rig.count<ServerError>(), 1);
        QCOMPARE(rig.last<ServerError>()->code, QStringLiteral("audio_output"));
        QCOMPARE(rig.last<ServerError>()->message,
                 QStringLiteral("Could not open the audio output device (code 1)."));
        QVERIFY(rig.client->player() == nullptr);
        // The output is opened before the microphone, so when it fails the microphone is never
        // started.
        QCOMPARE(rig.mic->starts, 0);
    }

    void disposeWhileTheMicrophoneOpensLeavesItClosed()
    {
        Rig rig;
        Gate gate;
        // Holds the microphone's start until the gate is opened, so that the end can be requested
        // in between.
        rig.mic->startGate = &gate;
        QVERIFY(rig.open());
        rig.side().send(started());
        QTRY_COMPARE(rig.count<SessionStarted>(), 1);
        rig.client->requestEnd();
        gate.open();
        // This has to be awaited first: the microphone is not running before its start either, so
        // the next check alone would pass too early. The start still completes, and the client
        // then has to stop it.
        QTRY_COMPARE(rig.mic->starts, 1);
        QTRY_VERIFY(!rig.mic->running);
        deliverChunk(rig.mic, pcm(100));
        // A message sent after the chunk arrives after anything the chunk sent.
        rig.client->raiseHand();
        QTRY_VERIFY(rig.side().texts.contains(QStringLiteral("{\"type\":\"raise_hand\"}")));
        QVERIFY(rig.side().upAudio.isEmpty());
    }

    void badFramesAreDroppedAndTheConnectionStays()
    {
        Rig rig;
        QVERIFY(rig.open());
        // In turn: no JSON, no object, a state without its value, a type that is no text, and an
        // empty message.
        for (const char *bad : {"not json", "[1,2]", "{\"type\":\"state\"}", "{\"type\":7}", ""})
            rig.side().socket->sendTextMessage(QString::fromUtf8(bad));
        rig.side().send(Json{{"type", "user_partial"}, {"text", "so far"}});
        // The valid message was sent last, so the bad ones have been read by now. One event in all
        // means that none of them made an event or an error.
        QTRY_COMPARE(rig.events.size(), std::size_t(1));
        QCOMPARE(rig.last<UserPartial>()->text, QStringLiteral("so far"));
        QVERIFY(!rig.client->isClosed());
    }
};

// Gives the tests an event loop without windows; the server and the client share it, so each wait
// lets both ends work.
QTEST_GUILESS_MAIN(TestInterviewClient)
#include "test_interview_client.moc"
