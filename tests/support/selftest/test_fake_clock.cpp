#include "fake_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace zp;

using namespace std::chrono_literals;
using zp::test::FakeClock;

class TestFakeClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void firesInTimeOrderAtTheirOwnTimes()
    {
        FakeClock clock;
        auto slow = clock.createTimer();
        auto fast = clock.createTimer();
        QList<std::pair<char, qint64>> fired;
        connect(slow.get(), &Timer::timeout, this, [&] {
            fired.append({'s', clock.monotonicMs()});
        });
        connect(fast.get(), &Timer::timeout, this, [&] {
            fired.append({'f', clock.monotonicMs()});
        });
        slow->setSingleShot(true);
        slow->start(250ms);
        fast->start(100ms);
        clock.advance(300ms);
        const QList<std::pair<char, qint64>> expected{
            {'f', 100}, {'f', 200}, {'s', 250}, {'f', 300}};
        QCOMPARE(fired, expected);
        QVERIFY(!slow->isActive());
        QCOMPARE(clock.activeTimers(), 1);
    }

    void timerStoppedInsideAnotherTimeoutDoesNotFire()
    {
        FakeClock clock;
        auto first = clock.createTimer();
        auto second = clock.createTimer();
        connect(first.get(), &Timer::timeout, this, [&] { second->stop(); });
        QSignalSpy spy(second.get(), &Timer::timeout);
        first->start(10ms);
        second->start(20ms);
        clock.advance(50ms);
        QCOMPARE(spy.count(), 0);
    }

    void wallTimeFollowsTheMonotonicTime()
    {
        FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)));
        clock.advance(1500ms);
        QCOMPARE(clock.now(), QDateTime(QDate(2026, 3, 2), QTime(0, 0, 0, 500)));
    }
};

QTEST_GUILESS_MAIN(TestFakeClock)
#include "test_fake_clock.moc"
