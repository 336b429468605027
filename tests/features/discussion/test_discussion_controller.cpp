/*
 * Plays scripts of server messages, waits and presses of the end button to a DiscussionController,
 * then checks what it reports. Each test builds its own rig, which holds the controller, a fake
 * live source that records the calls made to it, and a clock moved by hand, so minutes of waiting
 * take no real time. A message usually has to follow live::started() to count, so the scripts
 * either begin with it or the test body feeds it first. Most tests are tables: a _data() function
 * lists the scripts and the expected readings, and the function of the same name runs them.
 */
#include "features/discussion/discussion_controller.h"
#include "live_rig.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace zp;
using namespace zp::test;

Q_DECLARE_METATYPE(QList<zp::DiscussionLine>)

namespace {

using Rig = LiveRig<DiscussionController>;

// Expected when the connection drops after the session has started. A close before that gets a
// text chosen by its code and reason instead.
const QString kLost = QStringLiteral(
    "Connection to the discussion server was lost. What was said so far has been saved.");
// Expected once marking has lasted 200 s, also in place of an earlier failure text.
const QString kTimeout = QStringLiteral("Marking took too long. What was said is saved.");

// Takes the speaker's key, such as "sita" or "you", and not a display name.
DiscussionLine line(const char *speaker, const char *text)
{
    return DiscussionLine{QString::fromUtf8(speaker), QString::fromUtf8(text)};
}

// Takes Json and not a string so that a row can also send a phase that is null or a number.
InterviewEvent stage(const Json &phase)
{
    return live::room(Json{{"type", "phase"}, {"phase", phase}});
}

// Two complete seats, each with a key and a name. Rows reuse them whole, or take the first one to
// mix with broken entries.
const Json kSeats = Json::array({Json{{"key", "chair"}, {"name", "Mr. Hari Thapa"}},
                                 Json{{"key", "you"}, {"name", "You"}, {"you", true}}});

} // namespace

