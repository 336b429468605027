/*
 * Drives the discussion screen through scripted session events and checks what a candidate would
 * see and press. A test opens the screen, feeds it events built by the small helpers at the top,
 * then looks up visible widgets by object name and compares their text, icons, colours and enabled
 * state. Presses are checked through the script's record of calls such as "done", "raise hand" and
 * "end". Waits in the script and advances of the test clock stand for discussion time, so
 * countdowns and elapsed times have exact expected values. Order matters in the scripts: stage,
 * speaker and state are separate events, and the screen's answer depends on their combination.
 */
#include "features/discussion/discussion_screen.h"

#include "../live/live_room_test.h"
#include "core/async.h"
#include "data/providers.h"
#include "features/discussion/discussion_providers.h"
#include "features/live/score_bar_row.h"
#include "features/live/soundwave.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "state/container.h"
#include "ui/screen_providers.h"
#include "ui_kit.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcTest, "zp.test")
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(zp::WaveMode)

namespace {

// The room of the development backend: the chair, two members and the candidate's seat last.
Json seats()
{
    // Each inner brace list becomes an object because every entry in it is a pair that starts with
    // a string. Only the last seat carries the "you" flag, which the screen turns into "You" on
    // the avatar and "(you)" after the name.
    return Json::array({
        {{"key", "chair"}, {"name", "Dr. Asha Rai"}, {"title", "Chair"}},
        {{"key", "sita"}, {"name", "Sita Sharma"}},
        {{"key", "ram"}, {"name", "Ram Thapa"}},
        {{"key", "you"}, {"name", "Gita Karki"}, {"you", true}},
    });
}

// A target of 0 means no target: the clock pill then shows a dash before the first round and the
// bare elapsed time after it.
InterviewEvent startedRoom(double targetMinutes = 15)
{
    // These 30 preparation seconds are where the expected countdowns come from: 00:30 at the start
    // of preparing, 00:18 once the clock has moved 12 seconds.
    return live::started(Json{{"participants", seats()}, {"prep_seconds", 30}}, 0, targetMinutes);
}

InterviewEvent speaker(const char *key, const char *name)
{
    // Gives the floor to a seat and says nothing about what the seat is doing. Tests pair it with
    // live::state, since "speaking", "thinking" and "listening" lead to different status lines,
    // icons and buttons for the same speaker.
    return PersonaChanged{live::seat(key, name)};
}

InterviewEvent stage(const char *phase)
{
    // The stage travels under the message name "phase". It is a step within the discussion, such
    // as "prep" or "open", and is separate from InterviewPhase, which tells whether the session is
    // live, ended or failed.
    return live::room(Json{{"type", "phase"}, {"phase", phase}});
}

// The category is Json and not text so that a test can pass null, for which the caption is just
// "Topic" with no separator.
InterviewEvent topic(const Json &category, const char *title = "Digital public services")
{
    return live::room(Json{{"type", "topic"}, {"title", title}, {"category", category}});
}

// Takes Json so that a test can also send a malformed list. Braces around plain strings or
// numbers, as in Json{"sita", 3}, make an array, because an object would need every entry to be a
// pair.
InterviewEvent order(const Json &keys)
{
    return live::room(Json{{"type", "order"}, {"order", keys}});
}

// The marks of one discussion as the session's end carries them.
InterviewEvent endedWith(const Json &raw)
{
    // The refund, the error and the problem are copied into the event's own fields, while the
    // scores, the summary and the participation count travel only inside raw.
    SessionEnded e;
    e.raw = raw;
    // The key is tested first so that an absent error leaves the field unset. That differs from an
    // empty text: with no error given, the summary says "unknown error".
    if (raw.contains("evaluation_error"))
        e.evaluationError = QString::fromStdString(raw["evaluation_error"].get<std::string>());
    e.creditRefunded = raw.value("credit_refunded", false);
    if (raw.contains("problem"))
        e.problem = QString::fromStdString(raw["problem"].get<std::string>());
    return e;
}

} // namespace

// The base class supplies the window, the test clock, the script and the shared checks; this class
// adds what is particular to the discussion. Qt Test runs the private slots as tests and takes
// rows from the slot of the same name ending in _data, so the helpers must stay outside the slots
// section.
class TestDiscussionScreen : public LiveRoomTest {
    Q_OBJECT

    bool setUp() override { return setUpRoom(discussionSourceProvider, QSize(1100, 900)); }
    // Leaves the screen before the started event, which the tests of connecting, popping and early
    // failure need. Tests that begin inside the room use openRoom instead.
    DiscussionScreen *open() { return openScreen<DiscussionScreen>(); }
    DiscussionScreen *openRoom(double targetMinutes = 15)
    {
        return openStarted<DiscussionScreen>(startedRoom(targetMinutes), u"discussion-room"_s);
    }

    AppButton *button(const char *key)
    {
        return findVisibleAs<AppButton>(QString::fromUtf8(key), window());
    }
    // Gives null when the seat is not visible, and callers also treat null as a seat that shows no
    // icon.
    IconGlyph *seatIcon(const char *seat)
    {
        // The seat's frame is found first because the icon has the same object name in every seat;
        // a search from the window could return another seat's icon.
        QWidget *frame = findVisible(u"seat-"_s + QString::fromUtf8(seat), window());
        return frame ? findVisibleAs<IconGlyph>(u"seat-icon"_s, frame) : nullptr;
    }

private Q_SLOTS:
    // The argument is the path expected in the session's address, the same one that
    // makeForTheLobby spells out in full.
    void addressAndToken_data() { addressRows(u"group-discussion"_s); }
    void addressAndToken() { checkAddressRow<DiscussionScreen>(); }

