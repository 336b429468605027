/*
 * Builds a parentless attempt screen on the heap, so the caller must hand it to an owner.
 */
#include "features/practical/attempt_feed.h"

namespace zp {

AttemptScreen *makeAttemptScreen(const QWidget *context, qint64 attemptId, QString title,
                                 std::optional<qint64> timeLimitSeconds)
{
    return new AttemptScreen(context, attemptId, std::move(title), timeLimitSeconds);
}

} // namespace zp
