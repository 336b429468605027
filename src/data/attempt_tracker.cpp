/*
 * Keeps a map of practical attempts and polls the server for those still processing. Attempts
 * enter through track() or trackId(), and each change replaces the whole map by a new one through
 * setState. The timer runs only while something is processing: each tick starts a poll() pass,
 * which stores the answers and then lets syncTimer() decide whether to go on. A session number,
 * raised on every build and disposal, lets a coroutine that wakes from a wait see that its answer
 * belongs to the past.
 */
#include "data/attempt_tracker.h"

#include "core/async.h"
#include "data/api_exception.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcTracker, "zp.attempts")

#include <stdexcept>

namespace zp {

// The one test for "not final yet"; any other status, even an unfamiliar one, ends the polling of
// that attempt.
bool isProcessing(const PracticalAttempt &attempt)
{
    return attempt.status == QStringLiteral("processing");
}

// A linear search, giving -1 for an id that is not held.
qsizetype TrackedAttempts::indexOf(qint64 id) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).first == id)
            return i;
    }
    return -1;
}

// An id that is not held gives a null entry, so callers must test it before use.
TrackedAttempts::Entry TrackedAttempts::entry(qint64 id) const
{
    const qsizetype at = indexOf(id);
    return at < 0 ? Entry() : m_entries.at(at).second;
}

QList<qint64> TrackedAttempts::ids() const
{
    QList<qint64> out;
    out.reserve(m_entries.size());
    for (const auto &[id, entry] : m_entries)
        out.append(id);
    return out;
}

// Returns a copied list of ids, so poll() can walk it while the map is being replaced.
QList<qint64> TrackedAttempts::processingIds() const
{
    QList<qint64> out;
    for (const auto &[id, entry] : m_entries) {
        if (isProcessing(entry->attempt))
            out.append(id);
    }
    return out;
}

// Leaves this map untouched and returns a changed copy; the other entries are shared by pointer,
// not copied. A known id keeps its place: with 3, 7 and 9 held, storing 7 again leaves the order
// as it was, while a new id goes last.
TrackedAttempts TrackedAttempts::with(qint64 id, TrackedAttempt entry) const
{
    TrackedAttempts next = *this;
    auto shared = std::make_shared<const TrackedAttempt>(std::move(entry));
    const qsizetype at = indexOf(id);
    if (at < 0)
        next.m_entries.append({id, std::move(shared)});
    else
        next.m_entries[at].second = std::move(shared);
    return next;
}

// Removing an id that is not held simply returns an equal map.
TrackedAttempts TrackedAttempts::without(qint64 id) const
{
    TrackedAttempts next = *this;
    const qsizetype at = indexOf(id);
    if (at >= 0)
        next.m_entries.removeAt(at);
    return next;
}

AttemptTracker::AttemptTracker() = default;
AttemptTracker::~AttemptTracker() = default;

// Starts a session with an empty map. The values read here through watch are kept in members for
// put() and syncTimer().
AttemptTracker::State AttemptTracker::build(Ref &ref)
{
    (void)ref.watch(tokenProvider);
    m_now = ref.watch(attemptTrackerClockProvider);
    m_interval = ref.watch(attemptPollIntervalProvider);
    Clock *clock = ref.watch(clockProvider);
    // The timer is made anew only for another clock. Its signal is connected in the same branch,
    // so a rebuild on the same clock does not connect it twice and double each tick.
    if (clock != m_timerClock || !m_timer) {
        m_timer = clock->createTimer();
        m_timerClock = clock;
        connect(m_timer.get(), &Timer::timeout, this, &AttemptTracker::tick);
    }
    // Raised here and again on disposal: a request sent in session 4 finds 5 after the disposal
    // and 6 after the next build, and is dropped either way.
    ++m_session;
    ref.onDispose([this] {
        // The timer object stays (it may be the one whose tick led here); only its run ends.
        if (m_timer)
            m_timer->stop();
        // Cleared here because a pass that finds its session over returns without touching the
        // flag; otherwise the next session could never poll.
        m_passUnderWay = false;
        ++m_session;
    });
    return {};
}

bool AttemptTracker::isPolling() const
{
    return m_timer && m_timer->isActive();
}

QString AttemptTracker::storedTitle(qint64 id) const
{
    const TrackedAttempt *entry = state().find(id);
    return entry ? entry->title : QString();
}

// Replaces the entry and stamps it with the time of storing. It does not touch the timer, so
// callers run syncTimer() afterwards.
void AttemptTracker::put(qint64 id, const PracticalAttempt &attempt, const QString &title)
{
    setState(state().with(id, TrackedAttempt{attempt, m_now(), title}));
}

void AttemptTracker::syncTimer()
{
    if (!m_timer)
        return;
    const bool processing = state().anyProcessing();
    // A timer already running is left alone, so tracking one more attempt does not put off the
    // next tick.
    if (processing && !m_timer->isActive()) {
        m_timer->setSingleShot(false);
        m_timer->start(m_interval);
    } else if (!processing && m_timer->isActive()) {
        m_timer->stop();
    }
}

