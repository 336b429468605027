#include "features/practical/attempt_feed.h"

#include "data/api_client.h"
#include "data/attempt_tracker.h"
#include "data/providers.h"
#include "data/viewed_attempt.h"
#include "state/container.h"

TrackerAttemptFeed::TrackerAttemptFeed(zp::state::Container &container, qint64 attemptId,
                                       QObject *parent)
    : AttemptFeed(parent), m_container(container)
{
    // Only this attempt's entry: polls of other attempts leave the screen alone.
    m_container.listen(
        trackedAttempt(attemptId), this,
        [this, attemptId](const auto &, const auto &) { Q_EMIT entryChanged(attemptId); });
}

std::optional<AttemptSnapshot> TrackerAttemptFeed::entry(qint64 id) const
{
    const TrackedAttempts map = m_container.read(attemptTrackerProvider);
    const TrackedAttempts::Entry found = map.entry(id);
    if (!found)
        return std::nullopt;
    return AttemptSnapshot{found->attempt, found->seenAt};
}

QDateTime TrackerAttemptFeed::now() const
{
    const TrackerClock clock = m_container.read(attemptTrackerClockProvider);
    return clock();
}

QCoro::Task<std::optional<QString>> TrackerAttemptFeed::trackId(qint64 id, QString title)
{
    AttemptTracker &tracker = m_container.read(attemptTrackerProvider.notifier());
    co_return co_await tracker.trackId(id, std::move(title));
}

void TrackerAttemptFeed::track(const PracticalAttempt &attempt, const QString &title)
{
    m_container.read(attemptTrackerProvider.notifier()).track(attempt, title);
}

QCoro::Task<PracticalAttempt> TrackerAttemptFeed::reEvaluate(qint64 id)
{
    const std::shared_ptr<ApiClient> api = m_container.read(apiClientProvider);
    co_return co_await api->reEvaluate(id);
}

std::optional<qint64> TrackerAttemptFeed::viewedAttempt() const
{
    return currentlyViewedAttempt().id();
}

void TrackerAttemptFeed::setViewedAttempt(std::optional<qint64> id)
{
    ViewedAttempt &viewed = currentlyViewedAttempt();
    if (id)
        viewed.set(*id);
    else if (const std::optional<qint64> current = viewed.id())
        viewed.clearIf(*current);
}

AttemptScreen *makeAttemptScreen(const QWidget *context, qint64 attemptId, QString title,
                                 std::optional<qint64> timeLimitSeconds)
{
    zp::state::Container &container = zp::state::Container::of(context);
    // The feed lives inside the screen and goes after it.
    auto *feed = new TrackerAttemptFeed(container, attemptId);
    Clock *clock = container.read(clockProvider);
    auto *screen = new AttemptScreen(attemptId, std::move(title), timeLimitSeconds, *feed, *clock);
    feed->setParent(screen);
    return screen;
}
