#pragma once

#include "data/practical_records.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace zp {

// The order is relied on: later means further along.
enum class StepStatus { pending, active, done };

struct TaskCheck {
    ProgressTask task;
    StepStatus status = StepStatus::pending;
};

struct GradingStep {
    QString label;
    StepStatus status = StepStatus::pending;
    std::optional<QString> detail;
    std::vector<TaskCheck> checks;
};

// What the grading display shows for one fetched attempt, eased by the time since the fetch.
struct GradingView {
    double percent = 0.0; // 0..99, not rounded
    QString headline;
    std::vector<GradingStep> steps; // always six, in display order
};

// 0.35 of the time taken, kept within 40..600 s.
[[nodiscard]] double expectedGradingSeconds(qint64 timeTakenSeconds);
// The task under check after `seconds` of an expected `expectedSeconds`, paced by weight.
[[nodiscard]] int pacedTaskIndex(const QList<ProgressTask> &tasks, double seconds,
                                 double expectedSeconds);
[[nodiscard]] QString checkingPhrase(const QString &category);
// sinceFetch is never negative (callers clamp it).
[[nodiscard]] GradingView
buildGradingView(const PracticalAttempt &attempt,
                 std::chrono::milliseconds sinceFetch = std::chrono::milliseconds::zero());

} // namespace zp
