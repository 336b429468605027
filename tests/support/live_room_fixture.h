#pragma once

#include "core/async.h"
#include "data/providers.h"
#include "features/live/soundwave.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/widgets/app_button.h"
#include "live_rig.h"
#include "navigator_window.h"
#include "state/container.h"
#include "ui/screen_providers.h"
#include "ui_kit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zp::test {

// Counts the restyling a style sheet set on a widget or one of its children sends it.
class StyleChanges final : public QObject {
public:
    // Watches `widget` and everything inside it now.
    void watch(QWidget *widget)
    {
        widget->installEventFilter(this);
        for (QWidget *w : widget->findChildren<QWidget *>())
            w->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::Polish)
            ++count;
        return false;
    }
};

// A live room's page in a window of its own, over a scripted source: the addresses and tokens
// it was built for, the lobbies it asked for, and a navigator with a root page below it.
class LiveRoomFixture {
protected:
    FakeClock m_clock;
    std::shared_ptr<LiveSourceScript> m_script;
    QPointer<FakeLiveSource> m_source;
    QList<QUrl> m_addresses;
    QList<std::optional<QString>> m_tokens;
    QList<std::pair<LobbyRoom, std::optional<qint64>>> m_lobbies;
    std::unique_ptr<NavigatorWindow> m_rig;
    Navigator *m_nav = nullptr;

    [[nodiscard]] QWidget *window() const { return m_rig->window.get(); }

    // The room's source provider (interview or discussion) answered by the scripted source.
    template <typename Factory>
    [[nodiscard]] std::vector<zp::Override> overrides(const zp::Provider<Factory> &sources)
    {
        AppConfig config = AppConfig::fromBuild();
        config.baseUrl = QStringLiteral("https://backend.test");
        return {
            clockProvider.overrideWithValue(&m_clock),
            appConfigProvider.overrideWithValue(config),
            tokenProvider.overrideWithValue(std::optional<QString>(QStringLiteral("tok-1"))),
            sources.overrideWithValue(
                Factory([this](const QUrl &address, const std::optional<QString> &token) {
                    m_addresses << address;
                    m_tokens << token;
                    m_source = new FakeLiveSource(m_script);
                    return m_source.data();
                })),
            lobbyScreenProvider.overrideWithValue(LobbyScreenFactory(
                [this](QWidget *, LobbyRoom room, std::optional<qint64> postId) -> QWidget * {
                    m_lobbies << std::pair(room, postId);
                    auto *lobby = new QLabel(QStringLiteral("lobby"));
                    lobby->setObjectName(QStringLiteral("fake-lobby"));
                    return lobby;
                })),
        };
    }

    // A fresh script and window; false when the window was never shown.
    template <typename Factory>
    [[nodiscard]] bool setUpRoom(const zp::Provider<Factory> &sources, QSize size)
    {
        m_script = std::make_shared<LiveSourceScript>();
        m_addresses.clear();
        m_tokens.clear();
        m_lobbies.clear();
        m_rig = std::make_unique<NavigatorWindow>(
            overrides(sources), NavigatorWindow::Hosts{.snackClock = &m_clock,
                                                       .dialogs = true,
                                                       .homeText = QStringLiteral("root")});
        m_nav = m_rig->nav;
        window()->resize(size);
        window()->show();
        return QTest::qWaitForWindowExposed(window());
    }

    // False when the navigator never came to rest.
    [[nodiscard]] bool tearDownRoom()
    {
        const bool settled = !m_rig || m_rig->settled();
        m_rig.reset();
        m_nav = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return settled;
    }

    template <typename Screen> Screen *push(Screen *screen)
    {
        zp::startDetached(m_nav->push(screen), log(), "showing the live room");
        return screen;
    }
    // The room's screen for the post and language, pushed above the root page.
    template <typename Screen>
    Screen *openScreen(std::optional<qint64> postId = 12,
                       InterviewLanguage language = InterviewLanguage::nepali)
    {
        return push(new Screen(window(), postId, language));
    }
    // The screen, started by `started`; null when its room `roomKey` never showed.
    template <typename Screen>
    Screen *openStarted(const InterviewEvent &started, const QString &roomKey)
    {
        Screen *screen = openScreen<Screen>();
        feed(started);
        return waitForVisible(roomKey, 5000, window()) ? screen : nullptr;
    }

    void feed(const InterviewEvent &event)
    {
        if (m_source)
            m_source->deliver(event);
    }
    // Events in order, the waits on the fake clock.
    void feed(const Script &script)
    {
        for (const Step &step : script) {
            if (const auto *event = std::get_if<InterviewEvent>(&step))
                feed(*event);
            else if (const auto *wait = std::get_if<Wait>(&step))
                m_clock.advance(wait->by);
        }
    }

