/*
 * Works out what the grading display shows from one fetched attempt and the time since the fetch,
 * keeping no state between calls. The stage becomes an index r from 0 to 5, which then picks the
 * pace of the percentage, the status of the steps and the headline. Calling again with a larger
 * sinceFetch moves the display on without new data. Which task is under check is an estimate from
 * time and weight.
 */
#include "ui/grading_progress.h"

#include "core/categories.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zp {

namespace {

// The position here is the r used in both switches and in the byIndex calls below, so a stage
// added or moved means changing those too.
constexpr std::array<const char16_t *, 6> kStages = {u"queued",  u"uploading",  u"preparing",
                                                     u"grading", u"rechecking", u"scoring"};

int stageIndex(const std::optional<AttemptProgress> &progress)
{
    if (!progress)
        return 0;
    for (int i = 0; i < int(kStages.size()); ++i) {
        if (progress->stage == QStringView(kStages[size_t(i)]))
            return i;
    }
    return 0; // a stage this client does not know waits like "queued"
}

// r is the stage reached and q the stage a step stands for: with r at 3, a q of 2 is done, 3 is
// active and 4 is pending.
StepStatus byIndex(int r, int q)
{
    if (r < q)
        return StepStatus::pending;
    return r == q ? StepStatus::active : StepStatus::done;
}

QString tasksCount(qsizetype n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks"));
}

} // namespace

double expectedGradingSeconds(qint64 timeTakenSeconds)
{
    // 1200 s gives 420; 60 s gives 21, raised to 40; 3600 s gives 1260, cut to 600.
    return std::clamp(0.35 * double(timeTakenSeconds), 40.0, 600.0);
}

int pacedTaskIndex(const QList<ProgressTask> &tasks, double seconds, double expectedSeconds)
{
    if (tasks.isEmpty())
        return 0;
    double total = 0.0;
    // Each task weighs at least 1, so one worth no points still gets a share of the time.
    for (const ProgressTask &task : tasks)
        total += std::max(task.maxPoints, 1.0);
    // The cap at 0.97 keeps the point below the total, so the last task stays under check however
    // long grading overruns. expectedSeconds must be above zero; buildGradingView passes at least
    // 40.
    const double share = std::clamp(seconds / expectedSeconds, 0.0, 0.97);
    const double point = share * total;
    double cumulative = 0.0;
    for (int i = 0; i < tasks.size(); ++i) {
        cumulative += std::max(tasks[i].maxPoints, 1.0);
        // With tasks worth 2, 3 and 5 and 40% of the time gone, the point is 4: not below 2, but
        // below 5, so index 1.
        if (point < cumulative)
            return i;
    }
    return int(tasks.size()) - 1;
}

QString checkingPhrase(const QString &category)
{
    return categoryOf(category).checkingPhrase;
}

GradingView buildGradingView(const PracticalAttempt &attempt, std::chrono::milliseconds sinceFetch)
{
    const std::optional<AttemptProgress> &p = attempt.progress;
    const int r = stageIndex(p);
    const double s = double(p ? p->stageElapsedSeconds : 0) + double(sinceFetch.count()) / 1000.0;
    const double expected = expectedGradingSeconds(attempt.timeTakenSeconds);
    // The time constant of the easing, in seconds; left at zero, as when queued, the percentage
    // stands still at base.
    double tau = 0.0;
    switch (r) {
    case 1:
        tau = 25.0;
        break;
    case 2:
        tau = 35.0;
        break;
    case 3:
        tau = expected / 3.0;
        break;
    case 4:
        tau = 70.0;
        break;
    case 5:
        tau = 6.0;
        break;
    default:
        break;
    }
    const double base = p ? double(p->percent) : 2.0;
    const double target = p ? double(p->nextPercent) : 99.0;
    // The curve closes at most 95% of the gap, leaving the rest for the next fetch. From 20
    // towards 40 it shows about 32 when s equals tau and levels off at 39.
    const double value =
        tau == 0.0 ? base : base + (target - base) * 0.95 * (1.0 - std::exp(-s / tau));

    const QList<ProgressTask> tasks = p ? p->tasks : QList<ProgressTask>{};
    const int k = r == 3 ? pacedTaskIndex(tasks, s, expected) : -1;
    QList<ProgressTask> rechecked;
    if (p) {
        // Walking tasks keeps their display order and drops recheck ids that match no task.
        for (const ProgressTask &task : tasks) {
            if (p->recheck.contains(task.id))
                rechecked.append(task);
        }
    }

    GradingView view;
    view.percent = std::clamp(value, 0.0, 99.0);

    view.steps.push_back({QStringLiteral("Recording received"), StepStatus::done, {}, {}});
    // This step covers both queued and uploading, so it is active at r 0 too, where byIndex(r, 1)
    // would say pending.
    view.steps.push_back(
        {QStringLiteral("Sending your recording to our system"),
         r <= 1 ? StepStatus::active : StepStatus::done,
         r == 0 ? std::optional<QString>(QStringLiteral("Waiting for a free examiner…"))
                : std::nullopt,
         {}});
    view.steps.push_back({QStringLiteral("Preparing the video"), byIndex(r, 2), {}, {}});

    GradingStep checking{
        QStringLiteral("Checking each task against the marking rubric"), byIndex(r, 3), {}, {}};
    for (int i = 0; i < tasks.size(); ++i) {
        StepStatus status = StepStatus::done;
        if (r < 3)
            status = StepStatus::pending;
        else if (r == 3)
            status = i < k ? StepStatus::done : (i == k ? StepStatus::active : StepStatus::pending);
        checking.checks.push_back({tasks[i], status});
    }
    view.steps.push_back(std::move(checking));

    GradingStep second{
        QStringLiteral("Taking a second look at tasks that lost marks"), byIndex(r, 4), {}, {}};
    if (r < 4)
        second.detail = QStringLiteral("Only if some marks were lost");
    else if (r == 5)
        second.detail = rechecked.isEmpty()
                            ? QStringLiteral("No task needed a second look")
                            : QStringLiteral("Looked again at ") + tasksCount(rechecked.size());
    if (r >= 4) {
        for (const ProgressTask &task : rechecked)
            second.checks.push_back({task, r == 4 ? StepStatus::active : StepStatus::done});
    }
    view.steps.push_back(std::move(second));
    view.steps.push_back({QStringLiteral("Calculating your score"), byIndex(r, 5), {}, {}});

    switch (r) {
    case 1:
        view.headline = QStringLiteral("Sending your recording");
        break;
    case 2:
        view.headline = QStringLiteral("Preparing the video");
        break;
    case 3:
        // k counts from zero, hence the added 1. With no tasks it is 0 and points at nothing, so
        // the numbers are left out.
        view.headline = tasks.isEmpty()
                            ? QStringLiteral("Checking your work")
                            : QStringLiteral("Checking task %1 of %2").arg(k + 1).arg(tasks.size());
        break;
    case 4:
        view.headline =
            QStringLiteral("Taking a second look at ") +
            (rechecked.isEmpty() ? QStringLiteral("some tasks") : tasksCount(rechecked.size()));
        break;
    case 5:
        view.headline = QStringLiteral("Calculating your score");
        break;
    default:
        view.headline = QStringLiteral("Waiting for a free examiner");
        break;
    }
    return view;
}

} // namespace zp
