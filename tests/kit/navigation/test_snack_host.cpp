/*
 * Checks SnackHost's queue of bars: how long a bar shows, what closes it, which one follows and
 * where it sits in the window. The host is given a FakeClock, so tests step through the seconds
 * with advance(). The closed signal carries a bar's id and the reason it ended, and a QSignalSpy
 * reads both back.
 */
#include "fake_clock.h"
#include "kit/navigation/snack_host.h"
#include "kit/widgets/plain_label.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zp;

using namespace std::chrono_literals;

// Lets the spy keep the reason in a QVariant and value<SnackClosedReason>() take it out again.
Q_DECLARE_METATYPE(SnackClosedReason)

class TestSnackHost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_clock = std::make_unique<zp::test::FakeClock>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_host = new SnackHost(m_window.get(), *m_clock);
        m_window->show();
    }
    void cleanup()
    {
        // The window and the host in it go before the clock that the host was given.
        m_window.reset();
        m_clock.reset();
    }

    void closesAfterItsDurationUnlessPersistent_data()
    {
        QTest::addColumn<bool>("persist");
        QTest::newRow("ordinary bar") << false;
        QTest::newRow("persistent bar") << true;
    }
    void closesAfterItsDurationUnlessPersistent()
    {
        QFETCH(bool, persist);
        QSignalSpy closed(m_host, &SnackHost::closed);
        const quint64 id = m_host->show(QStringLiteral("Saved"), {}, {}, 12s, persist);
        // One millisecond short of the 12 s asked for, so the next step pins the close to the
        // exact moment.
        m_clock->advance(11999ms);
        QVERIFY(m_host->isShowing());
        m_clock->advance(1ms);
        QCOMPARE(m_host->isShowing(), persist);
        if (!persist) {
            QCOMPARE(closed.count(), 1);
            QCOMPARE(closed[0][0].value<quint64>(), id);
            QCOMPARE(closed[0][1].value<SnackClosedReason>(), SnackClosedReason::timeout);
            return;
        }
        // Ten minutes on, a persistent bar is still there; it takes the close button to end it.
        m_clock->advance(600s);
        QVERIFY(m_host->isShowing());
        // Parts of the bar are found by object name, so a renamed part makes these tests fail.
        auto *dismiss = m_window->findChild<QPushButton *>(QStringLiteral("snack-close"));
        QVERIFY(dismiss);
        QTest::mouseClick(dismiss, Qt::LeftButton);
        QVERIFY(!m_host->isShowing());
        QCOMPARE(closed[0][1].value<SnackClosedReason>(), SnackClosedReason::dismissed);
    }

    void actionRunsAndClosesTheBar()
    {
        int runs = 0;
        QSignalSpy closed(m_host, &SnackHost::closed);
        // Persistent, so a timeout cannot be what closes this bar.
        m_host->show(
            QStringLiteral("Graded"), QStringLiteral("View result"), [&] { ++runs; }, 12s, true);
        auto *action = m_window->findChild<QPushButton *>(QStringLiteral("snack-action"));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("View result"));
        QTest::mouseClick(action, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QVERIFY(!m_host->isShowing());
        QCOMPARE(closed[0][1].value<SnackClosedReason>(), SnackClosedReason::action);
    }

    void laterBarsWaitTheirTurn()
    {
        m_host->show(QStringLiteral("first"), {}, {}, 4s, true);
        // Gives no duration; the default is 4 s, as the steps of 3999 ms and 1 ms below rely on.
        m_host->show(QStringLiteral("second"));
        QCOMPARE(m_host->currentText(), QStringLiteral("first"));
        QCOMPARE(m_host->waiting(), 1);
        m_host->hideCurrent();
        QCOMPARE(m_host->currentText(), QStringLiteral("second"));
        // The next bar's own time starts when it shows.
        m_clock->advance(3999ms);
        QVERIFY(m_host->isShowing());
        m_clock->advance(1ms);
        QVERIFY(!m_host->isShowing());

        m_host->show(QStringLiteral("a"));
        m_host->show(QStringLiteral("b"));
        // Drops the waiting bar as well, so "b" must not move up when "a" goes.
        m_host->clear();
        QVERIFY(!m_host->isShowing());
        QCOMPARE(m_host->waiting(), 0);
    }

    void barFloatsAtTheBottom()
    {
        m_host->show(QStringLiteral("<b>not bold</b> & plain"));
        auto *text = m_window->findChild<PlainLabel *>(QStringLiteral("snack-text"));
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("<b>not bold</b> & plain"));
        // 15 px stay free at each side and 10 below: 800 - 30 = 770 and 600 - 10 = 590, then 1000
        // - 30 = 970 and 700 - 10 = 690 after the resize. QRect::bottom() is one less than top
        // plus height, hence the + 1.
        QCOMPARE(m_host->geometry().left(), 15);
        QCOMPARE(m_host->geometry().width(), 770);
        QCOMPARE(m_host->geometry().bottom() + 1, 590);
        m_window->resize(1000, 700);
        QCOMPARE(m_host->geometry().width(), 970);
        QCOMPARE(m_host->geometry().bottom() + 1, 690);
    }

private:
    std::unique_ptr<zp::test::FakeClock> m_clock;
    std::unique_ptr<QWidget> m_window;
    SnackHost *m_host = nullptr;
};

QTEST_MAIN(TestSnackHost)
#include "test_snack_host.moc"