    // Rows of the room's address for `path`: with a post in Nepali and without one in English.
    static void addressRows(const QString &path)
    {
        QTest::addColumn<std::optional<qint64>>("postId");
        QTest::addColumn<InterviewLanguage>("language");
        QTest::addColumn<QString>("address");
        const QString base = QStringLiteral("wss://backend.test/") + path;
        QTest::newRow("a post in Nepali") << std::optional<qint64>(12) << InterviewLanguage::nepali
                                          << base + QStringLiteral("?post_id=12&language=ne");
        QTest::newRow("no post, in English")
            << std::optional<qint64>() << InterviewLanguage::english
            << base + QStringLiteral("?language=en");
    }
    // The screen made for the row's post and language opened one source there (addressRows).
    template <typename Screen> void checkAddressRow()
    {
        QFETCH(std::optional<qint64>, postId);
        QFETCH(InterviewLanguage, language);
        QFETCH(QString, address);
        openScreen<Screen>(postId, language);
        checkOpenedOnce(address);
    }
    // The page opened one source, on `address` with the signed-in token, and connected it.
    void checkOpenedOnce(const QString &address) const
    {
        QCOMPARE(m_addresses.size(), 1);
        QCOMPARE(m_addresses.first().toString(), address);
        QCOMPARE(m_tokens.first(), std::optional<QString>(QStringLiteral("tok-1")));
        QCOMPARE(m_script->calls, QStringList{QStringLiteral("connect")});
    }

    [[nodiscard]] QWidget *dialog() const { return DialogHost::of(window())->topDialog(); }