// An empty title means "not given" and keeps the one already stored.
void AttemptTracker::track(const PracticalAttempt &attempt, const QString &title)
{
    put(attempt.id, attempt, title.isEmpty() ? storedTitle(attempt.id) : title);
    syncTimer();
}

// Fetches one attempt and stores it. The result is a text only on failure; nullopt covers success,
// an attempt already final and a session that ended meanwhile, so it does not prove the attempt is
// in the map.
QCoro::Task<std::optional<QString>> AttemptTracker::trackId(qint64 id, QString title)
{
    if (const TrackedAttempt *known = state().find(id); known && !isProcessing(known->attempt))
        co_return std::nullopt; // a final state is never fetched again
    // Both are taken before the wait: the number to notice a new session, the QPointer to notice
    // that the tracker itself is gone.
    const quint64 session = m_session;
    QPointer<AttemptTracker> self(this);
    ApiClient *api = ref().read(apiClientProvider).get();
    std::optional<PracticalAttempt> answer;
    std::optional<QString> failure;
    try {
        answer = co_await api->attempt(id);
    } catch (const ApiException &e) {
        // Only noted, not returned yet, so that a failure from an ended session is dropped by the
        // same check as an answer. Other exceptions pass on to the caller.
        failure = e.message();
    }
    // An answer for a session that has since ended must not enter the new one's map.
    if (!self || self->m_session != session)
        co_return std::nullopt;
    if (failure)
        co_return failure;
    // The title as stored now: another call may have given one meanwhile.
    put(id, *answer, title.isEmpty() ? storedTitle(id) : title);
    syncTimer();
    co_return std::nullopt;
}

void AttemptTracker::tick()
{
    zp::startDetached(poll(), lcTracker(), "attempt poll");
}

// One pass over the processing attempts, asking for them one after another.
QCoro::Task<> AttemptTracker::poll()
{
    // A pass may outlast the interval; the tick that falls into it does nothing, so requests do
    // not pile up.
    if (m_passUnderWay)
        co_return;
    m_passUnderWay = true;
    const quint64 session = m_session;
    QPointer<AttemptTracker> self(this);
    QPointer<ApiClient> api;
    QList<qint64> ids;
    try {
        api = ref().read(apiClientProvider).get();
        ids = state().processingIds();
    } catch (const std::exception &e) {
        // With no ids the loop is skipped, and the flag is still cleared at the end.
        qCWarning(lcTracker, "The attempt poll could not start: %s", e.what());
        ids.clear();
    }
    for (const qint64 id : ids) {
        if (!api)
            break;
        std::optional<PracticalAttempt> answer;
        bool gone = false;
        bool stop = false;
        try {
            answer = co_await api->attempt(id);
        } catch (const ApiException &e) {
            // Only a 404 drops the attempt. Other API failures, being offline included, leave the
            // entry as it is for the next pass.
            gone = e.statusCode() == 404;
        } catch (...) {
            stop = true; // e.g. an answer that does not parse: the rest wait for the next pass
        }
        // Checked after every wait, before any member is used. The pass flag is left alone on this
        // way out, as it may by now belong to a new session's pass.
        if (!self || self->m_session != session)
            co_return; // the session ended while waiting; its pass is over
        if (stop)
            break;
        // Storing can run listeners, and one that throws must not keep the remaining ids from
        // being polled or the flag from being cleared.
        try {
            if (answer)
                put(id, *answer, storedTitle(id));
            else if (gone)
                setState(state().without(id));
        } catch (const std::exception &e) {
            qCWarning(lcTracker, "A listener of the attempt tracker threw: %s", e.what());
        }
    }
    // Reached after a full pass and after either break. If the last processing attempt has just
    // become final, syncTimer() stops the timer here.
    m_passUnderWay = false;
    syncTimer();
}

// Makes sure the attempt is tracked, then returns the tracker's copy of it.
[[nodiscard]] QCoro::Task<PracticalAttempt> loadTrackedAttempt(Ref ref, AttemptToTrack attempt)
{
    AttemptTracker &tracker = ref.read(attemptTrackerProvider.notifier());
    // A failure comes back as text only, so the exception thrown from it has the message but no
    // status or code.
    const std::optional<QString> failure = co_await tracker.trackId(attempt.id, attempt.title);
    if (failure)
        throw ApiException(*failure);
    // Read anew: the tracker may have been rebuilt meanwhile (a stale ref throws, and the
    // container drops the answer of a build it no longer holds).
    const TrackedAttempts held = ref.read(attemptTrackerProvider);
    const TrackedAttempt *entry = held.find(attempt.id);
    // Possible even without a failure, since trackId also returns nullopt when its session ended
    // during the wait.
    if (!entry)
        throw std::runtime_error("the session ended before the attempt was stored");
    co_return entry->attempt;
}

} // namespace zp
