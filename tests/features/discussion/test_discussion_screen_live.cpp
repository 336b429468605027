/*
 * Plays one whole discussion, from pushing the screen to leaving the summary. The test body does
 * not take the turns itself: a slot on the controller's changed signal plays the candidate and
 * notes its actions in local flags and a turn counter. The waits in the body keep the event loop
 * running, so the slot works during them and the body reads its notes afterwards. The slot is
 * therefore connected before the first wait.
 */
#include "features/discussion/discussion_screen.h"

#include "core/async.h"
#include "features/discussion/discussion_providers.h"
#include "kit/navigation/dialog_host.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "live_screen_rig.h"
#include "ui_kit.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcTest, "zp.test")

// The discussion page over the real client and the development backend's room, to the marks,
// with the candidate pressing the page's own buttons.
class TestDiscussionScreenLive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    // The pattern matches any text, so a single warning fails the test. QTest drops such patterns
    // after each test function, hence init() and not initTestCase().
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void fromTakingTheSeatToTheMarks()
    {
        LiveScreenRig rig(discussionSourceProvider, true, QSize(1100, 900));
        QVERIFY(rig.showWindow());
        QWidget *window = rig.window.get();

        auto *screen = new DiscussionScreen(window, 12, InterviewLanguage::english);
        startDetached(rig.nav->push(screen), lcTest(), "showing the discussion");
        // Read with no wait after the push, so the address must already be recorded when control
        // returns here. The 12 and english given to the screen come back as post_id=12 and
        // language=en.
        QCOMPARE(rig.addresses.first().path(), u"/group-discussion"_s);
        QCOMPARE(rig.addresses.first().query(), u"post_id=12&language=en"_s);

        // The candidate: ready at once, a hand in the open round, speaking on each turn, and
        // done once the words are out. The page has updated its buttons before this runs.
        QString lastState;
        bool ready = false;
        bool raised = false;
        int turns = 0;
        QString prepStatus;
        // Runs on every change, so the flags limit the ready button and the hand to one press
        // each. They are set before the click, which keeps a change raised by the click itself
        // from pressing again.
        QObject::connect(&screen->controller(), &LiveController::changed, screen, [&] {
            const DiscussionController &c = screen->controller();
            AppButton *done = findVisibleAs<AppButton>(u"done-speaking"_s, window);
            AppButton *hand = findVisibleAs<AppButton>(u"raise-hand"_s, window);
            if (!ready && done && done->isEnabled() && done->label() == u"I'm ready"_s) {
                ready = true;
                prepStatus = textOf(u"discussion-status"_s, window);
                (void)click(done);
            }
            if (!raised && hand && hand->isEnabled()) {
                raised = true;
                (void)click(hand);
            }
            // A turn counts only when the room state differs from the last one seen, so further
            // changes within the same state do not speak twice.
            if (c.roomState() != lastState && c.yourTurn()) {
                ++turns;
                rig.backend.speak();
            }
            lastState = c.roomState();
        });
        QVERIFY(waitForVisible(u"discussion-room"_s, 10000, window));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(u"topic-title"_s, window), u"Digital public services"_s,
                                  10000);
        QCOMPARE(textOf(u"topic-caption"_s, window), u"Topic · Governance"_s);
        // The candidate's own seat carries the signed-in name, and " (you)" once.
        QCOMPARE(textOf(u"seat-name"_s, findVisible(u"seat-you"_s, window)),
                 u"Sita Sharma (you)"_s);
        QTRY_VERIFY_WITH_TIMEOUT(ready, 10000);
        // Compares the text saved just before the press, since the label on screen may have moved
        // on by now.
        QCOMPARE(prepStatus, u"Think about the topic — 00:30 left"_s);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(u"place-you"_s, window), u"2"_s, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(textOf(u"caption-you"_s, window).startsWith(u"I spoke for"_s),
                                 20000);

        QVERIFY(waitForVisible(u"discussion-summary"_s, 40000, window));
        QVERIFY(raised);
        QVERIFY(turns >= 2);
        QCOMPARE(textOf(u"summary-topic"_s, window), u"Topic: Digital public services"_s);
        QVERIFY(findVisible(u"discussion-scores"_s, window));
        QVERIFY(screen->controller().feedback());
        // The slot raises the hand once, and the marks must show exactly that one voluntary
        // contribution.
        QCOMPARE(screen->controller().feedback()->participation.voluntary, 1);
        QVERIFY(waitUntilLaidOut(window));
        QVERIFY(!saveScreenshot(window, u"discussion-live-summary"_s).isEmpty());

        // The guarded pointer turns null when the screen is destroyed, which may happen after the
        // click returns, so it is polled. The raw pointer must not be used from here on.
        const QPointer<DiscussionScreen> alive(screen);
        QVERIFY(click(u"summary-done"_s, window));
        QTRY_VERIFY(alive.isNull());
        QTRY_VERIFY(rig.client.isNull());
    }
};

QTEST_MAIN(TestDiscussionScreenLive)
#include "test_discussion_screen_live.moc"
