/*
 * Runs one whole interview through InterviewScreen in a rig's window, with the backend playing the
 * panel. The test pushes the screen and checks the address it asked for. It then answers from a
 * handler on the controller's state changes while the main body waits for captions and the
 * summary. Pressing Done must finally destroy both the screen and the client.
 */
#include "features/interview/interview_screen.h"

#include "core/async.h"
#include "features/live/live_screen_providers.h"
#include "features/live/metric_chip.h"
#include "kit/navigation/dialog_host.h"
#include "kit/theme.h"
#include "live_screen_rig.h"
#include "ui_kit.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcTest, "zp.test")

// The interview page over the real client and the development backend's panel, to the marks.
class TestInterviewScreenLive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    // Qt drops these patterns after each test function, so they are set in init() and not once in
    // initTestCase().
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void fromTheFirstQuestionToTheSummary()
    {
        LiveScreenRig rig(interviewSourceProvider, false, QSize(1100, 820));
        QVERIFY(rig.showWindow());
        QWidget *window = rig.window.get();

        auto *screen = new InterviewScreen(window, 12, InterviewLanguage::english);
        startDetached(rig.nav->push(screen), lcTest(), "showing the interview");
        QCOMPARE(rig.addresses.first().path(), u"/interview"_s);
        QCOMPARE(rig.addresses.first().query(), u"post_id=12&language=en"_s);

        // Answer whenever the panel listens.
        QString lastState;
        // The signal can come more than once within a state, so the last state is kept and the
        // reply is given only on entering "listening". Without it one question could be answered
        // twice.
        QObject::connect(&screen->controller(), &LiveController::changed, screen, [&] {
            const QString state = screen->controller().roomState();
            if (state != lastState && state == QLatin1String("listening"))
                rig.backend.speak();
            lastState = state;
        });
        QVERIFY(waitForVisible(u"interview-live"_s, 10000, window));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(u"caption-panel"_s, window).simplified(),
                                  u"Welcome. Please tell us a little about yourself and why you "
                                  "applied for this post."_s,
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(textOf(u"caption-you"_s, window).startsWith(u"I spoke for"_s),
                                 10000);
        // The summary follows the last answer, so this wait spans the remaining questions and is
        // the longest.
        QVERIFY(waitForVisible(u"interview-summary"_s, 30000, window));
        QCOMPARE(textOf(u"summary-text"_s, window),
                 u"You answered every question you were asked."_s);
        auto *answers = findVisibleAs<MetricChip>(u"metric-answers"_s, window);
        QVERIFY(answers);
        QCOMPARE(answers->value(), u"2"_s); // the backend's count
        QVERIFY(waitUntilLaidOut(window));
        QVERIFY(!saveScreenshot(window, u"interview-live-summary"_s).isEmpty());

        // A QPointer turns null when its object is destroyed, which proves the screen is deleted
        // and not merely hidden.
        const QPointer<InterviewScreen> alive(screen);
        QVERIFY(click(u"summary-done"_s, window));
        QTRY_VERIFY(alive.isNull());
        QTRY_VERIFY(rig.client.isNull());
    }
};

QTEST_MAIN(TestInterviewScreenLive)
#include "test_interview_screen_live.moc"
