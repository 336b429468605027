/*
 * Runs the interview controller over a real client against a LiveBackend and checks the phases,
 * marks, transcript and failure texts that come out. Session joins them: it starts the controller,
 * records the wave modes and closes it sees, and has the backend speak whenever the room turns to
 * listening, so the interview moves on by itself. The store's clock, turns or fault must be set
 * before a Session is built, because its constructor already starts the interview. Everything
 * arrives through the event loop, so the tests wait with QTRY macros before they read results.
 */
#include "data/api_failure.h"
#include "features/interview/interview_controller.h"
#include "live_backend.h"
#include "task_outcome.h"

#include <QPointer>
#include <QSet>
#include <QTest>

#include <set>

using namespace zp;
using namespace zp::test;

// The fault column of refusedOrLost_data() travels in a QVariant, which needs the type declared to
// Qt's meta-type system.
Q_DECLARE_METATYPE(dev::LiveFault)

namespace {

const QString kFirstQuestion = QStringLiteral(
    "Welcome. Please tell us a little about yourself and why you applied for this post.");

// The controller over a real client, answering whenever the panel listens.
struct Session {
    LiveBackend &backend;
    // Declared before the controller, whose initialiser reads client.data(); members are built in
    // the order of declaration.
    QPointer<InterviewClient> client;
    InterviewController controller;
    std::set<WaveMode> modes;
    int closes = 0;
    QString lastState;

    explicit Session(LiveBackend &b, bool signedIn = true)
        : backend(b), client(b.client(false, signedIn)),
          controller({.source = client.data(), .clock = Clock::system()})
    {
        // Closes are counted straight from the client, so one that arrives after the controller
        // has ended is still seen. Both connections are made before start(), so no early event is
        // missed.
        QObject::connect(client, &InterviewSource::eventReceived, &controller,
                         [this](const InterviewEvent &e) {
                             closes += std::holds_alternative<ConnectionClosed>(e) ? 1 : 0;
                         });
        // changed() also fires for things other than the room state. Comparing with lastState
        // makes the backend speak once per entry into listening: two changes while listening give
        // one answer, while listening, thinking, listening gives two.
        QObject::connect(&controller, &LiveController::changed, &controller, [this] {
            modes.insert(controller.waveMode());
            if (controller.roomState() != lastState) {
                lastState = controller.roomState();
                if (lastState == QLatin1String("listening"))
                    backend.speak();
            }
        });
        (void)zp::test::start(controller.start());
    }
    // The controller was given the client as a plain pointer, so it is disposed while the client
    // still exists. If the client has already gone, the QPointer is null and the delete does
    // nothing.
    ~Session()
    {
        controller.dispose();
        delete client.data();
    }
};

} // namespace

