/*
 * Drives the interview controller through sessions with a scripted live source and a clock that
 * moves only when told. Test rows hold scripts of server events, waits and presses of the end
 * button; run plays a script, feed delivers one event and reach gives the script that leads to a
 * given phase. The tests then read the phase, the failure text, the transcript, the number of
 * notifications and the calls recorded on the source. A Rig built with false leaves start() to the
 * test, which is how the connect itself is checked.
 */
#include "data/api_exception.h"
#include "data/api_failure.h"
#include "fake_pcm_output.h"
#include "features/interview/interview_controller.h"
#include "live_rig.h"
#include "services/audio_math.h"

#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace zp;
using namespace zp::test;

Q_DECLARE_METATYPE(QList<zp::TranscriptLine>)
Q_DECLARE_METATYPE(zp::WaveMode)

namespace {

using Rig = LiveRig<InterviewController>;

// Shown for a close after the session has started, whatever code or reason came with it.
const QString kLost = QStringLiteral(
    "Connection to the interview server was lost. Your transcript so far has been saved.");
const QString kTimeout = QStringLiteral("Scoring took too long. Your transcript is saved.");
// reach() must fail a session with this same text, since rows that begin in the failed phase
// expect to find it kept.
const QString kPanelLeft = QStringLiteral("The panel left.");

TranscriptLine panelLine(const char *key, const char *text)
{
    return TranscriptLine{false, QString::fromUtf8(text), QString::fromUtf8(key)};
}

TranscriptLine candidateLine(const char *text)
{
    return TranscriptLine{true, QString::fromUtf8(text), std::nullopt};
}

// Makes 16-bit little-endian samples that swing between -amplitude and +amplitude, so the RMS is
// the amplitude itself. 16384 becomes the bytes 00 40 and -16384 the bytes 00 C0.
QByteArray tone(int samples, int amplitude)
{
    QByteArray out;
    for (int i = 0; i < samples; ++i) {
        const int s = i % 2 ? amplitude : -amplitude;
        out.append(char(s & 0xff));
        out.append(char((s >> 8) & 0xff));
    }
    return out;
}

} // namespace

