// The marks a result shows wherever it is shown: a score's colour, and a task's time against
// its target.
#include "ui/score_color.h"
#include "ui/task_time_chip.h"

#include "kit/theme.h"
#include "kit/widgets/plain_label.h"

#include <QApplication>
#include <QTest>

#include <limits>

using namespace zp;

// Table-driven tests: Qt Test calls a slot's _data partner first, then the slot once for each row
// added there. Column names must match the QFETCH names, and a column's type must be the very type
// fetched.
class TestResultMarks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    // Runs before each row, so a Qt warning raised while the row is tested, whatever its text,
    // fails that row.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void scoreColour_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QColor>("colour");
        // Both limits belong to the better colour: 0.75 is green and 0.7499 amber, 0.40 is amber
        // and 0.3999 red.
        QTest::newRow("75 % exactly green") << 0.75 << Palette::green;
        QTest::newRow("74.99 % amber") << 0.7499 << Palette::amber;
        QTest::newRow("40 % exactly amber") << 0.40 << Palette::amber;
        QTest::newRow("39.99 % red") << 0.3999 << Palette::red;
        QTest::newRow("zero red") << 0.0 << Palette::red;
        QTest::newRow("above full green") << 1.4 << Palette::green;
        // NaN compares false with any number, so its colour would depend on how the comparisons
        // are arranged; this row holds it to red.
        QTest::newRow("not a number red")
            << std::numeric_limits<double>::quiet_NaN() << Palette::red;
    }
    void scoreColour()
    {
        QFETCH(double, fraction);
        QFETCH(QColor, colour);
        QCOMPARE(scoreColor(fraction), colour);
    }

    void timeStatusBoundaries_data()
    {
        QTest::addColumn<std::optional<qint64>>("seconds");
        QTest::addColumn<std::optional<qint64>>("target");
        QTest::addColumn<TimeStatus>("status");
        using O = std::optional<qint64>;
        // The two limits close differently: 110 of 100 is exactly 1.1 times the target and still
        // on time, while 150, exactly 1.5 times, is already far over.
        QTest::newRow("110 of 100 on time") << O(110) << O(100) << TimeStatus::onTime;
        QTest::newRow("111 of 100 over") << O(111) << O(100) << TimeStatus::over;
        QTest::newRow("149 of 100 over") << O(149) << O(100) << TimeStatus::over;
        QTest::newRow("150 of 100 far over") << O(150) << O(100) << TimeStatus::farOver;
        // A zero target gives no ratio to judge by, so even 1000 s counts as on time, just as it
        // does without a target.
        QTest::newRow("target 0 on time") << O(1000) << O(0) << TimeStatus::onTime;
        QTest::newRow("no target on time") << O(1000) << O() << TimeStatus::onTime;
        QTest::newRow("no duration on time") << O() << O(10) << TimeStatus::onTime;
    }
    void timeStatusBoundaries()
    {
        QFETCH(std::optional<qint64>, seconds);
        QFETCH(std::optional<qint64>, target);
        QFETCH(TimeStatus, status);
        QCOMPARE(timeStatus(seconds, target), status);
    }

    void timeChip_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<std::optional<qint64>>("target");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TimeStatus>("status");
        // 150 s is 2.5 times the target, hence far over, and the excess of 150 - 60 = 90 s reads
        // 01:30.
        QTest::newRow("far over") << qint64(150) << std::optional<qint64>(60)
                                  << "02:30 (target 01:00) · 01:30 over" << TimeStatus::farOver;
        QTest::newRow("over") << qint64(70) << std::optional<qint64>(60)
                              << "01:10 (target 01:00) · 00:10 over" << TimeStatus::over;
        // Unlike a missing target, a target of zero is still printed, but with no excess after it.
        QTest::newRow("target 0 still shown") << qint64(75) << std::optional<qint64>(0)
                                              << "01:15 (target 00:00)" << TimeStatus::onTime;
        QTest::newRow("no target")
            << qint64(75) << std::optional<qint64>() << "01:15" << TimeStatus::onTime;
    }
    void timeChip()
    {
        QFETCH(qint64, seconds);
        QFETCH(std::optional<qint64>, target);
        QFETCH(QString, text);
        QFETCH(TimeStatus, status);
        TaskTimeChip chip(seconds, target);
        QCOMPARE(chip.text(), text);
        QCOMPARE(chip.status(), status);
        auto *label = chip.findChild<PlainLabel *>(QStringLiteral("task-time-text"));
        const QColor expected = status == TimeStatus::farOver ? Palette::redSoft
                                : status == TimeStatus::over  ? Palette::amber
                                                              : Palette::muted;
        QCOMPARE(label->color(), expected);
        // Compares two truths, so it fails both when a late time is not DemiBold and when an
        // on-time one is.
        QCOMPARE(label->font().weight() == QFont::DemiBold, status != TimeStatus::onTime);
    }
};

QTEST_MAIN(TestResultMarks)
#include "test_result_marks.moc"
