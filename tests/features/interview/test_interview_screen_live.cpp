#include "features/interview/interview_screen.h"

#include "core/async.h"
#include "core/navigation/dialog_host.h"
#include "core/navigation/navigator.h"
#include "core/theme.h"
#include "data/providers.h"
#include "features/interview/score_parts.h"
#include "features/live/live_screen_providers.h"
#include "live_backend.h"
#include "state/container.h"
#include "ui_kit.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcTest, "zp.test")

// The interview page over the real client and the development backend's panel, to the marks.
class TestInterviewScreenLive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void fromTheFirstQuestionToTheSummary()
    {
        LiveBackend backend;
        QList<QUrl> addresses;
        QPointer<InterviewSource> client;
        AppConfig config = AppConfig::fromBuild();
        config.baseUrl = backend.server.url().toString();
        const QString token = backend.signIn();
        zp::Container container({
            appConfigProvider.overrideWithValue(config),
            tokenProvider.overrideWithValue(std::optional<QString>(token)),
            interviewSourceProvider.overrideWithValue(
                LiveSourceFactory([&](const QUrl &address, const std::optional<QString> &bearer) {
                    addresses << address;
                    // The real client on the screen's address and token, with fake devices.
                    client = new InterviewClient(address, bearer, backend.options(false));
                    return client.data();
                })),
        });
        QWidget window;
        container.attach(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *nav = new Navigator(&window);
        layout->addWidget(nav);
        new DialogHost(&window);
        startDetached(nav->push(new QLabel(u"root"_s)), lcTest(), "showing the root page");
        window.resize(1100, 820);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *screen = new InterviewScreen(&window, 12, InterviewLanguage::english);
        startDetached(nav->push(screen), lcTest(), "showing the interview");
        QCOMPARE(addresses.first().path(), u"/interview"_s);
        QCOMPARE(addresses.first().query(), u"post_id=12&language=en"_s);

        // Answer whenever the panel listens.
        QString lastState;
        QObject::connect(&screen->controller(), &LiveController::changed, screen, [&] {
            const QString state = screen->controller().roomState();
            if (state != lastState && state == QLatin1String("listening"))
                backend.speak();
            lastState = state;
        });
        QVERIFY(waitForVisible(u"interview-live"_s, 10000, &window));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(u"caption-panel"_s, &window).simplified(),
                                  u"Welcome. Please tell us a little about yourself and why you "
                                  "applied for this post."_s,
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(textOf(u"caption-you"_s, &window).startsWith(u"I spoke for"_s),
                                 10000);
        QVERIFY(waitForVisible(u"interview-summary"_s, 30000, &window));
        QCOMPARE(textOf(u"summary-text"_s, &window),
                 u"You answered every question you were asked."_s);
        auto *answers = findVisibleAs<MetricChip>(u"metric-answers"_s, &window);
        QVERIFY(answers);
        QCOMPARE(answers->value(), u"2"_s); // the backend's count
        QVERIFY(waitUntilLaidOut(&window));
        QVERIFY(!saveScreenshot(&window, u"interview-live-summary"_s).isEmpty());

        const QPointer<InterviewScreen> alive(screen);
        QVERIFY(click(u"summary-done"_s, &window));
        QTRY_VERIFY(alive.isNull());
        QTRY_VERIFY(client.isNull());
    }
};

QTEST_MAIN(TestInterviewScreenLive)
#include "test_interview_screen_live.moc"