    // Taking the seat, preparing, the open round, the candidate's turn, leaving, the marks.
    void theWholeRoad()
    {
        DiscussionScreen *screen = open();
        checkConnecting(screen, u"discussion"_s, u"Taking your seat…"_s,
                        u"Waiting for the discussion server to open your session"_s);
        // A failed check inside a helper returns only from that helper. Without this test the slot
        // would carry on against a screen that is not in the expected state and report misleading
        // failures.
        if (QTest::currentTestFailed())
            return;

        // 14.6 is chosen to show rounding: the pill must read "~15 min", where cutting the
        // fraction would give 14.
        feed(startedRoom(14.6));
        QVERIFY(waitForVisible(u"discussion-room"_s, 5000, window()));
        QCOMPARE(shown("stage-pill"), u"Getting ready"_s);
        QCOMPARE(shown("clock-pill"), u"~15 min"_s);
        QCOMPARE(shown("topic-waiting"),
                 u"The chair will open the envelope with the topic in a moment."_s);
        QVERIFY(!findVisible(u"topic-title"_s, window()));
        // While the session runs the screen refuses a plain pop, so leaving has to go through the
        // question asked further down. It becomes poppable again only once the marks are shown.
        QVERIFY(!screen->canPop());

        // The order lists three of the four seats. The chair is left out on purpose, so the check
        // below can show that a seat without a place gets no number.
        feed({stage("prep"), topic("Governance"), order(Json{"sita", "you", "ram"}),
              live::state("preparing")});
        QCOMPARE(shown("stage-pill"), u"Time to think"_s);
        QCOMPARE(shown("topic-caption"), u"Topic · Governance"_s);
        QCOMPARE(shown("topic-title"), u"Digital public services"_s);
        QVERIFY(!findVisible(u"topic-waiting"_s, window()));
        QCOMPARE(shown("discussion-status"), u"Think about the topic — 00:30 left"_s);
        // Moving the test clock is enough to move the countdown: 30 - 12 = 18 seconds, with no
        // real waiting.
        m_clock.advance(12s);
        QCOMPARE(shown("discussion-status"), u"Think about the topic — 00:18 left"_s);
        QCOMPARE(shown("place-sita"), u"1"_s);
        QCOMPARE(shown("place-you"), u"2"_s);
        QCOMPARE(shown("place-ram"), u"3"_s);
        QVERIFY(!findVisible(u"place-chair"_s, window()));
        QCOMPARE(button("done-speaking")->label(), u"I'm ready"_s);
        QVERIFY(button("done-speaking")->isEnabled());
        QVERIFY(!button("raise-hand")->isEnabled());
        QVERIFY(shot(u"discussion-prep"_s));
        QVERIFY(click(u"done-speaking"_s, window()));
        QCOMPARE(m_script->count(u"done"_s), 1);

        // The clock counts from the first round and not from the open one: 5 + 187 = 192 seconds,
        // shown as 03:12. Counting from "open" would give 03:07.
        feed({stage("round1"), Wait{5s}, stage("open"), speaker("sita", "Sita Sharma"),
              live::state("speaking"), live::said("sita", "Digital services save time."),
              Wait{187s}});
        QCOMPARE(shown("stage-pill"), u"Open discussion"_s);
        QCOMPARE(shown("clock-pill"), u"03:12 / ~15 min"_s);
        QCOMPARE(shown("discussion-status"), u"Sita Sharma is speaking"_s);
        QCOMPARE(shown("caption-speaker-label"), u"Sita Sharma"_s);
        QCOMPARE(shown("caption-speaker"), u"Digital services save time."_s);
        QCOMPARE(shown("caption-you"), u"—"_s);
        QVERIFY(findVisible(u"seat-sita"_s, window())->property("active").toBool());
        QCOMPARE(seatIcon("sita")->name(), u"volume_up"_s);
        QCOMPARE(button("done-speaking")->label(), u"I'm done"_s);
        QVERIFY(!button("done-speaking")->isEnabled());
        QVERIFY(button("raise-hand")->isEnabled());
        QVERIFY(click(u"raise-hand"_s, window()));
        QCOMPARE(m_script->count(u"raise hand"_s), 1);
        // No hand event has been fed at this point, so the new label, the disabled button and the
        // seat's icon follow from the press itself.
        QCOMPARE(button("raise-hand")->label(), u"Hand raised"_s);
        QVERIFY(!button("raise-hand")->isEnabled());
        QCOMPARE(seatIcon("you")->name(), u"pan_tool"_s);
        QVERIFY(shot(u"discussion-open"_s));

        // Getting the floor uses up the raised hand: the icon changes from the hand to the
        // microphone and the label returns to "Raise hand". The other caption falls back to "The
        // group", since the candidate's words have a caption of their own.
        feed({speaker("you", "Gita Karki"), live::state("listening"),
              live::partial("Offices must help")});
        QCOMPARE(shown("discussion-status"), u"Your turn — speak naturally"_s);
        QCOMPARE(shown("caption-speaker-label"), u"The group"_s);
        QCOMPARE(shown("caption-you"), u"Offices must help"_s);
        QCOMPARE(seatIcon("you")->name(), u"mic"_s);
        QCOMPARE(button("raise-hand")->label(), u"Raise hand"_s);
        QVERIFY(button("done-speaking")->isEnabled());
        QVERIFY(shot(u"discussion-your-turn"_s));
        QVERIFY(click(u"done-speaking"_s, window()));
        QCOMPARE(m_script->count(u"done"_s), 2);

        // Here the button only opens a question, and the leaving goes ahead on the answer "Leave &
        // mark". The session is then ended but the marks are still to come, so the screen stays
        // and waits for them.
        leaveWithYes(u"discussion-leave"_s, u"Leave the discussion?"_s,
                     u"The group will stop and what you have said so far will be marked."_s,
                     u"Leave & mark"_s);
        checkCentred(u"discussion"_s, "ending", u"Marking your discussion…"_s,
                     u"The panel is going through everything you said. This can take a minute or "
                     "two."_s);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_script->calls.contains(u"end"_s));
        // Leaving the page now would lose the marks that are on their way, so the pop is still
        // refused.
        QVERIFY(!screen->canPop());
        QVERIFY(shot(u"discussion-ending"_s));

