#include "api_fixture.h"
#include "fake_device_checks.h"
#include "fake_url_opener.h"
#include "navigator_window.h"
#include "task_outcome.h"
#include "ui_kit.h"

#include "app/screen_wiring.h"
#include "core/build_settings.h"
#include "data/providers.h"
#include "features/live/lobby_screen.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_circle.h"
#include "kit/widgets/icon_glyph.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

// The data tables keep both enums in typed columns, which go through Qt's meta-type system. The
// macro specialises a Qt template, so it has to stand outside every namespace.
Q_DECLARE_METATYPE(zp::RoomKind)
Q_DECLARE_METATYPE(zp::MicState)

namespace {

// What the lobby handed to the live screen at Start.
struct Started {
    RoomKind kind = RoomKind::interview;
    // Empty when the lobby had no post to start for, as when the dashboard was never loaded.
    std::optional<qint64> postId;
    InterviewLanguage language = InterviewLanguage::nepali;
};

// The development backend with the lobby's outside world faked: its device checks, the live
// screen, the opener. Made before the window, gone after it.
struct LobbyParts {
    // The override lambdas capture this, so the object must stay at one address for as long as the
    // backend can call them.
    LobbyParts()
    {
        std::vector<Override> overrides;
        // Both fakes share one script. Their calls therefore land in a single ordered list, and a
        // test can steer them without reaching into the lobby.
        overrides.push_back(lobbyDevicesProvider.overrideWithValue(LobbyDevicesFactory([this] {
            return LobbyDevices{std::make_unique<FakeMicChecker>(devices),
                                std::make_unique<FakeSpeakerTester>(devices)};
        })));
        // Start is observed here: the arguments are recorded, then a bare widget is returned whose
        // object name lets startReplacesTheLobby recognise it on top of the navigator.
        overrides.push_back(liveScreenProvider.overrideWithValue(
            LiveScreenFactory([this](QWidget *, RoomKind kind, std::optional<qint64> postId,
                                     InterviewLanguage language) -> QWidget * {
                started.append({kind, postId, language});
                auto *live = new QWidget;
                live->setObjectName(u"live-screen"_s);
                return live;
            })));
        // Links are noted down and no browser starts, so a test can also prove that nothing was
        // opened.
        overrides.push_back(urlOpenerProvider.overrideWithValue(
            zp::test::recordingUrlOpener([this](const QUrl &url) { opened.append(url); })));
        // The consent is asked through the program's wiring.
        for (Override &o : screenOverrides())
            overrides.push_back(std::move(o));
        // The list is moved into the backend, so every override has to be in it by now.
        backend = std::make_unique<ApiBackend>(
            BackendOptions{BackendRoutes::All, SessionStores::Memory, std::move(overrides)});
    }

    std::shared_ptr<DeviceCheckScript> devices = std::make_shared<DeviceCheckScript>();
    QList<Started> started;
    QList<QUrl> opened;
    // Declared last, so it is destroyed before the script and the lists that its overrides write
    // to.
    std::unique_ptr<ApiBackend> backend;
};

// That backend signed in, under the kit's window: a navigator whose first page is "home", the
// snack host and the dialog host.
class Rig : public LobbyParts, public NavigatorWindow {
public:
    // Bases are built in the order they are listed: LobbyParts has made the backend by the time
    // NavigatorWindow takes its container and clock. Swapping the two bases would dereference an
    // empty pointer.
    Rig()
        : NavigatorWindow(
              backend->c(),
              Hosts{.snackClock = &backend->clock, .dialogs = true, .homeLayout = false})
    {
        window->resize(1000, 1400);
    }
    // The window's widgets depend on the backend, so the window goes first. Doing it in the body
    // also means that lobby and route still exist while the widgets are torn down.
    ~Rig()
    {
        window.reset();
        backend.reset();
    }

