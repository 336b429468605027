#pragma once

#include "features/practical/attempt_screen.h"

#include <QString>

#include <optional>

class QWidget;

namespace zp {

// The attempt screen as every opener builds it (exam page, history rows, grading notices), on
// the container of `context`.
[[nodiscard]] AttemptScreen *makeAttemptScreen(const QWidget *context, qint64 attemptId,
                                               QString title,
                                               std::optional<qint64> timeLimitSeconds);

} // namespace zp
