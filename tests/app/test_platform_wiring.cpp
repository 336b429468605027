// What start-up installs for the seams that lower layers only declare.
#include "app/platform_services.h"
#include "core/platform.h"
#include "data/providers.h"
#include "services/tray_notifier.h"
#include "state/container.h"
#include "task_outcome.h"

#include <QRegularExpression>
#include <QTest>

using namespace zp;

Q_DECLARE_METATYPE(NotifierKind)

class TestPlatformWiring final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Without the wiring a link is refused outright; with it, by the desktop opener's own rule.
    void linksGoToTheDesktopOpener_data()
    {
        QTest::addColumn<bool>("wired");
        QTest::addColumn<QString>("message");
        QTest::newRow("wired") << true
                               << QStringLiteral("This link cannot be opened: only web and e-mail "
                                                 "links are allowed.");
        QTest::newRow("not wired") << false << QStringLiteral("This link cannot be opened here.");
    }
    void linksGoToTheDesktopOpener()
    {
        QFETCH(bool, wired);
        QFETCH(QString, message);
        zp::Container container(wired ? platformOverrides() : std::vector<zp::Override>{});
        const UrlOpener open = container.read(urlOpenerProvider);
        const auto outcome = zp::test::start(open(QUrl(QStringLiteral("file:///etc/passwd"))));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->messageOf<OpenError>(), message);
    }

    // Each kind comes up as its own notifier, set up; this platform's kind is the freedesktop one.
    void notifierOfEachKind_data()
    {
        QTest::addColumn<NotifierKind>("kind");
        QTest::addColumn<bool>("tray");
        QTest::newRow("tray (Windows)") << NotifierKind::tray << true;
        QTest::newRow("freedesktop (Linux)") << NotifierKind::freedesktop << false;
    }
    void notifierOfEachKind()
    {
        QFETCH(NotifierKind, kind);
        QFETCH(bool, tray);
        auto made = zp::test::start(setUpDesktopNotifier(kind));
        QTRY_VERIFY(made->done);
        QVERIFY(!made->failed());
        const std::shared_ptr<DesktopNotifier> notifier = *made->value;
        QVERIFY(notifier);
        auto *asTray = dynamic_cast<TrayDesktopNotifier *>(notifier.get());
        QCOMPARE(asTray != nullptr, tray);
        QCOMPARE(dynamic_cast<LocalDesktopNotifier *>(notifier.get()) != nullptr, !tray);
        // The tray shows the program's logo, found among the built-in images.
        if (asTray)
            QVERIFY(!asTray->tray().icon().isNull());
    }
    void thisPlatformUsesTheFreedesktopService()
    {
        QCOMPARE(platformNotifierKind(), NotifierKind::freedesktop);
    }
};

QTEST_MAIN(TestPlatformWiring)
#include "test_platform_wiring.moc"
