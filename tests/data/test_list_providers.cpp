/*
 * Runs the list providers against a local dev server and checks when they fetch: after session
 * changes, per family argument, and on the 60 s repeat of the payment notices. Each test row gets
 * a fresh signed-in backend, and the payment list is one shared Json that a test edits between
 * fetches. Time moves only when a test advances the backend's clock, while replies arrive through
 * the event loop. So a test waits for a fetch to settle before it advances the clock or counts
 * timers.
 */
#include "data/list_providers.h"
#include "provider_refetch.h"
#include "task_outcome.h"

#include <QTest>

#include <functional>

using namespace zp;

using namespace std::chrono_literals;
using namespace zp::test;

namespace {

// The providers have different C++ types and cannot share a test column, so rows carry this tag
// and probe() turns it back into a provider. A new entry needs a case there and a row in the
// providers table.
enum class Which {
    catalog,
    catalogPost,
    typingSets,
    typingHistory,
    notices,
    paymentNotices,
    discussionHistory,
    interviewHistory,
    helpVideos
};

// Pairs a provider with the path it fetches from. Of the family arguments, only the post id 12
// shows up in the path itself.
Probe probe(Which which)
{
    switch (which) {
    case Which::catalog:
        return probeOf(catalogProvider, QStringLiteral("/catalog/posts"));
    case Which::catalogPost:
        return probeOf(catalogPostProvider(12), QStringLiteral("/catalog/posts/12"));
    case Which::typingSets:
        return probeOf(typingSetsProvider(TypingLanguage::nepali), QStringLiteral("/typing/sets"));
    case Which::typingHistory:
        return probeOf(typingHistoryProvider(5), QStringLiteral("/typing/attempts"));
    case Which::notices:
        return probeOf(noticesProvider({12, QStringLiteral("computer")}),
                       QStringLiteral("/catalog/notices"));
    case Which::paymentNotices:
        return probeOf(paymentNoticesProvider, QStringLiteral("/me/payment-notices"));
    case Which::discussionHistory:
        return probeOf(discussionHistoryProvider, QStringLiteral("/me/discussion-sessions"));
    case Which::interviewHistory:
        return probeOf(interviewHistoryProvider, QStringLiteral("/me/interview-sessions"));
    case Which::helpVideos:
        return probeOf(helpVideosProvider, QStringLiteral("/catalog/help"));
    }
    // With no default in the switch, a compiler can warn about a missing case; this return covers
    // values outside the enum.
    return {};
}

// Callers vary the id and the status; the other values are filler that makes a whole entry.
Json paymentNotice(const char *id, const char *status)
{
    return Json{{"public_id", id}, {"status", status}, {"summary", "Plan"}, {"amount_npr", 1500}};
}

// Answers for every list path; the payment notices come from `notices`.
void serveLists(dev::DevServer &server, std::shared_ptr<Json> notices)
{
    // An empty array is enough here, because these paths are checked by their requests and not by
    // the items returned.
    const auto list = [](const dev::Request &) { return dev::Response::json(Json::array()); };
    for (const char *p : {"/catalog/posts", "/typing/sets", "/typing/attempts", "/catalog/notices",
                          "/me/discussion-sessions", "/me/interview-sessions"})
        server.on("GET", QString::fromLatin1(p), list);
    // Echoes the id of the path as a number, so a request for /catalog/posts/12 gets the post with
    // id 12.
    server.on("GET", QStringLiteral("/catalog/posts/{id}"), [](const dev::Request &r) {
        return dev::Response::json(Json{{"id", r.params.value(QStringLiteral("id")).toLongLong()},
                                        {"slug", "computer-operator"},
                                        {"name", "Computer Operator"}});
    });
    server.on("GET", QStringLiteral("/catalog/help"), [](const dev::Request &) {
        return dev::Response::json(Json{{"practical", "https://video.example/p"}});
    });
    // The handler keeps the shared pointer and reads through it at each request, so an edit made
    // after registration shows in the next fetch.
    server.on("GET", QStringLiteral("/me/payment-notices"),
              [notices](const dev::Request &) { return dev::Response::json(*notices); });
}

} // namespace

// Lets Which travel in a QVariant, as a test column needs. It specializes a Qt template, so it has
// to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Which)

class TestListProviders : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiBackend> m_b;
    // The server's handler holds this same object. Change the array in place; pointing this member
    // at a new array would leave the handler serving the old one.
    std::shared_ptr<Json> m_paymentNotices;

    qsizetype paymentFetches() { return m_b->requests(QStringLiteral("/me/payment-notices")); }

