/*
 * Checks how the exam window turns into a narrow panel at the right edge of the screen and back
 * into a normal window. The two geometry rules behind this, restoredBounds and SplitLayout, are
 * tested by tables. The other tests set up the fakes in a Rig, call enterHud, placeBeside or
 * exitHud, and compare the text logs in which the fakes record window and native calls in order.
 * Time moves only when a test advances the fake clock, which drives the second placement of the
 * neighbour window and the redraws after an exit.
 */
#include "features/exam/exam_window.h"

#include "fake_clock.h"
#include "fake_exam_window.h"
#include "idle.h"

#include <QRegularExpression>
#include <QTest>

#include <optional>

using namespace zp;

using namespace std::chrono_literals;

using zp::test::FakeNativeWindows;
using zp::test::FakeWindowLayer;

using OptRect = std::optional<QRectF>;

static QStringList lines(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromLatin1(item);
    return out;
}
Q_DECLARE_METATYPE(OptRect)

namespace {

// The exam window over fakes, made on first use: a test sets the fakes up before.
struct Rig {
    WindowManagerExamWindow &exam()
    {
        if (!made)
            made.emplace(window, natives, clock);
        return *made;
    }

    // The exam window works on these three objects, so they are declared before it and destroyed
    // after it.
    zp::test::FakeClock clock;
    FakeWindowLayer window;
    FakeNativeWindows natives;
    std::optional<WindowManagerExamWindow> made;
};

} // namespace

class TestExamWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void restoredBoundsRule_data();
    void restoredBoundsRule();
    void splitLayout_data();
    void splitLayout();
    void enterHudDocksAtTheRightEdge();
    void enterHudPlacesTheStripWhenDockingIsRefused();
    void enterHudFallsBackWithoutWindowOrMonitor_data();
    void enterHudFallsBackWithoutWindowOrMonitor();
    void enterHudUnmaximisesFirst();
    void panelMinimumFitsTheStripAtHighScale_data();
    void panelMinimumFitsTheStripAtHighScale();
    void placeBesidePlacesTwice();
    void placeBesideUsesTheShrunkWorkAreaWhenDocked();
    void placeBesideDoesNothingWithoutPanel();
    void exitHudRestoresInOrder();
    void exitHudGivesUpTheNativeStrip_data();
    void exitHudGivesUpTheNativeStrip();
    void exitHudWithoutEnterGivesTheDefault();
    void redrawsAfterExit();
    void redrawsSkippedWhileMinimised();
    void redrawsStopWhenAPanelIsEnteredAgain();
    void secondDockOfARegisteredWindowIsPlacedInstead();

private:
    // Takes only a task that has already finished, so it also proves that the call did not wait
    // for the clock. A failed QVERIFY leaves this helper but not the calling test, which runs on
    // and is still marked failed.
    static void run(QCoro::Task<> task) { QVERIFY(task.isReady()); }
};

void TestExamWindow::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

// A saved 960x640 is kept as it is, while 1000x600 is too low and gives the default 1280x800, cut
// to the work area and centred in it.
void TestExamWindow::restoredBoundsRule_data()
{
    QTest::addColumn<OptRect>("saved");
    QTest::addColumn<OptRect>("work");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("big saved wins")
        << OptRect(QRectF(10, 20, 960, 640)) << OptRect(QRectF(0, 0, 1920, 1040))
        << QRectF(10, 20, 960, 640);
    QTest::newRow("small saved centred in 1920x1040")
        << OptRect(QRectF(5, 5, 1000, 600)) << OptRect(QRectF(0, 0, 1920, 1040))
        << QRectF(320, 120, 1280, 800);
    // (1366 - 1280) / 2 = 43, and the height shrinks to the 728 there is, which leaves y at 0.
    QTest::newRow("1366x728 nothing saved")
        << OptRect() << OptRect(QRectF(0, 0, 1366, 728)) << QRectF(43, 0, 1280, 728);
    QTest::newRow("no work area keeps saved corner")
        << OptRect(QRectF(100, 50, 800, 600)) << OptRect() << QRectF(100, 50, 1280, 800);
    QTest::newRow("nothing at all") << OptRect() << OptRect() << QRectF(0, 0, 1280, 800);
    QTest::newRow("no rounding, offset monitor")
        << OptRect() << OptRect(QRectF(1920, 0, 1281, 801)) << QRectF(1920.5, 0.5, 1280, 800);
    QTest::newRow("work area at 125 %")
        << OptRect() << OptRect(QRectF(0, 0, 1536, 832)) << QRectF(128, 16, 1280, 800);
}

