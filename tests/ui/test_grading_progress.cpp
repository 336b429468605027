#include "ui/grading_progress.h"

#include <QTest>

#include <cmath>

using namespace zp;

using namespace std::chrono_literals;

namespace {

ProgressTask task(const QString &id, double points,
                  const QString &category = QStringLiteral("word"))
{
    ProgressTask t;
    t.id = id;
    t.title = QStringLiteral("Task ") + id;
    t.category = category;
    t.maxPoints = points;
    return t;
}

PracticalAttempt attempt(std::optional<AttemptProgress> progress, qint64 timeTaken = 1200)
{
    PracticalAttempt a;
    a.id = 7;
    a.status = QStringLiteral("processing");
    a.timeTakenSeconds = timeTaken;
    a.progress = std::move(progress);
    return a;
}

AttemptProgress progress(const QString &stage, qint64 percent, qint64 next, qint64 stageElapsed,
                         QList<ProgressTask> tasks = {}, QStringList recheck = {})
{
    AttemptProgress p;
    p.stage = stage;
    p.percent = percent;
    p.nextPercent = next;
    p.stageElapsedSeconds = stageElapsed;
    p.tasks = std::move(tasks);
    p.recheck = std::move(recheck);
    return p;
}

QList<ProgressTask> threeTasks()
{
    return {task(QStringLiteral("a"), 10), task(QStringLiteral("b"), 5),
            task(QStringLiteral("c"), 5)};
}

// "pdaaa": one letter per step (p pending, a active, d done).
QString statuses(const GradingView &view)
{
    QString out;
    for (const GradingStep &step : view.steps)
        out += step.status == StepStatus::done ? u'd'
                                               : (step.status == StepStatus::active ? u'a' : u'p');
    return out;
}

QString checkStatuses(const GradingStep &step)
{
    QString out;
    for (const TaskCheck &check : step.checks)
        out += check.status == StepStatus::done
                   ? u'd'
                   : (check.status == StepStatus::active ? u'a' : u'p');
    return out;
}

} // namespace

