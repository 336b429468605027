#include "api_fixture.h"
#include "dev_server.h"
#include "ui_kit.h"
#include "x11_driver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace zp;

namespace {

// An X server of the test's own: the other suites put windows with the program's title on the
// shared one and would take the clicks and keys meant for this program.
class PrivateXServer {
public:
    ~PrivateXServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The display's name once the server accepts connections, or "" when it could not start.
    QString start()
    {
        // The server picks a free display and writes its number once it is ready.
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        if (!m_process.waitForStarted(10000))
            return {};
        QByteArray out;
        const bool ready = QTest::qWaitFor(
            [&] {
                out += m_process.readAllStandardOutput();
                return out.contains('\n') || m_process.state() == QProcess::NotRunning;
            },
            20000);
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        return ready && ok ? QStringLiteral(":") + QString::number(number) : QString();
    }

private:
    QProcess m_process;
};

} // namespace

// The real program against the development backend on an X server of its own: signed out,
// signed in with the development code, the shell, signed out again. Screenshots of each step
// are kept.
class TestEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void signInAndOut();

private:
    bool waitForChange(X11Driver &x, const QImage &before, int timeoutMs = 10000);
    bool waitForRequest(dev::DevServer &server, const QByteArray &method, const QString &path,
                        int count = 1);
    void save(const QImage &image, const QString &name);
};

bool TestEndToEnd::waitForChange(X11Driver &x, const QImage &before, int timeoutMs)
{
    // Changed, and then the same on two grabs in a row (no fade half done).
    QImage last;
    return QTest::qWaitFor(
        [&] {
            const QImage now = x.grab();
            const bool settled = now != before && now == last;
            last = now;
            return settled;
        },
        timeoutMs);
}

bool TestEndToEnd::waitForRequest(dev::DevServer &server, const QByteArray &method,
                                  const QString &path, int count)
{
    return QTest::qWaitFor([&] { return server.log(method, path).size() >= count; }, 10000);
}

void TestEndToEnd::save(const QImage &image, const QString &name)
{
    QVERIFY(!zp::test::saveImage(image, name).isEmpty());
}

