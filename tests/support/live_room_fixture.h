#pragma once

#include "core/async.h"
#include "core/navigation/dialog_host.h"
#include "core/navigation/navigator.h"
#include "core/navigation/snack_host.h"
#include "data/providers.h"
#include "data/screen_providers.h"
#include "live_rig.h"
#include "navigator_window.h"
#include "state/container.h"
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
    // The page opened one source, on `address` with the signed-in token, and connected it.
    void checkOpenedOnce(const QString &address) const
    {
        QCOMPARE(m_addresses.size(), 1);
        QCOMPARE(m_addresses.first().toString(), address);
        QCOMPARE(m_tokens.first(), std::optional<QString>(QStringLiteral("tok-1")));
        QCOMPARE(m_script->calls, QStringList{QStringLiteral("connect")});
    }

    [[nodiscard]] QWidget *dialog() const { return DialogHost::of(window())->topDialog(); }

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