private Q_SLOTS:
    // Runs before each data row. The warning rule goes first so that it covers the setup too, and
    // the array must exist before serveLists copies its pointer.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_b = std::make_unique<ApiBackend>(practicalBackend());
        m_paymentNotices = std::make_shared<Json>(Json::array());
        serveLists(m_b->server, m_paymentNotices);
        QVERIFY(m_b->signIn());
    }
    // Drops the backend with its watches, timers and request counts, so that each row counts from
    // zero.
    void cleanup() { m_b.reset(); }

    // Crosses 9 providers with 3 changes into 27 rows. A refetch is expected when the provider
    // watches the token and the change touches it: "catalog, sign-out" refetches, while "catalog,
    // new name" and "notices, new token" do not.
    void refetchesOnlyOnWhatTheyWatch_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<SessionChange>("change");
        QTest::addColumn<bool>("refetches");
        const struct {
            const char *name;
            Which which;
            bool watchesToken;
        } providers[] = {{"catalog", Which::catalog, true},
                         {"post detail", Which::catalogPost, true},
                         {"typing sets", Which::typingSets, true},
                         {"typing history", Which::typingHistory, false},
                         {"notices", Which::notices, false},
                         {"payment notices", Which::paymentNotices, true},
                         {"discussion history", Which::discussionHistory, true},
                         {"interview history", Which::interviewHistory, true},
                         {"help videos", Which::helpVideos, false}};
        const struct {
            const char *name;
            SessionChange change;
        } changes[] = {{"new token", SessionChange::newToken},
                       {"sign-out", SessionChange::signOut},
                       {"new name", SessionChange::newName}};
        for (const auto &p : providers) {
            for (const auto &ch : changes) {
                QTest::addRow("%s, %s", p.name, ch.name)
                    << p.which << ch.change
                    << (p.watchesToken && ch.change != SessionChange::newName);
            }
        }
    }
    void refetchesOnlyOnWhatTheyWatch()
    {
        QFETCH(Which, which);
        QFETCH(SessionChange, change);
        QFETCH(bool, refetches);
        checkRefetch(*m_b, probe(which), change, refetches);
    }

    // Three watches with two distinct arguments must give two members: the repeated forPost query
    // joins the member that is already there.
    void familiesAreKeyedByTheirArgument()
    {
        QObject watcher;
        const NoticeQuery forPost{12, QStringLiteral("computer")};
        const NoticeQuery noPost{std::nullopt, QStringLiteral("computer")};
        m_b->c().watch(noticesProvider(forPost), &watcher, [](const auto &) {});
        m_b->c().watch(noticesProvider(noPost), &watcher, [](const auto &) {});
        m_b->c().watch(noticesProvider(forPost), &watcher, [](const auto &) {});
        // The family returns a reference to the member it keeps for a key, so different addresses
        // mean different members.
        QVERIFY(&noticesProvider(forPost) != &noticesProvider(noPost));
        QTRY_COMPARE(m_b->requests(QStringLiteral("/catalog/notices")), 2);
        // Both members have to settle first, so that the count of 4 below comes from two fresh
        // fetches on top of these two.
        QTRY_COMPARE(m_b->inFlight(), 0);
        const auto log = m_b->server.log("GET", QStringLiteral("/catalog/notices"));
        QSet<QString> posts;
        for (const auto &r : log)
            posts.insert(r.query.queryItemValue(QStringLiteral("post_id")));
        // A missing post_id reads as an empty string here, which is how the query without a post
        // appears. Comparing sets leaves the order of the two requests open.
        QCOMPARE(posts, (QSet<QString>{QStringLiteral("12"), QString()}));

        // Invalidating the family fetches every watched member again.
        m_b->c().invalidate(noticesProvider);
        QTRY_COMPARE(m_b->requests(QStringLiteral("/catalog/notices")), 4);
    }

    void closedNoticesLastTheWholeRun()
    {
        QList<QSet<qint64>> seen;
        // The listener hears changes, not the starting value. Closing 3 twice changes the set
        // once, so three calls give two entries: {3} and {3, 8}.
        m_b->c().listen(closedNoticesProvider, this,
                        [&](const QSet<qint64> &, const QSet<qint64> &next) { seen.append(next); });
        auto &closed = m_b->c().read(closedNoticesProvider.notifier());
        closed.close(3);
        closed.close(3);
        closed.close(8);
        QCOMPARE(seen.size(), 2);
        // Ending the session and signing in again with other credentials must leave the closed ids
        // in place.
        QVERIFY(m_b->signOut());
        QVERIFY(m_b->signIn(zp::test::kAdminPhone, zp::test::kAdminCode));
        QCOMPARE(m_b->c().read(closedNoticesProvider), (QSet<qint64>{3, 8}));
    }

    // One waiting entry among settled ones is enough for a refresh. The last row also holds a
    // waiting entry, but the fetch fails, so nothing may be scheduled from it.
    void paymentNoticeRefresh_data()
    {
        QTest::addColumn<QList<QByteArray>>("statuses"); // empty entry list: a failing fetch
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("nothing waits")
            << QList<QByteArray>{"approved", "rejected"} << false << false;
        QTest::newRow("one waits")
            << QList<QByteArray>{"approved", "awaiting_review"} << false << true;
        QTest::newRow("failed fetch") << QList<QByteArray>{"awaiting_review"} << true << false;
    }
    void paymentNoticeRefresh()
    {
        QFETCH(QList<QByteArray>, statuses);
        QFETCH(bool, fails);
        QFETCH(bool, refreshes);
        for (const QByteArray &s : statuses)
            m_paymentNotices->push_back(paymentNotice("ord-1", s.constData()));
        // The scripted 503 answers in place of the handler above, so the waiting entry does not
        // reach the provider.
        if (fails) {
            m_b->server.script("GET", QStringLiteral("/me/payment-notices"),
                               dev::Response::error(503, QStringLiteral("Busy")));
        }
        QObject watcher;
        m_b->c().watch(paymentNoticesProvider, &watcher, [](const auto &) {});
        // The timer depends on the fetched result, so it can be counted only after loading ends.
        QTRY_VERIFY(!m_b->c().read(paymentNoticesProvider).isLoading());
        QCOMPARE(m_b->c().read(paymentNoticesProvider).hasError(), fails);
        QCOMPARE(m_b->clock.activeTimers(), refreshes ? 1 : 0);

        // Pins the delay to the millisecond: nothing may start at 59,999 ms, and the next 1 ms
        // completes the 60 s.
        m_b->clock.advance(59999ms);
        QCOMPARE(m_b->inFlight(), 0);
        m_b->clock.advance(1ms);
        if (refreshes) {
            QTRY_COMPARE(paymentFetches(), 2);
            // The second reply must be in before the array changes; otherwise that fetch could
            // already see "approved" and the third would not come.
            QTRY_VERIFY(!m_b->c().read(paymentNoticesProvider).isLoading());
            // The next one follows 60 s after this fetch, and stops once nothing waits.
            *m_paymentNotices = Json::array({paymentNotice("ord-1", "approved")});
            m_b->clock.advance(60s);
            QTRY_COMPARE(paymentFetches(), 3);
            QTRY_VERIFY(!m_b->c().read(paymentNoticesProvider).isLoading());
        }
        QCOMPARE(m_b->clock.activeTimers(), 0);
        // Five minutes would hold five more periods, so a leftover timer would show in the total:
        // 3 fetches with refreshing, 1 without.
        m_b->clock.advance(5min);
        QTRY_COMPARE(m_b->inFlight(), 0);
        QCOMPARE(paymentFetches(), refreshes ? 3 : 1);
    }

    void paymentNoticeRefreshEndsWithItsWatchers_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("last watcher leaves") << QStringLiteral("unwatch");
        QTest::newRow("token change") << QStringLiteral("token");
        QTest::newRow("screen invalidates") << QStringLiteral("invalidate");
    }
    void paymentNoticeRefreshEndsWithItsWatchers()
    {
        QFETCH(QString, cause);
        m_paymentNotices->push_back(paymentNotice("ord-1", "awaiting_review"));
        // Held by pointer so that the test can destroy it midway, which ends its watch.
        auto watcher = std::make_unique<QObject>();
        m_b->c().watch(paymentNoticesProvider, watcher.get(), [](const auto &) {});
        QTRY_VERIFY(!m_b->c().read(paymentNoticesProvider).isLoading());
        QCOMPARE(m_b->clock.activeTimers(), 1);
        // Stops halfway through the period, so that the old timer and one set by a new fetch would
        // fall due at different times.
        m_b->clock.advance(30s);

        if (cause == QStringLiteral("unwatch")) {
            watcher.reset();
            // The provider may go a little after its last watcher, hence the wait before counting
            // timers.
            QTRY_VERIFY(!m_b->c().isAlive(paymentNoticesProvider));
            QCOMPARE(m_b->clock.activeTimers(), 0);
            m_b->clock.advance(5min);
            QCOMPARE(m_b->inFlight(), 0);
            QCOMPARE(paymentFetches(), 1);
            return;
        }
        if (cause == QStringLiteral("token"))
            QVERIFY(m_b->signIn(zp::test::kAdminPhone, zp::test::kAdminCode));
        else
            m_b->c().invalidate(paymentNoticesProvider);
        // The old timer is gone; the new fetch sets its own, 60 s after it.
        QTRY_COMPARE(paymentFetches(), 2);
        QTRY_VERIFY(!m_b->c().read(paymentNoticesProvider).isLoading());
        QCOMPARE(m_b->clock.activeTimers(), 1);
        // A surviving old timer would fire 30 s into this step and show as a request. The last
        // second then brings the new timer to its full 60 s.
        m_b->clock.advance(59s);
        QCOMPARE(m_b->inFlight(), 0);
        m_b->clock.advance(1s);
        QTRY_COMPARE(paymentFetches(), 3);
    }
};

// Supplies an event loop without a GUI, which the QTRY waits need for replies to arrive.
QTEST_GUILESS_MAIN(TestListProviders)
#include "test_list_providers.moc"