    // Rows of what a pop does in each phase.
    static void popRows()
    {
        QTest::addColumn<InterviewPhase>("phase");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("asks");
        QTest::newRow("connecting closes at once") << InterviewPhase::connecting << true << false;
        QTest::newRow("live asks") << InterviewPhase::live << false << true;
        QTest::newRow("ending neither asks nor leaves") << InterviewPhase::ending << false << false;
        QTest::newRow("ended closes") << InterviewPhase::ended << true << false;
        QTest::newRow("failed closes") << InterviewPhase::failed << true << false;
    }
    // Brings `screen` into `phase`, pops it and checks what it did: closed (disposing the session
    // without ending it), stayed, or asked; a "Keep going" and an Esc change nothing, a yes ends.
    template <typename Screen>
    void checkPop(Screen *screen, InterviewPhase phase, bool closes, bool asks)
    {
        QVERIFY(waitUntil([this] { return !m_nav->isAnimating(); }));
        for (const Step &step : reach(phase)) {
            if (const auto *event = std::get_if<InterviewEvent>(&step))
                feed(*event);
            else
                screen->controller().end();
        }
        QCOMPARE(screen->controller().phase(), phase);
        const QPointer<Screen> alive(screen);
        QCOMPARE(m_nav->pop(), closes);
        QTRY_COMPARE(alive.isNull(), closes);
        if (closes) {
            QTRY_VERIFY(m_script->disposed);
            // Leaving while connecting says nothing to the server.
            QVERIFY(!m_script->calls.contains(QStringLiteral("end")));
            return;
        }
        QCOMPARE(dialog() != nullptr, asks);
        if (!asks)
            return;
        QVERIFY(click(QStringLiteral("question-no"), dialog()));
        QTRY_VERIFY(!dialog());
        QCOMPARE(screen->controller().phase(), InterviewPhase::live);
        QVERIFY(!m_script->calls.contains(QStringLiteral("end")));
        QCOMPARE(m_nav->top(), screen);
        // A second pop asks again.
        QVERIFY(!m_nav->pop());
        QVERIFY(dialog());
        QTest::keyClick(dialog(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog());
        QCOMPARE(screen->controller().phase(), InterviewPhase::live);
        QVERIFY(!m_nav->pop());
        QVERIFY(click(QStringLiteral("question-yes"), dialog()));
        QTRY_COMPARE(screen->controller().phase(), InterviewPhase::ending);
        QCOMPARE(m_script->count(QStringLiteral("end")), 1);
        QCOMPARE(m_nav->top(), screen);
    }

    // The centred view "<prefix>-<view>" with its title and message.
    void checkCentred(const QString &prefix, const char *view, const QString &title,
                      const QString &message)
    {
        QVERIFY(waitForVisible(prefix + u'-' + QString::fromUtf8(view), 5000, window()));
        QCOMPARE(textOf(prefix + QStringLiteral("-title"), window()), title);
        QCOMPARE(textOf(prefix + QStringLiteral("-message"), window()), message);
    }
    // The connecting view: it can be left, and there is nothing to check yet.
    template <typename Screen>
    void checkConnecting(Screen *screen, const QString &prefix, const QString &title,
                         const QString &message)
    {
        checkCentred(prefix, "connecting", title, message);
        QVERIFY(findVisible(prefix + QStringLiteral("-back"), window()));
        QVERIFY(!findVisible(prefix + QStringLiteral("-run-checks"), window()));
        QVERIFY(screen->canPop());
        QVERIFY(shot(prefix + QStringLiteral("-connecting")));
    }
    // Presses `leaveKey` and says yes to the question of these texts.
    void leaveWithYes(const QString &leaveKey, const QString &title, const QString &text,
                      const QString &yes)
    {
        QVERIFY(click(leaveKey, window()));
        QVERIFY(waitForVisible(QStringLiteral("question-title"), 5000, window()));
        QCOMPARE(textOf(QStringLiteral("question-title"), dialog()), title);
        QCOMPARE(textOf(QStringLiteral("question-text"), dialog()), text);
        QCOMPARE(textOf(QStringLiteral("question-no"), dialog()), QStringLiteral("Keep going"));
        QCOMPARE(findVisibleAs<AppButton>(QStringLiteral("question-yes"), dialog())->label(), yes);
        QVERIFY(click(QStringLiteral("question-yes"), dialog()));
    }
    // The failure view of these texts, whose "Run checks" puts the lobby of the screen's post
    // in its place.
    template <typename Screen>
    void checkFailureRunsChecks(Screen *screen, const QString &prefix, const QString &title,
                                const QString &message, LobbyRoom room)
    {
        checkCentred(prefix, "failed", title, message);
        auto *text = findVisibleAs<QLabel>(prefix + QStringLiteral("-message"), window());
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(shot(prefix + QStringLiteral("-failed")));

        const int depth = m_nav->depth();
        const std::optional<qint64> postId = screen->postId();
        const QPointer<Screen> alive(screen);
        QVERIFY(click(prefix + QStringLiteral("-run-checks"), window()));
        QTRY_VERIFY(alive.isNull());
        QCOMPARE(m_lobbies, (QList<std::pair<LobbyRoom, std::optional<qint64>>>{{room, postId}}));
        QCOMPARE(m_nav->depth(), depth);
        QCOMPARE(m_nav->top()->objectName(), QStringLiteral("fake-lobby"));
    }
    // "Back" from the failure view closes the screen and opens nothing else.
    template <typename Screen> void checkBackCloses(Screen *screen, const QString &prefix)
    {
        QVERIFY(waitForVisible(prefix + QStringLiteral("-failed"), 5000, window()));
        const QPointer<Screen> alive(screen);
        QVERIFY(click(prefix + QStringLiteral("-back"), window()));
        QTRY_VERIFY(alive.isNull());
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(m_lobbies.isEmpty());
    }
    // Rows of the room's states and the wave's mode in each; `resting` moves nothing.
    static void waveRows(const QString &resting)
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<WaveMode>("mode");
        QTest::newRow("a voice speaks") << QStringLiteral("speaking") << WaveMode::speaking;
        QTest::newRow("a voice gets ready") << QStringLiteral("thinking") << WaveMode::thinking;
        QTest::newRow("the candidate's turn") << QStringLiteral("listening") << WaveMode::listening;
        QTest::newRow(qPrintable(resting + QStringLiteral(" rests"))) << resting << WaveMode::idle;
    }
    // One visualiser, `key`, for the whole room: `state` after `lead` moves its mode, and the
    // words after never make a new one.
    void checkWaveFollows(const QString &key, const Script &lead, const QString &state,
                          WaveMode mode, const InterviewEvent &words)
    {
        const QPointer<SoundwaveVisualizer> wave =
            findVisibleAs<SoundwaveVisualizer>(key, window());
        QVERIFY(wave);
        QVERIFY(wave->ticking());
        feed(lead);
        feed(StateChanged{state});
        QTRY_COMPARE(wave->mode(), mode);
        feed(words);
        QCOMPARE(findVisibleAs<SoundwaveVisualizer>(key, window()), wave.data());
    }

    // A notice shows until the next words of the room.
    void checkNoticeUntilWords(const QString &prefix)
    {
        const QString notice = prefix + QStringLiteral("-notice");
        QVERIFY(!findVisible(notice, window()));
        feed(live::error("Your connection is slow.", false));
        QVERIFY(findVisible(notice, window()));
        QCOMPARE(textOf(notice + QStringLiteral("-text"), window()),
                 QStringLiteral("Your connection is slow."));
        feed(live::said("chair", "Let us go on."));
        QVERIFY(!findVisible(notice, window()));
    }

    [[nodiscard]] bool shot(const QString &name)
    {
        return waitUntil([this] { return !m_nav->isAnimating(); }) && waitUntilLaidOut(window()) &&
               !saveScreenshot(window(), name).isEmpty();
    }

    [[nodiscard]] QString shown(const char *key)
    {
        return textOf(QString::fromUtf8(key), window());
    }

private:
    static const QLoggingCategory &log()
    {
        static const QLoggingCategory category("zp.test.room");
        return category;
    }
};

} // namespace zp::test