    // Signed in (with consent unless told), the dashboard loaded unless told, shown.
    [[nodiscard]] bool begin(bool consent = true, bool dashboard = true)
    {
        // Stops at the first step that fails, and consent is not recorded at all when the test
        // wants the lobby to ask for it.
        if (!backend->signIn() || (consent && !backend->acceptConsent()))
            return false;
        if (dashboard) {
            // The callback is empty because only the loaded value matters, and it is polled for
            // just below. Without it the lobby has no posts to look its id up in, as the "no
            // dashboard" rows of postOfTheLobby show.
            backend->c().watch(dashboardProvider, window.get(), [](const auto &) {});
            if (!waitUntil([this] { return backend->c().read(dashboardProvider).hasValue(); }))
                return false;
        }
        window->show();
        // Many checks ask whether a widget is visible, so a test goes on only once the window is
        // really on screen.
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Pushes a lobby and waits until its server check has answered.
    [[nodiscard]] InterviewLobbyScreen *open(RoomKind kind = RoomKind::interview,
                                             std::optional<qint64> postId = std::nullopt,
                                             bool waitForServer = true)
    {
        // Held in a QPointer, which turns null when the lobby is deleted; tests use that to see
        // that the page is really gone.
        lobby = new InterviewLobbyScreen(window.get(), kind, postId);
        // Completes when the lobby's page leaves the navigator, with the value it was closed with.
        route = start(nav->push(lobby));
        // The pointer is tested first because the event loop runs during the wait and could delete
        // the lobby. Running out of time gives null, so QVERIFY(rig.open()) fails at the call.
        // Pass false for waitForServer when the answer is held back or the state before it is
        // wanted.
        if (waitForServer &&
            !waitUntil([this] { return lobby && !lobby->controller().serverRunning(); }))
            return nullptr;
        return lobby;
    }
    [[nodiscard]] QString text(const QString &key) const { return textOf(key, window.get()); }
    [[nodiscard]] AppButton *button(const QString &key) const
    {
        // Finds hidden buttons too, and gives null when no button has that key. Use shown() to ask
        // about visibility.
        return window->findChild<AppButton *>(key);
    }
    [[nodiscard]] bool shown(const QString &key) const
    {
        return findVisible(key, window.get()) != nullptr;
    }
    // Counts the requests that reached the server, which tells a real second check from a click
    // that did nothing.
    [[nodiscard]] qsizetype checks() const { return backend->requests(u"/system/check"_s); }

    QPointer<InterviewLobbyScreen> lobby;
    std::shared_ptr<Outcome<QVariant>> route;
};

// A system check answer in which only the credits vary: report(0) is not ready, report(2) is ready
// with two interviews left. The three service checks stay "ok", so a failing verdict can come only
// from the count.
dev::Response report(qint64 remaining, dev::Json support = dev::Json())
{
    dev::Json body{{"ready", remaining > 0},
                   {"checks",
                    {{{"id", "gemini"},
                      {"label", "Panel's questions and marking"},
                      {"status", "ok"},
                      {"detail", "Ready."}},
                     {{"id", "deepgram"},
                      {"label", "Panel listening to you"},
                      {"status", "ok"},
                      {"detail", "Ready."}},
                     {{"id", "elevenlabs"},
                      {"label", "Panel's voice"},
                      {"status", "ok"},
                      {"detail", "Ready."},
                      {"blocking", false}}}},
                   {"interviews_remaining", remaining},
                   {"interviews_total", 3}};
    // By default the key is left out altogether and not sent as null, so the lobby sees a report
    // without contacts.
    if (!support.is_null())
        body["support"] = support;
    return dev::Response::json(body);
}

} // namespace

// Each test makes its own Rig, so tests share nothing but what belongs to the whole process, such
// as the theme and the clipboard.
class TestLobbyScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    // Any Qt warning fails the running test. Qt drops this setting when a test function ends, so
    // it is set again in init() and not once in initTestCase().
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void showsTheChecksAsTheyEnd()
    {
        Rig rig;
        QVERIFY(rig.begin());
        // Does not wait for the server, so the texts below are read while its check is still
        // running.
        QVERIFY(rig.open(RoomKind::interview, 12, false));
        QCOMPARE(rig.text(u"lobby-title"_s), u"Before the interview"_s);
        QCOMPARE(rig.text(u"lobby-banner-title"_s), u"Checking your setup…"_s);
        QCOMPARE(rig.text(u"check-credits-detail"_s), u"Checking…"_s);
        // A button without an action is how the lobby bars a step: it stays visible but cannot be
        // clicked.
        QVERIFY(!rig.button(u"lobby-start"_s)->hasAction());
        QVERIFY(!rig.button(u"lobby-rerun"_s)->hasAction());
        QVERIFY(!rig.shown(u"support-card"_s));
        QVERIFY(rig.shown(u"check-server-spinner"_s));

        QVERIFY(waitUntil([&] { return !rig.lobby->controller().serverRunning(); }));
        QCOMPARE(rig.text(u"check-server-detail"_s), u"Connected in 0 ms."_s);
        QCOMPARE(
            rig.text(u"check-credits-detail"_s),
            u"2 of 3 left. If a technical problem ends an interview, its credit is returned."_s);
        QVERIFY(rig.button(u"lobby-rerun"_s)->hasAction());
        // The microphone has not answered: still checking, no start.
        QCOMPARE(rig.text(u"lobby-banner-title"_s), u"Checking your setup…"_s);
        QVERIFY(!rig.button(u"lobby-start"_s)->hasAction());

        // The speakers have not been tried at this point, yet the banner turns to ready: an
        // untested speaker does not hold the start back, while an unanswered microphone does.
        QVERIFY(sendReading(rig.devices, {MicState::hearing, 0.7, u"Desk mic"_s, {}}));
        QCOMPARE(rig.text(u"lobby-banner-title"_s), u"You are ready"_s);
        QCOMPARE(rig.text(u"lobby-start"_s), u"Start interview"_s);
        QVERIFY(rig.button(u"lobby-start"_s)->hasAction());
        QVERIFY(!rig.shown(u"support-card"_s));
        QCOMPARE(rig.window->findChild<IconGlyph *>(u"check-mic-mark"_s)->name(),
                 u"check_circle"_s);
        // The page slides in and is laid out over several event loop turns; a picture taken
        // earlier would catch it half way.
        QVERIFY(waitUntil([&] { return !rig.nav->isAnimating(); }));
        QVERIFY(waitUntilLaidOut(rig.window.get()));
        QVERIFY(!saveScreenshot(rig.window.get(), u"lobby-ready"_s).isEmpty());
    }