void TestExamWindow::restoredBoundsRule()
{
    QFETCH(OptRect, saved);
    QFETCH(OptRect, work);
    QFETCH(QRectF, expected);
    QCOMPARE(restoredBounds(saved, work), expected);
}

// The widths fit a quarter of the area, rounded down, raised to 320 and then capped at 40 %. At
// 700 the quarter is 175, the minimum makes it 320 and the cap brings it to 280; at 1366 the
// quarter 341.5 becomes 341.
void TestExamWindow::splitLayout_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("panelWidth");
    QTest::newRow("700: 40 % cap") << 700.0 << 280.0;
    QTest::newRow("1280: minimum") << 1280.0 << 320.0;
    QTest::newRow("1366: floor last") << 1366.0 << 341.0;
    QTest::newRow("1920") << 1920.0 << 480.0;
    QTest::newRow("3840") << 3840.0 << 960.0;
}

void TestExamWindow::splitLayout()
{
    QFETCH(double, width);
    QFETCH(double, panelWidth);
    // The area starts at 1920,40 so that a layout measured from the screen origin would fail.
    // Panel and left part must meet without a gap.
    const SplitLayout layout{QRectF(1920, 40, width, 1000)};
    QCOMPARE(layout.panelWidth(), panelWidth);
    QCOMPARE(layout.panel(), QRectF(1920 + width - panelWidth, 40, panelWidth, 1000));
    QCOMPARE(layout.left(), QRectF(1920, 40, width - panelWidth, 1000));
}

void TestExamWindow::enterHudDocksAtTheRightEdge()
{
    Rig r;
    WindowManagerExamWindow &exam = r.exam();
    run(exam.enterHud());
    // The fakes keep separate logs, so this fixes the order of the window calls but not their
    // order against the dock call. The strip width 480 is a quarter of 1920.
    QCOMPARE(r.window.log, lines({"min 300x400", "titleBarHidden on", "resizable off",
                                  "minimizable off", "preventClose on", "focus"}));
    QCOMPARE(r.natives.log, lines({"dock 42 480"}));
    QVERIFY(exam.docked());
    QVERIFY(exam.layout().has_value());
}

void TestExamWindow::enterHudPlacesTheStripWhenDockingIsRefused()
{
    Rig r;
    r.natives.dockGranted = false;
    WindowManagerExamWindow &exam = r.exam();
    run(exam.enterHud());
    // The strip goes to x = 1920 - 480 = 1440, over the full work height of 1040. No screen space
    // is reserved for it, so it has to be topmost to stay visible.
    QCOMPARE(r.natives.log, lines({"dock 42 480", "place 42 1440,0 480x1040 topmost"}));
    QVERIFY(!exam.docked());
    QCOMPARE(r.window.log.last(), QStringLiteral("focus"));
}

void TestExamWindow::enterHudFallsBackWithoutWindowOrMonitor_data()
{
    QTest::addColumn<bool>("hasWindow");
    QTest::newRow("no own window") << false;
    QTest::newRow("no monitor") << true;
}

void TestExamWindow::enterHudFallsBackWithoutWindowOrMonitor()
{
    QFETCH(bool, hasWindow);
    Rig r;
    if (hasWindow)
        r.natives.monitor.reset();
    else
        r.natives.own = 0;
    WindowManagerExamWindow &exam = r.exam();
    run(exam.enterHud());
    // mid(5) skips the five calls that the docked panel starts with too, from the minimum size to
    // preventClose. What remains is the fallback: a fixed size in the top right corner, kept on
    // top by the window layer alone.
    QCOMPARE(r.window.log.mid(5), lines({"size 400x580", "topRight", "onTop on", "focus"}));
    QVERIFY(r.natives.log.isEmpty());
    QVERIFY(!exam.layout().has_value());
}

void TestExamWindow::enterHudUnmaximisesFirst()
{
    Rig r;
    r.window.maximized = true;
    WindowManagerExamWindow &exam = r.exam();
    run(exam.enterHud());
    QCOMPARE(r.window.log.first(), QStringLiteral("unmaximize"));
    // Moving the window now separates the rectangle saved on entry from the one it has at exit.
    r.window.rect = QRectF(1440, 0, 480, 1040); // the panel
    run(exam.exitHud());
    // Saved after un-maximising: the normal rectangle comes back, not maximised.
    QCOMPARE(r.window.rect, QRectF(100, 80, 1000, 700));
    QVERIFY(!r.window.log.contains(QStringLiteral("maximize")));
}

