/*
 * Feeds scripted server events to the interview screen and checks what its named widgets show
 * while connecting, live, ending, finished or failed. open() leaves the screen connecting, and
 * openLive() goes on to the live view by feeding the started event first. From there a test calls
 * feed(), which moves the controller's state, and reads the result from widgets found by object
 * name. Time on the clock pill moves only through m_clock, so its texts are exact, whereas colour
 * fades run in real time and are waited for. Calls made on the source are read back from m_script.
 */
#include "features/interview/interview_screen.h"

#include "../live/live_room_test.h"
#include "core/async.h"
#include "data/providers.h"
#include "features/live/fading_marks.h"
#include "features/live/live_screen_providers.h"
#include "features/live/score_bar_row.h"
#include "features/live/soundwave.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/plain_label.h"
#include "state/container.h"
#include "ui/screen_providers.h"
#include "ui_kit.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Needed by QFETCH(WaveMode, mode) in theWaveFollowsTheRoom(), which reads the value out of a
// QVariant.
Q_DECLARE_METATYPE(zp::WaveMode)

Q_LOGGING_CATEGORY(lcTest, "zp.test")

class TestInterviewScreen : public LiveRoomTest {
    Q_OBJECT

    bool setUp() override { return setUpRoom(interviewSourceProvider, QSize(1100, 820)); }
    InterviewScreen *open() { return openScreen<InterviewScreen>(); }
    InterviewScreen *openLive(double targetMinutes = 20)
    {
        // The 10 is the number of turns; the answers pill shows it only when targetMinutes is 0,
        // as the last row of pills_data() expects.
        return openStarted<InterviewScreen>(live::started(Json::object(), 10, targetMinutes),
                                            u"interview-live"_s);
    }

private Q_SLOTS:
    void addressAndToken_data() { addressRows(u"interview"_s); }
    void addressAndToken() { checkAddressRow<InterviewScreen>(); }

    void theWholeRoad()
    {
        InterviewScreen *screen = open();
        checkConnecting(screen, u"interview"_s, u"Connecting to the panel…"_s,
                        u"Waiting for the interview server to open your session"_s);
        // A failed check inside a helper returns from the helper only, so the test has to ask for
        // the failure and stop itself.
        if (QTest::currentTestFailed())
            return;

        feed(live::started(Json::object(), 10, 22.4));
        QVERIFY(waitForVisible(u"interview-live"_s, 5000, window()));
        feed(live::persona("chair"));
        feed(live::state("speaking"));
        feed(live::said("chair", "Welcome. Please tell us about yourself."));
        // 250 seconds are 4 minutes and 10 seconds, hence 04:10, and the target of 22.4 is shown
        // as 22. No answer has been fed yet, so the count is 0.
        m_clock.advance(250s);
        QCOMPARE(shown("interview-clock"), u"04:10 / ~22 min"_s);
        QCOMPARE(shown("interview-answers"), u"Answer 0"_s);
        QCOMPARE(shown("interview-state"), u"Someone is speaking"_s);
        QCOMPARE(shown("caption-panel"), u"Welcome. Please tell us about yourself."_s);
        QCOMPARE(shown("caption-you"), u"—"_s);
        // A live interview may not simply be popped; leaving goes through the question answered
        // below. The screen can be popped again once the summary is up.
        QVERIFY(!screen->canPop());
        // The fades have run their 150 ms.
        QTRY_COMPARE(findVisibleAs<PlainLabel>(u"interview-state"_s, window())->color(),
                     Palette::bright);
        QTRY_COMPARE(
            findVisible(u"interview-chip-chair"_s, window())->property("outline").value<QColor>(),
            Palette::blue);
        QVERIFY(shot(u"interview-live"_s));

        leaveWithYes(u"interview-end"_s, u"End the interview?"_s,
                     u"The panel will stop and your answers so far will be scored."_s,
                     u"End & score"_s);
        checkCentred(u"interview"_s, "ending", u"Scoring your interview…"_s,
                     u"The panel is marking every answer. After a long interview this can take a "
                     "minute or two."_s);
        if (QTest::currentTestFailed())
            return;
        // The yes reached the source as an end call. The ending view is already up at this point,
        // before any marks have been fed.
        QVERIFY(m_script->calls.contains(u"end"_s));
        QVERIFY(shot(u"interview-ending"_s));

        feed(live::ended(72.5));
        QVERIFY(waitForVisible(u"interview-summary"_s, 5000, window()));
        QCOMPARE(shown("summary-title"), u"Interview complete"_s);
        QCOMPARE(findVisibleAs<ScoreBarRow>(u"score-overall"_s, window())->valueText(), u"72.5"_s);
        QVERIFY(screen->canPop());
        QVERIFY(shot(u"interview-summary"_s));
        // The pointer turns null when the screen is destroyed, which is how the test sees that the
        // button closed it. The plain screen pointer must not be used after that.
        const QPointer<InterviewScreen> alive(screen);
        QVERIFY(click(u"summary-done"_s, window()));
        QTRY_VERIFY(alive.isNull());
        QTRY_VERIFY(m_script->disposed);
    }

