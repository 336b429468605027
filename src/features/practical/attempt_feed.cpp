#include "features/practical/attempt_feed.h"

#include "state/container.h"

namespace zp {

AttemptScreen *makeAttemptScreen(const QWidget *context, qint64 attemptId, QString title,
                                 std::optional<qint64> timeLimitSeconds)
{
    return new AttemptScreen(Container::of(context), attemptId, std::move(title), timeLimitSeconds);
}

} // namespace zp