void TestExamWindow::panelMinimumFitsTheStripAtHighScale_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("workWidth");
    QTest::addColumn<QString>("minimum");
    QTest::newRow("100 %") << 1.0 << 1920.0 << QString();
    // The strip is 320 / 1.25 = 256 logical pixels wide, under the usual minimum of 300, so the
    // minimum must drop or the window could not shrink to it. At 150 %, 480 / 1.5 = 320 fits and
    // nothing is lowered; at 200 %, 341 / 2 = 170.5 is rounded down to 170.
    QTest::newRow("125 % of 1280") << 1.25 << 1280.0 << QStringLiteral("min 256x400");
    QTest::newRow("150 % of 1920") << 1.5 << 1920.0 << QString();
    QTest::newRow("200 % of 1366") << 2.0 << 1366.0 << QStringLiteral("min 170x400");
}

void TestExamWindow::panelMinimumFitsTheStripAtHighScale()
{
    QFETCH(double, ratio);
    QFETCH(double, workWidth);
    QFETCH(QString, minimum);
    Rig r;
    r.window.ratio = ratio;
    r.natives.monitor = MonitorAreas{{0, 0, workWidth, 1080}, {0, 0, workWidth, 1040}};
    WindowManagerExamWindow &exam = r.exam();
    run(exam.enterHud());
    const QStringList mins = r.window.log.filter(QRegularExpression(QStringLiteral("^min ")));
    QCOMPARE(mins.first(), QStringLiteral("min 300x400"));
    QCOMPARE(mins.size(), minimum.isEmpty() ? 1 : 2);
    if (!minimum.isEmpty())
        QCOMPARE(mins.last(), minimum);
    // The work area is kept in logical pixels for the way back.
    run(exam.exitHud());
    QCOMPARE(r.window.rect, restoredBounds(QRectF(100, 80, 1000, 700),
                                           QRectF(0, 0, workWidth / ratio, 1040 / ratio)));
}

void TestExamWindow::placeBesidePlacesTwice()
{
    Rig r;
    r.natives.dockGranted = false;
    WindowManagerExamWindow &exam = r.exam();
    run(exam.enterHud());
    r.natives.log.clear();
    QCoro::Task<> task = exam.placeBeside(7);
    // The first placement and the raise happen before the wait, so they are logged although the
    // task is still running. The neighbour gets what the strip leaves: 1920 - 480 = 1440.
    QCOMPARE(r.natives.log, lines({"place 7 0,0 1440x1040", "front 7"}));
    r.clock.advance(399ms);
    // Lets anything already due resume, so the next check would catch a wait shorter than 400 ms.
    QVERIFY(zp::test::runUntilIdle());
    QVERIFY(!task.isReady());
    r.clock.advance(1ms);
    QTRY_VERIFY(task.isReady());
    // The second round places the window again but does not raise it, hence three entries and not
    // four.
    QCOMPARE(r.natives.log.size(), 3);
    QCOMPARE(r.natives.log.last(), QStringLiteral("place 7 0,0 1440x1040"));
}

void TestExamWindow::placeBesideUsesTheShrunkWorkAreaWhenDocked()
{
    Rig r;
    // With the strip docked the work area is already 1440 wide, and the neighbour takes all of it.
    // Splitting it again would take off another 360 and leave 1080.
    r.natives.workWhileDocked = QRectF(0, 0, 1440, 1040);
    WindowManagerExamWindow &exam = r.exam();
    run(exam.enterHud());
    r.natives.log.clear();
    QCoro::Task<> task = exam.placeBeside(7);
    // The free area is read again after the wait: Windows may have moved the taskbar meanwhile.
    r.natives.workWhileDocked = QRectF(0, 0, 1440, 1000);
    r.clock.advance(400ms);
    QTRY_VERIFY(task.isReady());
    QCOMPARE(r.natives.log, lines({"place 7 0,0 1440x1040", "front 7", "place 7 0,0 1440x1000"}));
}

void TestExamWindow::placeBesideDoesNothingWithoutPanel()
{
    Rig r;
    r.natives.own = 0;
    WindowManagerExamWindow &exam = r.exam();
    run(exam.placeBeside(7)); // never entered
    run(exam.enterHud());     // the fallback panel
    run(exam.placeBeside(7));
    QVERIFY(r.natives.log.isEmpty());
    QCOMPARE(r.clock.activeTimers(), 0);
}

