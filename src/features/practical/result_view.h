#pragma once

#include "data/practical_records.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace zp {

// "MAJOR" and "major" both give "Major".
[[nodiscard]] QString titleCaseWord(const QString &word);

// The outcome of a marked attempt: score, time, late tasks, feedback, subtasks, errors.
class PracticalResultView final : public QWidget {
    Q_OBJECT
public:
    PracticalResultView(const PracticalAttempt &attempt, const QString &title,
                        std::optional<qint64> timeLimitSeconds, QWidget *parent = nullptr);
};

} // namespace zp