class TestGradingProgress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void expectedSeconds_data()
    {
        QTest::addColumn<qint64>("taken");
        QTest::addColumn<double>("expected");
        QTest::newRow("short test floors at 40") << qint64(60) << 40.0;
        QTest::newRow("just below the floor") << qint64(114) << 40.0;
        QTest::newRow("worked example") << qint64(1200) << 420.0;
        QTest::newRow("long test caps at 600") << qint64(1800) << 600.0;
        QTest::newRow("zero") << qint64(0) << 40.0;
    }
    void expectedSeconds()
    {
        QFETCH(qint64, taken);
        QFETCH(double, expected);
        QCOMPARE(expectedGradingSeconds(taken), expected);
    }

    void pacedIndex_data()
    {
        QTest::addColumn<QList<ProgressTask>>("tasks");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("index");
        QTest::newRow("empty list") << QList<ProgressTask>{} << 100.0 << 420.0 << 0;
        QTest::newRow("s=120: first") << threeTasks() << 120.0 << 420.0 << 0;
        QTest::newRow("s=300: second") << threeTasks() << 300.0 << 420.0 << 1;
        QTest::newRow("s=407.4: last") << threeTasks() << 407.4 << 420.0 << 2;
        QTest::newRow("long past: last") << threeTasks() << 5000.0 << 420.0 << 2;
        QTest::newRow("negative time: first") << threeTasks() << -10.0 << 420.0 << 0;
        // f*W exactly on the boundary 10 belongs to the next task.
        QTest::newRow("boundary goes to next") << threeTasks() << 210.0 << 420.0 << 1;
        QTest::newRow("zero and missing points weigh 1")
            << QList<ProgressTask>{task(QStringLiteral("a"), 0), task(QStringLiteral("b"), 0)}
            << 21.0 << 40.0 << 1;
        // The last task holds less than 3 % of the weight: it is never reached.
        QTest::newRow("tiny last task never reached")
            << QList<ProgressTask>{task(QStringLiteral("a"), 98), task(QStringLiteral("b"), 1)}
            << 1e6 << 40.0 << 0;
        QTest::newRow("not a number: last") << threeTasks() << std::nan("") << 420.0 << 2;
    }
    void pacedIndex()
    {
        QFETCH(QList<ProgressTask>, tasks);
        QFETCH(double, seconds);
        QFETCH(double, expected);
        QFETCH(int, index);
        QCOMPARE(pacedTaskIndex(tasks, seconds, expected), index);
    }

    void phrases_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("word") << "word"
                              << "Checking formatting in Word";
        QTest::newRow("excel") << "excel"
                               << "Checking formulas and cells in Excel";
        QTest::newRow("powerpoint") << "powerpoint"
                                    << "Checking slides in PowerPoint";
        QTest::newRow("windows") << "windows"
                                 << "Checking the Windows steps";
        QTest::newRow("other") << "access"
                               << "Checking your work";
        QTest::newRow("case matters") << "Word"
                                      << "Checking your work";
    }
    void phrases()
    {
        QFETCH(QString, category);
        QFETCH(QString, phrase);
        QCOMPARE(checkingPhrase(category), phrase);
    }

    void view_data()
    {
        QTest::addColumn<PracticalAttempt>("input");
        QTest::addColumn<qint64>("sinceFetchMs");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("step4Rows");
        QTest::addColumn<QString>("step5Rows");
        QTest::addColumn<QString>("step5Detail"); // "-" for none

        QTest::newRow("no progress")
            << attempt(std::nullopt) << qint64(5000) << 2.0 << "Waiting for a free examiner"
            << "dapppp"
            << ""
            << ""
            << "Only if some marks were lost";
        QTest::newRow("unknown stage: reported percent, no easing")
            << attempt(progress(QStringLiteral("thinking"), 37, 80, 500)) << qint64(9000) << 37.0
            << "Waiting for a free examiner"
            << "dapppp"
            << ""
            << ""
            << "Only if some marks were lost";
        QTest::newRow("queued percent over 100 shows 99")
            << attempt(progress(QStringLiteral("queued"), 120, 99, 0)) << qint64(0) << 99.0
            << "Waiting for a free examiner"
            << "dapppp"
            << ""
            << ""
            << "Only if some marks were lost";
        QTest::newRow("negative percent shows 0")
            << attempt(progress(QStringLiteral("queued"), -5, 10, 0)) << qint64(0) << 0.0
            << "Waiting for a free examiner"
            << "dapppp"
            << ""
            << ""
            << "Only if some marks were lost";
        QTest::newRow("uploading at its start")
            << attempt(progress(QStringLiteral("uploading"), 5, 20, 0)) << qint64(0) << 5.0
            << "Sending your recording"
            << "dapppp"
            << ""
            << ""
            << "Only if some marks were lost";
        QTest::newRow("preparing")
            << attempt(progress(QStringLiteral("preparing"), 20, 30, 0, threeTasks())) << qint64(0)
            << 20.0 << "Preparing the video"
            << "ddappp"
            << "ppp"
            << ""
            << "Only if some marks were lost";
        QTest::newRow("worked example")
            << attempt(progress(QStringLiteral("grading"), 20, 80, 60, threeTasks()))
            << qint64(1500) << 20.0 + 60.0 * 0.95 * (1.0 - std::exp(-61.5 / 140.0))
            << "Checking task 1 of 3"
            << "dddapp"
            << "app"
            << ""
            << "Only if some marks were lost";
        QTest::newRow("grading at s=300")
            << attempt(progress(QStringLiteral("grading"), 20, 80, 300, threeTasks())) << qint64(0)
            << 20.0 + 60.0 * 0.95 * (1.0 - std::exp(-300.0 / 140.0)) << "Checking task 2 of 3"
            << "dddapp"
            << "dap"
            << ""
            << "Only if some marks were lost";
        QTest::newRow("grading without tasks")
            << attempt(progress(QStringLiteral("grading"), 40, 40, 10)) << qint64(0) << 40.0
            << "Checking your work"
            << "dddapp"
            << ""
            << ""
            << "Only if some marks were lost";
        QTest::newRow("next below percent eases downward")
            << attempt(progress(QStringLiteral("scoring"), 90, 60, 6)) << qint64(0)
            << 90.0 - 30.0 * 0.95 * (1.0 - std::exp(-1.0)) << "Calculating your score"
            << "ddddda"
            << ""
            << ""
            << "No task needed a second look";
        QTest::newRow("rechecking one task")
            << attempt(progress(QStringLiteral("rechecking"), 70, 85, 0, threeTasks(),
                                {QStringLiteral("c"), QStringLiteral("zz")}))
            << qint64(0) << 70.0 << "Taking a second look at 1 task"
            << "ddddap"
            << "ddd"
            << "a"
            << "-";
        QTest::newRow("rechecking unknown ids only")
            << attempt(progress(QStringLiteral("rechecking"), 70, 85, 0, threeTasks(),
                                {QStringLiteral("zz")}))
            << qint64(0) << 70.0 << "Taking a second look at some tasks"
            << "ddddap"
            << "ddd"
            << ""
            << "-";
        QTest::newRow("scoring after two rechecks keep task order")
            << attempt(progress(QStringLiteral("scoring"), 95, 95, 0, threeTasks(),
                                {QStringLiteral("c"), QStringLiteral("a")}))
            << qint64(0) << 95.0 << "Calculating your score"
            << "ddddda"
            << "ddd"
            << "dd"
            << "Looked again at 2 tasks";
        QTest::newRow("scoring after one recheck")
            << attempt(progress(QStringLiteral("scoring"), 95, 95, 0, threeTasks(),
                                {QStringLiteral("b")}))
            << qint64(0) << 95.0 << "Calculating your score"
            << "ddddda"
            << "ddd"
            << "d"
            << "Looked again at 1 task";
    }
    void view()
    {
        QFETCH(PracticalAttempt, input);
        QFETCH(qint64, sinceFetchMs);
        QFETCH(double, percent);
        QFETCH(QString, headline);
        QFETCH(QString, steps);
        QFETCH(QString, step4Rows);
        QFETCH(QString, step5Rows);
        QFETCH(QString, step5Detail);

        const GradingView v = buildGradingView(input, std::chrono::milliseconds(sinceFetchMs));
        QCOMPARE(v.steps.size(), size_t(6));
        QVERIFY2(std::abs(v.percent - percent) < 1e-9,
                 qPrintable(QString::number(v.percent, 'f', 6)));
        QCOMPARE(v.headline, headline);
        QCOMPARE(statuses(v), steps);
        QCOMPARE(checkStatuses(v.steps[3]), step4Rows);
        QCOMPARE(checkStatuses(v.steps[4]), step5Rows);
        QCOMPARE(v.steps[4].detail.value_or(QStringLiteral("-")), step5Detail);
        QCOMPARE(v.steps[0].status, StepStatus::done);
        QVERIFY(v.steps[5].status != StepStatus::done);
        const bool queued = v.headline == QLatin1String("Waiting for a free examiner");
        QCOMPARE(v.steps[1].detail.has_value(), queued);
        if (queued)
            QCOMPARE(*v.steps[1].detail, QStringLiteral("Waiting for a free examiner…"));
    }

    void labels()
    {
        const GradingView v = buildGradingView(attempt(std::nullopt));
        QStringList labels;
        for (const GradingStep &step : v.steps)
            labels << step.label;
        QCOMPARE(labels,
                 (QStringList{QStringLiteral("Recording received"),
                              QStringLiteral("Sending your recording to our system"),
                              QStringLiteral("Preparing the video"),
                              QStringLiteral("Checking each task against the marking rubric"),
                              QStringLiteral("Taking a second look at tasks that lost marks"),
                              QStringLiteral("Calculating your score")}));
    }

    void worked_example_rounds_to_40()
    {
        const GradingView v = buildGradingView(
            attempt(progress(QStringLiteral("grading"), 20, 80, 60, threeTasks())), 1500ms);
        QCOMPARE(std::lround(v.percent), 40L);
    }

    void sinceFetch_truncates_to_milliseconds()
    {
        // 0 ms since the fetch eases by the stage's own seconds alone.
        const auto a = attempt(progress(QStringLiteral("uploading"), 0, 100, 25));
        QVERIFY(std::abs(buildGradingView(a).percent - 95.0 * (1.0 - std::exp(-1.0))) < 1e-9);
    }
};

QTEST_GUILESS_MAIN(TestGradingProgress)
#include "test_grading_progress.moc"