void TestExamWindow::exitHudRestoresInOrder()
{
    Rig r;
    r.window.rect = QRectF(10, 10, 900, 600); // too small: centred default instead
    WindowManagerExamWindow &exam = r.exam();
    run(exam.enterHud());
    r.window.log.clear();
    r.natives.log.clear();
    run(exam.exitHud());
    QCOMPARE(r.natives.log, lines({"undock 42"}));
    // The 960x640 minimum replaces the panel's 300x400 before the bounds are set, and focus comes
    // last. The saved 900x600 is below that minimum, so the default is centred in 1920x1040.
    QCOMPARE(r.window.log,
             lines({"onTop off", "preventClose off", "minimizable on", "resizable on",
                    "titleBarHidden off", "min 960x640", "bounds 320,120 1280x800", "focus"}));
    QVERIFY(!exam.docked());
    QVERIFY(!exam.layout().has_value());
}

void TestExamWindow::exitHudGivesUpTheNativeStrip_data()
{
    QTest::addColumn<bool>("dockGranted");
    QTest::addColumn<bool>("hasMonitor");
    QTest::addColumn<QStringList>("natives");
    // Both strips were made topmost natively; the window layer's flag cannot clear that.
    QTest::newRow("docked") << true << true << lines({"undock 42"});
    QTest::newRow("placed strip") << false << true << lines({"undock 42"});
    QTest::newRow("fallback panel") << true << false << QStringList();
}

void TestExamWindow::exitHudGivesUpTheNativeStrip()
{
    QFETCH(bool, dockGranted);
    QFETCH(bool, hasMonitor);
    QFETCH(QStringList, natives);
    Rig r;
    r.natives.dockGranted = dockGranted;
    if (!hasMonitor)
        r.natives.monitor.reset();
    WindowManagerExamWindow &exam = r.exam();
    run(exam.enterHud());
    r.natives.log.clear();
    run(exam.exitHud());
    QCOMPARE(r.natives.log, natives);
    QVERIFY(r.window.log.contains(QStringLiteral("onTop off")));
}

void TestExamWindow::exitHudWithoutEnterGivesTheDefault()
{
    Rig r;
    WindowManagerExamWindow &exam = r.exam();
    run(exam.exitHud());
    QVERIFY(r.natives.log.isEmpty());
    // Nothing is saved and no work area is known, so the default size lands at the origin.
    QCOMPARE(r.window.rect, QRectF(0, 0, 1280, 800));
}

void TestExamWindow::redrawsAfterExit()
{
    Rig r;
    WindowManagerExamWindow &exam = r.exam();
    run(exam.enterHud());
    run(exam.exitHud());
    r.window.log.clear();
    r.clock.advance(249ms);
    QVERIFY(r.window.log.isEmpty());
    r.clock.advance(1ms);
    // Each round makes the window one pixel wider and sets it back, so the size changes twice and
    // the bounds end as they were.
    const QStringList round = lines({"bounds 100,80 1001x700", "bounds 100,80 1000x700"});
    QCOMPARE(r.window.log, round);
    // The second round is due 1200 ms after the first, 1450 ms after the exit. The 10 s that
    // follow prove there is no third.
    r.clock.advance(1199ms);
    QCOMPARE(r.window.log.size(), 2);
    r.clock.advance(1ms);
    QCOMPARE(r.window.log, round + round);
    r.clock.advance(10s);
    QCOMPARE(r.window.log.size(), 4);
}

void TestExamWindow::redrawsSkippedWhileMinimised()
{
    Rig r;
    WindowManagerExamWindow &exam = r.exam();
    run(exam.enterHud());
    r.window.minimized = true;
    run(exam.exitHud());
    r.window.log.clear();
    r.clock.advance(5s);
    QVERIFY(r.window.log.isEmpty());
}

void TestExamWindow::redrawsStopWhenAPanelIsEnteredAgain()
{
    Rig r;
    r.natives.dockGranted = false; // a placed strip: not docked, so only the panel state tells
    WindowManagerExamWindow &exam = r.exam();
    run(exam.enterHud());
    run(exam.exitHud());
    // 300 ms is past the round at 250 ms and before the one at 1450 ms, so the second is still to
    // come when the panel is entered again.
    r.clock.advance(300ms); // first round done
    run(exam.enterHud());
    r.window.log.clear();
    r.clock.advance(5s);
    QVERIFY(r.window.log.isEmpty());
}

void TestExamWindow::secondDockOfARegisteredWindowIsPlacedInstead()
{
    Rig r;
    r.natives.docked = true; // still registered from an earlier panel
    WindowManagerExamWindow &exam = r.exam();
    run(exam.enterHud());
    QVERIFY(!exam.docked());
    QCOMPARE(r.natives.log.last(), QStringLiteral("place 42 1440,0 480x1040 topmost"));
}

QTEST_MAIN(TestExamWindow)
#include "test_exam_window.moc"
