#include "features/discussion/discussion_controller.h"
#include "live_backend.h"
#include "task_outcome.h"

#include <QPointer>
#include <QTest>

#include <cmath>

using namespace zp;
using namespace zp::test;

Q_DECLARE_METATYPE(dev::LiveFault)

namespace {

// The controller over a real client: ready at once when preparing, answering on its turn, and
// raising a hand in the open round.
struct Session {
    LiveBackend &backend;
    QPointer<InterviewClient> client;
    DiscussionController controller;
    QString lastState;
    bool pressedDone = false;
    bool raised = false;
    int prepLeftAtStart = -1;

    explicit Session(LiveBackend &b, bool signedIn = true)
        : backend(b), client(b.client(true, signedIn)),
          controller({.source = client.data(), .clock = Clock::system()})
    {
        QObject::connect(&controller, &LiveController::changed, &controller, [this] {
            if (controller.roomState() != lastState) {
                lastState = controller.roomState();
                if (controller.yourTurn())
                    backend.speak();
            }
            if (!pressedDone && controller.roomState() == QLatin1String("preparing") &&
                controller.canPressDone()) {
                pressedDone = true;
                prepLeftAtStart = controller.prepSecondsLeft();
                controller.done();
            }
            if (!raised && controller.canRaiseHand()) {
                raised = true;
                controller.raiseHand();
            }
        });
        (void)zp::test::start(controller.start());
    }
    ~Session()
    {
        controller.dispose();
        delete client.data();
    }
};

} // namespace

class TestDiscussionLive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void aWholeDiscussionToItsMarks()
    {
        LiveBackend backend;
        // The record is dated by the backend's clock, whatever the computer's says.
        const QDateTime fixed(QDate(2027, 4, 2), QTime(15, 30), Qt::UTC);
        backend.store.setClock([fixed] { return fixed; });
        Session session(backend);
        QTRY_COMPARE_WITH_TIMEOUT(session.controller.phase(), InterviewPhase::live, 10000);
        const DiscussionController &c = session.controller;
        // As the discussion page says: three other candidates and a panel of three, led by the
        // chair who opens and closes the discussion.
        QStringList seats;
        for (const Participant &p : c.participants())
            seats << p.key;
        QCOMPARE(seats, (QStringList{QStringLiteral("sita"), QStringLiteral("ram"),
                                     QStringLiteral("maya"), QStringLiteral("you")}));
        QStringList panel;
        for (const Persona &p : c.panel())
            panel << p.key + u':' + p.title;
        QCOMPARE(panel,
                 (QStringList{QStringLiteral("chair:Chair"), QStringLiteral("member1:Member"),
                              QStringLiteral("member2:Member")}));
        QVERIFY(c.participants().last().you);
        // The seat is named after the signed-in candidate; the page adds " (you)".
        QCOMPARE(c.participants().last().name, QStringLiteral("Sita Sharma"));
        QCOMPARE(c.prepSeconds(), 30.0);

        QTRY_COMPARE_WITH_TIMEOUT(c.phase(), InterviewPhase::ended, 40000);
        QVERIFY(session.pressedDone);
        QCOMPARE(session.prepLeftAtStart, 30);
        QVERIFY(session.raised);
        QVERIFY(!c.handRaised());
        QVERIFY(!c.failure());
        QCOMPARE(c.stage(), QStringLiteral("closing"));
        QCOMPARE(c.topicTitle(), QStringLiteral("Digital public services"));
        QCOMPARE(c.topicCategory(), QStringLiteral("Governance"));
        QCOMPARE(c.order(), (QStringList{QStringLiteral("sita"), QStringLiteral("you"),
                                         QStringLiteral("ram"), QStringLiteral("maya")}));
        QCOMPARE(c.placeOf(QStringLiteral("you")), std::optional<int>(2));

        // The marks: the raised hand counted as a voluntary turn, and the three turns of the
        // candidate are three lines of their own.
        QVERIFY(c.feedback());
        QVERIFY(c.feedback()->scores);
        QCOMPARE(c.feedback()->participation.voluntary, 1);
        QCOMPARE(c.feedback()->participation.contributions, 3);
        QCOMPARE(c.contributions(), 3);
        // One marking: the contributions' sub-marks make their scores and the criteria, and the
        // overall is the mean of the five parts shown beside it; the kept record carries that
        // score and the backend's date.
        const QString broken =
            marksDisagree(c.feedback()->contributions, c.feedback()->criteria, std::nullopt);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        const DiscussionScores &scores = *c.feedback()->scores;
        QCOMPARE(scores.overall, std::round((scores.content + scores.fluency + scores.interaction +
                                             scores.participation + scores.composure) /
                                            5.0));
        QVERIFY(scores.overall > 0);
        const Json &record = backend.store.catalog.discussions.front();
        QCOMPARE(record.at("overall_score").get<double>(), c.feedback()->scores->overall);
        QCOMPARE(record.at("started_at").get<std::string>(), std::string("2027-04-02T15:30:00Z"));
        const qint64 duration = record.at("duration_seconds").get<qint64>();
        QVERIFY(duration >= 1);
        QCOMPARE(QString::fromStdString(record.at("ended_at").get<std::string>()),
                 fixed.addSecs(duration).toString(Qt::ISODate));

        // Each seat's turn is a line of its own words only, its pieces joined by one space.
        const QList<DiscussionLine> &lines = c.lines();
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.first().speaker, QStringLiteral("chair"));
        QCOMPARE(lines.first().text,
                 QStringLiteral("Good morning everyone. Today we discuss a topic from public "
                                "service."));
        QCOMPARE(lines.at(1).speaker, QStringLiteral("sita"));
        QCOMPARE(lines.at(1).text,
                 QStringLiteral("I think digital services save time, but offices must help "
                                "people who are not online."));
        QCOMPARE(lines.last().speaker, QStringLiteral("chair"));
        QCOMPARE(lines.last().text, QStringLiteral("Thank you all. That ends our discussion."));
        QVERIFY(c.elapsed().count() > 0);
        QVERIFY(!session.client->isCapturing());
    }

    void refused_data()
    {
        QTest::addColumn<dev::LiveFault>("fault");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no credits") << dev::LiveFault::noCredits
                                    << QStringLiteral("You have no group discussions left for "
                                                      "this post. Top up to take more.");
        QTest::newRow("no topics")
            << dev::LiveFault::notReady
            << QStringLiteral("There are no discussion topics yet. Please try again later.");
    }
    void refused()
    {
        QFETCH(dev::LiveFault, fault);
        QFETCH(QString, failure);
        LiveBackend backend;
        backend.store.live.fault = fault;
        Session session(backend);
        QTRY_COMPARE_WITH_TIMEOUT(session.controller.phase(), InterviewPhase::failed, 15000);
        QCOMPARE(session.controller.failure(), failure);
    }
};

QTEST_GUILESS_MAIN(TestDiscussionLive)
#include "test_discussion_live.moc"