        // Fluency and interaction are set to 44 and 45 to sit on either side of the amber bound.
        // They appear in the rows named "score-communication" and "score-listening", so the names
        // in the message and on the screen differ. The overall of 72.5 shows that a half is kept
        // in the text.
        feed(endedWith(Json{{"type", "session_ended"},
                            {"scores",
                             {{"overall", 72.5},
                              {"content", 80},
                              {"fluency", 44},
                              {"interaction", 45},
                              {"participation", 60},
                              {"composure", 90}}},
                            {"summary", "You added a new point about offices."},
                            {"participation", {{"contributions", 2}}}}));
        QVERIFY(waitForVisible(u"discussion-summary"_s, 5000, window()));
        QCOMPARE(shown("summary-title"), u"Discussion complete"_s);
        QCOMPARE(shown("summary-topic"), u"Topic: Digital public services"_s);
        QVERIFY(findVisible(u"discussion-scores"_s, window()));
        QCOMPARE(findVisibleAs<ScoreBarRow>(u"score-overall"_s, window())->valueText(), u"72.5"_s);
        // The summary's rows turn amber at 45, not 40.
        QCOMPARE(findVisibleAs<ScoreBarRow>(u"score-communication"_s, window())->colour(),
                 Palette::red);
        QCOMPARE(findVisibleAs<ScoreBarRow>(u"score-listening"_s, window())->colour(),
                 Palette::amber);
        QCOMPARE(shown("summary-text"), u"You added a new point about offices."_s);
        QVERIFY(!findVisible(u"summary-no-scores"_s, window()));
        QVERIFY(screen->canPop());
        QVERIFY(shot(u"discussion-summary"_s));
        // The guarded pointer turns null when the screen is destroyed, which lets the test see the
        // deletion without touching a dead object. Both checks after the click are retried because
        // closing finishes in the event loop.
        const QPointer<DiscussionScreen> alive(screen);
        QVERIFY(click(u"summary-done"_s, window()));
        QTRY_VERIFY(alive.isNull());
        QTRY_VERIFY(m_script->disposed);
    }

    void stagePill_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("label");
        QTest::newRow("welcome") << u"welcome"_s << u"Welcome"_s;
        QTest::newRow("envelope") << u"envelope"_s << u"The envelope"_s;
        QTest::newRow("prep") << u"prep"_s << u"Time to think"_s;
        QTest::newRow("round1") << u"round1"_s << u"First round"_s;
        QTest::newRow("open") << u"open"_s << u"Open discussion"_s;
        QTest::newRow("final") << u"final"_s << u"Closing remarks"_s;
        QTest::newRow("closing") << u"closing"_s << u"Closing"_s;
        // An unknown stage must not show its raw name or leave the pill empty; it gets the same
        // text as a room that has had no stage yet.
        QTest::newRow("a stage outside the table") << u"interval"_s << u"Getting ready"_s;
    }
    void stagePill()
    {
        QFETCH(QString, stage);
        QFETCH(QString, label);
        QVERIFY(openRoom());
        // The event is built by hand because the fetched variable named stage hides the helper
        // function of that name in this scope.
        feed(live::room(Json{{"type", "phase"}, {"phase", stage.toStdString()}}));
        QCOMPARE(shown("stage-pill"), label);
    }

    void clockPill_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<double>("target");
        QTest::addColumn<QString>("clock");
        // Forty seconds of preparation pass and the pill still shows only the target, so time
        // before the first round is not counted.
        QTest::newRow("before the first round: the target")
            << Script{stage("prep"), Wait{40s}} << 15.0 << u"~15 min"_s;
        QTest::newRow("before the first round, no target")
            << Script{stage("prep"), Wait{40s}} << 0.0 << u"—"_s;
        QTest::newRow("the target is rounded, not cut") << Script{} << 14.6 << u"~15 min"_s;
        // The 40 seconds before the first round are dropped: only the 192 seconds after it count,
        // which is 3 minutes and 12 seconds.
        QTest::newRow("from the first round: the time since it began")
            << Script{Wait{40s}, stage("round1"), Wait{192s}} << 15.0 << u"03:12 / ~15 min"_s;
        QTest::newRow("from the first round, no target")
            << Script{stage("round1"), Wait{192s}} << 0.0 << u"03:12"_s;
        // The change to "closing" neither stops nor restarts the count: 61 + 1 = 62 seconds, shown
        // as 01:02.
        QTest::newRow("the closing still counts")
            << Script{stage("round1"), Wait{61s}, stage("closing"), Wait{1s}} << 14.6
            << u"01:02 / ~15 min"_s;
    }
    void clockPill()
    {
        QFETCH(Script, script);
        QFETCH(double, target);
        QFETCH(QString, clock);
        QVERIFY(openRoom(target));
        feed(script);
        QCOMPARE(shown("clock-pill"), clock);
    }

    void statusLine_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("green");
        QTest::newRow("first idle") << Script{} << u"Getting ready…"_s << false;
        // After 1.5 seconds 28.5 remain, and the line shows 29: a second that has begun is still
        // shown.
        QTest::newRow("preparing counts down") << Script{live::state("preparing"), Wait{1500ms}}
                                               << u"Think about the topic — 00:29 left"_s << false;
        // The state can arrive before anyone has been given the floor, so the line needs a wording
        // that works without a name.
        QTest::newRow("speaking before any speaker")
            << Script{live::state("speaking")} << u"Someone is speaking"_s << false;
        QTest::newRow("a member getting ready")
            << Script{speaker("ram", "Ram Thapa"), live::state("thinking")}
            << u"Ram Thapa is getting ready…"_s << false;
        QTest::newRow("thinking without a speaker")
            << Script{live::state("thinking")} << u"Getting ready…"_s << false;
        QTest::newRow("your turn") << Script{speaker("you", "Gita Karki"), live::state("listening")}
                                   << u"Your turn — speak naturally"_s << true;
        // With a state it does not know, the line ignores the speaker and falls back to the text
        // shown at the start.
        QTest::newRow("a state outside the table")
            << Script{speaker("ram", "Ram Thapa"), live::state("paused")} << u"Getting ready…"_s
            << false;
    }
    void statusLine()
    {
        QFETCH(Script, script);
        QFETCH(QString, text);
        QFETCH(bool, green);
        DiscussionScreen *screen = openRoom();
        feed(script);
        QCOMPARE(shown("discussion-status"), text);
        auto *label = findVisibleAs<PlainLabel>(u"discussion-status"_s, window());
        // The new text fades in to its colour.
        QTRY_COMPARE(label->color(), green ? Palette::green : Palette::bright);
        // The green line and the listening wave both tell the candidate that the microphone is
        // theirs, so they must hold in exactly the same rows.
        QCOMPARE(screen->controller().waveMode() == WaveMode::listening, green);
    }

    void seats_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("active"); // the one active seat, or none
        QTest::addColumn<QString>("youIcon");
        QTest::addColumn<QString>("sitaIcon");
        QTest::newRow("nobody yet") << Script{} << QString() << QString() << QString();
        QTest::newRow("a member speaking")
            << Script{speaker("sita", "Sita Sharma"), live::state("speaking")} << u"seat-sita"_s
            << QString() << u"volume_up"_s;
        QTest::newRow("a member getting ready: active, no speaker icon")
            << Script{speaker("sita", "Sita Sharma"), live::state("thinking")} << u"seat-sita"_s
            << QString() << QString();
        // Preparation belongs to everybody, so a speaker announced during it must not light up a
        // seat.
        QTest::newRow("a speaker while preparing is not active")
            << Script{speaker("sita", "Sita Sharma"), live::state("preparing")} << QString()
            << QString() << QString();
        QTest::newRow("the candidate's turn")
            << Script{speaker("you", "Gita Karki"), live::state("listening")} << u"seat-you"_s
            << u"mic"_s << QString();
        // Nothing is pressed in this row; the hand event alone puts the icon on the candidate's
        // seat while another seat keeps the floor and stays the active one.
        QTest::newRow("the hand raised by the server")
            << Script{stage("open"), speaker("ram", "Ram Thapa"), live::state("speaking"),
                      live::room(Json{{"type", "hand"}})}
            << u"seat-ram"_s << u"pan_tool"_s << QString();
    }
    void seats()
    {
        QFETCH(Script, script);
        QFETCH(QString, active);
        QFETCH(QString, youIcon);
        QFETCH(QString, sitaIcon);
        QVERIFY(openRoom());
        feed(script);
        // Going over all four seats proves that no second seat is active. In rows with an empty
        // name the comparison expects false for each of them.
        for (const char *key : {"chair", "sita", "ram", "you"}) {
            const QString name = u"seat-"_s + QString::fromUtf8(key);
            QWidget *seat = findVisible(name, window());
            QVERIFY2(seat, qPrintable(name));
            QCOMPARE(seat->property("active").toBool(), name == active);
        }
        // Turns a missing icon into an empty string, so that a row can state "no icon" as plain
        // data and a null pointer is not dereferenced.
        const auto iconName = [this](const char *seat) {
            IconGlyph *icon = seatIcon(seat);
            return icon ? icon->name() : QString();
        };
        QCOMPARE(iconName("you"), youIcon);
        QCOMPARE(iconName("sita"), sitaIcon);
        QCOMPARE(iconName("chair"), QString());
        // The active seat fades to green for the candidate, blue for the others.
        if (!active.isEmpty()) {
            QWidget *seat = findVisible(active, window());
            const QColor accent = active == u"seat-you"_s ? Palette::green : Palette::blue;
            // The active flag changes at once but the outline fades, so the colour is retried
            // until the fade has reached its end.
            QTRY_COMPARE(seat->property("outline").value<QColor>(), accent);
            QCOMPARE(seat->property("outlineWidth").toInt(), 2);
        }
    }

    // A fade repaints the seat; it never sets a style sheet that would polish its subtree again.
    void aSeatFadesWithoutRestyling()
    {
        QVERIFY(openRoom());
        QWidget *seat = findVisible(u"seat-sita"_s, window());
        QVERIFY(seat);
        StyleChanges changes;
        // Watching starts before the event, so a style change at the very start of the fade would
        // be counted too.
        changes.watch(seat);
        feed({speaker("sita", "Sita Sharma"), live::state("speaking")});
        // This also waits for the fade to finish; reading the count earlier would miss style
        // changes in its later frames.
        QTRY_COMPARE(seat->property("outline").value<QColor>(), Palette::blue);
        QCOMPARE(changes.count, 0);
        QVERIFY(seat->styleSheet().isEmpty());
    }

    void theSeatsInTheirOrder()
    {
        QVERIFY(openRoom());
        // Seats as received, sharing the width; the candidate's as "You" and "(you)".
        QList<int> lefts;
        for (const char *key : {"chair", "sita", "ram", "you"})
            lefts << findVisible(u"seat-"_s + QString::fromUtf8(key), window())->x();
        QVERIFY(std::is_sorted(lefts.begin(), lefts.end()));
        QWidget *mine = findVisible(u"seat-you"_s, window());
        QWidget *chair = findVisible(u"seat-chair"_s, window());
        QCOMPARE(mine->width(), chair->width());
        QCOMPARE(textOf(u"seat-name"_s, mine), u"Gita Karki (you)"_s);
        QCOMPARE(textOf(u"seat-name"_s, chair), u"Dr. Asha Rai"_s);
        // The avatar's label is recognised by having no object name, unlike the name label beside
        // it. Giving the avatar a name, or adding another unnamed label ahead of it, would break
        // this look-up.
        const auto avatarText = [](QWidget *seat) {
            for (auto *label : seat->findChildren<QLabel *>())
                if (label->objectName().isEmpty())
                    return label->text();
            return QString();
        };
        QCOMPARE(avatarText(mine), u"You"_s);
        // The initials leave out the "Dr." and come from the two names after it, giving A and R.
        QCOMPARE(avatarText(chair), u"AR"_s);

        // A key listed twice takes its first place; a seat outside the order has no disc.
        feed(order(Json{"ram", "you", "ram"}));
        // In ram, you, ram the first entry counts, so ram is 1 and you is 2; the repeat neither
        // moves ram to 3 nor takes a place of its own.
        QCOMPARE(shown("place-ram"), u"1"_s);
        QCOMPARE(shown("place-you"), u"2"_s);
        QVERIFY(!findVisible(u"place-sita"_s, window()));
        // An order with an entry that is no text leaves the places as they were.
        feed(order(Json{"sita", 3}));
        // The list is refused as a whole. Had its valid first entry been used, sita would now hold
        // place 1 instead of ram.
        QCOMPARE(shown("place-ram"), u"1"_s);
    }

    void controls_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("canRaise");
        QTest::addColumn<QString>("raiseLabel");
        QTest::addColumn<bool>("canDone");
        QTest::addColumn<QString>("doneLabel");
        QTest::newRow("the open round, another seat speaking")
            << Script{stage("open"), speaker("sita", "Sita Sharma"), live::state("speaking")}
            << true << u"Raise hand"_s << false << u"I'm done"_s;
        QTest::newRow("the open round, the next seat getting ready")
            << Script{stage("open"), speaker("ram", "Ram Thapa"), live::state("thinking")} << true
            << u"Raise hand"_s << false << u"I'm done"_s;
        QTest::newRow("outside the open round")
            << Script{stage("round1"), speaker("sita", "Sita Sharma"), live::state("speaking")}
            << false << u"Raise hand"_s << false << u"I'm done"_s;
        QTest::newRow("the hand already raised")
            << Script{stage("open"), speaker("sita", "Sita Sharma"), live::state("speaking"),
                      live::room(Json{{"type", "hand"}})}
            << false << u"Hand raised"_s << false << u"I'm done"_s;
        QTest::newRow("the candidate's turn")
            << Script{stage("open"), speaker("you", "Gita Karki"), live::state("listening")}
            << false << u"Raise hand"_s << true << u"I'm done"_s;
        // Having the floor is not enough. Until the state is "listening" there is no turn to
        // finish, and raising a hand for a floor already held makes no sense, so both buttons are
        // off.
        QTest::newRow("the floor is the candidate's, not yet listening")
            << Script{stage("open"), speaker("you", "Gita Karki"), live::state("thinking")} << false
            << u"Raise hand"_s << false << u"I'm done"_s;
        QTest::newRow("preparing: ready though not the turn")
            << Script{stage("prep"), live::state("preparing")} << false << u"Raise hand"_s << true
            << u"I'm ready"_s;
    }
    void controls()
    {
        QFETCH(Script, script);
        QFETCH(bool, canRaise);
        QFETCH(QString, raiseLabel);
        QFETCH(bool, canDone);
        QFETCH(QString, doneLabel);
        QVERIFY(openRoom());
        feed(script);
        AppButton *raise = button("raise-hand");
        AppButton *done = button("done-speaking");
        QCOMPARE(raise->isEnabled(), canRaise);
        QCOMPARE(raise->label(), raiseLabel);
        QCOMPARE(done->isEnabled(), canDone);
        QCOMPARE(done->label(), doneLabel);
        QCOMPARE(button("discussion-leave")->isEnabled(), true);
        // A press goes up only when the button is enabled.
        (void)click(raise);
        (void)click(done);
        // The counts prove more than the enabled flag does: a click on a disabled button must
        // reach the session zero times, and on an enabled one exactly once.
        QCOMPARE(m_script->count(u"raise hand"_s), canRaise ? 1 : 0);
        QCOMPARE(m_script->count(u"done"_s), canDone ? 1 : 0);
    }

    void captions()
    {
        QVERIFY(openRoom());
        QCOMPARE(shown("caption-speaker-label"), u"The group"_s);
        QCOMPARE(shown("caption-speaker"), u"—"_s);
        QCOMPARE(shown("caption-you"), u"—"_s);
        // Two pieces from the same seat are joined by one space into a single caption rather than
        // the second replacing the first.
        feed({speaker("chair", "Dr. Asha Rai"), live::state("speaking"),
              live::said("chair", "Good morning."), live::said("chair", "Let us begin.")});
        QCOMPARE(shown("caption-speaker-label"), u"Dr. Asha Rai"_s);
        QCOMPARE(shown("caption-speaker"), u"Good morning. Let us begin."_s);
        auto *speakerText = findVisibleAs<PlainLabel>(u"caption-speaker"_s, window());
        QCOMPARE(speakerText->maxLines(), 5);

        feed({speaker("you", "Gita Karki"), live::state("listening"), live::partial("I think"),
              live::answer("I think offices must help."), live::answer("Everyone.")});
        QCOMPARE(shown("caption-speaker-label"), u"The group"_s);
        QCOMPARE(shown("caption-you"), u"I think offices must help. Everyone."_s);
        // Another seat's words do not take the candidate's last line away.
        feed({live::state("thinking"), speaker("ram", "Ram Thapa"), live::state("speaking"),
              live::said("ram", "I agree.")});
        QCOMPARE(shown("caption-you"), u"I think offices must help. Everyone."_s);
        QCOMPARE(shown("caption-speaker"), u"I agree."_s);
    }

    void thePanelStripHighlightsTheSpeaker()
    {
        QVERIFY(openRoom());
        QWidget *chair = findVisible(u"discussion-chip-chair"_s, window());
        QWidget *expert = findVisible(u"discussion-chip-expert"_s, window());
        QVERIFY(chair && expert);
        QVERIFY(!chair->property("highlighted").toBool());
        feed(speaker("chair", "Dr. Asha Rai"));
        // The flag is compared directly because it switches with the event, while the outline
        // colour below is retried because it fades.
        QVERIFY(chair->property("highlighted").toBool());
        QVERIFY(!expert->property("highlighted").toBool());
        QTRY_COMPARE(chair->property("outline").value<QColor>(), Palette::blue);
        QCOMPARE(expert->property("outline").value<QColor>(), Palette::border);
        // The floor passes to another candidate here, so the chair's chip must lose its highlight
        // even though no other panel member gets it.
        feed(speaker("sita", "Sita Sharma"));
        QVERIFY(!chair->property("highlighted").toBool());
        QTRY_COMPARE(chair->property("outline").value<QColor>(), Palette::border);
    }

    // The notes belong to the candidate: no tick, event or rebuild of the room may touch them.
    void theNotesSurviveEveryChange()
    {
        QVERIFY(openRoom());
        auto *notes = findVisibleAs<QPlainTextEdit>(u"notes"_s, window());
        QVERIFY(notes);
        QCOMPARE(notes->placeholderText(), u"Jot down the points you want to make…"_s);
        QVERIFY(findVisible(u"seat-you"_s, window()));
        // The widgets' addresses are kept so that they can be compared after the events. An equal
        // pointer shows that the room updated its widgets in place; a rebuilt field would have
        // lost text, cursor and focus.
        QWidget *seat = findVisible(u"seat-you"_s, window());
        QWidget *caption = findVisible(u"caption-speaker"_s, window());
        // Measured while the field is empty, this is the height of three lines, the base for the
        // growth checks at the end.
        const int least = notes->height();

        QVERIFY(typeInto(notes, u"1. offices"_s));
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClicks(notes, u"2. training"_s);
        QTextCursor cursor = notes->textCursor();
        // Position 3 lies inside the first line, just before "offices". Setting the text again,
        // even to the same words, would send the cursor back to the start, so finding it still at
        // 3 shows the field was left alone.
        cursor.setPosition(3);
        notes->setTextCursor(cursor);
        // One long script touches the stage, topic, order, countdown, speaker, captions, notice,
        // hand and the candidate's turn, with pauses between them for clock ticks, since any of
        // these could trigger an update of the room.
        feed({stage("prep"), topic("Governance"), order(Json{"sita", "you", "ram"}),
              live::state("preparing"), Wait{3s}, stage("open"), speaker("sita", "Sita Sharma"),
              live::state("speaking"), live::said("sita", "Digital services."),
              live::error("Your connection is slow.", false), Wait{5s},
              live::room(Json{{"type", "hand"}}), speaker("you", "Gita Karki"),
              live::state("listening"), live::partial("I"), live::answer("I agree."), Wait{2s}});
        QCOMPARE(findVisibleAs<QPlainTextEdit>(u"notes"_s, window()), notes);
        QCOMPARE(notes->toPlainText(), u"1. offices\n2. training"_s);
        QCOMPARE(notes->textCursor().position(), 3);
        QVERIFY(notes->hasFocus());
        QCOMPARE(findVisible(u"seat-you"_s, window()), seat);
        QCOMPARE(findVisible(u"caption-speaker"_s, window()), caption);

        // Three lines at the least, growing with the text to six, no further.
        QCOMPARE(notes->height(), least);
        notes->setPlainText(u"a\nb\nc\nd\ne"_s);
        QVERIFY(notes->height() > least);
        const int five = notes->height();
        // Five lines against the minimum of three must add exactly two line spacings.
        QCOMPARE(five - least, 2 * notes->fontMetrics().lineSpacing());
        notes->setPlainText(u"a\nb\nc\nd\ne\nf"_s);
        QVERIFY(notes->height() > five);
        const int six = notes->height();
        notes->setPlainText(u"a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk"_s);
        // Eleven lines give the same height as six, so a long note cannot push the rest of the
        // room away.
        QCOMPARE(notes->height(), six);
    }

    // The field keeps the room's dark look where the application has no sheet of its own, as
    // in the program's end-to-end road.
    void theNotesAreDarkWithoutTheApplicationSheet()
    {
        // The theme is shared by the whole application. The guard puts it back even when a check
        // below returns early; without it the tests that follow would run unthemed.
        const auto restore = qScopeGuard([] { applyTheme(*qApp); });
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette());
        QVERIFY(openRoom());
        auto *notes = findVisibleAs<QPlainTextEdit>(u"notes"_s, window());
        QVERIFY(notes);
        QVERIFY(shot(u"discussion-notes-unthemed"_s));
        const QImage field = notes->grab().toImage();
        // The sample point is in the middle and 12 pixels above the bottom, away from the
        // placeholder text at the top, so it reads the plain background. The next one, in row 0,
        // reads the border.
        QCOMPARE(field.pixelColor(field.width() / 2, field.height() - 12), Palette::ink);
        QCOMPARE(field.pixelColor(field.width() / 2, 0), Palette::border);
        QCOMPARE(notes->palette().color(QPalette::Text), Palette::bright);
    }

    void theNoticeShowsUntilTheNextWords()
    {
        QVERIFY(openRoom());
        checkNoticeUntilWords(u"discussion"_s);
    }

    void theTopicCard_data()
    {
        QTest::addColumn<Json>("category");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("taller");
        QTest::newRow("with a category") << Json("Governance") << u"Digital public services"_s
                                         << u"Topic · Governance"_s << false;
        QTest::newRow("without one")
            << Json(nullptr) << u"Digital public services"_s << u"Topic"_s << false;
        // Devanagari has marks above and below the letters, so the heading needs more line height
        // than a Latin title. The row checks only that it grows, not by how much.
        QTest::newRow("a Nepali title takes a taller line")
            << Json("शासन") << u"डिजिटल सार्वजनिक सेवा"_s << u"Topic · शासन"_s << true;
    }
    void theTopicCard()
    {
        QFETCH(Json, category);
        QFETCH(QString, title);
        QFETCH(QString, caption);
        QFETCH(bool, taller);
        QVERIFY(openRoom());
        QWidget *card = findVisible(u"topic-card"_s, window());
        QVERIFY(card);
        auto *envelope = card->findChild<IconGlyph *>();
        QVERIFY(envelope);
        QCOMPARE(envelope->name(), u"mail"_s);
        // Found through the card and not by visibility, because the title stays hidden until a
        // topic has arrived and its line height is needed before that.
        auto *heading = card->findChild<PlainLabel *>(u"topic-title"_s);
        const double plain = heading->lineHeight();
        feed(topic(category, title.toUtf8().constData()));
        QCOMPARE(shown("topic-caption"), caption);
        QCOMPARE(shown("topic-title"), title);
        // The icon changes from a closed envelope to an opened one when the topic is known.
        QCOMPARE(envelope->name(), u"drafts"_s);
        QCOMPARE(heading->lineHeight() > plain, taller);
    }

    void pops_data() { popRows(); }
    void pops()
    {
        // Each row names a session phase and the expected result of going back in it: whether the
        // screen closes and whether it asks first.
        QFETCH(InterviewPhase, phase);
        QFETCH(bool, closes);
        QFETCH(bool, asks);
        checkPop(open(), phase, closes, asks);
    }

    void theFailureView()
    {
        DiscussionScreen *screen = open();
        // The connection closes before any started event, so the failure view must also work
        // straight from connecting. The reason "no_topics" has to reach the candidate as a full
        // sentence.
        feed(live::closed(4503, u"no_topics"_s));
        checkFailureRunsChecks(screen, u"discussion"_s, u"The discussion could not continue"_s,
                               u"There are no discussion topics yet. Please try again later."_s,
                               LobbyRoom::discussion);
    }

    void backFromTheFailureClosesTheScreen()
    {
        DiscussionScreen *screen = open();
        feed(startedRoom());
        // The last argument makes the error end the session, so its own text becomes the failure
        // message. The same kind of event with false, as in the notes test, leaves the room
        // running.
        feed(live::error("Microphone permission was denied.", true));
        QVERIFY(waitForVisible(u"discussion-failed"_s, 5000, window()));
        QCOMPARE(shown("discussion-message"), u"Microphone permission was denied."_s);
        checkBackCloses(screen, u"discussion"_s);
    }

    // Two separate decisions are covered. The number of contributions picks the main text, and the
    // refund row appears only when the candidate was silent and the credit came back; its wording
    // then depends on the problem.
    void withoutScores_data()
    {
        QTest::addColumn<int>("contributions");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<bool>("refunded");
        QTest::addColumn<std::optional<QString>>("problem");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refund"); // empty: no refund row
        const QString silent = u"You did not speak, so there is nothing to mark."_s;
        QTest::newRow("spoke, marking failed")
            << 2 << std::optional<QString>(u"model timed out"_s) << false
            << std::optional<QString>()
            << u"What you said is saved, but marking failed: model "
               "timed out"_s
            << QString();
        // The refund flag and the problem are both set, yet one contribution is enough to suppress
        // the refund row. With no error text supplied, the message ends in "unknown error".
        QTest::newRow("spoke, refunded all the same: no refund row")
            << 1 << std::optional<QString>() << true << std::optional<QString>(u"speech"_s)
            << u"What you said is saved, but marking failed: unknown error"_s << QString();
        QTest::newRow("silent, not refunded") << 0 << std::optional<QString>() << false
                                              << std::optional<QString>() << silent << QString();
        // Lost speech is the one reason whose text sends the candidate to the checks, as the
        // likely cause is their own connection; the two rows after it only offer another try.
        QTest::newRow("silent, speech lost")
            << 0 << std::optional<QString>() << true << std::optional<QString>(u"speech"_s)
            << silent
            << u"Speech recognition could not be reached or was lost (usually the internet "
               "connection), so this discussion did not count: your group discussion credit has "
               "been returned. Run the checks, then try again."_s;
        QTest::newRow("silent, a voice failed")
            << 0 << std::optional<QString>() << true << std::optional<QString>(u"voice"_s) << silent
            << u"A voice had a problem, so this discussion did not count: your group discussion "
               "credit has been returned and you can try again."_s;
        QTest::newRow("silent, no reason given")
            << 0 << std::optional<QString>() << true << std::optional<QString>() << silent
            << u"Something went wrong on our side, so this discussion did not count: your group "
               "discussion credit has been returned and you can try again."_s;
    }
    void withoutScores()
    {
        QFETCH(int, contributions);
        QFETCH(std::optional<QString>, error);
        QFETCH(bool, refunded);
        QFETCH(std::optional<QString>, problem);
        QFETCH(QString, text);
        QFETCH(QString, refund);
        QVERIFY(openRoom());
        // The screen's own count of lines does not decide: the feedback's does.
        feed({live::answer("I think so."), live::answer("Yes.")});
        // Two answers were shown on the screen just before, yet the rows with 0 contributions must
        // still say that the candidate did not speak.
        Json raw{{"type", "session_ended"},
                 {"participation", {{"contributions", contributions}}},
                 {"credit_refunded", refunded}};
        if (error)
            raw["evaluation_error"] = error->toStdString();
        if (problem)
            raw["problem"] = problem->toStdString();
        feed(endedWith(raw));
        QVERIFY(waitForVisible(u"discussion-summary"_s, 5000, window()));
        QVERIFY(findVisible(u"summary-no-scores"_s, window()));
        QVERIFY(!findVisible(u"discussion-scores"_s, window()));
        // No topic was fed in this test, so the summary must leave the topic line out rather than
        // show an empty one.
        QVERIFY(!findVisible(u"summary-topic"_s, window()));
        QCOMPARE(shown("no-scores-text"), text);
        // An empty expected text stands for a row that is not there, so this one comparison covers
        // both kinds of data row.
        QCOMPARE(shown("refund-message"), refund);
        // Unlike the interview, nothing here runs the checks.
        QVERIFY(!findVisible(u"summary-run-checks"_s, window()));
        if (!refund.isEmpty())
            QVERIFY(shot(u"discussion-summary-refunded"_s));
    }

    // One visualiser for the whole discussion: each change of the room moves its mode.
    void theWaveFollowsTheRoom_data() { waveRows(u"preparing"_s); }
    void theWaveFollowsTheRoom()
    {
        QFETCH(QString, state);
        QFETCH(WaveMode, mode);
        QVERIFY(openRoom());
        // The checks that follow look at this one visualiser while the room goes from another seat
        // speaking to the row's state.
        QWidget *wave = findVisible(u"discussion-wave"_s, window());
        QVERIFY(wave);
        QCOMPARE(wave->height(), DiscussionScreen::kWaveHeight);
        checkWaveFollows(u"discussion-wave"_s,
                         {speaker("sita", "Sita Sharma"), live::state("speaking")}, state, mode,
                         live::said("sita", "Digital services save time."));
    }

    void makeForTheLobby()
    {
        // Goes through the function that returns a plain widget rather than through the test's own
        // opener, so this is where the post and the language are seen to reach the session's
        // address: 7 and english become post_id=7 and language=en.
        QWidget *page = makeDiscussionScreen(window(), 7, InterviewLanguage::english);
        QVERIFY(qobject_cast<DiscussionScreen *>(page));
        QCOMPARE(m_addresses.first().toString(),
                 u"wss://backend.test/group-discussion?post_id=7&language=en"_s);
        // The test deletes the page itself, with no navigation involved, and then waits for the
        // session to be released, which shows that destroying the screen is enough to end it.
        delete page;
        QTRY_VERIFY(m_script->disposed);
    }
};

// Creates the full application object that widgets need. The generated moc code is included after
// it because the test class is declared in a source file and not in a header.
QTEST_MAIN(TestDiscussionScreen)
#include "test_discussion_screen.moc"