    // The target decides both pills: with one, the clock shows it and the answers stand alone; at
    // 0, the clock shows the time only and the answers show the number of turns.
    void pills_data()
    {
        QTest::addColumn<double>("target");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("answers");
        QTest::newRow("a target: the time against it, the count alone")
            << 22.4 << 250 << u"04:10 / ~22 min"_s << u"Answer 1"_s;
        // 22.5 must give 23; rounding halves to the even number would give 22.
        QTest::newRow("a target rounds half up")
            << 22.5 << 5 << u"00:05 / ~23 min"_s << u"Answer 1"_s;
        QTest::newRow("no target: the time, the count of the turns")
            << 0.0 << 61 << u"01:01"_s << u"Answer 1 / 10"_s;
    }
    void pills()
    {
        QFETCH(double, target);
        QFETCH(int, seconds);
        QFETCH(QString, clock);
        QFETCH(QString, answers);
        QVERIFY(openLive(target));
        // One final answer from the candidate takes the count from 0 to 1.
        feed(live::answer("I am Sita."));
        m_clock.advance(std::chrono::seconds(seconds));
        QCOMPARE(shown("interview-clock"), clock);
        QCOMPARE(shown("interview-answers"), answers);
    }

    void stateLabel_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("green");
        // With no event after the start, the label shows its opening text.
        QTest::newRow("first idle") << Script{} << u"Getting ready…"_s << false;
        // Without a persona event the label speaks of the panel as a whole; the next row sends one
        // first and gets the text for a single member.
        QTest::newRow("speaking before any persona")
            << Script{live::state("speaking")} << u"The panel is speaking"_s << false;
        QTest::newRow("a member thinking")
            << Script{live::persona("expert"), live::state("thinking")} << u"Someone is thinking…"_s
            << false;
        QTest::newRow("your turn")
            << Script{live::state("listening")} << u"Your turn — speak naturally"_s << true;
    }
    void stateLabel()
    {
        QFETCH(Script, script);
        QFETCH(QString, text);
        QFETCH(bool, green);
        InterviewScreen *screen = openLive();
        // std::get throws if a step holds something other than an event, so the rows of this test
        // may contain events only.
        for (const Step &step : script)
            feed(std::get<InterviewEvent>(step));
        QCOMPARE(shown("interview-state"), text);
        auto *label = findVisibleAs<PlainLabel>(u"interview-state"_s, window());
        // The text changes at once, but the colour fades, so only the colour is waited for.
        QTRY_COMPARE(label->color(), green ? Palette::green : Palette::bright);
        // The green label and the listening wave go together: both hold in the last row and
        // neither in the others.
        QCOMPARE(screen->controller().waveMode() == WaveMode::listening, green);
    }

    void theYouBoxKeepsTheLastAnswer()
    {
        QVERIFY(openLive());
        QCOMPARE(shown("caption-you"), u"—"_s);
        QCOMPARE(shown("caption-panel"), u"—"_s);
        // Partial words show as they come, and the final answer replaces them rather than being
        // added. The panel's next line goes to its own box and leaves this one as it was.
        feed(live::partial("I have worked"));
        QCOMPARE(shown("caption-you"), u"I have worked"_s);
        feed(live::answer("I have worked in a district office."));
        QCOMPARE(shown("caption-you"), u"I have worked in a district office."_s);
        feed(live::said("expert", "Thank you."));
        QCOMPARE(shown("caption-you"), u"I have worked in a district office."_s);
    }

    void theChipOfThePersonaIsHighlighted()
    {
        QVERIFY(openLive());
        QWidget *chair = findVisible(u"interview-chip-chair"_s, window());
        QWidget *expert = findVisible(u"interview-chip-expert"_s, window());
        QVERIFY(chair && expert);
        QVERIFY(!chair->property("highlighted").toBool());
        QVERIFY(!expert->property("highlighted").toBool());
        // The highlighted property flips as soon as the persona event is handled; the outline
        // colour follows over the fade and is waited for further down.
        feed(live::persona("expert"));
        QVERIFY(expert->property("highlighted").toBool());
        QVERIFY(!chair->property("highlighted").toBool());
        // The outline and the avatar fade to blue, painted: nothing inside the chip is
        // restyled on the way.
        StyleChanges changes;
        // Watching starts after the persona event, so the count covers the fade that follows it.
        changes.watch(expert);
        auto *avatar = expert->findChild<MarkAvatar *>();
        QVERIFY(avatar);
        QTRY_COMPARE(expert->property("outline").value<QColor>(), Palette::blue);
        QCOMPARE(avatar->fill(), Palette::blue);
        QCOMPARE(chair->property("outline").value<QColor>(), Palette::border);
        QCOMPARE(changes.count, 0);
        QVERIFY(expert->styleSheet().isEmpty());
        QVERIFY(avatar->styleSheet().isEmpty());
        // Painted as it reads: the outline's pixels are blue.
        const QImage image = expert->grab().toImage();
        // The middle of the top row lies on the outline and away from the corners. Both the width
        // and the position are in the image's own pixels, so the point holds at other display
        // scales.
        QCOMPARE(image.pixelColor(image.width() / 2, 0).rgb(), Palette::blue.rgb());
        // Text of another member does not move the highlight, and a tick rebuilds nothing.
        feed(live::said("chair", "Go on."));
        m_clock.advance(3s);
        // Looking the chip up again must give the same widget; a rebuilt one would have another
        // address.
        QCOMPARE(findVisible(u"interview-chip-expert"_s, window()), expert);
        QVERIFY(expert->property("highlighted").toBool());
    }

    void theNoticeShowsUntilThePanelSpeaks()
    {
        QVERIFY(openLive());
        checkNoticeUntilWords(u"interview"_s);
    }

    // The rows must provide the columns phase, closes and asks, which pops() fetches by name.
    void pops_data() { popRows(); }
    void pops()
    {
        QFETCH(InterviewPhase, phase);
        QFETCH(bool, closes);
        QFETCH(bool, asks);
        checkPop(open(), phase, closes, asks);
    }

    void aYesAfterTheServerBeganMarkingSendsNoEnd()
    {
        InterviewScreen *screen = openLive();
        // The order matters: the question has to be open before the scoring state arrives, so that
        // the yes is given to an interview that has already moved on.
        QVERIFY(click(u"interview-end"_s, window()));
        QVERIFY(waitForVisible(u"question-yes"_s, 5000, window()));
        // The interview goes on under the question.
        feed(live::state("scoring"));
        // The server's scoring state alone moves the phase to ending, with no end() from this
        // side.
        QCOMPARE(screen->controller().phase(), InterviewPhase::ending);
        QVERIFY(click(u"question-yes"_s, dialog()));
        QTRY_VERIFY(!dialog());
        // Compare theWholeRoad(), where a yes during the live phase does put an end call in the
        // script.
        QVERIFY(!m_script->calls.contains(u"end"_s));
        QVERIFY(findVisible(u"interview-ending"_s, window()));
    }

    void theFailureView()
    {
        InterviewScreen *screen = open();
        // The connection closes before any started event, so the screen goes from connecting
        // straight to the failure view. The candidate reads a full sentence there, not the short
        // reason that came with the close.
        feed(live::closed(4403, u"No credits"_s));
        checkFailureRunsChecks(screen, u"interview"_s, u"The interview could not continue"_s,
                               u"You have no mock interviews remaining."_s, LobbyRoom::interview);
    }

    void theSummaryRunsTheChecksForTheActivePost()
    {
        InterviewScreen *screen = open();
        // An end with a problem and no scores set. It still leads to the summary, not to the
        // failure view, and the summary then offers to run the checks.
        SessionEnded refused;
        refused.problem = u"speech"_s;
        refused.creditRefunded = true;
        feed(live::started());
        feed(refused);
        QVERIFY(waitForVisible(u"interview-summary"_s, 5000, window()));
        QVERIFY(shot(u"interview-summary-refunded"_s));
        const QPointer<InterviewScreen> alive(screen);
        QVERIFY(click(u"summary-run-checks"_s, window()));
        QTRY_VERIFY(alive.isNull());
        // Exactly one lobby was opened, for the interview room and with no post id.
        QCOMPARE(m_lobbies, (QList<std::pair<LobbyRoom, std::optional<qint64>>>{
                                {LobbyRoom::interview, std::nullopt}}));
        QCOMPARE(m_nav->top()->objectName(), u"fake-lobby"_s);
    }

    void backFromTheFailureClosesTheScreen()
    {
        InterviewScreen *screen = open();
        feed(live::error("Microphone permission was denied.", true));
        checkBackCloses(screen, u"interview"_s);
    }

    // The rows put the boundary at 720 of available height. At 719 the wave is 240 whatever the
    // area. From 720 it is the area less 44, kept within 60 and 300: 300 gives 256, 80 would give
    // 36 and becomes 60, and 700 would give 656 and becomes 300.
    void waveHeight_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("wave");
        QTest::newRow("compact") << 719 << 500 << 240;
        QTest::newRow("fill: the area less 44") << 720 << 300 << 256;
        QTest::newRow("fill: never below 60") << 900 << 80 << 60;
        QTest::newRow("fill: never above 300") << 1400 << 700 << 300;
    }
    void waveHeight()
    {
        QFETCH(int, available);
        QFETCH(int, area);
        QFETCH(int, wave);
        QCOMPARE(InterviewScreen::waveHeightFor(available, area), wave);
    }

    // One visualiser for the whole room: each change of the room moves its mode, never makes a
    // new one, and it draws the controller's level.
    void theWaveFollowsTheRoom_data() { waveRows(u"connecting"_s); }
    // The state and mode come from waveRows(). The screen is already live when the wave is
    // checked, with the panel's first words fed before the state under test.
    void theWaveFollowsTheRoom()
    {
        QFETCH(QString, state);
        QFETCH(WaveMode, mode);
        QVERIFY(openLive());
        checkWaveFollows(u"interview-wave"_s,
                         {live::state("speaking"), live::said("chair", "Welcome.")}, state, mode,
                         live::answer("I studied law."));
    }

    void theRoomFollowsTheWindowHeight()
    {
        QVERIFY(openLive());
        QWidget *live = findVisible(u"interview-live"_s, window());
        QWidget *wave = findVisible(u"interview-wave"_s, window());
        QWidget *area = findVisible(u"interview-wave-area"_s, window());
        window()->resize(1100, 700);
        // Heights are stale until the layout has run after a resize, so each size is read only
        // after this wait.
        QVERIFY(waitUntilLaidOut(window()));
        // The live view's own height is compared with the limit, not the window's, since the two
        // need not be equal.
        QVERIFY(live->height() < InterviewScreen::kFillFrom);
        QCOMPARE(wave->height(), 240);
        QVERIFY(shot(u"interview-live-compact"_s));

        window()->resize(1100, 1000);
        QVERIFY(waitUntilLaidOut(window()));
        QVERIFY(live->height() >= InterviewScreen::kFillFrom);
        // The expected height repeats the rule of waveHeightFor() on the area as laid out: an area
        // of 320 gives 276.
        QCOMPARE(wave->height(), std::clamp(area->height() - 44, 60, 300));
        // 240 is also the compact height, so the wave must be taller to show that it fills; that
        // takes an area of more than 284.
        QVERIFY(wave->height() > 240);
    }
};

// Widgets need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestInterviewScreen)
#include "test_interview_screen.moc"
