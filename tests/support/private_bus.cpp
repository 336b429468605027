#include "private_bus.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace zp {

namespace test {

namespace {

constexpr int kStartMs = 10000;
constexpr int kStopMs = 5000;

QString daemonPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
}

} // namespace

QString PrivateBus::whyNot()
{
    return daemonPath().isEmpty()
               ? QStringLiteral("dbus-daemon is not installed: no private bus to test against")
               : QString();
}

QString PrivateBus::start()
{
    if (const QString missing = whyNot(); !missing.isEmpty())
        return missing;
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder for the private bus");
    QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the private bus configuration");
    config.write(QStringLiteral("<busconfig>\n"
                                "  <type>session</type>\n"
                                "  <listen>unix:dir=%1</listen>\n"
                                "  <policy context=\"default\">\n"
                                "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                "    <allow eavesdrop=\"true\"/>\n"
                                "    <allow own=\"*\"/>\n"
                                "  </policy>\n"
                                "</busconfig>\n")
                     .arg(m_dir.path())
                     .toUtf8());
    config.close();

    m_daemon.start(daemonPath(), {QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                  QStringLiteral("--print-address=1"),
                                  QStringLiteral("--config-file=") + config.fileName()});
    // The daemon prints its address once it listens.
    (void)QTest::qWaitFor(
        [this] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; },
        kStartMs);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty()) {
        const QString said = QString::fromLocal8Bit(m_daemon.readAllStandardError()).trimmed();
        stop();
        return QStringLiteral("dbus-daemon printed no address: ") + said;
    }
    return {};
}

void PrivateBus::stop()
{
    m_address.clear();
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(kStopMs)) {
        m_daemon.kill();
        m_daemon.waitForFinished(kStopMs);
    }
}

QProcessEnvironment PrivateBus::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    return env;
}

} // namespace test

} // namespace zp
