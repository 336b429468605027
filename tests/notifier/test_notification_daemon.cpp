// The desktop notifier against a real notification daemon (dunst) on a private bus and display:
// the notification reaches the daemon and invoking its default action runs the click action.
#include "devices.h"
#include "services/desktop_notifier.h"
#include "task_outcome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <exception>

namespace {

using zp::test::keep;
using zp::test::Outcome;

// The well-known bus name for desktop notifications; its owner appearing on the bus is the sign
// that dunst is ready.
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

} // namespace

// Starts its own bus and dunst once for the whole class, and both the notifier and dunstctl are
// pointed at that bus, so notifications of the user's session are not involved.
class TestNotificationDaemon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ZP_REQUIRE_DEVICE(zp::test::whyNoDisplay());
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        m_dunst = QStandardPaths::findExecutable(QStringLiteral("dunst"));
        m_dunstctl = QStandardPaths::findExecutable(QStringLiteral("dunstctl"));
        if (daemon.isEmpty() || m_dunst.isEmpty() || m_dunstctl.isEmpty())
            QSKIP("dbus-daemon or dunst is not installed: no notification daemon to test against");
        QVERIFY(m_dir.isValid());
        // The bus puts its socket in the temporary folder, and the policy lets clients send to any
        // destination and own any name. Dunst needs the latter to claim the notification name.
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                    "<policy context=\"default\">"
                                    "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                    "</policy></busconfig>\n")
                         .arg(m_dir.path())
                         .toUtf8());
        config.close();
        // The address is printed to descriptor 1, standard output, where readLine() below picks it
        // up. With --nofork the daemon stays the process that m_bus controls, so terminate()
        // reaches it.
        m_bus.start(daemon, {QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                             QStringLiteral("--print-address=1"),
                             QStringLiteral("--config-file=") + config.fileName()});
        // Also ends when the process has stopped, so a bus that fails to start is reported at once
        // by the address check and not after 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine() || m_bus.state() == QProcess::NotRunning,
                                 10000);
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY2(!m_address.isEmpty(), "dbus-daemon printed no address");
        // Registers the connection under the name "daemon"; the test gets the same one by that
        // name, and cleanupTestCase() closes it by that name.
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("daemon"));
        QVERIFY(bus.isConnected());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path()); // no user dunstrc
        m_dunstProcess.setProcessEnvironment(env);
        m_dunstProcess.start(m_dunst, {});
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(kNotifications).value() ||
                                     m_dunstProcess.state() == QProcess::NotRunning,
                                 10000);
        // Asked again because the wait above also ends when dunst has quit; its error output then
        // becomes the failure message.
        QVERIFY2(bus.interface()->isServiceRegistered(kNotifications).value(),
                 qPrintable(QString::fromLocal8Bit(m_dunstProcess.readAllStandardError())));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("daemon"));
        // Dunst is stopped before the bus it is connected to. The state check passes over a
        // process that never ran, as after a skipped set-up.
        for (QProcess *process : {&m_dunstProcess, &m_bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                process->waitForFinished(5000);
            }
        }
    }

    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void invokingTheDefaultActionRunsTheClickAction()
    {
        LocalDesktopNotifier notifier(QDBusConnection(QStringLiteral("daemon")));
        Outcome setUp;
        // setup() is asynchronous, so the test polls the outcome, which lets the event loop run
        // meanwhile.
        auto setup = keep(notifier.setup(), &setUp);
        QTRY_VERIFY(setUp.done);
        QVERIFY(!setUp.error);
        QVERIFY(notifier.ready());

        // Declared outside the callback and captured by reference, so the click counted later is
        // visible here.
        int clicks = 0;
        Outcome shown;
        auto show =
            keep(notifier.show(QStringLiteral("Your result is ready"),
                               QStringLiteral("Excel basics: 72.5 / 100"), [&clicks] { ++clicks; }),
                 &shown);
        QTRY_VERIFY(shown.done);
        QVERIFY(!shown.error);

        QProcess ctl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // dunstctl finds dunst through this variable; without it the tool would talk to the user's
        // own session bus.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        ctl.setProcessEnvironment(env);
        // The daemon may take a moment to display it; until then there is nothing to act on.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Runs the tool anew on each retry, and a count of exactly 1 ends the wait.
                ctl.start(m_dunstctl, {QStringLiteral("count"), QStringLiteral("displayed")});
                return ctl.waitForFinished(5000) && ctl.readAllStandardOutput().trimmed() == "1";
            }(),
            10000);
        // Acts on the notification at position 0, the only one displayed at this point.
        ctl.start(m_dunstctl, {QStringLiteral("action"), QStringLiteral("0")});
        QVERIFY(ctl.waitForFinished(5000));
        QCOMPARE(ctl.exitCode(), 0);
        // The exit code only tells that the tool ran; the action still has to travel over the bus
        // to the notifier, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(clicks, 1, 10000);
    }

private:
    // Declared before the processes and so destroyed after them, which keeps the socket folder in
    // place while the bus may still run.
    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_dunstProcess;
    QString m_address;
    QString m_dunst;
    QString m_dunstctl;
};

QTEST_MAIN(TestNotificationDaemon)
#include "test_notification_daemon.moc"
