// A new candidate's life on the development backend: nothing tried at first, then a plan bought
// and paid, and every figure the screens read agreeing with the order, before and after a
// restart of the backend with its state file.
#include "api_fixture.h"
#include "state_file.h"
#include "task_outcome.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace zp;
using zp::test::ApiBackend;
using zp::test::finish;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kNewPhone = "9801111111"; // seeded as a number with no account yet
constexpr auto kNewCode = "222222";
constexpr qint64 kPost = 7;  // interview-only "Nayab Subba"
constexpr qint64 kPlan = 41; // its "Interview pack": 3 mock interviews for 60 days

const PostPackage *packageOf(const Dashboard &d, qint64 id)
{
    const auto it = std::find_if(d.posts.begin(), d.posts.end(),
                                 [id](const PostPackage &p) { return p.id == id; });
    return it == d.posts.end() ? nullptr : &*it;
}

QList<qint64> ids(const QList<PostPackage> &posts)
{
    QList<qint64> out;
    for (const PostPackage &p : posts)
        out.append(p.id);
    return out;
}

} // namespace

class TestFreshAccount : public QObject {
    Q_OBJECT

    // What each screen reads of the post after the purchase, from the backend as it stands.
    struct Figures {
        bool subscribed = false;
        QList<qint64> mine; // the post switcher's and Explore's own posts
        std::optional<qint64> active;
        QuotaItem interviews;
        std::optional<qint64> daysLeft;
        std::optional<CatalogYou> postPage;
        qint64 lobbyRemaining = 0;
        qint64 lobbyTotal = 0;
    };

    static Figures figures(ApiBackend &b)
    {
        Figures f;
        const Dashboard d = finish(b.api().dashboard());
        f.active = d.activePostId;
        f.mine = ids(d.myPosts());
        if (const PostPackage *p = packageOf(d, kPost)) {
            f.subscribed = p->subscribed;
            f.daysLeft = p->daysLeft;
        }
        f.interviews = finish(b.api().dashboard(kPost)).interviews;
        f.postPage = finish(b.api().catalogPost(kPost)).you;
        const SystemCheckReport lobby =
            finish(b.api().systemCheck(std::nullopt, InterviewLanguage::english, kPost));
        f.lobbyRemaining = lobby.interviewsRemaining;
        f.lobbyTotal = lobby.interviewsTotal;
        return f;
    }

    static void compareWithOrder(const Figures &f, qint64 used)
    {
        QVERIFY(f.subscribed);
        QCOMPARE(f.mine, QList<qint64>{kPost});
        QCOMPARE(f.active, std::optional<qint64>(kPost));
        QCOMPARE(f.interviews.total, 3);
        QCOMPARE(f.interviews.used, used);
        QCOMPARE(f.interviews.remaining, 3 - used);
        QCOMPARE(f.daysLeft, std::optional<qint64>(60));
        QVERIFY(f.postPage && f.postPage->holding);
        QCOMPARE(f.postPage->interviews, 3 - used);
        QCOMPARE(f.postPage->daysLeft, std::optional<qint64>(60));
        QCOMPARE(f.lobbyTotal, 3);
        QCOMPARE(f.lobbyRemaining, 3 - used);
    }

    // A completed interview of the post, as the live route keeps it when the panel marked it.
    static void takeInterview(ApiBackend &b, qint64 userId)
    {
        const QString at = b.store.now().toString(Qt::ISODate);
        b.store.catalog.interviews.insert(b.store.catalog.interviews.begin(),
                                          dev::Json{{"id", 900},
                                                    {"user_id", userId},
                                                    {"post_id", kPost},
                                                    {"language", "en"},
                                                    {"status", "completed"},
                                                    {"started_at", at.toStdString()},
                                                    {"ended_at", at.toStdString()},
                                                    {"duration_seconds", 600},
                                                    {"overall_score", 64},
                                                    {"metrics", nullptr},
                                                    {"transcript", dev::Json::array()}});
    }

