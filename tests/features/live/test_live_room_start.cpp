#include "core/async.h"
#include "data/api_failure.h"
#include "data/providers.h"
#include "fake_clock.h"
#include "features/discussion/discussion_providers.h"
#include "features/discussion/discussion_screen.h"
#include "features/interview/interview_screen.h"
#include "features/live/live_screen_providers.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"
#include "live_backend.h"
#include "navigator_window.h"
#include "state/container.h"
#include "ui_kit.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWebSocket>

#include <memory>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(dev::LiveFault)

Q_LOGGING_CATEGORY(lcTest, "zp.test")

namespace {

// A start message the client can read, with one field changed.
QString startWith(const char *path, const Json &value)
{
    Json start{
        {"type", "session_started"},
        {"session_id", 501},
        {"input_audio", {{"sample_rate", 16000}}},
        {"output_audio", {{"sample_rate", 22050}}},
        {"panel", Json::array({{{"key", "chair"}, {"name", "Dr. Asha Rai"}, {"title", "Chair"}}})},
        {"max_turns", 3},
        {"target_minutes", 20},
        {"language", "en"},
        {"post", nullptr}};
    start[Json::json_pointer(path)] = value;
    return QString::fromStdString(start.dump());
}

const QString kRefused = QString::fromUtf8(api_failure::kSessionRefused);

} // namespace

