/*
 * Drives AttemptTracker against a test backend whose server answers and clock are set by each
 * test. An attempt enters the map through track or trackId; while one is still processing, a timer
 * polls it every 3 seconds of fake time, and the answers update the map that the provider
 * publishes. An answer must be scripted before the clock is advanced to the tick that asks for it.
 * Advancing the clock only sends the request, so results are awaited with the QTRY macros, which
 * run the event loop.
 */
#include "api_fixture.h"
#include "data/attempt_tracker.h"
#include "data/viewed_attempt.h"
#include "task_outcome.h"

#include <QSignalSpy>
#include <QTest>

using namespace zp;

using namespace std::chrono_literals;
using zp::test::ApiBackend;
using zp::test::attempt;
using zp::test::attemptJson;
using zp::test::practicalBackend;
using zp::test::start;

namespace {

QString path(qint64 id)
{
    return QStringLiteral("/practical-attempts/%1").arg(id);
}

QString statusOf(const TrackedAttempts &map, qint64 id)
{
    // An id that is not in the map gives a text that is no status, so a comparison fails with a
    // readable value and a listener can record the step from no entry to a first one.
    const TrackedAttempt *entry = map.find(id);
    return entry ? entry->attempt.status : QStringLiteral("<none>");
}

// Ways in which the poll of the first of two attempts can go wrong in passOutcomes; the other
// attempt is answered properly.
enum class PollFailure { notFound, serverError, offline, unparsable };

} // namespace

// QFETCH carries the enum in a QVariant, which needs this. The macro specialises a Qt template and
// so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(PollFailure)

class TestAttemptTracker : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiBackend> m_b;

    AttemptTracker &tracker() { return m_b->c().read(attemptTrackerProvider.notifier()); }
    // Returns a copy, so a map kept in a test stays as it was while the tracker goes on. A pointer
    // from find on the returned temporary lasts only to the end of the full expression.
    TrackedAttempts map() { return m_b->c().read(attemptTrackerProvider); }
    void answer(qint64 id, const char *status, const QString &hold = {})
    {
        // With a hold tag the server keeps the answer back until release is called with the same
        // tag. The default leaves the tag empty and the answer goes out at once.
        dev::Response r = dev::Response::json(attemptJson(id, status));
        r.holdTag = hold;
        m_b->server.script("GET", path(id), r);
    }

