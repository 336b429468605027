#include "devices.h"
#include "ui_kit.h"

#include <QImage>
#include <QLabel>
#include <QTest>

using namespace zp;

// Suites labelled xvfb get a real X display from ./dev test.
class TestDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void windowIsShownOnTheXDisplay()
    {
        ZP_REQUIRE_DEVICE(zp::test::whyNoDisplay());
        QLabel window(QStringLiteral("Xvfb"));
        window.setObjectName(QStringLiteral("probe"));
        window.resize(200, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(zp::test::findVisible(QStringLiteral("probe")));
        const QString path = zp::test::saveScreenshot(&window, QStringLiteral("selftest-display"));
        QVERIFY(!path.isEmpty());
        QCOMPARE(QImage(path).size(), QSize(200, 80));
    }
};

QTEST_MAIN(TestDisplay)
#include "test_display.moc"
