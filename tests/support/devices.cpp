/*
 * Probes for a display, a sound server and a Secret Service, and gives the first obstacle found as
 * text. Each check goes from the cheap condition to the one that relies on it: the variable before
 * the connection, the bus before the service name. Nothing is cached, so each call probes again.
 */
#include "devices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>

namespace zp {

namespace test {

QString whyNoDisplay()
{
    // The cast also gives null when no application object exists yet.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QStringLiteral("no GUI application in this suite");
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("no X display (platform is %1; run through ./dev test)")
            .arg(QGuiApplication::platformName());
    return {};
}

QString whyNoAudio()
{
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    if (!server.startsWith(QLatin1String("unix:")))
        return QStringLiteral("no private PulseAudio daemon (PULSE_SERVER unset; run through "
                              "./dev test)");
    // Drops the five characters of "unix:", so "unix:/tmp/pulse/native" becomes
    // "/tmp/pulse/native". The connection attempt below can block for two seconds.
    const QString path = server.mid(5);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(2000))
        return QStringLiteral("PulseAudio at %1 does not answer: %2")
            .arg(path, socket.errorString());
    socket.abort();
    return {};
}

QString whyNoSecretService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("no session bus (run through ./dev test)");
    if (!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
        return QStringLiteral("no Secret Service on the session bus");
    return {};
}

} // namespace test

} // namespace zp
