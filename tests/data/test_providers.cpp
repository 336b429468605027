/*
 * Tests when the per-user data providers send requests, and what happens to them when the session
 * changes or a request fails. Each test builds its own `ApiBackend`, signs in, watches a provider
 * and then compares the server's request log with the provider's state. Answers can be scripted or
 * held back to force failures and late arrivals. The answers come in through the event loop, so
 * the tests wait with the QTRY macros before they check a result or make the next change.
 */
#include "data/providers.h"
#include "provider_refetch.h"
#include "task_outcome.h"

#include <QTest>

#include <functional>

using namespace zp;

using namespace zp::test;

namespace {

enum class Which { dashboard, attempt, attemptHistory };

// Pairs a provider with the path its request goes to, so that one test body can check all three.
// The ids have to agree between the two, as the 41 in the attempt provider and in its path do.
Probe probe(Which which)
{
    switch (which) {
    case Which::dashboard:
        return probeOf(dashboardProvider, QStringLiteral("/me/dashboard"));
    case Which::attempt:
        return probeOf(attemptProvider(41), QStringLiteral("/practical-attempts/41"));
    case Which::attemptHistory:
        return probeOf(attemptHistoryProvider(3), QStringLiteral("/me/attempts"));
    }
    // Reached just for a value that is none of the enumerators, and it keeps every path returning
    // something.
    return {};
}

} // namespace

// Has to stand outside the anonymous namespace, since it specializes a Qt template, and before the
// first use of the type in `addColumn` or `QFETCH`.
Q_DECLARE_METATYPE(Which)