    void runAgainAndBack()
    {
        Rig rig;
        QVERIFY(rig.begin());
        QVERIFY(rig.open());
        QVERIFY(sendReading(rig.devices, {MicState::hearing, 0.5, {}, {}}));
        QVERIFY(click(u"lobby-rerun"_s, rig.window.get()));
        // Every check starts over, and the button waits for the server.
        QCOMPARE(rig.text(u"lobby-banner-title"_s), u"Checking your setup…"_s);
        // Read straight after the click with no waiting, so the reset has to happen within the
        // click itself.
        QCOMPARE(rig.text(u"check-mic-detail"_s), u"Opening the microphone…"_s);
        QVERIFY(!rig.button(u"lobby-rerun"_s)->hasAction());
        QTRY_VERIFY(rig.button(u"lobby-rerun"_s)->hasAction());
        // One check from opening the lobby and one from the rerun.
        QCOMPARE(rig.checks(), 2);
        // Each start is preceded by a stop, the first one included: the opening gives the first
        // pair and the rerun the second.
        QCOMPARE(rig.devices->calls, (QStringList{u"stop"_s, u"start"_s, u"stop"_s, u"start"_s}));

        // Back closes the lobby with no result; its checks let go of the devices.
        QVERIFY(click(u"lobby-back"_s, rig.window.get()));
        QTRY_VERIFY(rig.route->done);
        // An invalid QVariant is what "no result" looks like to the page that pushed the lobby.
        QVERIFY(!rig.route->value->isValid());
        // Waited for separately, since the widget may be deleted some time after its route has
        // completed.
        QTRY_VERIFY(!rig.lobby);
        QCOMPARE(rig.nav->top()->objectName(), u"home"_s);
        // Skips the four calls listed above, leaving only what closing the lobby caused.
        QCOMPARE(rig.devices->calls.mid(4), (QStringList{u"stop"_s, u"dispose"_s}));
        QVERIFY(rig.started.isEmpty());
    }

