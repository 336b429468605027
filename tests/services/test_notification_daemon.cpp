// The desktop notifier against a real notification daemon (dunst) on a private bus and display:
// the notification reaches the daemon and invoking its default action runs the click action.
#include "devices.h"
#include "private_bus.h"
#include "services/desktop_notifier.h"
#include "task_outcome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <exception>

using namespace zp;

namespace {

using zp::test::start;

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

} // namespace

class TestNotificationDaemon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Skipping or failing here keeps the test function from running at all. A missing display,
    // private bus, dunst or dunstctl skips the case, while a bus that is present but won't start
    // fails it.
    void initTestCase()
    {
        ZP_REQUIRE_DEVICE(zp::test::whyNoDisplay());
        ZP_REQUIRE_DEVICE(zp::test::PrivateBus::whyNot());
        m_dunst = QStandardPaths::findExecutable(QStringLiteral("dunst"));
        m_dunstctl = QStandardPaths::findExecutable(QStringLiteral("dunstctl"));
        if (m_dunst.isEmpty() || m_dunstctl.isEmpty())
            QSKIP("dunst is not installed: no notification daemon to test against");
        QVERIFY(m_dir.isValid());
        // An empty string means the bus started; otherwise the text is the reason shown with the
        // failure.
        const QString failed = m_bus.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // The connection is registered under the name "daemon", which the test later uses to get
        // the same connection for the notifier.
        QDBusConnection bus =
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("daemon"));
        QVERIFY(bus.isConnected());

        QProcessEnvironment env = m_bus.environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path()); // no user dunstrc
        m_dunstProcess.setProcessEnvironment(env);
        m_dunstProcess.start(m_dunst, {});
        // The wait also ends when dunst exits, so a daemon that dies at startup fails at once,
        // with its error output, instead of after 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(kNotifications).value() ||
                                     m_dunstProcess.state() == QProcess::NotRunning,
                                 10000);
        QVERIFY2(bus.interface()->isServiceRegistered(kNotifications).value(),
                 qPrintable(QString::fromLocal8Bit(m_dunstProcess.readAllStandardError())));
    }

    // The daemon is stopped before the bus it is connected to. The state check covers a run in
    // which dunst never started or has already exited.
    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("daemon"));
        if (m_dunstProcess.state() != QProcess::NotRunning) {
            m_dunstProcess.terminate();
            m_dunstProcess.waitForFinished(5000);
        }
        m_bus.stop();
    }

    // A warning pattern holds only for the current test function, so it is set again before each
    // one.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void invokingTheDefaultActionRunsTheClickAction()
    {
        LocalDesktopNotifier notifier(QDBusConnection(QStringLiteral("daemon")));
        auto setUp = start(notifier.setup());
        QTRY_VERIFY(setUp->done);
        QVERIFY(!setUp->error);
        QVERIFY(notifier.ready());

        int clicks = 0;
        // The handler holds a reference to clicks, so clicks must outlive the wait at the end of
        // the test.
        auto shown = start(notifier.show(QStringLiteral("Your result is ready"),
                                         QStringLiteral("Excel basics: 72.5 / 100"),
                                         [&clicks] { ++clicks; }));
        QTRY_VERIFY(shown->done);
        QVERIFY(!shown->error);

        QProcess ctl;
        ctl.setProcessEnvironment(m_bus.environment());
        // The daemon may take a moment to display it; until then there is nothing to act on.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Each retry runs this lambda again. Waiting for the process to finish lets the
                // same QProcess be started once more.
                ctl.start(m_dunstctl, {QStringLiteral("count"), QStringLiteral("displayed")});
                return ctl.waitForFinished(5000) && ctl.readAllStandardOutput().trimmed() == "1";
            }(),
            10000);
        // Index 0 is the topmost notification, and dunst runs its default action.
        ctl.start(m_dunstctl, {QStringLiteral("action"), QStringLiteral("0")});
        QVERIFY(ctl.waitForFinished(5000));
        QCOMPARE(ctl.exitCode(), 0);
        // The action comes back over the bus, so the event loop has to run before clicks can
        // change.
        QTRY_COMPARE_WITH_TIMEOUT(clicks, 1, 10000);
    }

private:
    QTemporaryDir m_dir;
    zp::test::PrivateBus m_bus;
    QProcess m_dunstProcess;
    QString m_dunst;
    QString m_dunstctl;
};

QTEST_MAIN(TestNotificationDaemon)
#include "test_notification_daemon.moc"