void TestEndToEnd::signInAndOut()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("needs Xvfb");
    PrivateXServer xserver;
    const QString display = xserver.start();
    QVERIFY2(!display.isEmpty(), "Xvfb did not start");
    X11Driver x(display);
    QVERIFY(x.isOpen());

    zp::test::ApiBackend backend;
    dev::DevServer &server = backend.server;

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("ZP_DEV_BACKEND_URL"), server.url().toString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    // No session bus: without an address libdbus would autolaunch one through X11 and wake
    // whatever notification daemon is installed, which can hold the start for many seconds.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(ZP_APP_EXE), {});
    QVERIFY(app.waitForStarted());
    auto stop = qScopeGuard([&app] {
        app.terminate();
        if (!app.waitForFinished(5000))
            app.kill();
        app.waitForFinished(5000);
    });

    const QString title = QStringLiteral("Zorim Pelvar Skill Test & Interview");
    QVERIFY(QTest::qWaitFor([&] { return x.findWindow(title); }, 20000));
    x.focus();
    const QRect g = x.geometry();
    QCOMPARE(g.size(), QSize(1280, 800));
    // Centred in the screen's work area.
    // The window shows its background first, then the guest home with its header border.
    const auto headerBorderOf = [&g](const QImage &image) {
        for (int y = 40; y < 120 && y < image.height(); ++y)
            if (QColor(image.pixel(g.width() / 2, y)) == QColor(0x33, 0x41, 0x55))
                return y;
        return -1;
    };
    if (!QTest::qWaitFor([&] { return headerBorderOf(x.grab()) > 0; }, 20000)) {
        save(x.grab(), QStringLiteral("e2e-0-no-guest-header"));
        QFAIL("the guest home's header never showed; see e2e-0-no-guest-header.png");
    }
    QImage blank(g.size(), QImage::Format_RGB32);
    blank.fill(Qt::black);
    QVERIFY(waitForChange(x, blank));
    QImage guest = x.grab();
    save(guest, QStringLiteral("e2e-1-guest-home"));
    // The ink background, in the margin beside the catalogue.
    QCOMPARE(QColor(guest.pixel(8, g.height() - 5)), QColor(0x0F, 0x17, 0x2A));

    // "Sign in" sits at the right end of the header.
    x.click(QPoint(g.width() - 24 - 40, 14 + 18));
    QVERIFY(waitForChange(x, guest));
    const QImage phoneStep = x.grab();
    save(phoneStep, QStringLiteral("e2e-2-sign-in-phone"));
    // The scrim darkens the page.
    QVERIFY(QColor(phoneStep.pixel(5, g.height() - 5)).lightness() <
            QColor(guest.pixel(5, g.height() - 5)).lightness());

    x.type(QStringLiteral("9812345678"));
    x.key("Return");
    QVERIFY(waitForRequest(server, "POST", QStringLiteral("/auth/otp/send")));
    QVERIFY(waitForChange(x, phoneStep));
    const QImage codeStep = x.grab();
    save(codeStep, QStringLiteral("e2e-3-sign-in-code"));

    x.type(QStringLiteral("123456"));
    x.key("Return");
    QVERIFY(waitForRequest(server, "POST", QStringLiteral("/auth/otp/verify")));
    QVERIFY(waitForRequest(server, "GET", QStringLiteral("/me/dashboard")));
    // The dashboard asks for its own notices once its content is built.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<dev::Request> asked = server.log("GET", QStringLiteral("/catalog/notices"));
            return std::any_of(asked.begin(), asked.end(), [](const dev::Request &r) {
                return r.query.queryItemValue(QStringLiteral("screen")) == u"dashboard";
            });
        },
        20000));
    // The dialog goes once the signed-in shell is built behind it. A program busy building the
    // dashboard paints nothing for a while, so "settled" here means unchanged for most of a
    // second (the spinner turns far faster), not two equal grabs.
    QImage shell;
    QElapsedTimer unchanged;
    const bool clear = QTest::qWaitFor(
        [&] {
            const QImage now = x.grab();
            if (now != shell) {
                shell = now;
                unchanged.start();
                return false;
            }
            return unchanged.elapsed() >= 700 &&
                   QColor(shell.pixel(5, g.height() - 5)) == QColor(0x0F, 0x17, 0x2A);
        },
        20000);
    save(shell, QStringLiteral("e2e-4-shell"));
    QVERIFY2(clear, "the shell never came clear of the sign-in dialog; see e2e-4-shell.png");

    // The account tile at the bottom of the sidebar; its menu ends in "Sign out".
    x.click(QPoint(100, g.height() - 12 - 22));
    QVERIFY(waitForChange(x, shell));
    save(x.grab(), QStringLiteral("e2e-5-account-menu"));
    x.key("Up");
    x.key("Return");
    QVERIFY(waitForRequest(server, "POST", QStringLiteral("/auth/logout")));
    // The guest home again: its header's bottom border, and no sidebar border down the left.
    // The left edge is read just under the header, in the page's margin: lower down a notice
    // that arrives late moves the catalogue's cards over that point.
    const int headerBorder = headerBorderOf(guest);
    QVERIFY(headerBorder > 0);
    const auto nearlyGuest = [&] {
        const QImage now = x.grab();
        return now.size() == guest.size() &&
               QColor(now.pixel(g.width() / 2, headerBorder)) == QColor(0x33, 0x41, 0x55) &&
               QColor(now.pixel(223, headerBorder + 12)) == QColor(0x0F, 0x17, 0x2A);
    };
    const bool back = QTest::qWaitFor(nearlyGuest, 10000);
    save(x.grab(), QStringLiteral("e2e-6-signed-out"));
    QVERIFY(back);
    QCOMPARE(app.state(), QProcess::Running);
}

QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