    // The scenario text selects the setup in the test body by comparison, so a renamed scenario
    // here must be renamed there as well.
    void verdictDecidesTheStart_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("canStart");
        QTest::addColumn<bool>("support");
        // A warning changes the label to "Start anyway" and brings up the support card, but leaves
        // the start open.
        QTest::newRow("never heard: start anyway")
            << u"quiet"_s << u"You can start, but check the notes below"_s << u"Start anyway"_s
            << true << true;
        // A failure bars the start and keeps the ordinary label; only a warning changes it.
        QTest::newRow("no credits left") << u"no credits"_s << u"Something needs fixing first"_s
                                         << u"Start discussion"_s << false << true;
        // While a check is pending there is no verdict yet, hence no support card either.
        QTest::newRow("server still answering")
            << u"held"_s << u"Checking your setup…"_s << u"Start discussion"_s << false << false;
    }
    void verdictDecidesTheStart()
    {
        QFETCH(QString, scenario);
        Rig rig;
        QVERIFY(rig.begin());
        if (scenario == u"no credits"_s)
            rig.backend->server.script("GET", u"/system/check"_s, report(0));
        if (scenario == u"held"_s) {
            dev::Response held = report(2);
            // The server keeps this answer back until release() is called with the same tag, so
            // the check stays pending for as long as the test needs.
            held.holdTag = u"held"_s;
            rig.backend->server.script("GET", u"/system/check"_s, held);
        }
        // The held row must not wait here: its answer comes only at the end of the test, so open()
        // would run out of time and return null.
        QVERIFY(rig.open(RoomKind::discussion, std::nullopt, scenario != u"held"_s));
        QVERIFY(sendReading(rig.devices, {MicState::silent, 0.02, u"Desk mic"_s, {}}));
        // The warning about never being heard depends on how long the silence lasts. Moving the
        // backend's clock by 8 seconds brings it on without a real wait; the other rows leave the
        // clock alone.
        if (scenario == u"quiet"_s)
            rig.backend->clock.advance(8s);
        QTEST(rig.text(u"lobby-banner-title"_s), "banner");
        QTEST(rig.text(u"lobby-start"_s), "start");
        QTEST(rig.button(u"lobby-start"_s)->hasAction(), "canStart");
        QTEST(rig.shown(u"support-card"_s), "support");
        // The rerun waits only for the server; it is available even when credits are missing or
        // the microphone is quiet.
        QCOMPARE(rig.button(u"lobby-rerun"_s)->hasAction(), scenario != u"held"_s);
        if (scenario == u"no credits"_s) {
            QCOMPARE(rig.text(u"check-credits-fix"_s),
                     u"Top up from the post page (Dashboard, Top up)."_s);
            QCOMPARE(rig.window->findChild<IconGlyph *>(u"check-credits-mark"_s)->name(),
                     u"cancel"_s);
            QCOMPARE(rig.text(u"lobby-banner-line"_s),
                     u"Fix the items marked in red. Each one says what to do."_s);
        }
        if (scenario == u"quiet"_s) {
            // A warning row shows its fix and the amber mark.
            QVERIFY(rig.shown(u"check-mic-fix"_s));
            QCOMPARE(rig.window->findChild<IconGlyph *>(u"check-mic-mark"_s)->colour(),
                     Palette::amber);
        }
        QVERIFY(waitUntil([&] { return !rig.nav->isAnimating(); }));
        QVERIFY(waitUntilLaidOut(rig.window.get()));
        // replace() changes scenario itself, so "no credits" becomes "no-credits" and the file
        // "lobby-no-credits". Comparisons with the scenario names therefore have to come before
        // this line.
        QVERIFY(!saveScreenshot(rig.window.get(), u"lobby-"_s + scenario.replace(u' ', u'-'))
                     .isEmpty());
        // Lets the pending request finish before the rig is torn down. The other rows have nothing
        // held under this tag.
        rig.backend->server.release(u"held"_s);
    }

    void levelBarOnlyWhileTheMicIsOpen_data()
    {
        QTest::addColumn<MicState>("state");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QColor>("colour");
        // The colour is read only when the bar is shown, so the rows without a bar carry an
        // invalid QColor as filler.
        QTest::newRow("starting") << MicState::starting << false << QColor();
        QTest::newRow("refused") << MicState::noPermission << false << QColor();
        QTest::newRow("missing") << MicState::noDevice << false << QColor();
        QTest::newRow("failed") << MicState::error << false << QColor();
        QTest::newRow("quiet") << MicState::silent << true << Palette::blue;
        QTest::newRow("heard") << MicState::hearing << true << Palette::green;
    }
    void levelBarOnlyWhileTheMicIsOpen()
    {
        QFETCH(MicState, state);
        QFETCH(bool, shown);
        Rig rig;
        QVERIFY(rig.begin());
        QVERIFY(rig.open());
        // The level is 0.4 in every row, which places the fill's edge between the two points
        // sampled below. On a bar 500 wide it ends at 200, and the samples are taken at 100 and
        // 400.
        QVERIFY(sendReading(rig.devices, {state, 0.4, {}, {}}));
        QCOMPARE(rig.shown(u"mic-level"_s), shown);
        // Without a bar there is no widget to grab, and the lookup below would give null.
        if (shown) {
            // Filled from the left to the level, in the state's colour, on the line colour.
            QWidget *bar = findVisible(u"mic-level"_s, rig.window.get());
            QVERIFY(waitUntilLaidOut(rig.window.get()));
            const QImage image = bar->grab().toImage();
            QTEST(image.pixelColor(int(bar->width() * 0.2), 3), "colour");
            QCOMPARE(image.pixelColor(int(bar->width() * 0.8), 3), Palette::border);
        }
    }

    void speakerTest()
    {
        Rig rig;
        QVERIFY(rig.begin());
        QVERIFY(rig.open());
        QCOMPARE(rig.text(u"speaker-play"_s), u"Play test sound"_s);
        QVERIFY(!rig.shown(u"speaker-yes"_s) && !rig.shown(u"speaker-no"_s));
        QVERIFY(click(u"speaker-play"_s, rig.window.get()));
        // Playing ends asynchronously, so the question is waited for. The yes and no answers
        // further down take effect within the click and are compared at once.
        QTRY_COMPARE(rig.text(u"check-speaker-detail"_s), u"Did you hear the chime?"_s);
        QCOMPARE(rig.text(u"speaker-play"_s), u"Play again"_s);
        QVERIFY(rig.shown(u"speaker-yes"_s) && rig.shown(u"speaker-no"_s));

        QVERIFY(click(u"speaker-no"_s, rig.window.get()));
        QCOMPARE(rig.text(u"check-speaker-detail"_s), u"You could not hear the test sound."_s);
        QVERIFY(rig.shown(u"check-speaker-fix"_s));
        // Not blocking: the amber warning mark, never the red cancel.
        auto *mark = rig.window->findChild<IconGlyph *>(u"check-speaker-mark"_s);
        QCOMPARE(mark->name(), u"warning"_s);
        QCOMPARE(mark->colour(), Palette::amber);

        // An answer can be changed without hearing the chime again: the single "play" counted
        // below covers both the no and the yes.
        QVERIFY(click(u"speaker-yes"_s, rig.window.get()));
        QCOMPARE(rig.text(u"check-speaker-detail"_s), u"You can hear the panel."_s);
        QVERIFY(!rig.shown(u"check-speaker-fix"_s));
        QCOMPARE(rig.devices->calls.count(u"play"_s), 1);

        // A chime that cannot play says why and keeps the answer given.
        QVERIFY(!rig.shown(u"speaker-error"_s));
        // The code set here is the one that must turn up in the message shown to the candidate.
        rig.devices->toneFailure = -3;
        QVERIFY(click(u"speaker-play"_s, rig.window.get()));
        QTRY_VERIFY(rig.shown(u"speaker-error"_s));
        QCOMPARE(rig.text(u"speaker-error"_s),
                 u"Could not open the audio output device (code -3)."_s);
        QCOMPARE(rig.text(u"check-speaker-detail"_s), u"You can hear the panel."_s);
        // A chime that plays again clears the error and also withdraws the earlier yes, because
        // the question is asked anew.
        rig.devices->toneFailure.reset();
        QVERIFY(click(u"speaker-play"_s, rig.window.get()));
        QTRY_VERIFY(!rig.shown(u"speaker-error"_s));
        QCOMPARE(rig.text(u"check-speaker-detail"_s), u"Did you hear the chime?"_s);
    }

    void languageChoice()
    {
        Rig rig;
        QVERIFY(rig.begin());
        // Post 12 is one of the signed-in candidate's posts, so the lobby can name it and knows
        // its usual language.
        QVERIFY(rig.open(RoomKind::interview, 12));
        QCOMPARE(rig.text(u"lobby-post"_s), u"Computer Operator · Fifth level"_s);
        // The header's circle is the kind's colour at 20 %.
        auto *circle = findVisibleAs<IconCircle>(u"lobby-kind"_s, rig.window.get());
        QVERIFY(circle);
        QCOMPARE(circle->fillOpacity(), 0.20);
        QCOMPARE(rig.button(u"language-ne"_s)->variant(), AppButtonVariant::segment);
        QVERIFY(rig.button(u"language-ne"_s)->isSelected());
        QCOMPARE(rig.button(u"language-ne"_s)->look().background, Palette::raised);
        QCOMPARE(rig.button(u"language-en"_s)->look().outline, std::optional(Palette::border));
        QCOMPARE(rig.text(u"lobby-language-help"_s),
                 u"The panel speaks Nepali and listens for Nepali: answer in Nepali."_s);
        QVERIFY(!rig.shown(u"lobby-language-note"_s));

        QVERIFY(click(u"language-ne"_s, rig.window.get()));
        // Choosing the language already selected must not cost another server check: the count
        // stays at the one made on opening.
        QCOMPARE(rig.checks(), 1);
        QVERIFY(click(u"language-en"_s, rig.window.get()));
        QVERIFY(rig.button(u"language-en"_s)->isSelected());
        QVERIFY(!rig.button(u"language-ne"_s)->isSelected());
        QCOMPARE(rig.text(u"lobby-language-help"_s),
                 u"The panel speaks English and listens for English: answer in English."_s);
        // The note appears only when the choice differs from the post's usual language; it was
        // hidden under Nepali above.
        QCOMPARE(rig.text(u"lobby-language-note"_s),
                 u"Computer Operator is usually interviewed in Nepali."_s);
        QTRY_VERIFY(!rig.lobby->controller().serverRunning());
        QCOMPARE(rig.checks(), 2);
        // The second check carries the new language as well as the post, so its answer is for the
        // interview about to start.
        QCOMPARE(rig.backend->server.log("GET", u"/system/check"_s).last().query.toString(),
                 u"language=en&post_id=12"_s);
        // Only the server was checked again.
        QCOMPARE(rig.devices->calls, (QStringList{u"stop"_s, u"start"_s}));
    }

    // The id columns are plain integers, so 0 stands for "no post" in both postId and startedFor;
    // the test turns it into an empty optional.
    void postOfTheLobby_data()
    {
        QTest::addColumn<RoomKind>("kind");
        QTest::addColumn<bool>("dashboard");
        QTest::addColumn<qint64>("postId");
        QTest::addColumn<QString>("postLine");
        QTest::addColumn<qint64>("startedFor");
        // Id 7 matches none of the posts on the dashboard, so the lobby falls back to the active
        // one, and 12 is what Start hands over.
        QTest::newRow("not one of the candidate's posts: the active one")
            << RoomKind::interview << true << qint64(7) << u"Computer Operator · Fifth level"_s
            << qint64(12);
        QTest::newRow("no post id: the active one")
            << RoomKind::discussion << true << qint64(0) << u"Computer Operator · Fifth level"_s
            << qint64(12);
        // The requested 12 is dropped as well: with no dashboard to look it up in, the heading
        // shows only the kind and the start has no post.
        QTest::newRow("no dashboard: no post, interview")
            << RoomKind::interview << false << qint64(12) << u"Interview"_s << qint64(0);
        QTest::newRow("no dashboard: no post, discussion")
            << RoomKind::discussion << false << qint64(0) << u"Group discussion"_s << qint64(0);
    }
    void postOfTheLobby()
    {
        QFETCH(RoomKind, kind);
        QFETCH(bool, dashboard);
        QFETCH(qint64, postId);
        QFETCH(qint64, startedFor);
        Rig rig;
        QVERIFY(rig.begin(true, dashboard));
        QVERIFY(rig.open(kind, postId ? std::optional<qint64>(postId) : std::nullopt));
        // QTEST fetches the expected value by its column name, so postLine needs no QFETCH.
        QTEST(rig.text(u"lobby-post"_s), "postLine");
        QCOMPARE(rig.lobby->controller().language(), InterviewLanguage::nepali);
        QVERIFY(!rig.shown(u"lobby-language-note"_s));
        QVERIFY(sendReading(rig.devices, {MicState::hearing, 0.5, {}, {}}));
        QVERIFY(click(u"lobby-start"_s, rig.window.get()));
        QTRY_COMPARE(rig.started.size(), 1);
        QCOMPARE(rig.started.first().kind, kind);
        QCOMPARE(rig.started.first().postId,
                 startedFor ? std::optional<qint64>(startedFor) : std::nullopt);
    }

    void startReplacesTheLobby_data()
    {
        QTest::addColumn<bool>("consentBefore");
        // An empty answer means consent is already on record, so no dialog is waited for.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("consent on record") << true << QString() << true;
        QTest::newRow("consent given now") << false << u"consent-yes"_s << true;
        QTest::newRow("consent refused") << false << u"consent-no"_s << false;
    }
    void startReplacesTheLobby()
    {
        QFETCH(bool, consentBefore);
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        Rig rig;
        QVERIFY(rig.begin(consentBefore));
        QVERIFY(rig.open(RoomKind::interview, 12));
        // English is not the default, so finding it in the started record proves that the choice
        // was passed on.
        QVERIFY(click(u"language-en"_s, rig.window.get()));
        // The language change set off a new server check, and Start has no action until that has
        // ended.
        QTRY_VERIFY(!rig.lobby->controller().serverRunning());
        QVERIFY(sendReading(rig.devices, {MicState::hearing, 0.5, {}, {}}));
        QVERIFY(click(u"lobby-start"_s, rig.window.get()));
        if (!answer.isEmpty())
            QVERIFY(click(waitForVisible(answer, 5000, rig.window.get())));
        if (replaced) {
            // The top page is tested for null first, as this is polled while the pages are being
            // swapped.
            QTRY_VERIFY(rig.nav->top() && rig.nav->top()->objectName() == u"live-screen"_s);
            // The lobby's route ends as the live screen opens; below it is the page that opened
            // the lobby.
            QTRY_VERIFY(rig.route->done);
            QTRY_VERIFY(!rig.lobby);
            // Home and the live screen only: the lobby was replaced, not covered, so going back
            // from the live screen cannot land on it.
            QCOMPARE(rig.nav->depth(), 2);
            QCOMPARE(rig.started.size(), 1);
            QCOMPARE(rig.started.first().postId, std::optional<qint64>(12));
            QCOMPARE(rig.started.first().language, InterviewLanguage::english);
            // The lobby's controller let go of the microphone and the speakers.
            QCOMPARE(rig.devices->calls.mid(rig.devices->calls.size() - 2),
                     (QStringList{u"stop"_s, u"dispose"_s}));
        } else {
            // Waits for the dialog to go before looking at what is left. A refusal is not final:
            // the lobby stays on top and Start can be pressed again.
            QTRY_VERIFY(!rig.shown(u"consent-no"_s));
            QVERIFY(rig.lobby);
            QCOMPARE(rig.nav->top(), rig.lobby.data());
            QVERIFY(rig.started.isEmpty());
            QVERIFY(rig.button(u"lobby-start"_s)->hasAction());
        }
    }

    // Both rows need a failing verdict for the card to appear: one gets it from zero credits, the
    // other from a server error that carries no contacts.
    void supportCard_data()
    {
        QTest::addColumn<bool>("withReport");
        QTest::newRow("without a report: only the built-in phone") << false;
        QTest::newRow("with the report's contacts") << true;
    }
    void supportCard()
    {
        QFETCH(bool, withReport);
        Rig rig;
        QVERIFY(rig.begin());
        if (withReport)
            rig.backend->server.script("GET", u"/system/check"_s,
                                       report(0, {{"email", "help@example.com"},
                                                  {"phone", "01-5550199"},
                                                  {"url", "https://example.com/help"},
                                                  {"hours", "Sunday to Friday"}}));
        else
            rig.backend->server.script("GET", u"/system/check"_s,
                                       dev::Response::error(503, u"Down for a minute"_s));
        QVERIFY(rig.open());
        QVERIFY(rig.shown(u"support-card"_s));
        QCOMPARE(rig.shown(u"support-email"_s), withReport);
        QCOMPARE(rig.shown(u"support-url"_s), withReport);
        QCOMPARE(rig.shown(u"support-hours"_s), withReport);
        // The phone is the one contact shown in both rows; the report's number takes the place of
        // the built-in one.
        QCOMPARE(rig.text(u"support-phone"_s),
                 withReport ? u"01-5550199"_s : QString::fromUtf8(build::kSupportPhone));
        if (withReport) {
            QVERIFY(click(u"support-email-open"_s, rig.window.get()));
            QVERIFY(click(u"support-url-open"_s, rig.window.get()));
            // The addresses are compared in click order; the e-mail one has to arrive as a mailto
            // link.
            QCOMPARE(rig.opened, (QList<QUrl>{QUrl(u"mailto:help@example.com"_s),
                                              QUrl(u"https://example.com/help"_s)}));
        }

        // Emptied first, so text left by the previous row cannot make the checks below pass.
        QGuiApplication::clipboard()->clear();
        QVERIFY(click(u"lobby-copy-report"_s, rig.window.get()));
        QTRY_VERIFY(rig.snacks->isShowing());
        QCOMPARE(rig.snacks->currentText(), u"Report copied. Paste it into your message."_s);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied.startsWith(u"Zorim Pelvar Skill Test & Interview - system check\n"_s));
        // The copied report names the check that failed in each row, and for the server it
        // includes the reason from the error response.
        QVERIFY(copied.contains(withReport ? u"[FAIL] Mock interviews left: "_s
                                           : u"[FAIL] Exam server: Down for a minute\n"_s));
    }

    void onlyWebAddressesOpen()
    {
        Rig rig;
        QVERIFY(rig.begin());
        // Zero credits bring the support card up; the contact address in it is deliberately not a
        // web one.
        rig.backend->server.script("GET", u"/system/check"_s,
                                   report(0, {{"url", "file:///C:/Windows/System32/calc.exe"}}));
        QVERIFY(rig.open());
        // The address is still shown as text; only opening it is barred.
        QCOMPARE(rig.text(u"support-url"_s), u"file:///C:/Windows/System32/calc.exe"_s);
        QVERIFY(!rig.button(u"support-url-open"_s)->hasAction());
        // click() reports failure on a button without an action, and the empty list confirms that
        // the opener was never reached.
        QVERIFY(!click(u"support-url-open"_s, rig.window.get()));
        QVERIFY(rig.opened.isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include follows because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLobbyScreen)
#include "test_lobby_screen.moc"
