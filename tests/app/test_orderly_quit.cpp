// The program's way out: every quit closes the pages down, top first, before the event loop
// ends, and a page that hangs does not keep the program alive. In a real process of its own
// (quit_child), SIGTERM, Ctrl-C and a quit request each leave no recording file behind and the
// typing document closed.
#include "app/orderly_quit.h"

#include "core/async.h"
#include "gate.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/page.h"
#include "navigator_window.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace zp;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using zp::test::Gate;

Q_LOGGING_CATEGORY(lcTest, "zp.test")

namespace {

// A page that notes its close-down in a shared log, held at a gate when it has one.
class LoggingPage final : public Page {
public:
    LoggingPage(QString name, QStringList *log) : m_name(std::move(name)), m_log(log) {}
    Gate *gate = nullptr;

    QCoro::Task<void> closeDown() override
    {
        m_log->append(m_name + u" closing"_s);
        QStringList *log = m_log;
        const QString name = m_name;
        co_await zp::test::pass(gate);
        log->append(name + u" closed"_s);
    }

private:
    QString m_name;
    QStringList *m_log;
};

} // namespace

class TestOrderlyQuit : public QObject {
    Q_OBJECT

    std::unique_ptr<zp::test::NavigatorWindow> m_rig;
    Navigator *m_nav = nullptr;
    QStringList m_log;
    std::optional<int> m_exit;

    std::unique_ptr<OrderlyQuit> quitter(std::chrono::milliseconds limit = OrderlyQuit::kLimit)
    {
        auto quit = std::make_unique<OrderlyQuit>(limit, [this](int code) { m_exit = code; });
        quit->setNavigator(m_nav);
        return quit;
    }

    LoggingPage *push(const QString &name)
    {
        auto *page = new LoggingPage(name, &m_log);
        startDetached(m_nav->push(page), lcTest(), "showing a page");
        return page;
    }

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        m_log.clear();
        m_exit.reset();
        m_rig = std::make_unique<zp::test::NavigatorWindow>(
            std::vector<zp::Override>{}, zp::test::NavigatorHosts{.homeText = u"root"_s});
        m_nav = m_rig->nav;
    }
    void cleanup() { m_rig.reset(); }

    // Top first, each once its close-down has ended, and only then the event loop.
    void closesThePagesTopFirst()
    {
        push(u"exam"_s);
        Gate gate;
        push(u"typing"_s)->gate = &gate;
        auto quit = quitter();
        quit->request(143);
        QCOMPARE(m_log, QStringList{u"typing closing"_s});
        QVERIFY(!m_exit);
        // A second request while closing changes nothing.
        quit->request(0);
        gate.open();
        QTRY_VERIFY(m_exit);
        QCOMPARE(*m_exit, 143);
        QCOMPARE(m_log, (QStringList{u"typing closing"_s, u"typing closed"_s, u"exam closing"_s,
                                     u"exam closed"_s}));
    }

    // The quit the last window's close or QCoreApplication::quit sends waits for the pages.
    void aQuitEventWaitsForThePages()
    {
        Gate gate;
        push(u"exam"_s)->gate = &gate;
        auto quit = quitter();
        quit->install();
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        QTRY_VERIFY(quit->isQuitting());
        QVERIFY(!m_exit);
        gate.open();
        QTRY_VERIFY(m_exit);
        QCOMPARE(*m_exit, 0);
        QCOMPARE(m_log, (QStringList{u"exam closing"_s, u"exam closed"_s}));
    }

    // A close-down that never ends does not keep the program past the limit.
    void aHangingPageDoesNotKeepTheProgram()
    {
        Gate held;
        push(u"exam"_s)->gate = &held;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"did not close in time"_s));
        auto quit = quitter(50ms);
        quit->request(143);
        QTRY_VERIFY(m_exit);
        QCOMPARE(*m_exit, 0);
        QCOMPARE(m_log, QStringList{u"exam closing"_s});
        // A close-down that ends after all quits nothing a second time.
        held.open();
        QTRY_COMPARE(m_log.size(), 2);
        QCOMPARE(*m_exit, 0);
    }

    // The program as a process: a practical test recording under a typing test.
    void aProcessQuitsInOrder_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("SIGTERM") << u"term"_s << 128 + SIGTERM;
        QTest::newRow("Ctrl-C") << u"int"_s << 128 + SIGINT;
        QTest::newRow("a quit request, as the last window closing sends") << u"quit"_s << 0;
    }

    void aProcessQuitsInOrder()
    {
        QFETCH(QString, how);
        QFETCH(int, code);
        QTemporaryDir dir;
        QProcess child;
        QByteArray out;
        connect(&child, &QProcess::readyReadStandardOutput, this,
                [&] { out += child.readAllStandardOutput(); });
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(ZP_QUIT_CHILD), {dir.path()});
        QTRY_VERIFY_WITH_TIMEOUT(out.contains('\n') || child.state() == QProcess::NotRunning,
                                 30000);
        QVERIFY2(out.startsWith("ready "), out.constData());
        const QString recording = QString::fromUtf8(out.mid(6, out.indexOf('\n') - 6));
        QVERIFY(QFile::exists(recording));

        if (how == u"quit")
            child.write("quit\n");
        else
            ::kill(pid_t(child.processId()), how == u"term" ? SIGTERM : SIGINT);
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 30000);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), code);
        QVERIFY(!QFile::exists(recording));
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[1].startsWith("recorder: ") && lines[1].endsWith(", abort"),
                 lines[1].constData());
        QVERIFY2(lines[2].startsWith("word: ") && lines[2].endsWith(", close"),
                 lines[2].constData());
    }
};

QTEST_MAIN(TestOrderlyQuit)
#include "test_orderly_quit.moc"
