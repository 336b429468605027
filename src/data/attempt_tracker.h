#pragma once

#include "core/clock.h"
#include "data/practical_records.h"
#include "data/providers.h"
#include "state/state.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zp {

// The latest answer of the backend for one attempt, when it was stored and the set's title.
struct TrackedAttempt {
    PracticalAttempt attempt;
    QDateTime seenAt;
    QString title; // "" when unknown
};

// Attempt id -> entry, in insertion order (an update keeps the entry's place). Immutable: every
// change gives a new map. Entries are shared and never changed, so two maps are equal exactly
// when they hold the same entries, and a watcher of one entry can compare by identity.
class TrackedAttempts final {
public:
    using Entry = std::shared_ptr<const TrackedAttempt>;

    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    [[nodiscard]] bool contains(qint64 id) const { return indexOf(id) >= 0; }
    // Null when there is no entry for the id.
    [[nodiscard]] Entry entry(qint64 id) const;
    [[nodiscard]] const TrackedAttempt *find(qint64 id) const { return entry(id).get(); }
    [[nodiscard]] QList<qint64> ids() const;
    // Ids whose attempt is still being marked, in map order.
    [[nodiscard]] QList<qint64> processingIds() const;
    [[nodiscard]] bool anyProcessing() const { return !processingIds().isEmpty(); }

    [[nodiscard]] TrackedAttempts with(qint64 id, TrackedAttempt entry) const;
    [[nodiscard]] TrackedAttempts without(qint64 id) const;

    [[nodiscard]] const QList<std::pair<qint64, Entry>> &entries() const { return m_entries; }

    friend bool operator==(const TrackedAttempts &a, const TrackedAttempts &b)
    {
        return a.m_entries == b.m_entries;
    }

private:
    [[nodiscard]] qsizetype indexOf(qint64 id) const;
    QList<std::pair<qint64, Entry>> m_entries;
};

[[nodiscard]] bool isProcessing(const PracticalAttempt &attempt);

inline const Provider<std::chrono::milliseconds> attemptPollIntervalProvider{
    [](Ref &) { return std::chrono::milliseconds(std::chrono::seconds(3)); }};

using TrackerClock = std::function<QDateTime()>;
inline const Provider<TrackerClock> attemptTrackerClockProvider{[](Ref &ref) {
    Clock *clock = ref.watch(clockProvider);
    return TrackerClock([clock] { return clock->now(); });
}};

// Keeps the latest state of every attempt submitted or opened in this session and, while any is
// being marked, asks the backend for it again on every tick of the poll interval. Emptied on
// every change of the signed-in token.
class AttemptTracker final : public QObject, public Notifier<TrackedAttempts> {
    Q_OBJECT
public:
    AttemptTracker();
    ~AttemptTracker() override;

    State build(Ref &ref) override;

    // Stores an attempt a screen already holds; an empty title keeps the stored one.
    void track(const PracticalAttempt &attempt, const QString &title = {});
    // Makes sure the tracker holds the attempt, fetching it unless a final state is stored.
    // Gives the ApiException's message when the fetch failed; other errors reach the caller.
    [[nodiscard]] QCoro::Task<std::optional<QString>> trackId(qint64 id, QString title = {});

    // Whether the poll timer runs.
    [[nodiscard]] bool isPolling() const;

private:
    void put(qint64 id, const PracticalAttempt &attempt, const QString &title);
    void syncTimer();
    void tick();
    [[nodiscard]] QCoro::Task<> poll();
    [[nodiscard]] QString storedTitle(qint64 id) const;

    std::unique_ptr<Timer> m_timer;
    Clock *m_timerClock = nullptr;
    std::chrono::milliseconds m_interval{3000};
    TrackerClock m_now;
    bool m_passUnderWay = false;
    // Bumped on every rebuild (token change) so an answer for the old session is dropped.
    quint64 m_session = 0;
};

inline const NotifierProvider<AttemptTracker> attemptTrackerProvider;

// The entry of one attempt, for watchers that should rebuild only when it changes.
[[nodiscard]] inline auto trackedAttempt(qint64 id)
{
    return attemptTrackerProvider.select(
        [id](const TrackedAttempts &map) { return map.entry(id); });
}

// An attempt a screen asks the tracker for, with the set's title to keep beside it ("" keeps the
// stored one).
struct AttemptToTrack {
    qint64 id = 0;
    QString title;

    friend bool operator==(const AttemptToTrack &, const AttemptToTrack &) = default;
};
[[nodiscard]] inline size_t qHash(const AttemptToTrack &a, size_t seed = 0)
{
    return qHashMulti(seed, a.id, a.title);
}

// Makes sure the tracker holds the attempt (AttemptTracker::trackId) and gives what it then holds;
// a failed fetch is the error, an ApiException with the failure's message. What follows (polls,
// a re-grade) arrives through the tracker's entry, trackedAttempt(id); invalidate to try again.
[[nodiscard]] QCoro::Task<PracticalAttempt> loadTrackedAttempt(Ref ref, AttemptToTrack attempt);
inline const Family<FutureProvider<PracticalAttempt>, AttemptToTrack> trackedAttemptLoadProvider{
    &loadTrackedAttempt};

} // namespace zp