class TestInterviewController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void startNotifiesConnectingThenConnects()
    {
        Rig rig(false);
        Gate gate;
        // Holds connect() half-way, so the state between start() and the handshake can be checked.
        rig.source->connectGate = &gate;
        auto outcome = start(rig.controller->start());
        QCOMPARE(rig.controller->phase(), InterviewPhase::connecting);
        QCOMPARE(rig.notifications(), 1);
        QCOMPARE(rig.source->calls, QStringList{QStringLiteral("connect")});
        gate.open();
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->failed());
        // A finished connect is not yet a session: the phase moves on only when the server reports
        // the start.
        QCOMPARE(rig.controller->phase(), InterviewPhase::connecting);
        QVERIFY(!rig.controller->failure());

        // Started once: a second start neither connects nor notifies.
        finish(rig.controller->start());
        QCOMPARE(rig.source->count(QStringLiteral("connect")), 1);
        QCOMPARE(rig.notifications(), 1);
    }

    // From the handshake the server has 30 s to start the session; after that the connection
    // is given up, and a start that comes late changes nothing.
    void theSessionMustStartWithinThirtySeconds_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<InterviewPhase>("phase");
        QTest::addColumn<bool>("givenUp");
        using P = InterviewPhase;
        // The 60 s after the start run well past the limit, which shows that the start cancelled
        // it.
        QTest::newRow("started just in time")
            << Script{Wait{29999ms}, live::started(), Wait{60s}} << P::live << false;
        QTest::newRow("never started") << Script{Wait{30s}} << P::failed << true;
        QTest::newRow("started too late")
            << Script{Wait{30s}, live::started()} << P::failed << true;
        // A refusal by the server must also end the wait for a start: the 60 s that follow may
        // neither replace its text nor dispose the source.
        QTest::newRow("closed meanwhile: its own text stays")
            << Script{live::closed(4403), Wait{60s}} << P::failed << false;
    }
    void theSessionMustStartWithinThirtySeconds()
    {
        QFETCH(Script, script);
        QFETCH(InterviewPhase, phase);
        QFETCH(bool, givenUp);
        Rig rig;
        rig.run(script);
        QCOMPARE(rig.controller->phase(), phase);
        QCOMPARE(rig.source->disposed, givenUp);
        if (givenUp)
            QCOMPARE(rig.controller->failure(),
                     std::optional<QString>(QString::fromUtf8(api_failure::kSessionRefused)));
        else if (phase == InterviewPhase::failed)
            QCOMPARE(rig.controller->failure(), std::optional<QString>(QStringLiteral(
                                                    "You have no mock interviews remaining.")));
    }

    void aFailedConnectFailsTheSession_data()
    {
        QTest::addColumn<bool>("apiError");
        QTest::addColumn<QString>("failure");
        QTest::newRow("the client's own text")
            << true << QStringLiteral("A secure connection could not be made.");
        QTest::newRow("anything else reads as offline")
            << false << QString::fromUtf8(api_failure::kOffline);
    }
    void aFailedConnectFailsTheSession()
    {
        QFETCH(bool, apiError);
        QFETCH(QString, failure);
        Rig rig(false);
        // The text of an ApiException is shown as it is; the text of the other exception is
        // dropped and the offline text takes its place.
        rig.source->connectError =
            apiError ? std::make_exception_ptr(
                           ApiException(QStringLiteral("A secure connection could not be made.")))
                     : std::make_exception_ptr(std::runtime_error("socket gone"));
        finish(rig.controller->start());
        QCOMPARE(rig.controller->phase(), InterviewPhase::failed);
        QCOMPARE(rig.controller->failure(), failure);
        // One notification is for start() and one for the failure. The capture is stopped although
        // no connection came about.
        QCOMPARE(rig.notifications(), 2);
        QCOMPARE(rig.source->count(QStringLiteral("stop capture")), 1);
    }

    // Every event applies in every phase, but once the marks are in nothing takes them away.
    void eventsInEveryPhase_data()
    {
        QTest::addColumn<InterviewPhase>("from");
        QTest::addColumn<InterviewEvent>("event");
        QTest::addColumn<InterviewPhase>("phase");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<bool>("stopsCapture");
        using P = InterviewPhase;
        // A null string means no failure here, as the check reads an absent failure as an empty
        // string.
        const QString none;
        QTest::newRow("connecting: started goes live")
            << P::connecting << live::started() << P::live << none << 1 << false;
        // Scoring does not lead to ending before the session has started; it changes just the room
        // state, and the capture is not stopped.
        QTest::newRow("connecting: scoring is only a room state")
            << P::connecting << live::state("scoring") << P::connecting << none << 1 << false;
        QTest::newRow("connecting: a fatal error fails, notifying once")
            << P::connecting << live::error("Microphone permission was denied.", true) << P::failed
            << QStringLiteral("Microphone permission was denied.") << 1 << true;
        QTest::newRow("connecting: a non-fatal error is a notice")
            << P::connecting << live::error("Slow.", false) << P::connecting << none << 1 << false;
        QTest::newRow("connecting: session ended still ends")
            << P::connecting << live::ended() << P::ended << none << 1 << true;
        QTest::newRow("live: scoring enters ending")
            << P::live << live::state("scoring") << P::ending << none << 1 << true;
        // Once live, the code 4403 and its reason are ignored, where before the start the same
        // code gives a text about remaining interviews.
        QTest::newRow("live: a close is a lost connection")
            << P::live << live::closed(4403, QStringLiteral("No credits")) << P::failed << kLost
            << 1 << true;
        QTest::newRow("live: a fatal error fails")
            << P::live << live::error("The panel left.", true) << P::failed << kPanelLeft << 1
            << true;
        // The marks stop the microphone, whether or not "scoring" came before them.
        QTest::newRow("live: session ended")
            << P::live << live::ended() << P::ended << none << 1 << true;
        QTest::newRow("live: a room event is ignored")
            << P::live << live::room(Json{{"type", "phase"}, {"phase", "open"}}) << P::live << none
            << 1 << false;
        // The capture was stopped on the way into ending, so a repeated scoring state notifies but
        // does not stop it again.
        QTest::newRow("ending: scoring again stays ending")
            << P::ending << live::state("scoring") << P::ending << none << 1 << false;
        QTest::newRow("ending: a close is a lost connection")
            << P::ending << live::closed(1000) << P::failed << kLost << 1 << true;
        QTest::newRow("ending: session ended")
            << P::ending << live::ended() << P::ended << none << 1 << true;
        // Nothing changes for a listener, so no notification goes out. The room state two rows
        // further down does change something to show, and notifies.
        QTest::newRow("ended: a close changes nothing")
            << P::ended << live::closed(1000) << P::ended << none << 0 << false;
        QTest::newRow("ended: a fatal error cannot take the marks")
            << P::ended << live::error("Late failure.", true) << P::ended << none << 0 << false;
        QTest::newRow("ended: a second start cannot reopen it")
            << P::ended << live::started() << P::ended << none << 0 << false;
        QTest::newRow("ended: a room state still shows")
            << P::ended << live::state("idle") << P::ended << none << 1 << false;
        // A close still notifies but leaves the earlier text alone, while a fatal error, in the
        // last row, replaces it.
        QTest::newRow("failed: a close keeps the first text")
            << P::failed << live::closed(4401) << P::failed << kPanelLeft << 1 << false;
        // Late marks win over a failure, but the old failure text is not cleared. Code that reads
        // the controller has to look at the phase before it shows the text.
        QTest::newRow("failed: a late session ended turns it into ended")
            << P::failed << live::ended() << P::ended << kPanelLeft << 1 << true;
        QTest::newRow("failed: a fatal error replaces the text")
            << P::failed << live::error("Gone for good.", true) << P::failed
            << QStringLiteral("Gone for good.") << 1 << true;
    }
    void eventsInEveryPhase()
    {
        QFETCH(InterviewPhase, from);
        QFETCH(InterviewEvent, event);
        QFETCH(InterviewPhase, phase);
        QFETCH(QString, failure);
        QFETCH(int, notifications);
        QFETCH(bool, stopsCapture);
        Rig rig;
        rig.run(reach(from));
        QCOMPARE(rig.controller->phase(), from);
        // reach() itself notifies and can stop the capture, so only what the one event adds is
        // counted.
        const int before = rig.notifications();
        const qsizetype stopsBefore = rig.source->count(QStringLiteral("stop capture"));
        // A copy taken before the event, to hold against the marks afterwards in the rows that
        // start from ended.
        const std::optional<SessionEnded> marks = rig.controller->ended();

        rig.feed(event);
        QCOMPARE(rig.controller->phase(), phase);
        QCOMPARE(rig.controller->failure().value_or(QString()), failure);
        QCOMPARE(rig.notifications() - before, notifications);
        QCOMPARE(rig.source->count(QStringLiteral("stop capture")) > stopsBefore, stopsCapture);
        if (from == InterviewPhase::ended)
            QCOMPARE(rig.controller->ended()->scores->overall, marks->scores->overall);
    }

    void aSecondSessionEndedKeepsTheFirstMarks()
    {
        Rig rig;
        rig.run({live::started(), live::ended(81), live::ended(12)});
        QCOMPARE(rig.controller->ended()->scores->overall, 81.0);
    }

    void whatTheEventsSet()
    {
        Rig rig;
        rig.feed(live::started(Json::object(), 9, 22.5));
        QCOMPARE(rig.controller->panel().size(), 2);
        QCOMPARE(rig.controller->panel().at(1).key, QStringLiteral("expert"));
        QCOMPARE(rig.controller->maxTurns(), 9);
        QCOMPARE(rig.controller->targetMinutes(), 22.5);
        QCOMPARE(rig.controller->roomState(), QStringLiteral("idle"));

        rig.run({live::state("speaking"), live::persona("expert"), live::partial("I think")});
        QCOMPARE(rig.controller->roomState(), QStringLiteral("speaking"));
        QCOMPARE(rig.controller->persona()->key, QStringLiteral("expert"));
        QCOMPARE(rig.controller->partial(), QStringLiteral("I think"));

        // A non-fatal error sets a notice and leaves the phase alone; the next piece of panel
        // speech clears the notice.
        rig.feed(live::error("Your network is slow.", false));
        QCOMPARE(rig.controller->notice(), QStringLiteral("Your network is slow."));
        QCOMPARE(rig.controller->phase(), InterviewPhase::live);
        rig.feed(live::said("expert", "Go on."));
        QVERIFY(!rig.controller->notice());
    }

    void closeTexts_data()
    {
        // The columns are the close code, the reason, whether the session had started and the
        // expected text. Before the start a known code beats the reason, another code shows its
        // reason, and an empty or absent reason gives the general text.
        closeColumns();
        const std::optional<QString> noReason;
        QTest::newRow("4401") << std::optional<int>(4401) << noReason << false
                              << QStringLiteral(
                                     "Your session expired. Sign out and sign in again.");
        QTest::newRow("4403") << std::optional<int>(4403)
                              << std::optional<QString>(QStringLiteral("No credits")) << false
                              << QStringLiteral("You have no mock interviews remaining.");
        QTest::newRow("4503") << std::optional<int>(4503)
                              << std::optional<QString>(QStringLiteral("not_ready")) << false
                              << QStringLiteral("The interview is not ready on our server. This is "
                                                "on our side, not yours: please contact support.");
        QTest::newRow("another code shows its reason")
            << std::optional<int>(1011) << std::optional<QString>(QStringLiteral("Panel crashed"))
            << false << QStringLiteral("Panel crashed");
        QTest::newRow("a socket error carries its friendly text")
            << std::optional<int>()
            << std::optional<QString>(QString::fromUtf8(api_failure::kOffline)) << false
            << QString::fromUtf8(api_failure::kOffline);
        QTest::newRow("no code, empty reason")
            << std::optional<int>() << std::optional<QString>(QString()) << false
            << QStringLiteral("The interview server closed the connection.");
        QTest::newRow("no code, no reason")
            << std::optional<int>() << noReason << false
            << QStringLiteral("The interview server closed the connection.");
        QTest::newRow("4403 after the start is a lost connection")
            << std::optional<int>(4403) << std::optional<QString>(QStringLiteral("No credits"))
            << true << kLost;
        QTest::newRow("4401 after the start is a lost connection")
            << std::optional<int>(4401) << noReason << true << kLost;
    }
    void closeTexts() { checkCloseText<InterviewController>(); }

    void transcript_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QList<TranscriptLine>>("lines");
        QTest::addColumn<QString>("panelText");
        QTest::addColumn<int>("answers");
        // Pieces of one member are joined with single spaces while the turn lasts.
        QTest::newRow("three pieces of one member make one line")
            << Script{live::said("chair", "Welcome."), live::said("chair", "Please sit."),
                      live::said("chair", "Tell us about yourself.")}
            << QList<TranscriptLine>{panelLine("chair",
                                               "Welcome. Please sit. Tell us about yourself.")}
            << QStringLiteral("Welcome. Please sit. Tell us about yourself.") << 0;
        // The thinking state ends the turn, so the same member gets a second line and the panel
        // text starts over with "Second?".
        QTest::newRow("thinking starts a new turn of the same member")
            << Script{live::said("chair", "First?"), live::state("thinking"),
                      live::said("chair", "Second?")}
            << QList<TranscriptLine>{panelLine("chair", "First?"), panelLine("chair", "Second?")}
            << QStringLiteral("Second?") << 0;
        // A change of member opens a new line but does not end the turn. The panel text therefore
        // still holds "Hello.", and the new line is given that whole text.
        QTest::newRow("another member opens a line with what the panel said since thinking")
            << Script{live::said("chair", "Hello."), live::said("expert", "A question.")}
            << QList<TranscriptLine>{panelLine("chair", "Hello."),
                                     panelLine("expert", "Hello. A question.")}
            << QStringLiteral("Hello. A question.") << 0;
        // Partial text is only a preview: it makes no line, does not count as an answer and is
        // cleared by the final answer.
        QTest::newRow("two final answers are two lines")
            << Script{live::partial("I am"), live::answer("I am Sita."), live::partial("I"),
                      live::answer("I like it.")}
            << QList<TranscriptLine>{candidateLine("I am Sita."), candidateLine("I like it.")}
            << QString() << 2;
        QTest::newRow("after an answer the panel opens a new line")
            << Script{live::said("chair", "Why?"), live::answer("Because."),
                      live::state("thinking"), live::said("chair", "Thank you.")}
            << QList<TranscriptLine>{panelLine("chair", "Why?"), candidateLine("Because."),
                                     panelLine("chair", "Thank you.")}
            << QStringLiteral("Thank you.") << 1;
        // An empty member key is stored as no key at all, and two such pieces still join.
        QTest::newRow("a piece without a member joins a line without one")
            << Script{live::said("", "One."), live::said("", "Two.")}
            << QList<TranscriptLine>{TranscriptLine{false, QStringLiteral("One. Two."),
                                                    std::nullopt}}
            << QStringLiteral("One. Two.") << 0;
    }
    void transcript()
    {
        QFETCH(Script, script);
        QFETCH(QList<TranscriptLine>, lines);
        QFETCH(QString, panelText);
        QFETCH(int, answers);
        Rig rig;
        // Without a started session the words in the script would be dropped.
        rig.feed(live::started());
        rig.run(script);
        QCOMPARE(rig.controller->transcript(), lines);
        QCOMPARE(rig.controller->panelText(), panelText);
        QCOMPARE(rig.controller->answers(), answers);
        QCOMPARE(rig.controller->partial(), QString());
        // Works out the candidate's last line from the expected lines, and stays empty in rows
        // where only the panel speaks.
        QString yourLast;
        for (const TranscriptLine &l : lines)
            yourLast = l.fromCandidate ? l.text : yourLast;
        QCOMPARE(rig.controller->yourLastLine(), yourLast);
    }

    void wordsOutsideTheSessionAreNotKept_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QList<TranscriptLine>>("lines");
        QTest::addColumn<int>("answers");
        // All three kinds of words arrive while still connecting; the start that follows must not
        // bring them back.
        QTest::newRow("before the start")
            << Script{live::said("chair", "Early."), live::partial("Hm"), live::answer("Early."),
                      live::started()}
            << QList<TranscriptLine>{} << 0;
        // The line from before the marks stays. Afterwards panel words, partial text and a final
        // answer are each ignored.
        QTest::newRow("after the marks")
            << Script{live::started(),     live::said("chair", "Why?"),
                      live::ended(70),     live::said("chair", "Late."),
                      live::partial("Hm"), live::answer("Late.")}
            << QList<TranscriptLine>{panelLine("chair", "Why?")} << 0;
    }
    void wordsOutsideTheSessionAreNotKept()
    {
        QFETCH(Script, script);
        QFETCH(QList<TranscriptLine>, lines);
        QFETCH(int, answers);
        Rig rig;
        rig.run(script);
        QCOMPARE(rig.controller->transcript(), lines);
        QCOMPARE(rig.controller->answers(), answers);
        QCOMPARE(rig.controller->partial(), QString());
    }

    // A long turn in many pieces: the line and the panel text end as one join of them all.
    void aLongTurnJoinsEveryPiece()
    {
        Rig rig;
        rig.feed(live::started());
        QStringList pieces;
        // The text grows by one piece at a time, so a lost piece or a doubled space anywhere would
        // break the comparison with the single join "0 1 2 ... 1999".
        for (int i = 0; i < 2000; ++i) {
            pieces << QString::number(i);
            rig.feed(live::said("chair", qPrintable(pieces.last())));
        }
        const QString whole = pieces.join(u' ');
        QCOMPARE(rig.controller->panelText(), whole);
        QCOMPARE(rig.controller->transcript(),
                 QList<TranscriptLine>{panelLine("chair", qPrintable(whole))});
    }

    void endOnlyWhileLive_data()
    {
        QTest::addColumn<InterviewPhase>("from");
        QTest::addColumn<bool>("ends");
        QTest::newRow("connecting") << InterviewPhase::connecting << false;
        QTest::newRow("live") << InterviewPhase::live << true;
        QTest::newRow("ending") << InterviewPhase::ending << false;
        QTest::newRow("ended") << InterviewPhase::ended << false;
        QTest::newRow("failed") << InterviewPhase::failed << false;
    }
    void endOnlyWhileLive()
    {
        QFETCH(InterviewPhase, from);
        QFETCH(bool, ends);
        Rig rig;
        rig.run(reach(from));
        // Keeps the calls made so far, so that mid() further down leaves only those caused by
        // end().
        const QStringList calls = rig.source->calls;
        const int before = rig.notifications();
        rig.controller->end();
        QCOMPARE(rig.controller->phase(), ends ? InterviewPhase::ending : from);
        QCOMPARE(rig.notifications() - before, ends ? 1 : 0);
        // The end request goes out before the capture stops. In the other phases end() must not
        // reach the source at all.
        QCOMPARE(rig.source->calls.mid(calls.size()),
                 ends ? QStringList({QStringLiteral("end"), QStringLiteral("stop capture")})
                      : QStringList());
    }

    void markingTimeout_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<InterviewPhase>("phase");
        QTest::addColumn<QString>("failure");
        // 199999 ms is one millisecond before the limit of 200 s.
        QTest::newRow("one second short: still waiting")
            << Script{live::started(), PressEnd{}, Wait{199999ms}} << InterviewPhase::ending
            << QString();
        QTest::newRow("200 s after end") << Script{live::started(), PressEnd{}, Wait{200s}}
                                         << InterviewPhase::failed << kTimeout;
        // The limit runs from the entry into ending, whether the candidate ended the session or
        // the server began scoring.
        QTest::newRow("200 s after the server began scoring")
            << Script{live::started(), live::state("scoring"), Wait{200s}} << InterviewPhase::failed
            << kTimeout;
        // 150 + 50 = 200 s, counted from the end press. A timer restarted by the scoring state
        // would still have 150 s to run, and no failure would show yet.
        QTest::newRow("scoring again does not start it again")
            << Script{live::started(), PressEnd{}, Wait{150s}, live::state("scoring"), Wait{50s}}
            << InterviewPhase::failed << kTimeout;
        // The close fails the session at once with the lost-connection text, but the timer keeps
        // running and puts its own text over it at 200 s. The next row stops at 100 s and still
        // sees the first text.
        QTest::newRow("a later failure is overwritten when it fires")
            << Script{live::started(), PressEnd{}, live::closed(1006), Wait{200s}}
            << InterviewPhase::failed << kTimeout;
        QTest::newRow("before it fires the earlier failure shows")
            << Script{live::started(), PressEnd{}, live::closed(1006), Wait{100s}}
            << InterviewPhase::failed << kLost;
        QTest::newRow("the marks cancel it")
            << Script{live::started(), PressEnd{}, Wait{100s}, live::ended(), Wait{300s}}
            << InterviewPhase::ended << QString();
        // 120 + 80 = 200 s from the end press. Neither the failure, the new start nor the scoring
        // state resets the timer, so it fires on the old schedule.
        QTest::newRow("started at most once, even after a new session start")
            << Script{live::started(), PressEnd{},
                      Wait{120s},      live::error("x", true),
                      live::started(), live::state("scoring"),
                      Wait{80s}}
            << InterviewPhase::failed << kTimeout;
    }
    void markingTimeout()
    {
        QFETCH(Script, script);
        QFETCH(InterviewPhase, phase);
        QFETCH(QString, failure);
        Rig rig;
        rig.run(script);
        QCOMPARE(rig.controller->phase(), phase);
        QCOMPARE(rig.controller->failure().value_or(QString()), failure);
    }

    void tickerAndStopwatch()
    {
        Rig rig;
        // Time spent connecting does not count: the stopwatch begins with the session.
        rig.clock.advance(5s);
        QCOMPARE(rig.controller->elapsed(), 0ms);
        const int before = rig.notifications();
        rig.feed(live::started());
        rig.clock.advance(3500ms);
        QCOMPARE(rig.controller->elapsed(), 3500ms);
        // One for the start and one for each full second, at 1, 2 and 3 s. The elapsed time of
        // 3500 ms cannot come from counting these ticks; it has to be measured on the clock.
        QCOMPARE(rig.notifications() - before, 1 + 3);

        // Failing stops both.
        rig.feed(live::error("The panel left.", true));
        const int atFailure = rig.notifications();
        rig.clock.advance(10s);
        QCOMPARE(rig.controller->elapsed(), 3500ms);
        QCOMPARE(rig.notifications(), atFailure);
        // The limit on the session start must be gone as well, not just the ticker.
        QCOMPARE(rig.clock.activeTimers(), 0);
    }

    void theMarksStopTheClock()
    {
        Rig rig;
        rig.run({live::started(), Wait{61s}, PressEnd{}, Wait{4s}, live::ended()});
        const int atEnd = rig.notifications();
        rig.clock.advance(30s);
        // 61 + 4 = 65 s: the stopwatch runs on through ending and stops only at the marks.
        QCOMPARE(rig.controller->elapsed(), 65s);
        QCOMPARE(rig.notifications(), atEnd);
        QCOMPARE(rig.clock.activeTimers(), 0);
    }

    void waveAndLevel_data()
    {
        QTest::addColumn<InterviewPhase>("from");
        QTest::addColumn<QString>("roomState");
        QTest::addColumn<bool>("player");
        QTest::addColumn<WaveMode>("mode");
        // Tells where the level must come from, the player or the microphone. Only the live rows
        // in the speaking state use the player, and without one that level is 0.
        QTest::addColumn<bool>("playerLevel");
        using P = InterviewPhase;
        QTest::newRow("live speaking: the panel's voice")
            << P::live << QStringLiteral("speaking") << true << WaveMode::speaking << true;
        QTest::newRow("live speaking without a player reads 0")
            << P::live << QStringLiteral("speaking") << false << WaveMode::speaking << true;
        QTest::newRow("live listening: the microphone")
            << P::live << QStringLiteral("listening") << true << WaveMode::listening << false;
        QTest::newRow("live thinking: the microphone")
            << P::live << QStringLiteral("thinking") << true << WaveMode::thinking << false;
        QTest::newRow("live, another state: idle")
            << P::live << QStringLiteral("idle") << true << WaveMode::idle << false;
        // In this and the next two rows the session is not live, so the speaking state no longer
        // matters: the wave is idle and the level follows the microphone.
        QTest::newRow("ending speaking: idle on the microphone")
            << P::ending << QStringLiteral("speaking") << true << WaveMode::idle << false;
        QTest::newRow("failed speaking: idle on the microphone")
            << P::failed << QStringLiteral("speaking") << true << WaveMode::idle << false;
        QTest::newRow("connecting: idle on the microphone")
            << P::connecting << QStringLiteral("speaking") << true << WaveMode::idle << false;
    }
    void waveAndLevel()
    {
        QFETCH(InterviewPhase, from);
        QFETCH(QString, roomState);
        QFETCH(bool, player);
        QFETCH(WaveMode, mode);
        QFETCH(bool, playerLevel);
        auto out = std::make_shared<PcmOutputLog>();
        qint64 nowUs = 0;
        PcmPlayerOptions options;
        options.output = fakeOutputs(out);
        // The player reads its time from nowUs and has no timer of its own, so the test releases
        // the audio by calling releaseTick.
        options.clockUs = [&nowUs] { return nowUs; };
        options.ownTimer = false;
        PcmStreamPlayer voice(24000, std::move(options));
        voice.start();
        // 2400 samples at 24000 per second last 100 ms, so the 70 ms set below fall inside the
        // tone. Its RMS is 16384 / 32768 = 0.5, the value used for the expected level.
        voice.enqueue(tone(2400, 16384));
        voice.releaseTick();
        nowUs = 70000;

        Rig rig;
        rig.source->micLevel = 0.25;
        rig.source->player = player ? &voice : nullptr;
        rig.run(reach(from));
        // reach() may leave a room state of its own behind, so the row's state is sent last.
        rig.feed(StateChanged{roomState});
        QCOMPARE(rig.controller->waveMode(), mode);
        const double expected = !playerLevel ? 0.25 : player ? rmsToLevel(0.5) : 0.0;
        QCOMPARE(rig.controller->visualLevel(), expected);
        // The source holds a bare pointer to a player on this stack, so it is taken back before
        // the player goes.
        rig.source->player = nullptr;
    }

    void disposeInEveryPhase_data() { everyPhaseRows(); }
    void disposeInEveryPhase()
    {
        QFETCH(InterviewPhase, from);
        Rig rig;
        rig.run(reach(from));
        // Turns null when the source is deleted, so the test can guard the late event and also see
        // the deletion.
        QPointer<FakeLiveSource> fake = rig.fake;
        rig.controller->dispose();
        QCOMPARE(rig.source->count(QStringLiteral("dispose")), 1);
        const int before = rig.notifications();
        // Late events from a source that did not stop, ticks, and the marking time-out.
        if (fake)
            fake->deliver(live::closed(1006));
        // Goes past both the 30 s limit on the start and the 200 s limit on the marking, whichever
        // was running in this phase.
        rig.clock.advance(300s);
        rig.controller->end();
        QCOMPARE(rig.notifications(), before);
        QCOMPARE(rig.clock.activeTimers(), 0);
        // Disposal freezes the phase; the late close does not turn it into failed.
        QCOMPARE(rig.controller->phase(), from);
        QCOMPARE(rig.controller->visualLevel(), 0.0);
        // The source deletes itself.
        QTRY_VERIFY(fake.isNull());
        rig.controller->dispose();
        QCOMPARE(rig.source->count(QStringLiteral("dispose")), 1);
    }

    void disposedWhileConnecting()
    {
        Rig rig(false);
        Gate gate;
        rig.source->connectGate = &gate;
        // The connect fails once the gate opens, so a disposed controller that still handled the
        // error would show up through a notification and a failed phase.
        rig.source->connectError = std::make_exception_ptr(ApiException(QStringLiteral("No.")));
        auto outcome = start(rig.controller->start());
        rig.controller->dispose();
        const int before = rig.notifications();
        gate.open();
        QTRY_VERIFY(outcome->done);
        // The caller waiting on start() still gets a normal end, not the exception.
        QVERIFY(!outcome->failed());
        QCOMPARE(rig.notifications(), before);
        QCOMPARE(rig.controller->phase(), InterviewPhase::connecting);
    }

    void destroyedWhileConnecting()
    {
        // The script is shared with the source, so its recorded calls can be read whatever becomes
        // of the source.
        auto script = std::make_shared<LiveSourceScript>();
        Gate gate;
        script->connectGate = &gate;
        script->connectError = std::make_exception_ptr(ApiException(QStringLiteral("No.")));
        FakeClock clock;
        auto *source = new FakeLiveSource(script);
        QPointer<FakeLiveSource> alive(source);
        // Held on its own, so it can be destroyed in the middle of start() while the gate, the
        // clock and the script live on.
        auto controller = std::make_unique<InterviewController>(
            InterviewController::Deps{.source = source, .clock = clock});
        auto outcome = start(controller->start());
        controller.reset();
        // Destroying the controller disposes the source without an explicit call.
        QCOMPARE(script->count(QStringLiteral("dispose")), 1);
        // The held connect resumes into a controller that is gone.
        gate.open();
        // start() has to reach its end here without using any member of the controller.
        QTRY_VERIFY(outcome->done);
        QTRY_VERIFY(alive.isNull());
    }
};

QTEST_MAIN(TestInterviewController)
#include "test_interview_controller.moc"