class TestProviders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Crosses three providers with five session changes, which gives fifteen rows. A new provider
    // or change needs one more array entry and a look at the rule that decides the expected
    // result.
    void refetchesOnlyOnWhatTheyWatch_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<SessionChange>("change");
        QTest::addColumn<bool>("refetches");
        const struct {
            const char *name;
            Which which;
        } providers[] = {{"dashboard", Which::dashboard},
                         {"attempt", Which::attempt},
                         {"attempt history", Which::attemptHistory}};
        const struct {
            const char *name;
            SessionChange change;
        } changes[] = {{"new token", SessionChange::newToken},
                       {"sign-out", SessionChange::signOut},
                       {"new name", SessionChange::newName},
                       {"consent accepted", SessionChange::consent},
                       {"active post", SessionChange::activePost}};
        for (const auto &p : providers) {
            for (const auto &ch : changes) {
                // Three of the fifteen rows expect a new request: the dashboard after a new token,
                // a sign-out or another active post. The two attempt providers expect none, since
                // they do not depend on the session in these cases.
                const bool refetches = p.which == Which::dashboard &&
                                       ch.change != SessionChange::newName &&
                                       ch.change != SessionChange::consent;
                QTest::addRow("%s, %s", p.name, ch.name) << p.which << ch.change << refetches;
            }
        }
    }
    void refetchesOnlyOnWhatTheyWatch()
    {
        QFETCH(Which, which);
        QFETCH(SessionChange, change);
        QFETCH(bool, refetches);
        ApiBackend b(practicalBackend());
        QVERIFY(b.signIn());
        checkRefetch(b, probe(which), change, refetches);
    }

    void dashboardAsksForTheActivePost()
    {
        ApiBackend b(practicalBackend());
        QVERIFY(b.signIn());
        // Kept now, because after the second sign-in `token()` returns the new session's token and
        // the old one is needed to check the log.
        const QByteArray first = b.token()->toUtf8();
        QObject watcher;
        b.c().watch(dashboardProvider, &watcher, [](const auto &) {});
        // Wait for the first answer before changing the post. Each change then adds exactly one
        // request, and the log entries can be told apart by position.
        QTRY_VERIFY(b.c().read(dashboardProvider).hasValue());
        b.c().read(activePostIdProvider.notifier()).set(12);
        QTRY_COMPARE(b.requests(QStringLiteral("/me/dashboard")), 2);
        // A new session starts without a post.
        QVERIFY(b.signIn(zp::test::kAdminPhone, zp::test::kAdminCode));
        const QByteArray second = b.token()->toUtf8();
        QCOMPARE(b.c().read(activePostIdProvider), std::nullopt);
        QTRY_COMPARE(b.requests(QStringLiteral("/me/dashboard")), 3);

        // Entry 0 is the first load, entry 1 follows the change of post and entry 2 follows the
        // new sign-in. Just the middle one may carry a post, and each must carry the token of its
        // own time.
        const auto log = b.server.log("GET", QStringLiteral("/me/dashboard"));
        QVERIFY(!log[0].query.hasQueryItem(QStringLiteral("post_id")));
        QCOMPARE(log[1].query.queryItemValue(QStringLiteral("post_id")), QStringLiteral("12"));
        QCOMPARE(log[1].bearerToken(), first);
        QVERIFY(!log[2].query.hasQueryItem(QStringLiteral("post_id")));
        QCOMPARE(log[2].bearerToken(), second);
        // Lets the last answer arrive, so the test does not end with a request still under way.
        QTRY_VERIFY(!b.c().read(dashboardProvider).isLoading());
    }

    // A request of the old session must not publish into the new one.
    void dashboardOfAnOldTokenIsDropped()
    {
        ApiBackend b(practicalBackend());
        QVERIFY(b.signIn());
        dev::Response held = dev::Response::error(500, QStringLiteral("old"));
        held.holdTag = QStringLiteral("old");
        // The scripted answer serves one request. The old session's request takes it and is held,
        // so the new session's request gets the ordinary answer.
        b.server.script("GET", QStringLiteral("/me/dashboard"), held);
        QObject watcher;
        QList<zp::AsyncStatus> seen;
        b.c().watch(dashboardProvider, &watcher,
                    [&](const AsyncValue<Dashboard> &v) { seen.append(v.status()); });
        // The second sign-in has to wait until the server really holds the first request.
        // Otherwise the held error could fall to the new session's request.
        QTRY_COMPARE(b.server.heldCount(QStringLiteral("old")), 1);
        QVERIFY(b.signIn(zp::test::kAdminPhone, zp::test::kAdminCode));
        QTRY_VERIFY(b.c().read(dashboardProvider).hasValue());
        b.server.release(QStringLiteral("old"));
        // Once nothing is in flight, the late error has been received. Checking earlier would pass
        // even if the error were about to be published.
        QTRY_COMPARE(b.inFlight(), 0);
        QVERIFY(!b.c().read(dashboardProvider).hasError());
        // The final state alone would miss an error that was shown briefly and then replaced, so
        // the list of seen statuses is checked as well.
        QVERIFY(!seen.contains(zp::AsyncStatus::error));
    }

    void failuresAreErrorsAndNeverRetried()
    {
        ApiBackend b(practicalBackend());
        QVERIFY(b.signIn());
        b.server.script("GET", QStringLiteral("/practical-attempts/41"),
                        dev::Response::error(503, QStringLiteral("Busy")));
        QObject watcher;
        b.c().watch(attemptProvider(41), &watcher, [](const auto &) {});
        QTRY_VERIFY(b.c().read(attemptProvider(41)).hasError());
        QCOMPARE(b.c().read(attemptProvider(41)).errorMessage(), QStringLiteral("Busy"));
        // Moves the test clock on by five minutes without waiting, so that a retry on a timer
        // would have become due. The count must still be one.
        b.clock.advance(std::chrono::minutes(5));
        QCOMPARE(b.inFlight(), 0);
        QCOMPARE(b.requests(QStringLiteral("/practical-attempts/41")), 1);
        // The screen's retry.
        b.c().invalidate(attemptProvider(41));
        // The 503 was scripted for one request, so the request after `invalidate` gets the
        // ordinary answer.
        QTRY_VERIFY(b.c().read(attemptProvider(41)).hasValue());
        QCOMPARE(b.c().read(attemptProvider(41)).value().id, 41);
    }

    void historyAsksForItsSet()
    {
        ApiBackend b(practicalBackend());
        QVERIFY(b.signIn());
        QObject watcher;
        b.c().watch(attemptHistoryProvider(3), &watcher, [](const auto &) {});
        QTRY_VERIFY(b.c().read(attemptHistoryProvider(3)).hasValue());
        QCOMPARE(b.c().read(attemptHistoryProvider(3)).value().size(), 1);
        const auto log = b.server.log("GET", QStringLiteral("/me/attempts"));
        QCOMPARE(log[0].query.queryItemValue(QStringLiteral("set_id")), QStringLiteral("3"));
    }

    void clientIsBuiltOnceAndUsesTheCurrentToken()
    {
        ApiBackend b(practicalBackend());
        // Kept across two sign-ins and a change of post. The provider must still return this same
        // client, and a call through it must carry the newest token, which means the client may
        // not keep the token it started with.
        const auto first = b.c().read(apiClientProvider);
        QVERIFY(b.signIn());
        b.c().read(activePostIdProvider.notifier()).set(12);
        QVERIFY(b.signIn(zp::test::kAdminPhone, zp::test::kAdminCode));
        QCOMPARE(b.c().read(apiClientProvider), first);
        auto done = zp::test::start(first->dashboard());
        QTRY_VERIFY(done->done);
        QCOMPARE(b.server.log().constLast().bearerToken(), b.token()->toUtf8());
    }

    // A 401 to a request that carried the token ends the session, and with it the per-user data.
    void unauthorizedAnswerEndsTheSession()
    {
        ApiBackend b(practicalBackend());
        QVERIFY(b.signIn());
        QObject watcher;
        b.c().watch(dashboardProvider, &watcher, [](const auto &) {});
        QTRY_VERIFY(b.c().read(dashboardProvider).hasValue());
        b.server.script("GET", QStringLiteral("/practical-attempts/41"),
                        dev::Response::error(401, QStringLiteral("Not authenticated")));
        // The refused request goes straight through the API and not through the dashboard. The
        // session still ends, and the watched dashboard asks again because its token is gone,
        // hence the second request below.
        auto unauthorized = zp::test::start(b.api().attempt(41));
        QTRY_VERIFY(unauthorized->done);
        const auto *out = std::get_if<SignedOut>(&b.auth().state());
        QVERIFY(out);
        QCOMPARE(out->message, std::optional<QString>(QString(kSessionExpiredMessage)));
        QCOMPARE(b.token(), std::nullopt);
        QTRY_COMPARE(b.requests(QStringLiteral("/me/dashboard")), 2);
    }

    void outdatedAnswerGoesToTheUpdateHook()
    {
        // Declared before the backend because the hook stores into it by reference, so it has to
        // outlive the backend.
        std::vector<std::optional<QString>> outdated;
        ApiBackend b(practicalBackend({outdatedAppHookProvider.overrideWithValue(
            [&](const OutdatedApp &o) { outdated.push_back(o.latestVersion); })}));
        QVERIFY(b.signIn());
        b.server.script("GET", QStringLiteral("/me/dashboard"),
                        dev::Response::json(426, Json{{"detail", {{"latest_version", "1.4.0"}}}}));
        auto old = zp::test::start(b.api().dashboard());
        QTRY_VERIFY(old->done);
        // Calling the hook does not replace the error: the caller's request still fails.
        QVERIFY(old->error);
        QCOMPARE(outdated.size(), size_t(1));
        QCOMPARE(outdated[0], std::optional<QString>(QStringLiteral("1.4.0")));
        QVERIFY(b.token()); // the session stays
    }

    void dashboardIsDroppedWhenNothingWatches()
    {
        ApiBackend b(practicalBackend());
        QVERIFY(b.signIn());
        {
            // The inner block ends the life of the watcher, and its watch with it. The drop may
            // come a little later, so the check after the block waits for it. The second request
            // at the end shows that the earlier value was not kept.
            QObject watcher;
            b.c().watch(dashboardProvider, &watcher, [](const auto &) {});
            QTRY_VERIFY(b.c().read(dashboardProvider).hasValue());
        }
        QTRY_VERIFY(!b.c().isAlive(dashboardProvider));
        QObject again;
        b.c().watch(dashboardProvider, &again, [](const auto &) {});
        QTRY_VERIFY(b.c().read(dashboardProvider).hasValue());
        QCOMPARE(b.requests(QStringLiteral("/me/dashboard")), 2);
    }
};

QTEST_GUILESS_MAIN(TestProviders)
#include "test_providers.moc"
