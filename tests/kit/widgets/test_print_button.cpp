/*
 * Clicks a print button in a shown window and checks both outcomes: the built page reaches the
 * show function under its file name, or the exception thrown there appears in a snack. One of two
 * coroutines stands in for the show function, one recording into g_shown, the other throwing;
 * printFinished marks the moment when the results can be read.
 */
#include "fake_clock.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "kit/widgets/print_button.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace zp;

namespace {

QStringList g_shown;

QCoro::Task<void> recordingShow(QString fileName, QString html)
{
    g_shown << fileName << html;
    co_return;
}

QCoro::Task<void> failingShow(QString, QString)
{
    throw std::runtime_error("No space left on device");
    // Never reached, but a co_return makes this a coroutine: the exception is then carried by the
    // task to whoever awaits it instead of leaving the call itself.
    co_return;
}

} // namespace

class TestPrintButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        g_shown.clear();
    }

    void printsOrShowsTheFailure_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("snack");
        QTest::newRow("written and opened") << false << QString();
        QTest::newRow("printer throws")
            << true << QStringLiteral("Could not open the paper: No space left on device");
    }
    void printsOrShowsTheFailure()
    {
        QFETCH(bool, fails);
        QFETCH(QString, snack);
        // Declared before the window, so the window and the snack host it owns are destroyed while
        // the clock still exists.
        zp::test::FakeClock clock;
        QWidget window;
        window.resize(600, 400);
        auto *snacks = new SnackHost(&window, clock);
        int builds = 0;
        auto *button = new PrintButton(
            QStringLiteral("Practical set 3"),
            [&builds] {
                ++builds;
                return QStringLiteral("<html>paper</html>");
            },
            QStringLiteral("Print paper"),
            fails ? PrintButton::ShowPaper(failingShow) : PrintButton::ShowPaper(recordingShow),
            &window);
        QCOMPARE(button->objectName(), QStringLiteral("print-paper"));
        QCOMPARE(button->variant(), AppButtonVariant::outline);
        QCOMPARE(button->iconName(), QStringLiteral("print_outlined"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Set up before the click, so a print that finishes within the click is counted too.
        QSignalSpy finished(button, &PrintButton::printFinished);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), !fails);
        QCOMPARE(builds, 1);
        // Never disabled or busy while the paper is written.
        QVERIFY(button->isEnabled());
        QVERIFY(!button->isBusy());
        if (fails) {
            QVERIFY(snacks->isShowing());
            QCOMPARE(snacks->currentText(), snack);
        } else {
            QVERIFY(!snacks->isShowing());
            // Exact equality also rules out a second print, which would add two more entries.
            QCOMPARE(g_shown, (QStringList{QStringLiteral("Practical set 3"),
                                           QStringLiteral("<html>paper</html>")}));
        }
    }
};

QTEST_MAIN(TestPrintButton)
#include "test_print_button.moc"