class TestDiscussionController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Any warning fails the running test, so malformed messages must be handled without one. Set
    // before each test because Qt Test drops the pattern when a test function ends.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void sessionStartedReadsTheRoom_data()
    {
        QTest::addColumn<Json>("extra");
        QTest::addColumn<double>("prepSeconds");
        QTest::addColumn<QStringList>("seats");
        QTest::newRow("prep time and seats")
            << Json{{"prep_seconds", 45}, {"participants", kSeats}} << 45.0
            << QStringList{QStringLiteral("chair"), QStringLiteral("you")};
        QTest::newRow("absent") << Json::object() << 0.0 << QStringList();
        QTest::newRow("null") << Json{{"prep_seconds", nullptr}, {"participants", nullptr}} << 0.0
                              << QStringList();
        // A field that cannot be read falls back alone: the prep time becomes 0 while the seats in
        // the same message are kept.
        QTest::newRow("a prep time that is no number")
            << Json{{"prep_seconds", "soon"}, {"participants", kSeats}} << 0.0
            << QStringList{QStringLiteral("chair"), QStringLiteral("you")};
        // Of the four entries, 7 is no object, the second has no name and the last has no key.
        // Only the chair has both and stays, and the broken entries do not cost the rest of the
        // list.
        QTest::newRow("entries that are no seat are left out")
            << Json{{"prep_seconds", 30.5},
                    {"participants",
                     Json::array({7, Json{{"key", "ram"}}, kSeats.at(0), Json{{"name", "X"}}})}}
            << 30.5 << QStringList{QStringLiteral("chair")};
        // One seat object in place of a list is not taken as a list of one.
        QTest::newRow("seats that are no list")
            << Json{{"participants", Json{{"key", "chair"}}}} << 0.0 << QStringList();
    }
    void sessionStartedReadsTheRoom()
    {
        QFETCH(Json, extra);
        QFETCH(double, prepSeconds);
        QFETCH(QStringList, seats);
        Rig rig;
        rig.feed(live::started(extra));
        QCOMPARE(rig.controller->phase(), InterviewPhase::live);
        QCOMPARE(rig.controller->prepSeconds(), prepSeconds);
        QStringList keys;
        for (const Participant &p : rig.controller->participants())
            keys << p.key;
        QCOMPARE(keys, seats);
        // No row says anything about the panel or the target length, so the extra fields must
        // leave both readings as they are.
        QCOMPARE(rig.controller->panel().size(), 2);
        QCOMPARE(rig.controller->targetMinutes(), 20.0);
        // The discussion's clock waits for its first round.
        rig.clock.advance(5s);
        QCOMPARE(rig.controller->elapsed(), 0ms);
    }

    void sessionEndedReadsTheFeedback_data()
    {
        QTest::addColumn<Json>("message");
        QTest::addColumn<std::optional<double>>("overall");
        QTest::addColumn<int>("voluntary");
        QTest::addColumn<QStringList>("improvements");
        QTest::newRow("marks") << Json{{"type", "session_ended"},
                                       {"scores", {{"overall", 64}, {"content", 60}}},
                                       {"participation", {{"voluntary", 1}, {"contributions", 3}}},
                                       {"improvements", {"Speak up"}}}
                               << std::optional<double>(64) << 1
                               << QStringList{QStringLiteral("Speak up")};
        // "strengths" is a number and "voluntary" a word. They read as empty and 0, while the
        // marks and the improvements beside them survive.
        QTest::newRow("a field of the wrong kind costs only that field")
            << Json{{"type", "session_ended"},
                    {"scores", {{"overall", 64}}},
                    {"strengths", 4},
                    {"participation", {{"voluntary", "once"}}},
                    {"improvements", {"Speak up"}}}
            << std::optional<double>(64) << 0 << QStringList{QStringLiteral("Speak up")};
        // Even unreadable scores must end the session: the feedback exists but has no marks in it,
        // so the candidate is not left waiting.
        QTest::newRow("every field of the wrong kind still ends it")
            << Json{{"type", "session_ended"}, {"scores", "high"}, {"strengths", 4}}
            << std::optional<double>() << 0 << QStringList();
    }
    void sessionEndedReadsTheFeedback()
    {
        QFETCH(Json, message);
        QFETCH(std::optional<double>, overall);
        QFETCH(int, voluntary);
        QFETCH(QStringList, improvements);
        Rig rig;
        // The clock runs from round1 and goes on after the end is pressed, until the marks arrive:
        // 7 s + 2 s = 9 s.
        rig.run({live::started(), stage("round1"), Wait{7s}, PressEnd{}, Wait{2s},
                 live::ended(64, message)});
        QCOMPARE(rig.controller->phase(), InterviewPhase::ended);
        QVERIFY(rig.controller->feedback());
        const DiscussionFeedback &fb = *rig.controller->feedback();
        // Missing scores are turned into an empty optional first, so that reading the overall mark
        // never dereferences them.
        QCOMPARE(fb.scores ? std::optional<double>(fb.scores->overall) : std::nullopt, overall);
        QCOMPARE(fb.participation.voluntary, voluntary);
        QCOMPARE(fb.improvements, improvements);
        // Holds for each row: the strengths are either missing or the number 4.
        QVERIFY(fb.strengths.isEmpty());
        // Well past the 200 s marking limit. The elapsed time must stay at 9 s and no timer may be
        // left that could still report a timeout.
        rig.clock.advance(300s);
        QCOMPARE(rig.controller->elapsed(), 9s);
        QCOMPARE(rig.clock.activeTimers(), 0);
    }

    // Once the marks are in, nothing later may replace them or turn the end into a failure.
    void theMarksAreKept()
    {
        Rig rig;
        const Json first{{"type", "session_ended"}, {"scores", {{"overall", 64}}}};
        const Json second{{"type", "session_ended"}, {"scores", {{"overall", 5}}}};
        // After the first marks come an error, a second set of marks, an abnormal close and a new
        // start. Each would change the phase, the marks or the failure if the ended phase did not
        // hold.
        rig.run({live::started(), live::ended(64, first), live::error("Late.", true),
                 live::ended(5, second), live::closed(1011), live::started()});
        QCOMPARE(rig.controller->phase(), InterviewPhase::ended);
        QCOMPARE(rig.controller->feedback()->scores->overall, 64.0);
        QVERIFY(!rig.controller->failure());
        // The marks came with no "scoring" and no end before them: they stop the microphone.
        QCOMPARE(rig.source->count(QStringLiteral("stop capture")), 1);
    }

    // The columns are the close code, its reason, whether the session had already started, and the
    // text to show.
    void closeTexts_data()
    {
        closeColumns();
        // Makes a reason that is present. Rows without one use an empty optional, which is not the
        // same as an empty text.
        const auto reason = [](const char *r) {
            return std::optional<QString>(QString::fromUtf8(r));
        };
        QTest::newRow("4401") << std::optional<int>(4401) << reason("Session expired") << false
                              << QStringLiteral(
                                     "Your session expired. Sign out and sign in again.");
        // The server's reason, "No credits", is not shown: for 4401 and 4403 the code alone picks
        // the text.
        QTest::newRow("4403") << std::optional<int>(4403) << reason("No credits") << false
                              << QStringLiteral("You have no group discussions left for this post. "
                                                "Top up to take more.");
        // 4503 is split by its reason: "no_topics" gets a text of its own, while "not_ready" and a
        // missing reason share the text in the next two rows.
        QTest::newRow("4503 no topics")
            << std::optional<int>(4503) << reason("no_topics") << false
            << QStringLiteral("There are no discussion topics yet. Please try again later.");
        QTest::newRow("4503 another reason")
            << std::optional<int>(4503) << reason("not_ready") << false
            << QStringLiteral("The discussion is not ready on our server. This is on our side, "
                              "not yours: please contact support.");
        QTest::newRow("4503 no reason")
            << std::optional<int>(4503) << std::optional<QString>() << false
            << QStringLiteral("The discussion is not ready on our server. This is on our side, "
                              "not yours: please contact support.");
        // The spaces around the reason are expected too, so it must not be trimmed on the way.
        QTest::newRow("another code shows its reason as it came")
            << std::optional<int>(4000) << reason("  Room full ") << false
            << QStringLiteral("  Room full ");
        QTest::newRow("no code, no reason")
            << std::optional<int>() << std::optional<QString>() << false
            << QStringLiteral("The discussion server closed the connection.");
        // The same code and reason as in the row about no topics, but after the start. By then
        // something may have been said, so the text tells the candidate that it is saved.
        QTest::newRow("no topics after the start is a lost connection")
            << std::optional<int>(4503) << reason("no_topics") << true << kLost;
    }
    void closeTexts() { checkCloseText<DiscussionController>(); }

    void markingTimeout_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("failure");
        // The limit also runs when the server starts marking by itself, with no press of the end
        // button before it.
        QTest::newRow("after the server began marking")
            << Script{live::started(), live::state("scoring"), Wait{200s}} << kTimeout;
        // The limit counts from the press and not from the close: 10 s + 190 s = 200 s. The close
        // must therefore leave the marking timer running, and its text then replaces the one for
        // the lost connection.
        QTest::newRow("overwrites a lost connection")
            << Script{live::started(), PressEnd{}, Wait{10s}, live::closed(1006), Wait{190s}}
            << kTimeout;
        // One second short of the limit, so there is no failure yet.
        QTest::newRow("not yet") << Script{live::started(), PressEnd{}, Wait{199s}} << QString();
    }
    void markingTimeout()
    {
        QFETCH(Script, script);
        QFETCH(QString, failure);
        Rig rig;
        rig.run(script);
        // No failure is compared as an empty text, which lets the rows use a plain string column.
        QCOMPARE(rig.controller->failure().value_or(QString()), failure);
    }

    // Words join the current line or open a new one, depending on who spoke last and on whether
    // the room went back to thinking. The contributions count the candidate's lines and not their
    // messages.
    void lines_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QList<DiscussionLine>>("lines");
        QTest::addColumn<int>("contributions");
        // The partial "I" is a preview and never part of the line. The two final pieces join with
        // a space and count as one contribution.
        QTest::newRow("the candidate's pieces join into one line")
            << Script{live::partial("I"), live::answer("I agree."), live::answer("But not fully.")}
            << QList<DiscussionLine>{line("you", "I agree. But not fully.")} << 1;
        QTest::newRow("a seat's pieces join while it goes on")
            << Script{live::said("sita", "Digital"), live::said("sita", "services help.")}
            << QList<DiscussionLine>{line("sita", "Digital services help.")} << 0;
        // Thinking ends the seat's turn. Without it the two pieces would join, as in the row
        // above.
        QTest::newRow("the same seat after thinking opens a new line")
            << Script{live::said("sita", "One."), live::state("thinking"),
                      live::said("sita", "Two.")}
            << QList<DiscussionLine>{line("sita", "One."), line("sita", "Two.")} << 0;
        QTest::newRow("another seat opens a new line")
            << Script{live::state("thinking"), live::said("sita", "One."), live::state("thinking"),
                      live::said("ram", "Two.")}
            << QList<DiscussionLine>{line("sita", "One."), line("ram", "Two.")} << 0;
        // Three answers give 2 contributions, because "More." goes on with the line that "Second."
        // opened.
        QTest::newRow("turns in between count each of the candidate's lines")
            << Script{live::answer("First."), live::said("ram", "Yes."), live::answer("Second."),
                      live::answer("More.")}
            << QList<DiscussionLine>{line("you", "First."), line("ram", "Yes."),
                                     line("you", "Second. More.")}
            << 2;
        // No thinking came in between, so the seat's turn is still the same one. Its new line
        // carries the text of the whole turn, "Yes. And.", and not just the new piece, while the
        // earlier line stays as it was.
        QTest::newRow("a seat goes on after the candidate on a new line")
            << Script{live::said("ram", "Yes."), live::answer("Hm."), live::said("ram", "And.")}
            << QList<DiscussionLine>{line("ram", "Yes."), line("you", "Hm."),
                                     line("ram", "Yes. And.")}
            << 1;
        // A seat that speaks under the key "you" shares that key with the candidate's lines. The
        // seat's text, "A. C.", is what the line ends with: the answer in between leaves neither
        // its words nor a contribution.
        QTest::newRow("a seat keyed as the candidate writes what it said, not their words")
            << Script{live::said("you", "A."), live::answer("B."), live::said("you", "C.")}
            << QList<DiscussionLine>{line("you", "A. C.")} << 0;
    }

    // Words count between the start and the marks. The first row speaks before the start, which
    // must not bring those words back, and the second goes on after the marks.
    void wordsOutsideTheSessionAreNotKept_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QList<DiscussionLine>>("lines");
        QTest::addColumn<int>("contributions");
        QTest::newRow("before the start")
            << Script{live::said("sita", "Early."), live::partial("Hm"), live::answer("Early."),
                      live::started()}
            << QList<DiscussionLine>{} << 0;
        QTest::newRow("after the marks") << Script{live::started(),     live::said("sita", "One."),
                                                   live::ended(70),     live::said("sita", "Late."),
                                                   live::partial("Hm"), live::answer("Late.")}
                                         << QList<DiscussionLine>{line("sita", "One.")} << 0;
    }
    // Unlike lines(), this feeds no start of its own, because the scripts decide when the session
    // starts.
    void wordsOutsideTheSessionAreNotKept()
    {
        QFETCH(Script, script);
        QFETCH(QList<DiscussionLine>, lines);
        QFETCH(int, contributions);
        Rig rig;
        rig.run(script);
        QCOMPARE(rig.controller->lines(), lines);
        QCOMPARE(rig.controller->contributions(), contributions);
        QCOMPARE(rig.controller->partial(), QString());
    }

    // Long turns in many pieces, the seat's and the candidate's: each one join of them all.
    void longTurnsJoinEveryPiece()
    {
        Rig rig;
        rig.feed(live::started());
        QStringList pieces;
        // No thinking is sent between the pieces, so all 2000 belong to one turn of the seat.
        for (int i = 0; i < 2000; ++i) {
            pieces << QString::number(i);
            rig.feed(live::said("sita", qPrintable(pieces.last())));
        }
        // The candidate's pieces follow in one run, with no seat in between, so they too must end
        // as a single line.
        for (const QString &piece : pieces)
            rig.feed(UserFinal{piece});
        // The same text is expected three times: "0 1 2" and so on up to 1999, with one space
        // between the pieces. A lost, doubled or misplaced piece changes it.
        const QString whole = pieces.join(u' ');
        // The seat's text is read after the candidate has spoken, so their answers must not have
        // cleared or extended it.
        QCOMPARE(rig.controller->speakerText(), whole);
        QCOMPARE(rig.controller->lines(), (QList<DiscussionLine>{line("sita", qPrintable(whole)),
                                                                 line("you", qPrintable(whole))}));
        QCOMPARE(rig.controller->contributions(), 1);
    }
    void lines()
    {
        QFETCH(Script, script);
        QFETCH(QList<DiscussionLine>, lines);
        QFETCH(int, contributions);
        Rig rig;
        // The start is fed here so that the scripts of lines_data() hold nothing but the talk
        // itself.
        rig.feed(live::started());
        rig.run(script);
        QCOMPARE(rig.controller->lines(), lines);
        QCOMPARE(rig.controller->contributions(), contributions);
        QCOMPARE(rig.controller->partial(), QString());
        // The caption's line, kept as the lines grow rather than looked for.
        QString yourLast;
        // Works out the expected caption from the expected lines: the last one by the candidate,
        // or an empty text when there is none. For "First.", "Yes.", "Second. More." it is
        // "Second. More.".
        for (const DiscussionLine &l : lines)
            yourLast = l.fromYou() ? l.text : yourLast;
        QCOMPARE(rig.controller->yourLastLine(), yourLast);
    }

    // The answers depend on the phase, the stage, the room's state and who has the floor. Done
    // goes with listening or preparing, and the hand with the open stage while the floor is not
    // the candidate's. Both need a live session, so the last rows try the same room states while
    // connecting, ending and failed.
    void turnRules_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("yourTurn");
        QTest::addColumn<bool>("canPressDone");
        QTest::addColumn<bool>("canRaiseHand");
        const InterviewEvent open = stage("open");
        // Done is allowed here although it is not the candidate's turn, so canPressDone() is wider
        // than yourTurn().
        QTest::newRow("preparing: done, no hand")
            << Script{live::started(), stage("prep"), live::state("preparing")} << false << true
            << false;
        QTest::newRow("listening: your turn")
            << Script{live::started(), open, live::state("listening")} << true << true << false;
        QTest::newRow("open, another seat speaking: the hand")
            << Script{live::started(), open, live::persona("sita"), live::state("speaking")}
            << false << false << true;
        // No speaker has been named yet, which must count as the floor being someone else's.
        QTest::newRow("open, thinking, no speaker yet: the hand")
            << Script{live::started(), open, live::state("thinking")} << false << false << true;
        QTest::newRow("open, the floor is yours: no hand")
            << Script{live::started(), open, live::persona("you"), live::state("thinking")} << false
            << false << false;
        QTest::newRow("open, hand already up: no hand")
            << Script{live::started(), open, live::room(Json{{"type", "hand"}}),
                      live::state("speaking")}
            << false << false << false;
        QTest::newRow("round one: no hand")
            << Script{live::started(), stage("round1"), live::state("speaking")} << false << false
            << false;
        // No start comes first, so a room that is open and listening gives nothing.
        QTest::newRow("connecting: nothing")
            << Script{stage("open"), live::state("listening")} << false << false << false;
        QTest::newRow("ending: nothing")
            << Script{live::started(), open, PressEnd{}, live::state("listening")} << false << false
            << false;
        QTest::newRow("failed: nothing")
            << Script{live::started(), open, live::closed(1006), live::state("preparing")} << false
            << false << false;
    }
    void turnRules()
    {
        QFETCH(Script, script);
        QFETCH(bool, yourTurn);
        QFETCH(bool, canPressDone);
        QFETCH(bool, canRaiseHand);
        Rig rig;
        rig.run(script);
        QCOMPARE(rig.controller->yourTurn(), yourTurn);
        QCOMPARE(rig.controller->canPressDone(), canPressDone);
        QCOMPARE(rig.controller->canRaiseHand(), canRaiseHand);

        // The candidate's two messages go up only when the rules allow them.
        const int before = rig.notifications();
        // Both are called whatever the row expects: the controller itself has to hold back a
        // message that the rules forbid, not just the buttons.
        rig.controller->done();
        rig.controller->raiseHand();
        QStringList sent;
        if (canPressDone)
            sent << QStringLiteral("done");
        if (canRaiseHand)
            sent << QStringLiteral("raise hand");
        // The script causes calls of its own, such as connecting or stopping the microphone. They
        // are taken out, which leaves done and raise hand in the order they were sent.
        QStringList got = rig.source->calls;
        got.removeAll(QStringLiteral("connect"));
        got.removeAll(QStringLiteral("end"));
        got.removeAll(QStringLiteral("stop capture"));
        QCOMPARE(got, sent);
        // Done changes nothing of its own; the hand is up at once.
        QCOMPARE(rig.notifications() - before, canRaiseHand ? 1 : 0);
        // A raised hand closes its own rule, so a second press cannot send it again.
        if (canRaiseHand) {
            QVERIFY(rig.controller->handRaised());
            QVERIFY(!rig.controller->canRaiseHand());
        }
    }

    // The hand stays up while another seat gets the floor and comes down when the floor reaches
    // the candidate, the moment it was raised for.
    void theHand()
    {
        Rig rig;
        rig.run({live::started(), stage("open"), live::room(Json{{"type", "hand"}})});
        QVERIFY(rig.controller->handRaised());
        rig.feed(live::persona("ram"));
        QVERIFY(rig.controller->handRaised());
        rig.feed(live::persona("you"));
        QVERIFY(!rig.controller->handRaised());
        QCOMPARE(rig.controller->speaker()->key, QStringLiteral("you"));
    }

    // The seconds left are the rounded prep time less the whole seconds gone since preparing
    // began, kept at 0 or above: 999 ms still leaves 60, and 1.5 s leaves 59.
    void prepSecondsLeft_data()
    {
        QTest::addColumn<double>("prep");
        QTest::addColumn<Script>("script");
        QTest::addColumn<int>("left");
        const InterviewEvent preparing = live::state("preparing");
        QTest::newRow("at the start") << 60.0 << Script{preparing} << 60;
        QTest::newRow("after 1.5 s") << 60.0 << Script{preparing, Wait{1500ms}} << 59;
        QTest::newRow("just before a whole second") << 60.0 << Script{preparing, Wait{999ms}} << 60;
        // 60 - 75 = -15, which is shown as 0.
        QTest::newRow("never below 0") << 60.0 << Script{preparing, Wait{75s}} << 0;
        // 29.6 is rounded to 30 first, and 30 - 10 = 20. Cutting it to 29 would give 19.
        QTest::newRow("rounded prep time") << 29.6 << Script{preparing, Wait{10s}} << 20;
        // 55 s would be left by the clock, but the countdown reads 0 as soon as the room leaves
        // preparing.
        QTest::newRow("0 in another room state")
            << 60.0 << Script{preparing, Wait{5s}, live::state("speaking")} << 0;
        QTest::newRow("0 before preparing") << 60.0 << Script{} << 0;
        // The watch restarts with each new preparing: 60 - 2 = 58, with nothing carried over from
        // the first 20 s.
        QTest::newRow("a new preparing starts again")
            << 60.0
            << Script{preparing, Wait{20s}, live::state("speaking"), Wait{5s}, preparing, Wait{2s}}
            << 58;
        // A double this large does not fit an int, so it has to be bounded before it is converted.
        // One second after the start 86399 is left, so the bound is 86400, the seconds in a day.
        QTest::newRow("a wild prep time is bounded")
            << 1e300 << Script{preparing, Wait{1s}} << 86399;
        QTest::newRow("a negative prep time gives 0") << -5.0 << Script{preparing} << 0;
    }
    void prepSecondsLeft()
    {
        QFETCH(double, prep);
        QFETCH(Script, script);
        QFETCH(int, left);
        Rig rig;
        // The prep time comes in through the start message, as from the server, so its reading
        // there is tested along with the countdown.
        rig.feed(live::started(Json{{"prep_seconds", prep}}));
        rig.run(script);
        QCOMPARE(rig.controller->prepSecondsLeft(), left);
    }

    // The 4 s of welcome do not count, which leaves the 3 s after round1.
    void elapsedCountsFromTheFirstRound()
    {
        Rig rig;
        rig.run({live::started(), stage("welcome"), Wait{4s}, stage("round1"), Wait{3s}});
        QCOMPARE(rig.controller->elapsed(), 3s);
        // A second round1 must not restart the clock, and the open stage must not stop it: 3 + 2 +
        // 1 = 6 s.
        rig.run({stage("round1"), Wait{2s}, stage("open"), Wait{1s}});
        QCOMPARE(rig.controller->elapsed(), 6s);
        // Failing stops it; the preparation watch is left alone.
        rig.run({live::state("preparing"), Wait{1s}, live::closed(1006), Wait{10s}});
        QCOMPARE(rig.controller->elapsed(), 7s);
        QCOMPARE(rig.controller->phase(), InterviewPhase::failed);
    }

    // Shows which broken room messages leave the old values and which clear them. A missing or
    // null value can clear, while one of the wrong kind leaves what was there.
    void roomMessages_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<std::optional<QString>>("category");
        QTest::addColumn<QStringList>("order");
        const auto text = [](const char *t) {
            return std::optional<QString>(QString::fromUtf8(t));
        };
        const std::optional<QString> none;
        const InterviewEvent topic = live::room(Json{
            {"type", "topic"}, {"title", "Digital public services"}, {"category", "Governance"}});
        const InterviewEvent order =
            live::room(Json{{"type", "order"}, {"order", {"sita", "you", "ram"}}});
        const QStringList three{QStringLiteral("sita"), QStringLiteral("you"),
                                QStringLiteral("ram")};
        QTest::newRow("stage, topic and order")
            << Script{stage("round1"), topic, order} << QStringLiteral("round1")
            << text("Digital public services") << text("Governance") << three;
        // For the stage null is ignored. For the order, further down, null empties the list.
        QTest::newRow("a null stage keeps the stage")
            << Script{stage("open"), stage(nullptr)} << QStringLiteral("open") << none << none
            << QStringList();
        QTest::newRow("a stage of another kind keeps the stage")
            << Script{stage("open"), stage(3)} << QStringLiteral("open") << none << none
            << QStringList();
        // A missing category clears the old one, so "Governance" does not stay beside the new
        // title "Roads".
        QTest::newRow("a topic without a category")
            << Script{topic, live::room(Json{{"type", "topic"}, {"title", "Roads"}})} << QString()
            << text("Roads") << none << QStringList();
        // The new title is in place before the unreadable category is met. That leaves a mix: the
        // new title with the category of the topic before it.
        QTest::newRow("the title is set before the category is read")
            << Script{topic,
                      live::room(Json{{"type", "topic"}, {"title", "Roads"}, {"category", 5}})}
            << QString() << text("Roads") << text("Governance") << QStringList();
        // The title is read first, and when it is no text the message goes no further, so the
        // valid category "Roads" is not taken either.
        QTest::newRow("a title of another kind changes nothing")
            << Script{topic,
                      live::room(Json{{"type", "topic"}, {"title", 5}, {"category", "Roads"}})}
            << QString() << text("Digital public services") << text("Governance") << QStringList();
        // The order is replaced whole or not at all: the valid "ram" before the 2 must not end up
        // in it.
        QTest::newRow("an order with an entry that is no text is left as it was")
            << Script{order, live::room(Json{{"type", "order"}, {"order", {"ram", 2}}})}
            << QString() << none << none << three;
        QTest::newRow("an order of another kind is left as it was")
            << Script{order, live::room(Json{{"type", "order"}, {"order", "ram"}})} << QString()
            << none << none << three;
        QTest::newRow("a null order empties it")
            << Script{order, live::room(Json{{"type", "order"}, {"order", nullptr}})} << QString()
            << none << none << QStringList();
        // It carries an "order" field on purpose: the type decides what is read, not the fields
        // that happen to be there.
        QTest::newRow("an unknown message changes nothing")
            << Script{order, live::room(Json{{"type", "applause"}, {"order", {"x"}}})} << QString()
            << none << none << three;
    }
    void roomMessages()
    {
        QFETCH(Script, script);
        QFETCH(QString, stage);
        QFETCH(std::optional<QString>, title);
        QFETCH(std::optional<QString>, category);
        QFETCH(QStringList, order);
        Rig rig;
        rig.feed(live::started());
        // Taken after the start, so that the notifications of the start itself are left out.
        const int before = rig.notifications();
        rig.run(script);
        QCOMPARE(rig.controller->stage(), stage);
        QCOMPARE(rig.controller->topicTitle(), title);
        QCOMPARE(rig.controller->topicCategory(), category);
        QCOMPARE(rig.controller->order(), order);
        // Each message gives exactly one notification, even when it changes nothing. The scripts
        // here hold only messages, with no waits or presses, so their size is the number expected.
        QCOMPARE(rig.notifications() - before, int(script.size()));
    }

    // Places count from 1, so the last of three is 3. A seat that is not in the order has no
    // place, which is an empty optional and not 0.
    void placeOf()
    {
        Rig rig;
        rig.run({live::started(),
                 live::room(Json{{"type", "order"}, {"order", {"sita", "ram", "you"}}})});
        QCOMPARE(rig.controller->placeOf(QStringLiteral("you")), std::optional<int>(3));
        QCOMPARE(rig.controller->placeOf(QStringLiteral("sita")), std::optional<int>(1));
        QCOMPARE(rig.controller->placeOf(QStringLiteral("chair")), std::optional<int>());
    }

    // One row for each phase to dispose from: after dispose() the controller must neither notify,
    // send nor keep a timer, wherever it was.
    void disposeInEveryPhase_data() { everyPhaseRows(); }
    void disposeInEveryPhase()
    {
        QFETCH(InterviewPhase, from);
        Rig rig;
        rig.run(reach(from));
        // Leaves the room preparing, where a live session lets done through in turnRules(). The
        // silence checked below is then due to dispose() and not to the rules.
        rig.run({stage("open"), live::state("preparing")});
        // Turns null when the source is deleted, so it can be tested before late messages are
        // delivered and watched at the end.
        QPointer<FakeLiveSource> fake = rig.fake;
        rig.controller->dispose();
        // Counted after dispose(), so what dispose() itself may notify is not judged.
        const int before = rig.notifications();
        if (fake) {
            fake->deliver(live::room(Json{{"type", "hand"}}));
            fake->deliver(live::state("thinking"));
        }
        // Longer than the 200 s marking limit, so a timeout left over from the ending phase would
        // show up here.
        rig.clock.advance(300s);
        rig.controller->done();
        rig.controller->raiseHand();
        QCOMPARE(rig.notifications(), before);
        QCOMPARE(rig.clock.activeTimers(), 0);
        // filter() matches parts of the text, so these two checks also catch calls that carry more
        // than the bare word.
        QCOMPARE(rig.source->calls.filter(QStringLiteral("done")), QStringList());
        QCOMPARE(rig.source->calls.filter(QStringLiteral("raise")), QStringList());
        // The hand message delivered after dispose() must not have changed the state either, with
        // or without a notification.
        QVERIFY(!rig.controller->handRaised());
        // Waits with the event loop running, because the source may be deleted later than
        // dispose() returns. A source that is never released fails here.
        QTRY_VERIFY(fake.isNull());
    }
};

QTEST_MAIN(TestDiscussionController)
#include "test_discussion_controller.moc"
