// The exam window over a real widget and the Qt native windows: the panel lands on the right strip
// of the screen, stays on top, refuses to close, and comes back to its bounds, all on the one
// native window the widget had (a new one would not be the active window).

#include "features/exam/exam_window.h"
#include "features/exam/widget_window_layer.h"
#include "services/qt_native_windows.h"

#include "fake_clock.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

using namespace zp;

using namespace std::chrono_literals;

class TestExamWindowWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void panelOnTheRightStripAndBack();
};

void TestExamWindowWidget::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

namespace {

void saveShot(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZP_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w.grab().save(dir + QLatin1Char('/') + name);
}

} // namespace

void TestExamWindowWidget::panelOnTheRightStripAndBack()
{
    QWidget main;
    auto *layout = new QVBoxLayout(&main);
    layout->addWidget(new QLabel(QStringLiteral("00:42:17"), &main));
    main.setGeometry(100, 80, 1000, 700);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    const WId native = main.winId();
    zp::test::FakeClock clock;
    WidgetWindowLayer window(&main);
    QtNativeWindows natives([&main]() -> QWidget * { return &main; });
    WindowManagerExamWindow exam(window, natives, clock);

    QVERIFY(exam.enterHud().isReady());
    QVERIFY(!exam.docked()); // no app bar here: the placed strip
    const QScreen *screen = main.screen();
    const QRect work = screen->availableGeometry();
    const SplitLayout split{
        QRectF(work.x() * main.devicePixelRatioF(), work.y() * main.devicePixelRatioF(),
               work.width() * main.devicePixelRatioF(), work.height() * main.devicePixelRatioF())};
    const int panelWidth = int(split.panelWidth() / main.devicePixelRatioF());
    QCOMPARE(main.geometry().right(), work.right());
    QCOMPARE(main.geometry().width(), panelWidth);
    QCOMPARE(main.geometry().height(), work.height());
    QVERIFY(main.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(main.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!main.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(main.isVisible());
    QCOMPARE(main.winId(), native);
    QCOMPARE(main.windowHandle()->flags(), main.windowFlags());
    saveShot(main, QStringLiteral("exam_window_panel.png"));

    QSignalSpy closes(&window, &WindowLayer::closeRequested);
    QVERIFY(!main.close());
    QCOMPARE(closes.size(), 1);
    QVERIFY(main.isVisible());

    QVERIFY(exam.exitHud().isReady());
    QCOMPARE(main.geometry(), QRect(100, 80, 1000, 700));
    QVERIFY(!main.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!main.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(main.minimumSize(), QSize(960, 640));
    QCOMPARE(main.winId(), native);
    QCOMPARE(main.windowHandle()->flags(), main.windowFlags());
    clock.advance(2s);
    QCOMPARE(main.geometry(), QRect(100, 80, 1000, 700));
    saveShot(main, QStringLiteral("exam_window_restored.png"));
    QVERIFY(main.close());
}

int main(int argc, char **argv)
{
    // The X11 run needs the display that ./dev test provides; without one it is skipped, loudly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("SKIP: no X display (DISPLAY is not set)");
        return 77;
    }
    QApplication app(argc, argv);
    TestExamWindowWidget test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_exam_window_widget.moc"