class TestInterviewLive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set in init() because Qt Test drops these patterns after each test function; the pattern
    // matches any warning text.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void aWholeInterviewToItsMarks()
    {
        LiveBackend backend;
        // The record is dated by the backend's clock, whatever the computer's says.
        const QDateTime fixed(QDate(2027, 4, 1), QTime(10, 0), Qt::UTC);
        backend.store.setClock([fixed] { return fixed; });
        Session session(backend);
        QTRY_COMPARE_WITH_TIMEOUT(session.controller.phase(), InterviewPhase::live, 10000);
        // Four panelists, as the interview page tells the candidate, each with a seat of its own.
        const QList<Persona> &panel = session.controller.panel();
        QCOMPARE(panel.size(), 4);
        QSet<QString> keys;
        for (const Persona &p : panel) {
            keys.insert(p.key);
            QVERIFY(!p.name.isEmpty());
            QVERIFY(!p.title.isEmpty());
        }
        QCOMPARE(keys.size(), 4);
        QCOMPARE(panel.first().title, QStringLiteral("Chair"));
        QCOMPARE(session.controller.maxTurns(), 2);
        QCOMPARE(session.controller.targetMinutes(), 20.0);

        QTRY_COMPARE_WITH_TIMEOUT(session.controller.phase(), InterviewPhase::ended, 30000);
        const InterviewController &c = session.controller;
        QVERIFY(c.ended()->scores);
        QCOMPARE(c.ended()->reviews.size(), 2);
        QCOMPARE(c.answers(), 2);
        QVERIFY(!c.failure());
        // The room state keeps its last value after the phase has moved on to ended.
        QCOMPARE(c.roomState(), QStringLiteral("scoring"));

        // One marking: the answers' sub-marks make their scores, the criteria and the overall.
        const QString broken =
            marksDisagree(c.ended()->reviews, c.ended()->criteria, c.ended()->scores->overall);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        QVERIFY(c.ended()->scores->overall > 0);
        const Json &record = backend.store.catalog.interviews.front();
        QCOMPARE(record.at("overall_score").get<double>(), c.ended()->scores->overall);
        QCOMPARE(record.at("content_score").get<double>(), c.ended()->scores->content);
        QCOMPARE(record.at("started_at").get<std::string>(), std::string("2027-04-01T10:00:00Z"));
        const qint64 duration = record.at("duration_seconds").get<qint64>();
        QVERIFY(duration >= 1);
        // The store's clock stands at 10:00:00, so the end is checked as start plus duration: 7
        // seconds must give 10:00:07. As the duration is at least 1, an end read from the fixed
        // clock would not match.
        QCOMPARE(QString::fromStdString(record.at("ended_at").get<std::string>()),
                 fixed.addSecs(duration).toString(Qt::ISODate));

        // Panel and candidate take turns, each panel question one line of its member.
        const QList<TranscriptLine> &lines = c.transcript();
        // Two turns, each one question and one answer, make four lines.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0].personaKey, QStringLiteral("chair"));
        QCOMPARE(lines[0].text, kFirstQuestion);
        QVERIFY(lines[1].fromCandidate);
        QVERIFY(lines[1].text.startsWith(QStringLiteral("I spoke for")));
        QCOMPARE(lines[2].personaKey, QStringLiteral("expert"));
        QVERIFY(lines[3].fromCandidate);

        // These modes have passed by now, so they are looked up in the set that Session filled on
        // each change.
        QVERIFY(session.modes.count(WaveMode::speaking));
        QVERIFY(session.modes.count(WaveMode::listening));
        QVERIFY(session.modes.count(WaveMode::thinking));
        QVERIFY(!session.client->isCapturing());

        // The server's close after the marks changes nothing, and the clock stood still.
        const auto elapsed = c.elapsed();
        QVERIFY(elapsed.count() > 0);
        QTRY_COMPARE(session.closes, 1);
        QCOMPARE(c.phase(), InterviewPhase::ended);
        QCOMPARE(c.elapsed(), elapsed);
    }

    void endingEarlyStillBringsTheMarks()
    {
        LiveBackend backend;
        // With four turns the interview is still live after the first answer, which leaves room to
        // end it early.
        backend.store.live.turns = 4;
        Session session(backend);
        QTRY_COMPARE_WITH_TIMEOUT(session.controller.answers(), 1, 20000);
        QCOMPARE(session.controller.phase(), InterviewPhase::live);
        session.controller.end();
        // Checked without waiting: end() changes the phase and stops the capture before it
        // returns, while the marks come later.
        QCOMPARE(session.controller.phase(), InterviewPhase::ending);
        QVERIFY(!session.client->isCapturing());
        QTRY_COMPARE_WITH_TIMEOUT(session.controller.phase(), InterviewPhase::ended, 10000);
        // One answer was given before the end, so one review comes back.
        QCOMPARE(session.controller.ended()->reviews.size(), 1);
    }

    void refusedOrLost_data()
    {
        QTest::addColumn<dev::LiveFault>("fault");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("failure");
        // No fault is set in this row; the missing sign-in alone brings the failure.
        QTest::newRow("signed out")
            << dev::LiveFault::none << false
            << QStringLiteral("Your session expired. Sign out and sign in again.");
        QTest::newRow("no credits") << dev::LiveFault::noCredits << true
                                    << QStringLiteral("You have no mock interviews remaining.");
        QTest::newRow("panel not ready")
            << dev::LiveFault::notReady << true
            << QStringLiteral("The interview is not ready on our server. This is on our side, "
                              "not yours: please contact support.");
        QTest::newRow("dropped after the first question")
            << dev::LiveFault::dropMidway << true
            << QStringLiteral("Connection to the interview server was lost. Your transcript so "
                              "far has been saved.");
    }
    void refusedOrLost()
    {
        QFETCH(dev::LiveFault, fault);
        QFETCH(bool, signedIn);
        QFETCH(QString, failure);
        LiveBackend backend;
        backend.store.live.fault = fault;
        Session session(backend, signedIn);
        QTRY_COMPARE_WITH_TIMEOUT(session.controller.phase(), InterviewPhase::failed, 15000);
        QCOMPARE(session.controller.failure(), failure);
        QVERIFY(!session.client->isCapturing());
    }

    void noServerThere()
    {
        // Session needs a backend, so the client is built by hand here, with scripted microphones
        // in place of real ones and an address where no server is expected to listen.
        InterviewClientOptions options;
        auto mic = std::make_shared<MicScript>();
        options.recorder = fakeMicrophones(mic);
        QPointer<InterviewClient> client = new InterviewClient(
            QUrl(QStringLiteral("ws://127.0.0.1:1/interview")), std::nullopt, std::move(options));
        InterviewController controller({.source = client.data(), .clock = Clock::system()});
        (void)zp::test::start(controller.start());
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase(), InterviewPhase::failed, 15000);
        QCOMPARE(controller.failure(), QString::fromUtf8(api_failure::kOffline));
        // The same order as in ~Session(): the controller first, then its source.
        controller.dispose();
        delete client.data();
    }
};

// No widgets are used, so a core application is enough; it still runs the event loop that the
// client's connection needs.
QTEST_GUILESS_MAIN(TestInterviewLive)
#include "test_interview_live.moc"
