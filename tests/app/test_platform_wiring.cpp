// What start-up installs for the seams that lower layers only declare.
#include "app/platform_services.h"
#include "core/platform.h"
#include "data/providers.h"
#include "state/container.h"

#include <QRegularExpression>
#include <QTest>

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
        zp::state::Container container(wired ? platformOverrides()
                                             : std::vector<zp::state::Override>{});
        const UrlOpener open = container.read(urlOpenerProvider);
        try {
            open(QUrl(QStringLiteral("file:///etc/passwd")));
            QFAIL("the link was opened");
        } catch (const OpenError &error) {
            QCOMPARE(error.message(), message);
        }
    }
};

QTEST_GUILESS_MAIN(TestPlatformWiring)
#include "test_platform_wiring.moc"
