/*
 * Checks Navigator's stack of pages, the results its pages complete with and the fade between
 * them. Tests call push(), pop(), remove() and replace(), read the outcome of a page's task
 * through zp::test::start(), and move the fade on with advanceBy() instead of waiting. init()
 * pushes a home page first, so each test starts with a stack of one that pop() refuses to empty.
 */
#include "kit/navigation/global_keys.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/page.h"
#include "manual_animation_driver.h"
#include "task_outcome.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace zp;

using namespace std::chrono_literals;

namespace {
// Refuses to be popped until `allow` is set, and counts how often the navigator reports a refusal
// to it.
class GuardedPage final : public Page {
public:
    bool canPop() const override { return allow; }
    void popRefused() override { ++refused; }
    bool allow = false;
    int refused = 0;
};

// The navigator removes the effect when a fade ends, so a page without one reads as fully opaque.
double opacityOf(QWidget *page)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}
} // namespace

class TestNavigator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_driver = std::make_unique<zp::test::ManualAnimationDriver>();
        m_nav = std::make_unique<Navigator>();
        m_nav->resize(800, 600);
        m_nav->show();
        m_home = new Page;
        (void)m_nav->push(m_home);
    }
    void cleanup()
    {
        // The navigator goes first, so no fade of its own is left when the driver is destroyed.
        m_nav.reset();
        m_driver.reset();
    }

    void pushedPageCompletesWithItsResult_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("popped with a result") << QStringLiteral("pop") << QVariant(42);
        QTest::newRow("removed without asking")
            << QStringLiteral("remove") << QVariant(QStringLiteral("gone"));
        QTest::newRow("replaced") << QStringLiteral("replace")
                                  << QVariant(QStringLiteral("replaced"));
        QTest::newRow("navigator destroyed") << QStringLiteral("destroy") << QVariant();
    }
    void pushedPageCompletesWithItsResult()
    {
        QFETCH(QString, how);
        QFETCH(QVariant, expected);
        QPointer<QWidget> page = new QWidget;
        auto out = zp::test::start(m_nav->push(page));
        // Longer than the 150 ms fade, so the push has settled before the page is taken away.
        m_driver->advanceBy(200ms);
        QVERIFY(!out->value.has_value());
        if (how == QStringLiteral("pop"))
            QVERIFY(m_nav->pop(42));
        else if (how == QStringLiteral("remove"))
            QVERIFY(m_nav->remove(page, QStringLiteral("gone")));
        else if (how == QStringLiteral("replace"))
            (void)m_nav->replace(page, new QWidget, QStringLiteral("replaced"));
        else
            m_nav.reset();
        // The result is due at once, before any time passes for the closing fade. A destroyed
        // navigator gives an invalid QVariant.
        QVERIFY(out->value.has_value());
        QCOMPARE(*out->value, expected);
        m_driver->advanceBy(200ms);
        QTRY_VERIFY(page.isNull()); // pages go when they leave the stack
    }

    void replaceFindsThePageByIdentity()
    {
        auto *b = new QWidget;
        auto *c = new QWidget;
        QPointer<QWidget> oldB = b;
        auto bResult = zp::test::start(m_nav->push(b));
        (void)m_nav->push(c);
        m_driver->advanceBy(200ms);
        auto *d = new QWidget;
        // b lies under c, so it has to be found by its pointer. d takes its place in the middle, c
        // stays on top, and b's task completes with "done".
        auto dResult = zp::test::start(m_nav->replace(b, d, QStringLiteral("done")));

        const QList<QWidget *> expected{m_home, d, c};
        QCOMPARE(m_nav->pages(), expected);
        QCOMPARE(m_nav->top(), c);
        QCOMPARE(*bResult->value, QVariant(QStringLiteral("done")));
        QVERIFY(!d->isVisible()); // under the top page
        QTRY_VERIFY(oldB.isNull());

        QVERIFY(m_nav->pop(7));
        // The page below must show as soon as the pop starts, because the fade uncovers it.
        QVERIFY(d->isVisible());
        m_driver->advanceBy(200ms);
        QCOMPARE(m_nav->top(), d);
        QVERIFY(m_nav->pop());
        QVERIFY(dResult->value.has_value());
    }

    void popAsksThePage()
    {
        auto *guarded = new GuardedPage;
        auto out = zp::test::start(m_nav->push(guarded));
        m_driver->advanceBy(200ms);
        // A refused pop changes neither the stack nor the task. Its 1 is dropped, and the page
        // later completes with the 2 of the pop that succeeds.
        QVERIFY(!m_nav->pop(1));
        QCOMPARE(m_nav->top(), guarded);
        QVERIFY(!out->value.has_value());
        // The page hears of the refusal, so it can ask instead.
        QCOMPARE(guarded->refused, 1);
        guarded->allow = true;
        QVERIFY(m_nav->pop(2));
        QCOMPARE(guarded->refused, 1);
        QCOMPARE(*out->value, QVariant(2));
        // The home page stays.
        QVERIFY(!m_nav->pop());
        QCOMPARE(m_nav->depth(), 1);
    }

    void fadeRunsFor150Milliseconds()
    {
        QSignalSpy finished(m_nav.get(), &Navigator::transitionFinished);
        QPointer<QWidget> page = new QWidget;
        (void)m_nav->push(page);
        m_driver->advanceBy(0ms);
        // With no time gone, the new page is still fully transparent.
        QCOMPARE(opacityOf(page), 0.0);
        QVERIFY(m_home->isVisible()); // the page below stays where it is

        m_driver->advanceBy(75ms);
        const double half = opacityOf(page);
        // Ease-out: well ahead of linear. Qt's timer may let a few real milliseconds in on a
        // loaded machine, so the upper bound only says the fade has not finished.
        QVERIFY2(half > 0.6 && half < 0.95, qPrintable(QString::number(half)));
        // 75 + 65 = 140 ms, so the fade is still running; the last 10 ms bring it to 150 and the
        // signal comes exactly once.
        m_driver->advanceBy(65ms);
        QVERIFY(m_nav->isAnimating());
        QCOMPARE(finished.count(), 0);
        m_driver->advanceBy(10ms);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!m_nav->isAnimating());
        QVERIFY(!page->graphicsEffect());
        QVERIFY(!m_home->isVisible()); // covered

        // Popping runs the same fade backwards.
        QVERIFY(m_nav->pop());
        QVERIFY(m_home->isVisible());
        m_driver->advanceBy(75ms);
        const double back = opacityOf(page);
        // A linear fade would stand at 0.5 here, and an ease-out started afresh from 1 would be
        // lower still. A value above 0.6 shows that the first curve is run from its end.
        QVERIFY2(back > 0.6 && back < 0.85, qPrintable(QString::number(back)));
        m_driver->advanceBy(65ms);
        // The page has to remain until the last step, since it is what is being faded out.
        QVERIFY(page && page->isVisible());
        m_driver->advanceBy(10ms);
        QCOMPARE(finished.count(), 2);
        QVERIFY(!page->isVisible());
        QTRY_VERIFY(page.isNull());
    }

    void popDuringTheFadeTurnsItAround()
    {
        QPointer<QWidget> page = new QWidget;
        (void)m_nav->push(page);
        m_driver->advanceBy(50ms);
        const double reached = opacityOf(page);
        QVERIFY(m_nav->pop());
        m_driver->advanceBy(16ms);
        QVERIFY(opacityOf(page) < reached);
        // 16 + 60 = 76 ms is enough to undo the 50 ms already run, though it is less than a full
        // fade of 150.
        m_driver->advanceBy(60ms);
        QTRY_VERIFY(page.isNull());
        QCOMPARE(m_nav->top(), m_home);
    }

    void globalKeyAndLookup()
    {
        QVERIFY(!navigatorKey().get());
        navigatorKey().set(m_nav.get());
        // Sits in no navigator, so of() can find one only through the global key.
        QWidget stray;
        QCOMPARE(Navigator::of(&stray), m_nav.get());
        auto *inner = new QWidget(m_home);
        QCOMPARE(Navigator::of(inner), m_nav.get());
        m_nav.reset();
        // Destroying the navigator clears the key, so later lookups do not get a dangling pointer.
        QVERIFY(!navigatorKey().get());
    }

private:
    // Declared before m_nav and so destroyed after it, the same order that cleanup() keeps.
    std::unique_ptr<zp::test::ManualAnimationDriver> m_driver;
    std::unique_ptr<Navigator> m_nav;
    Page *m_home = nullptr;
};

QTEST_MAIN(TestNavigator)
#include "test_navigator.moc"