private Q_SLOTS:
    void init()
    {
        // Turns every logged warning into a failure. Qt forgets the pattern after each test
        // function, so it is set again here.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_b = std::make_unique<ApiBackend>(practicalBackend());
        // Graded over the tracker's polls, not the backend's minute of paced stages.
        m_b->store.instantGrading = true;
        // Signing in comes before any tracking, because a change of token empties the map.
        QVERIFY(m_b->signIn());
    }
    void cleanup() { m_b.reset(); }

    void trackingAFinalAttemptStartsNoTimer()
    {
        tracker().track(attempt(5, "completed"), QStringLiteral("Set A"));
        QCOMPARE(statusOf(map(), 5), QStringLiteral("completed"));
        QCOMPARE(map().find(5)->title, QStringLiteral("Set A"));
        // The fake clock stands still unless a test advances it, so the two times can be compared
        // exactly.
        QCOMPARE(map().find(5)->seenAt, m_b->clock.now());
        QVERIFY(!tracker().isPolling());
        QCOMPARE(m_b->clock.activeTimers(), 0);
        // Ten seconds would cover three ticks of a 3 s timer, at 3, 6 and 9; nothing may have been
        // sent.
        m_b->clock.advance(10s);
        QCOMPARE(m_b->inFlight(), 0);
    }

    // The seeded backend grades a re-evaluated attempt on its second poll.
    void processingAttemptIsPolledUntilGraded()
    {
        ApiClient::Request again;
        again.method = "POST";
        again.path = QStringLiteral("/practical-attempts/41/re-evaluate");
        // The request goes straight through the client, not the tracker. The backend now holds
        // attempt 41 as processing, but the tracker learns of it only from the track call below.
        auto answered = start(m_b->api().fetchJson(again));
        QTRY_VERIFY(answered->done);
        QVERIFY(answered->value);
        const auto submitted = std::make_optional(PracticalAttempt::fromJson(*answered->value));
        QCOMPARE(submitted->status, QStringLiteral("processing"));

        QList<std::pair<QString, QString>> transitions;
        m_b->c().listen(attemptTrackerProvider, this,
                        [&](const TrackedAttempts &prev, const TrackedAttempts &next) {
                            transitions.append({statusOf(prev, 41), statusOf(next, 41)});
                        });
        tracker().track(*submitted, QStringLiteral("Word basics"));
        QVERIFY(tracker().isPolling());

        // The first request goes out one interval after the start, not before.
        m_b->clock.advance(2999ms);
        QCOMPARE(m_b->inFlight(), 0);
        m_b->clock.advance(1ms);
        QCOMPARE(m_b->inFlight(), 1);
        QTRY_COMPARE(m_b->requests(path(41)), 1);
        QTRY_COMPARE(transitions.size(), 2);
        QCOMPARE(statusOf(map(), 41), QStringLiteral("processing"));
        QCOMPARE(map().find(41)->seenAt, m_b->clock.now());
        QVERIFY(tracker().isPolling());

        m_b->clock.advance(3s);
        QTRY_COMPARE(statusOf(map(), 41), QStringLiteral("completed"));
        QCOMPARE(map().find(41)->title, QStringLiteral("Word basics"));
        QCOMPARE(transitions.constLast(),
                 std::make_pair(QStringLiteral("processing"), QStringLiteral("completed")));
        QVERIFY(!tracker().isPolling());
        QCOMPARE(m_b->clock.activeTimers(), 0);

        m_b->clock.advance(9s);
        QCOMPARE(m_b->inFlight(), 0);
        // Two polls in all, at 3 s and 6 s. The 9 s advanced after the grading add none, because
        // the timer stopped with the last processing attempt.
        QCOMPARE(m_b->requests(path(41)), 2);
    }

    // One pass at a time: ticks inside a slow pass do nothing, each answer shows at once, and
    // the next pass waits for the first tick after the slow one ended.
    void slowPassSkipsTicksAndPublishesEachAnswer()
    {
        // The timer starts with this call at t = 0 and its ticks stay at 3, 6 and 9, however long
        // a pass takes. Entries are asked one after another in map order, so 1 is answered before
        // the request for 2 goes out.
        tracker().track(attempt(1, "processing"));
        tracker().track(attempt(2, "processing"));
        answer(1, "completed");
        answer(2, "processing", QStringLiteral("slow"));

        m_b->clock.advance(3s);
        QTRY_COMPARE(statusOf(map(), 1), QStringLiteral("completed"));
        // The held request for 2 shows that the pass is still running while the result of 1 can
        // already be read.
        QTRY_COMPARE(m_b->server.heldCount(QStringLiteral("slow")), 1);
        QCOMPARE(statusOf(map(), 2), QStringLiteral("processing"));

        m_b->clock.advance(3s); // t = 6: skipped
        // The one request is the held one from t = 3. Had the tick at t = 6 started a second pass,
        // there would be two.
        QCOMPARE(m_b->inFlight(), 1);

        m_b->server.release(QStringLiteral("slow"));
        QTRY_COMPARE(m_b->inFlight(), 0);
        QTRY_COMPARE(m_b->requests(path(2)), 1);
        QVERIFY(tracker().isPolling()); // 2 is still processing

        answer(2, "failed");
        m_b->clock.advance(2999ms); // t = 8.999
        QCOMPARE(m_b->inFlight(), 0);
        m_b->clock.advance(1ms); // t = 9: the next pass, for 2 only
        QCOMPARE(m_b->inFlight(), 1);
        QTRY_COMPARE(statusOf(map(), 2), QStringLiteral("failed"));
        // Attempt 1 was final after the first pass, so the second pass left it out.
        QCOMPARE(m_b->requests(path(1)), 1);
        QVERIFY(!tracker().isPolling());
    }

    void passOutcomes_data()
    {
        QTest::addColumn<PollFailure>("failure");
        QTest::addColumn<bool>("firstKept");
        QTest::addColumn<bool>("laterPolled");
        // Only a 404 says that the attempt is gone. After a 5xx or a lost connection the entry
        // stays for a later tick, and the pass goes on to the next entry.
        QTest::newRow("404 drops the entry") << PollFailure::notFound << false << true;
        QTest::newRow("5xx keeps it") << PollFailure::serverError << true << true;
        QTest::newRow("offline keeps it") << PollFailure::offline << true << true;
        QTest::newRow("unparsable answer ends the pass")
            << PollFailure::unparsable << true << false;
    }
    void passOutcomes()
    {
        QFETCH(PollFailure, failure);
        QFETCH(bool, firstKept);
        QFETCH(bool, laterPolled);

        tracker().track(attempt(1, "processing"), QStringLiteral("One"));
        tracker().track(attempt(2, "processing"));
        // Copied before the pass, so that the comparison at the end covers the whole entry, title
        // and seenAt included, and not just its status.
        const TrackedAttempts::Entry before = map().entry(1);
        switch (failure) {
        case PollFailure::notFound:
            m_b->server.script("GET", path(1), dev::Response::error(404, QStringLiteral("No")));
            break;
        case PollFailure::serverError:
            m_b->server.script("GET", path(1), dev::Response::error(503, QStringLiteral("Busy")));
            break;
        case PollFailure::offline: {
            dev::Response r;
            // The server closes the connection without any HTTP answer, so the client sees a
            // network failure and no status code.
            r.closeWithoutAnswer = true;
            m_b->server.script("GET", path(1), r, 2);
            break;
        }
        case PollFailure::unparsable:
            // The status is a success but the object has no attempt fields. Reading it fails with
            // something other than an ApiException, which ends the pass before attempt 2 is asked.
            m_b->server.script("GET", path(1), dev::Response::json(Json::object()));
            break;
        }
        answer(2, "completed");

        m_b->clock.advance(3s);
        QTRY_COMPARE(m_b->inFlight(), 0);
        // Between the two requests of a pass there can be a moment with nothing in flight, so the
        // wait above may end too early. Waiting for the result of 2 closes that gap.
        if (laterPolled)
            QTRY_COMPARE(statusOf(map(), 2), QStringLiteral("completed"));
        QTRY_COMPARE(m_b->inFlight(), 0);
        QCOMPARE(m_b->requests(path(2)), laterPolled ? 1 : 0);
        QCOMPARE(map().contains(1), firstKept);
        if (firstKept)
            QCOMPARE(map().entry(1), before); // untouched, still processing
        // Attempt 1 alone decides this. After the 404 it is gone and 2 is completed, so the timer
        // stops; in the other rows 1 is still processing and keeps it running.
        QCOMPARE(tracker().isPolling(), firstKept);
        if (!laterPolled)
            QCOMPARE(statusOf(map(), 2), QStringLiteral("processing"));
    }

    void trackIdFetchesOnlyWhenNeeded_data()
    {
        QTest::addColumn<QString>("stored"); // "" = nothing stored
        QTest::addColumn<bool>("fetches");
        QTest::newRow("nothing stored") << QString() << true;
        QTest::newRow("stored processing") << QStringLiteral("processing") << true;
        QTest::newRow("stored completed") << QStringLiteral("completed") << false;
        QTest::newRow("stored failed") << QStringLiteral("failed") << false;
    }
    // trackId asks the server when the id is unknown or its stored status is not final. The server
    // would answer "completed" in every row, so a stored "failed" that stays "failed" shows that
    // the stored entry was used.
    void trackIdFetchesOnlyWhenNeeded()
    {
        QFETCH(QString, stored);
        QFETCH(bool, fetches);
        if (!stored.isEmpty())
            tracker().track(attempt(8, stored.toUtf8().constData()), QStringLiteral("Kept"));
        answer(8, "completed");

        auto result = start(tracker().trackId(8));
        // Checked before the event loop runs again: trackId has sent its request by the time the
        // call first suspends.
        QCOMPARE(m_b->inFlight(), fetches ? 1 : 0);
        QTRY_VERIFY(result->done);
        QVERIFY(!result->error);
        // The value is an optional error text, so nullopt means success, both with and without a
        // request.
        QCOMPARE(*result->value, std::nullopt);
        QCOMPARE(m_b->requests(path(8)), fetches ? 1 : 0);
        QCOMPARE(statusOf(map(), 8), fetches ? QStringLiteral("completed") : stored);
        QCOMPARE(map().find(8)->title, stored.isEmpty() ? QString() : QStringLiteral("Kept"));
        QVERIFY(!tracker().isPolling());
    }

    void trackIdOfAProcessingAttemptStartsPolling()
    {
        answer(9, "processing");
        auto result = start(tracker().trackId(9, QStringLiteral("Excel")));
        QTRY_VERIFY(result->done);
        QCOMPARE(map().find(9)->title, QStringLiteral("Excel"));
        QVERIFY(tracker().isPolling());
    }

    void emptyTitleKeepsTheStoredOne()
    {
        tracker().track(attempt(3, "processing"), QStringLiteral("Typing set"));
        tracker().track(attempt(4, "processing"));
        // Tracking 3 again without a title must neither blank the title nor move the entry behind
        // 4.
        tracker().track(attempt(3, "processing"));
        QCOMPARE(map().find(3)->title, QStringLiteral("Typing set"));
        QCOMPARE(map().ids(), (QList<qint64>{3, 4})); // an update keeps the entry's place

        answer(3, "processing");
        auto result = start(tracker().trackId(3));
        QTRY_VERIFY(result->done);
        QCOMPARE(map().find(3)->title, QStringLiteral("Typing set"));
        QCOMPARE(map().ids(), (QList<qint64>{3, 4}));
    }

    void trackIdFailures()
    {
        tracker().track(attempt(6, "processing"), QStringLiteral("Six"));
        const TrackedAttempts before = map();
        m_b->server.script("GET", path(6), dev::Response::error(503, QStringLiteral("Busy now")));
        auto failed = start(tracker().trackId(6));
        QTRY_VERIFY(failed->done);
        // A server error comes back as the message to show, not as an exception, and the map is
        // left untouched.
        QCOMPARE(*failed->value, std::optional<QString>(QStringLiteral("Busy now")));
        QVERIFY(map() == before);

        // Anything but an ApiException reaches the caller.
        m_b->server.script("GET", path(6), dev::Response::json(Json::object()));
        auto broken = start(tracker().trackId(6));
        QTRY_VERIFY(broken->done);
        QVERIFY(broken->error);
        QVERIFY(map() == before);
    }

    void entryWatchersHearOnlyOfTheirEntry()
    {
        tracker().track(attempt(1, "processing"));
        int changes = 0;
        m_b->c().listen(
            trackedAttempt(1), this,
            [&](const TrackedAttempts::Entry &, const TrackedAttempts::Entry &) { ++changes; });
        // Both calls change the map, but the watcher of entry 1 compares only its own entry and
        // stays silent.
        tracker().track(attempt(2, "processing"));
        tracker().track(attempt(2, "completed"));
        QCOMPARE(changes, 0);
        tracker().track(attempt(1, "completed"));
        QCOMPARE(changes, 1);
    }

    void answerIsStoredUnderTheAskedId()
    {
        tracker().track(attempt(10, "processing"));
        // The answer names id 11 although 10 was asked for. Storing it under 11 would leave 10
        // processing and polled for ever.
        m_b->server.script("GET", path(10), dev::Response::json(attemptJson(11, "completed")));
        m_b->clock.advance(3s);
        QTRY_COMPARE(statusOf(map(), 10), QStringLiteral("completed"));
        QCOMPARE(map().ids(), QList<qint64>{10});
        QVERIFY(!tracker().isPolling());
    }

    void tokenChangeEmptiesTheMapAndStopsTheTimer_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("sign-out") << true;
        QTest::newRow("another user") << false;
    }
    void tokenChangeEmptiesTheMapAndStopsTheTimer()
    {
        QFETCH(bool, signOut);
        tracker().track(attempt(1, "processing"));
        tracker().track(attempt(2, "completed"));
        QVERIFY(tracker().isPolling());
        // The second row signs in as another user with no sign-out in between, so the map must
        // follow the token and not just the signed-out state.
        QVERIFY(signOut ? m_b->signOut()
                        : m_b->signIn(zp::test::kAdminPhone, zp::test::kAdminCode));
        QVERIFY(map().isEmpty());
        QVERIFY(!tracker().isPolling());
        QTRY_COMPARE(m_b->inFlight(), 0);
        QCOMPARE(m_b->clock.activeTimers(), 0);
        m_b->clock.advance(6s);
        QCOMPARE(m_b->inFlight(), 0);
    }

    void newNameOrConsentKeepsTheMap()
    {
        tracker().track(attempt(1, "processing"));
        // Both calls replace the user's data but keep the token, so tracking goes on.
        QVERIFY(m_b->rename(QStringLiteral("Sita Devi Sharma")));
        QVERIFY(m_b->acceptConsent());
        QVERIFY(map().contains(1));
        QVERIFY(tracker().isPolling());
    }

    void lateAnswersOfAnEndedSessionAreDropped_data()
    {
        QTest::addColumn<bool>("fromPoll");
        QTest::newRow("poll pass") << true;
        QTest::newRow("trackId") << false;
    }
    void lateAnswersOfAnEndedSessionAreDropped()
    {
        QFETCH(bool, fromPoll);
        answer(1, "completed", QStringLiteral("late"));
        // Stays null in the poll row, where no caller waits for a result.
        std::shared_ptr<zp::test::Outcome<std::optional<QString>>> result;
        if (fromPoll) {
            tracker().track(attempt(1, "processing"));
            m_b->clock.advance(3s);
        } else {
            result = start(tracker().trackId(1));
        }
        QTRY_COMPARE(m_b->server.heldCount(QStringLiteral("late")), 1);

        QVERIFY(m_b->signIn(zp::test::kAdminPhone, zp::test::kAdminCode));
        QVERIFY(map().isEmpty());
        // The new session polls on its own while the old request still waits.
        tracker().track(attempt(2, "processing"));
        answer(2, "processing");
        m_b->clock.advance(3s);
        // One is the held request of the old session, the other the new session's first poll. An
        // unfinished old pass must not make the new session skip its ticks.
        QCOMPARE(m_b->inFlight(), 2);

        m_b->server.release(QStringLiteral("late"));
        QTRY_COMPARE(m_b->inFlight(), 0);
        if (result) {
            QTRY_VERIFY(result->done);
            // The dropped trackId ends like a success, without an error text for a session that is
            // gone.
            QCOMPARE(*result->value, std::nullopt);
        }
        QCOMPARE(map().ids(), QList<qint64>{2});
        QVERIFY(tracker().isPolling());
    }

    void destroyingTheContainerMidPassIsSafe()
    {
        tracker().track(attempt(1, "processing"));
        answer(1, "completed", QStringLiteral("held"));
        m_b->clock.advance(3s);
        QTRY_COMPARE(m_b->server.heldCount(QStringLiteral("held")), 1);
        // The container goes while the poll still waits for its answer, so the release below finds
        // no tracker to update.
        m_b->container.reset();
        m_b->server.release(QStringLiteral("held"));
    }

    void viewedAttemptClearsOnlyItsOwnId()
    {
        ViewedAttempt viewed;
        QSignalSpy changed(&viewed, &ViewedAttempt::changed);
        QCOMPARE(viewed.id(), std::nullopt);
        viewed.set(5);
        viewed.set(7); // a newer attempt screen over the first
        viewed.clearIf(5);
        QCOMPARE(viewed.id(), std::optional<qint64>(7));
        viewed.clearIf(7);
        QCOMPARE(viewed.id(), std::nullopt);
        // One signal each for set(5), set(7) and clearIf(7). clearIf(5) finds 7 stored and changes
        // nothing, so it sends none.
        QCOMPARE(changed.size(), 3);
        QVERIFY(&currentlyViewedAttempt() == &currentlyViewedAttempt());
    }
};

QTEST_GUILESS_MAIN(TestAttemptTracker)
#include "test_attempt_tracker.moc"
