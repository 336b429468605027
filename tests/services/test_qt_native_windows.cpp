#include "services/qt_native_windows.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cmath>

using namespace zp;

class TestQtNativeWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void workAreaIsThePrimaryScreenInPhysicalPixels();
    void ownWindowIsTheMainWindow();
    void placeSetsLogicalGeometryOnce_data();
    void placeSetsLogicalGeometryOnce();
    void placeSetsAndClearsStayOnTop();
    void placeShowsAHiddenWindow();
    void monitorOfOwnWindow();
    void foreignWindowsAreLeftAlone();
    void noStripCanBeReserved();
    void bringToFrontRestoresTheOwnWindow();

private:
    [[nodiscard]] QtNativeWindows natives();
    [[nodiscard]] qreal ratio() const { return m_main->devicePixelRatioF(); }
    QPointer<QWidget> m_main;
};

void TestQtNativeWindows::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_main = new QWidget;
    m_main->resize(800, 600);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
}

void TestQtNativeWindows::cleanup()
{
    delete m_main;
}

QtNativeWindows TestQtNativeWindows::natives()
{
    return QtNativeWindows([this]() -> QWidget * { return m_main; });
}

void TestQtNativeWindows::workAreaIsThePrimaryScreenInPhysicalPixels()
{
    QtNativeWindows n = natives();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect logical = screen->availableGeometry();
    const qreal r = screen->devicePixelRatio();
    const auto area = n.workArea();
    QVERIFY(area.has_value());
    QCOMPARE(area->width(), logical.width() * r);
    QCOMPARE(area->height(), logical.height() * r);
    QCOMPARE(area->left(), logical.left() * r);
}

void TestQtNativeWindows::ownWindowIsTheMainWindow()
{
    QtNativeWindows n = natives();
    QCOMPARE(n.ownWindow(), m_main->winId());
    QVERIFY(n.windowExists(m_main->winId()));
    QtNativeWindows none([]() -> QWidget * { return nullptr; });
    QCOMPARE(none.ownWindow(), WId(0));
    QVERIFY(!none.windowExists(m_main->winId()));
    QVERIFY(!n.windowExists(0));
}

void TestQtNativeWindows::placeSetsLogicalGeometryOnce_data()
{
    QTest::addColumn<QRectF>("physical");
    QTest::newRow("whole pixels") << QRectF(300, 150, 900, 600);
    QTest::newRow("right strip of 1920") << QRectF(1440, 0, 480, 1040);
    QTest::newRow("fractions") << QRectF(10.5, 20.4, 640.2, 480.6);
}

void TestQtNativeWindows::placeSetsLogicalGeometryOnce()
{
    QFETCH(QRectF, physical);
    QtNativeWindows n = natives();
    QVERIFY(n.place(m_main->winId(), physical, false));
    const qreal r = ratio();
    QCOMPARE(r, qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? 1.5 : 1.0);
    const QRect expected(int(std::lround(physical.x() / r)), int(std::lround(physical.y() / r)),
                         int(std::lround(physical.width() / r)),
                         int(std::lround(physical.height() / r)));
    QCOMPARE(m_main->geometry(), expected);

    QVERIFY(n.move(m_main->winId(), physical.translated(-physical.x(), 0)));
    QCOMPARE(m_main->geometry().x(), 0);
}

void TestQtNativeWindows::placeSetsAndClearsStayOnTop()
{
    QtNativeWindows n = natives();
    const WId id = n.ownWindow();
    QVERIFY(n.place(id, QRectF(0, 0, 600, 500), true));
    QVERIFY(m_main->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(m_main->isVisible());
    // Flags may recreate the native window; the main window is still found.
    QVERIFY(n.place(n.ownWindow(), QRectF(0, 0, 600, 500), false));
    QVERIFY(!m_main->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(m_main->isVisible());
}

void TestQtNativeWindows::placeShowsAHiddenWindow()
{
    QtNativeWindows n = natives();
    const WId id = n.ownWindow();
    m_main->hide();
    QVERIFY(n.place(id, QRectF(30, 40, 500, 400), false));
    QVERIFY(m_main->isVisible());
}

void TestQtNativeWindows::monitorOfOwnWindow()
{
    QtNativeWindows n = natives();
    const auto areas = n.monitorOf(n.ownWindow());
    QVERIFY(areas.has_value());
    const QScreen *screen = m_main->screen();
    const qreal r = screen->devicePixelRatio();
    QCOMPARE(areas->monitor.width(), screen->geometry().width() * r);
    QCOMPARE(areas->work.height(), screen->availableGeometry().height() * r);
    QVERIFY(areas->monitor.contains(areas->work));
}

void TestQtNativeWindows::foreignWindowsAreLeftAlone()
{
    QtNativeWindows n = natives();
    QWidget other;
    other.show();
    const QRect before = other.geometry();
    const WId foreign = other.winId();
    QVERIFY(!n.windowExists(foreign));
    QVERIFY(!n.place(foreign, QRectF(0, 0, 300, 300), true));
    QVERIFY(!n.move(foreign, QRectF(0, 0, 300, 300)));
    QVERIFY(!n.bringToFront(foreign));
    QVERIFY(!n.monitorOf(foreign).has_value());
    QCOMPARE(other.geometry(), before);
    QVERIFY(!other.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestQtNativeWindows::noStripCanBeReserved()
{
    QtNativeWindows n = natives();
    const QRect before = m_main->geometry();
    QVERIFY(!n.dockRight(n.ownWindow(), 480).has_value());
    n.undock(n.ownWindow());
    QCOMPARE(m_main->geometry(), before);
}

void TestQtNativeWindows::bringToFrontRestoresTheOwnWindow()
{
    QtNativeWindows n = natives();
    const WId id = n.ownWindow();
    m_main->showMinimized();
    QVERIFY(n.bringToFront(id));
    QVERIFY(!m_main->isMinimized());
}

QTEST_MAIN(TestQtNativeWindows)
#include "test_qt_native_windows.moc"