// A live room whose session never starts, over the real client, the development backend's
// scripted faults and the fake clock: each ends in the failure view with its text when its
// time-out runs out, and the waiting page can be left at any time.
class TestLiveRoomStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void aSessionThatNeverStartsFails_data()
    {
        QTest::addColumn<bool>("discussion");
        QTest::addColumn<dev::LiveFault>("fault");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<bool>("silentServer"); // the handshake itself never completes
        QTest::addColumn<bool>("atOnce");       // fails without waiting for the time-out
        QTest::addColumn<QString>("text");

        const auto row = [](const char *name, bool discussion, dev::LiveFault fault,
                            const QString &start, bool atOnce = false) {
            QTest::newRow(name) << discussion << fault << start << false << atOnce << kRefused;
        };
        row("nothing after the handshake", false, dev::LiveFault::noStart, {});
        row("a panel member's title is null", false, dev::LiveFault::badStart,
            startWith("/panel/0/title", nullptr));
        row("a sample rate as a string", false, dev::LiveFault::badStart,
            startWith("/output_audio/sample_rate", "22050"));
        row("a sample rate of 2^31", false, dev::LiveFault::badStart,
            startWith("/input_audio/sample_rate", 2147483648.0));
        row("a sample rate no speaker plays", false, dev::LiveFault::badStart,
            startWith("/output_audio/sample_rate", 2147483647), true);
        row("a start message cut off", false, dev::LiveFault::badStart,
            startWith("/max_turns", 3).left(60));
        row("discussion: nothing after the handshake", true, dev::LiveFault::noStart, {});
        row("discussion: a start message cut off", true, dev::LiveFault::badStart,
            startWith("/max_turns", 3).left(60));
        QTest::newRow("a handshake that never completes")
            << false << dev::LiveFault::none << QString() << true << false
            << QString::fromUtf8(api_failure::kTooSlow);
        QTest::newRow("discussion: a handshake that never completes")
            << true << dev::LiveFault::none << QString() << true << false
            << QString::fromUtf8(api_failure::kTooSlow);
    }
    void aSessionThatNeverStartsFails()
    {
        QFETCH(bool, discussion);
        QFETCH(dev::LiveFault, fault);
        QFETCH(QString, startText);
        QFETCH(bool, silentServer);
        QFETCH(bool, atOnce);
        QFETCH(QString, text);
        // The client says in the log which rates it refused.
        if (atOnce)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"refused sample rates"_s));

        LiveBackend backend;
        backend.store.live.fault = fault;
        backend.store.live.startText = startText;
        dev::SilentServer silent;
        FakeClock clock;
        QPointer<InterviewClient> client;
        bool handshook = false;
        int framesIn = 0;
        const auto makeClient = [&](const QUrl &address, const std::optional<QString> &bearer) {
            InterviewClientOptions options = backend.options(discussion);
            options.clock = &clock;
            QUrl url = address;
            if (silentServer) {
                url = silent.url();
                url.setScheme(u"ws"_s);
            }
            client = new InterviewClient(url, bearer, options);
            QObject::connect(client, &InterviewClient::handshakeFinished, client,
                             [&, c = client.data()](bool ok) {
                                 handshook = ok;
                                 if (auto *socket = c->findChild<QWebSocket *>())
                                     QObject::connect(socket, &QWebSocket::textMessageReceived, c,
                                                      [&] { ++framesIn; });
                             });
            return client.data();
        };
        AppConfig config = AppConfig::fromBuild();
        config.baseUrl = backend.server.url().toString();
        NavigatorWindow rig(
            {
                clockProvider.overrideWithValue(&clock),
                appConfigProvider.overrideWithValue(config),
                tokenProvider.overrideWithValue(std::optional<QString>(backend.signIn())),
                interviewSourceProvider.overrideWithValue(LiveSourceFactory(makeClient)),
                discussionSourceProvider.overrideWithValue(DiscussionSourceFactory(makeClient)),
            },
            NavigatorWindow::Hosts{.dialogs = true, .homeText = u"root"_s});
        QWidget *window = rig.window.get();
        Navigator *nav = rig.nav;
        window->resize(1000, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        const QString prefix = discussion ? u"discussion"_s : u"interview"_s;
        QWidget *screen =
            discussion ? static_cast<QWidget *>(
                             new DiscussionScreen(window, std::nullopt, InterviewLanguage::english))
                       : new InterviewScreen(window, std::nullopt, InterviewLanguage::english);
        startDetached(nav->push(screen), lcTest(), "showing the live room");
        QVERIFY(waitForVisible(prefix + u"-connecting"_s, 5000, window));
        QVERIFY(findVisible(prefix + u"-back"_s, window));

        if (silentServer) {
            QTRY_COMPARE(silent.accepted(), 1);
        } else {
            QTRY_VERIFY(handshook);
            // The controller counts from the handshake: its time-out is the one timer running.
            if (!atOnce)
                QTRY_COMPARE(clock.activeTimers(), 1);
            // The bad start has reached the client before the time runs.
            if (fault == dev::LiveFault::badStart)
                QTRY_COMPARE(framesIn, 1);
        }
        if (!atOnce) {
            clock.advance(29s);
            QVERIFY(findVisible(prefix + u"-connecting"_s, window));
            clock.advance(1s);
        }
        QVERIFY(waitForVisible(prefix + u"-failed"_s, 5000, window));
        QCOMPARE(textOf(prefix + u"-message"_s, window), text);
        QVERIFY(findVisible(prefix + u"-run-checks"_s, window));
        // A session given up for its silence closes its connection.
        if (!atOnce && !silentServer)
            QTRY_VERIFY(client.isNull());

        const QPointer<QWidget> alive(screen);
        QVERIFY(click(prefix + u"-back"_s, window));
        QTRY_VERIFY(alive.isNull());
        QCOMPARE(nav->depth(), 1);
    }

    void backLeavesTheWaitingPage()
    {
        dev::SilentServer silent;
        FakeClock clock;
        QPointer<InterviewClient> client;
        AppConfig config = AppConfig::fromBuild();
        config.baseUrl = silent.url().toString();
        NavigatorWindow rig(
            {
                clockProvider.overrideWithValue(&clock),
                appConfigProvider.overrideWithValue(config),
                tokenProvider.overrideWithValue(std::optional<QString>(u"tok"_s)),
                interviewSourceProvider.overrideWithValue(LiveSourceFactory(
                    [&](const QUrl &address, const std::optional<QString> &bearer) {
                        InterviewClientOptions options;
                        options.clock = &clock;
                        client = new InterviewClient(address, bearer, options);
                        return client.data();
                    })),
            },
            NavigatorWindow::Hosts{.dialogs = true, .homeText = u"root"_s});
        QWidget *window = rig.window.get();
        Navigator *nav = rig.nav;
        window->resize(900, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        auto *screen = new InterviewScreen(window, std::nullopt, InterviewLanguage::english);
        startDetached(nav->push(screen), lcTest(), "showing the interview");
        QVERIFY(waitForVisible(u"interview-connecting"_s, 5000, window));
        QCOMPARE(textOf(u"interview-message"_s, window),
                 u"Waiting for the interview server to open your session"_s);
        QTRY_COMPARE(silent.accepted(), 1);
        const QPointer<InterviewScreen> alive(screen);
        QVERIFY(click(u"interview-back"_s, window));
        QTRY_VERIFY(alive.isNull());
        QTRY_VERIFY(client.isNull());
        QCOMPARE(nav->depth(), 1);
    }
};

QTEST_MAIN(TestLiveRoomStart)
#include "test_live_room_start.moc"
