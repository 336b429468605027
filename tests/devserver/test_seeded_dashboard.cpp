// The development backend's seeds as the client reads them: the dashboard agrees with the
// candidate's history and the catalogue, so the demo shows no contradiction.
#include "api_fixture.h"
#include "task_outcome.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace zp;
using zp::test::ApiBackend;
using zp::test::finish;

namespace {

// Counts the records that belong to the post and were also completed, so an abandoned session or
// another post's is left out and an empty list gives 0. It is a template because discussion and
// interview sessions are separate types that share only the fields read here.
template <class R> qint64 marked(const QList<R> &records, qint64 postId)
{
    // count_if returns a signed difference, which becomes the qint64 that QCOMPARE needs on both
    // sides.
    return std::count_if(records.begin(), records.end(), [postId](const R &r) {
        return r.postId == postId && r.status == QStringLiteral("completed");
    });
}

} // namespace

class TestSeededDashboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. The pattern matches any message, and Qt forgets it
    // when a test function ends, so it has to be set again here.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void usedSessionsAreTheMarkedOnesOfTheHistory()
    {
        ApiBackend backend;
        QVERIFY(backend.signIn());
        const Dashboard d = finish(backend.api().dashboard());
        QVERIFY(d.activePostId);
        // QVERIFY leaves the test when the optional is empty, so this dereference always has a
        // value.
        const qint64 post = *d.activePostId;
        const qint64 discussions = marked(finish(backend.api().discussionSessions()), post);
        const qint64 interviews = marked(finish(backend.api().interviewSessions()), post);
        // The seeds hold one of each, so a count that ignores the history cannot pass.
        QCOMPARE(discussions, 1);
        QCOMPARE(interviews, 1);
        QCOMPARE(d.discussions.used, discussions);
        // The total is read from the same reply, so the check holds for any allowance: with one
        // session used, remaining must be total less 1.
        QCOMPARE(d.discussions.remaining, d.discussions.total - discussions);
        QCOMPARE(d.interviews.used, interviews);
    }

    // A session the backend records afterwards counts only when it was marked for the post.
    void laterSessionCountsWhenMarkedForThePost_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("postId");
        QTest::addColumn<qint64>("added");
        QTest::newRow("marked for the post")
            << QStringLiteral("completed") << qint64(12) << qint64(1);
        QTest::newRow("ended on a fault gives it back")
            << QStringLiteral("abandoned") << qint64(12) << qint64(0);
        QTest::newRow("another post's") << QStringLiteral("completed") << qint64(15) << qint64(0);
    }
    void laterSessionCountsWhenMarkedForThePost()
    {
        QFETCH(QString, status);
        QFETCH(qint64, postId);
        QFETCH(qint64, added);
        ApiBackend backend;
        QVERIFY(backend.signIn());
        // Read before the record goes in, so the rows state only the difference and not the seeded
        // count.
        const qint64 before = finish(backend.api().dashboard(12)).discussions.used;
        // A copy of a seeded record has every field the client parses; only the id, post and
        // status are changed.
        Json record = backend.store.catalog.discussions.front();
        record["id"] = 99;
        record["post_id"] = postId;
        record["status"] = status.toStdString();
        // Written straight into the store after sign-in, so the second dashboard call has to count
        // afresh. The row for post 15 must leave post 12's figure as it was.
        backend.store.catalog.discussions.insert(backend.store.catalog.discussions.begin(), record);
        QCOMPARE(finish(backend.api().dashboard(12)).discussions.used, before + added);
    }

    // "Not tried yet" goes with the band that gives the first marks, never "Top band reached".
    void untriedTypingHasANextBand()
    {
        ApiBackend backend;
        QVERIFY(backend.signIn());
        const Dashboard d = finish(backend.api().dashboard());
        // Without this an empty list would pass, as the loop would check nothing.
        QVERIFY(!d.typing.isEmpty());
        for (const TypingProgress &row : d.typing) {
            if (row.attempts == 0) {
                QVERIFY2(row.nextWpm && row.nextMarks, qPrintable(row.label));
            }
        }
    }

    void interviewOnlyPostsHaveNoComputerTest()
    {
        ApiBackend backend;
        QVERIFY(backend.restored());
        const QList<CatalogPost> posts = finish(backend.api().catalogPosts());
        // The loop skips every other post, so at least one interview-only post must exist for it
        // to prove anything.
        QVERIFY(std::any_of(posts.begin(), posts.end(),
                            [](const CatalogPost &p) { return p.interviewOnly; }));
        for (const CatalogPost &post : posts) {
            if (!post.interviewOnly)
                continue;
            // The list and the detail are separate replies, so both are checked for dates.
            const CatalogPostDetail detail = finish(backend.api().catalogPost(post.id));
            QVERIFY2(!post.computerTestDate && !post.computerTestEndDate, qPrintable(post.name));
            QVERIFY2(!detail.computerTestDate && !detail.computerTestEndDate,
                     qPrintable(post.name));
        }
    }
};

QTEST_GUILESS_MAIN(TestSeededDashboard)
#include "test_seeded_dashboard.moc"
