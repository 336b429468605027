#include "devices.h"
#include "private_bus.h"
#include "services/desktop_notifier.h"
#include "task_outcome.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QTemporaryDir>
#include <QTest>

#include <exception>

using namespace zp;

namespace {

// A small stand-in for a notification daemon, served on the private bus.
class FakeNotificationService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };

    QList<Call> calls;
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    QString failNotify;
    uint nextId = 41;

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &appName, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        if (!failNotify.isEmpty()) {
            sendErrorReply(QDBusError::Failed, failNotify);
            return 0;
        }
        calls.append({appName, replacesId, icon, summary, body, actions, hints, timeout});
        return nextId++;
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &action_key);
    void NotificationClosed(uint id, uint reason);
};

using zp::test::start;

QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void collectMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_messages << message;
    g_previous(type, context, message);
}

} // namespace

#define AWAIT(task)                                                                                \
    do {                                                                                           \
        auto outcome_ = start(task);                                                               \
        QTRY_VERIFY(outcome_->done);                                                               \
        QVERIFY(!outcome_->failed());                                                              \
    } while (false)

class TestDesktopNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ZP_REQUIRE_DEVICE(zp::test::PrivateBus::whyNot());
        QVERIFY(m_dir.isValid());
        const QString failed = m_bus.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("client")).isConnected());
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        m_bus.stop();
    }

    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        g_messages.clear();
        g_previous = qInstallMessageHandler(collectMessages);
    }

    void cleanup()
    {
        qInstallMessageHandler(g_previous);
        stopService();
    }

    void withoutBusTurnsOff()
    {
        QDBusConnection broken = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("nothing-here")),
            QStringLiteral("broken"));
        QVERIFY(!broken.isConnected());
        LocalDesktopNotifier notifier(broken);
        AWAIT(notifier.setup());
        QDBusConnection::disconnectFromBus(QStringLiteral("broken"));
        QVERIFY(!notifier.ready());
        QCOMPARE(g_messages.size(), 1);
        QVERIFY(
            g_messages[0].startsWith(QStringLiteral("Desktop notifications are unavailable: ")));
        QVERIFY(g_messages[0].size() > 40);
    }

    void withoutServiceTurnsOffAndShowStaysSilent()
    {
        LocalDesktopNotifier notifier(client());
        AWAIT(notifier.setup());
        QVERIFY(!notifier.ready());
        QCOMPARE(g_messages.size(), 1);
        QVERIFY(
            g_messages[0].startsWith(QStringLiteral("Desktop notifications are unavailable: ")));

        // A service that appears later is not used: the failed setup turned notifications off.
        FakeNotificationService &service = startService();
        g_messages.clear();
        bool clicked = false;
        AWAIT(notifier.show(QStringLiteral("Your result is ready"), QStringLiteral("Set 1"),
                            [&] { clicked = true; }));
        QVERIFY(g_messages.isEmpty());
        QVERIFY(service.calls.isEmpty());
    }

    void showBeforeSetupDoesNothing()
    {
        FakeNotificationService &service = startService();
        LocalDesktopNotifier notifier(client());
        AWAIT(notifier.show(QStringLiteral("Your result is ready"), QStringLiteral("Set 1"), {}));
        QVERIFY(service.calls.isEmpty());
        QVERIFY(g_messages.isEmpty());
    }

    void showSendsTheNotificationAndAClickRunsItsAction()
    {
        FakeNotificationService &service = startService();
        LocalDesktopNotifier notifier(client());
        AWAIT(notifier.setup());
        QVERIFY(notifier.ready());
        QVERIFY(g_messages.isEmpty());

        int firstClicks = 0;
        int secondClicks = 0;
        AWAIT(notifier.show(QStringLiteral("Your result is ready"),
                            QStringLiteral("Set <b>1</b> & more"), [&] { ++firstClicks; }));
        AWAIT(notifier.show(QStringLiteral("Grading did not finish"), QStringLiteral("Set 2"),
                            [&] { ++secondClicks; }));
        QCOMPARE(service.calls.size(), 2);
        const FakeNotificationService::Call &call = service.calls[0];
        QCOMPARE(call.appName, QStringLiteral("Zorim Pelvar Skill Test & Interview"));
        QCOMPARE(call.replacesId, 0u); // a new notification every time
        QCOMPARE(call.summary, QStringLiteral("Your result is ready"));
        QCOMPARE(call.body, QStringLiteral("Set <b>1</b> & more")); // no markup support: as is
        QCOMPARE(call.actions.value(0), QStringLiteral("default"));
        QCOMPARE(call.actions.size(), 2);
        QCOMPARE(call.hints.value(QStringLiteral("urgency")).toInt(), 1);
        QVERIFY(!call.hints.contains(QStringLiteral("suppress-sound")));
        QCOMPARE(call.timeout, -1);

        // A click on the second runs only its own action, once.
        Q_EMIT service.ActionInvoked(42, QStringLiteral("default"));
        QTRY_COMPARE(secondClicks, 1);
        Q_EMIT service.ActionInvoked(42, QStringLiteral("default"));
        Q_EMIT service.ActionInvoked(41, QStringLiteral("other"));
        Q_EMIT service.ActionInvoked(41, QStringLiteral("default"));
        QTRY_COMPARE(firstClicks, 1);
        QCOMPARE(secondClicks, 1);
        QVERIFY(g_messages.isEmpty());
    }

    void closedNotificationForgetsItsAction()
    {
        FakeNotificationService &service = startService();
        LocalDesktopNotifier notifier(client());
        AWAIT(notifier.setup());
        int clicks = 0;
        int witness = 0;
        AWAIT(notifier.show(QStringLiteral("t"), QStringLiteral("b"), [&] { ++clicks; }));
        AWAIT(notifier.show(QStringLiteral("t"), QStringLiteral("b"), [&] { ++witness; }));
        Q_EMIT service.NotificationClosed(41, 2);
        Q_EMIT service.ActionInvoked(41, QStringLiteral("default"));
        // Signals arrive in order: once the witness ran, the closed one was handled too.
        Q_EMIT service.ActionInvoked(42, QStringLiteral("default"));
        QTRY_COMPARE(witness, 1);
        QCOMPARE(clicks, 0);
    }

    void markupIsEscapedWhenTheServiceReadsIt()
    {
        FakeNotificationService &service = startService();
        service.capabilities << QStringLiteral("body-markup");
        LocalDesktopNotifier notifier(client());
        AWAIT(notifier.setup());
        AWAIT(notifier.show(QStringLiteral("Your result is ready"),
                            QStringLiteral("<a href=\"x\">Set</a> & 1"), {}));
        QCOMPARE(service.calls.size(), 1);
        QCOMPARE(service.calls[0].body,
                 QStringLiteral("&lt;a href=\"x\"&gt;Set&lt;/a&gt; &amp; 1"));
    }

    void failedShowIsWrittenToTheDebugLogOnly()
    {
        FakeNotificationService &service = startService();
        LocalDesktopNotifier notifier(client());
        AWAIT(notifier.setup());
        service.failNotify = QStringLiteral("daemon is busy");
        AWAIT(notifier.show(QStringLiteral("Your result is ready"), QStringLiteral("Set 1"), {}));
        QCOMPARE(g_messages,
                 QStringList{QStringLiteral("Could not show a notification: daemon is busy")});
        QVERIFY(notifier.ready());
    }

private:
    QDBusConnection client() { return QDBusConnection(QStringLiteral("client")); }

    FakeNotificationService &startService()
    {
        m_service = std::make_unique<FakeNotificationService>();
        QDBusConnection bus =
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("service"));
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), m_service.get(),
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        if (!bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
            qFatal("could not own the notification service name");
        return *m_service;
    }

    void stopService()
    {
        if (!m_service)
            return;
        QDBusConnection bus(QStringLiteral("service"));
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        m_service.reset();
    }

    QTemporaryDir m_dir;
    zp::test::PrivateBus m_bus;
    std::unique_ptr<FakeNotificationService> m_service;
};

QTEST_GUILESS_MAIN(TestDesktopNotifier)
#include "test_desktop_notifier.moc"
