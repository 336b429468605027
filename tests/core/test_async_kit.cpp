/*
 * Checks that a coroutine's failure ends up as a warning in the log instead of escaping, and that
 * widgets taken out of a layout are deleted only later. Small coroutines that fail or finish on
 * cue are handed to the detached or awaited wrappers, and where they suspend, the event loop is
 * run until their effect shows. An expected warning has to be announced before the work starts, as
 * any other warning fails the test.
 */
#include "core/async.h"
#include "kit/widgets/clear_layout.h"

#include "idle.h"
#include "task_outcome.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

using namespace zp;

using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcKitTest, "zp.test.kit")

namespace {

// A delay of 0 throws before any suspension, while the caller is still starting the task; a longer
// one throws from the event loop. The flag is set just before the throw and has to outlive the
// coroutine.
QCoro::Task<void> failAfter(std::chrono::milliseconds delay, bool *reached)
{
    if (delay.count() > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delay);
        co_await timer;
    }
    *reached = true;
    throw std::runtime_error("disk full");
}

QCoro::Task<void> throwOther()
{
    throw 42;
    // Never runs, but makes the function a coroutine: without it the 42 would be thrown at the
    // call itself, before startDetached() had a task.
    co_return;
}

QCoro::Task<int> answerLater(bool *reached)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1ms);
    co_await timer;
    *reached = true;
    co_return 7;
}

} // namespace

class TestAsyncKit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void detachedFailureIsLogged_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("fails before its first suspension") << 0;
        QTest::newRow("fails after a suspension") << 5;
    }
    void detachedFailureIsLogged()
    {
        QFETCH(int, delayMs);
        bool reached = false;
        QTest::ignoreMessage(QtWarningMsg, "saving the draft failed: disk full");
        zp::startDetached(failAfter(std::chrono::milliseconds(delayMs), &reached), lcKitTest(),
                          "saving the draft");
        QTRY_VERIFY(reached);
        // Whatever the failure posted runs now: an exception that escaped would end the run here.
        QVERIFY(zp::test::runUntilIdle());
    }

    void unknownExceptionIsLoggedWithoutReason()
    {
        QTest::ignoreMessage(QtWarningMsg, "closing failed");
        zp::startDetached(throwOther(), lcKitTest(), "closing");
    }

    void detachedTaskWithResultRunsToItsEnd()
    {
        bool reached = false;
        zp::startDetached(answerLater(&reached), lcKitTest(), "answering");
        // The timer cannot fire before the event loop runs, so the task has to be suspended at
        // this point.
        QVERIFY(!reached);
        QTRY_VERIFY(reached);
    }

    void awaitLoggedLetsTheCallerGoOn()
    {
        bool reached = false;
        QTest::ignoreMessage(QtWarningMsg, "moving the window failed: disk full");
        auto outcome = zp::test::start(
            zp::awaitLogged(failAfter(1ms, &reached), lcKitTest(), "moving the window"));
        QTRY_VERIFY(outcome->done);
        QVERIFY(reached);
        // The failure was logged on the inside, so the coroutine that awaits it ends normally.
        QVERIFY(!outcome->error);
    }

    void clearLayoutDefersDeletion()
    {
        QWidget root;
        auto *column = new QVBoxLayout(&root);
        auto *button = new QPushButton(QStringLiteral("Remove"), &root);
        column->addWidget(button);
        auto *row = new QHBoxLayout;
        QPointer<QLabel> nested = new QLabel(QStringLiteral("nested"), &root);
        row->addWidget(nested);
        column->addLayout(row);
        column->addStretch();
        root.show();

        QPointer<QPushButton> guard = button;
        bool handled = false;
        // Clearing from the button's own slot must not delete the button under its feet.
        connect(button, &QPushButton::clicked, &root, [&] {
            zp::clearLayout(column);
            handled = true;
        });
        button->click();
        QVERIFY(handled);
        // Button, nested row and stretch have all left the column at once, while the widgets are
        // only hidden until the event loop deletes them.
        QCOMPARE(column->count(), 0);
        QVERIFY(guard);
        QVERIFY(guard->isHidden());
        QVERIFY(nested && nested->isHidden());
        QTRY_VERIFY(!guard);
        QTRY_VERIFY(!nested);
    }

    void removeFromLayoutDefersDeletion()
    {
        QWidget root;
        auto *column = new QVBoxLayout(&root);
        auto *before = new QLabel(QStringLiteral("before"), &root);
        QPushButton *button = new QPushButton(QStringLiteral("Remove"), &root);
        auto *after = new QLabel(QStringLiteral("after"), &root);
        column->addWidget(before);
        column->addWidget(button);
        column->addWidget(after);
        root.show();

        QPointer<QPushButton> guard = button;
        bool handled = false;
        connect(button, &QPushButton::clicked, &root, [&] {
            zp::removeFromLayout(column, button);
            handled = true;
        });
        guard->click();
        QVERIFY(handled);
        // The call sets the caller's own pointer to null, so from here on only the guard can tell
        // when the widget is deleted.
        QCOMPARE(button, nullptr);
        // Out of the layout at once, so that the next widget can go where it was.
        QCOMPARE(column->count(), 2);
        QCOMPARE(column->indexOf(after), 1);
        QVERIFY(guard);
        QVERIFY(guard->isHidden());
        QTRY_VERIFY(!guard);
        QVERIFY(before->isVisible());

        // A null widget is accepted and leaves the layout as it was.
        QWidget *none = nullptr;
        zp::removeFromLayout(column, none);
        QCOMPARE(column->count(), 2);
    }
};

// QTEST_MAIN creates the QApplication that the widgets in the layout tests need.
QTEST_MAIN(TestAsyncKit)
#include "test_async_kit.moc"