    // Pays the order on the gateway's page, as the candidate's browser does.
    static bool payOnPage(const QUrl &page)
    {
        QUrl confirm = page;
        confirm.setPath(page.path() + u"/confirm"_s);
        QNetworkAccessManager browser;
        QNetworkRequest request(confirm);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
        std::unique_ptr<QNetworkReply> reply(browser.post(request, QByteArray()));
        return QTest::qWaitFor([&] { return reply->isFinished(); }) &&
               reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    }

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void newAccountStartsWithNothingTried()
    {
        ApiBackend b;
        QVERIFY(b.signIn(kNewPhone, kNewCode));
        QVERIFY(b.rename(u"Asha Gurung"_s));
        const Dashboard d = finish(b.api().dashboard());
        QCOMPARE(d.activePostId, std::nullopt);
        QVERIFY(d.myPosts().isEmpty());
        QVERIFY(d.recent.isEmpty());
        QVERIFY(d.mastery.isEmpty());
        QVERIFY(d.upcoming.isEmpty());
        QCOMPARE(d.practicals.total, 0);
        QCOMPARE(d.interviews.total, 0);
        for (const TypingProgress &t : d.typing) {
            QCOMPARE(t.attempts, 0);
            QCOMPARE(t.bestMarks, std::nullopt);
        }
        // Another candidate's history stays theirs.
        QVERIFY(finish(b.api().interviewSessions()).isEmpty());
        QVERIFY(finish(b.api().discussionSessions()).isEmpty());
        QVERIFY(finish(b.api().paymentNotices()).isEmpty());
        for (const SetSummary &set : packageOf(d, 12)->sets) {
            QVERIFY(set.locked);
            QCOMPARE(set.attempts, 0);
        }
        QCOMPARE(finish(b.api().catalogPost(12)).you, std::nullopt);
    }

    void paidPlanShowsEverywhereAndAfterARestart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString statePath = dir.filePath(u"state.json"_s);
        QString orderId;
        qint64 userId = 0;
        {
            ApiBackend b;
            QVERIFY(b.signIn(kNewPhone, kNewCode));
            userId = b.store.userByPhone(QString::fromLatin1(kNewPhone))->id;
            QVERIFY(!figures(b).subscribed);

            const OrderInfo order = finish(b.api().createOrder(kPost, kPlan, 0, 0, 0));
            orderId = order.publicId;
            const PayStart start = finish(b.api().payOrder(orderId, PayMethod::esewa));
            QVERIFY(start.payUrl);
            // Not paid yet: nothing changes.
            QVERIFY(!figures(b).subscribed);
            QVERIFY(payOnPage(QUrl(*start.payUrl)));
            QCOMPARE(finish(b.api().order(orderId)).status, u"paid"_s);

            const Figures bought = figures(b);
            compareWithOrder(bought, 0);
            if (QTest::currentTestFailed())
                return;

            // Using a credit takes one away on every screen.
            takeInterview(b, userId);
            compareWithOrder(figures(b), 1);
            if (QTest::currentTestFailed())
                return;
            // The seeded candidate's post is not this account's.
            QVERIFY(!packageOf(finish(b.api().dashboard()), 12)->subscribed);

            QVERIFY(dev::StateFile(statePath).save(b.store));
        }
        // The backend starts again from its state file; the same number finds the same account.
        ApiBackend again;
        QCOMPARE(dev::StateFile(statePath).load(again.store), std::nullopt);
        QVERIFY(again.signIn(kNewPhone, kNewCode));
        QCOMPARE(again.store.userByPhone(QString::fromLatin1(kNewPhone))->id, userId);
        QCOMPARE(finish(again.api().order(orderId)).status, u"paid"_s);
        compareWithOrder(figures(again), 1);
    }

    // The seeded candidate keeps the seeded history the demo and the road suites show.
    void seededCandidateKeepsTheSeededHistory()
    {
        ApiBackend b;
        QVERIFY(b.signIn());
        const Dashboard d = finish(b.api().dashboard());
        QCOMPARE(d.activePostId, std::optional<qint64>(12));
        QCOMPARE(ids(d.myPosts()), QList<qint64>{12});
        QCOMPARE(d.practicals.total, 10);
        QCOMPARE(d.practicals.used, 1);
        QCOMPARE(d.interviews.total, 3);
        QCOMPARE(packageOf(d, 12)->daysLeft, std::optional<qint64>(40));
        const std::optional<CatalogYou> you = finish(b.api().catalogPost(12)).you;
        QVERIFY(you && you->holding);
        QCOMPARE(you->practicals, d.practicals.remaining);
        QCOMPARE(you->interviews, d.interviews.remaining);
        QCOMPARE(you->discussions, d.discussions.remaining);
    }
};

QTEST_GUILESS_MAIN(TestFreshAccount)
#include "test_fresh_account.moc"
