/*
 * Runs an API client against a local development backend and checks both sides: the request the
 * server logged and the value or error the caller gets. Each case starts with a fresh backend and
 * a client signed in as the seeded candidate; open builds the pair. The table tests name their
 * calls by strings, which operation turns into callables with fixed arguments, so one checker can
 * serve many rows. The other tests call the client directly and follow longer flows, such as an
 * order from creation to review or a download with its progress. Calls run as coroutine tasks:
 * finish hands back a call's result, while start returns an outcome the test polls while the event
 * loop runs.
 */
#include "api_fixture.h"
#include "data/api_client.h"
#include "fake_clock.h"
#include "idle.h"
#include "task_outcome.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>

using namespace zp;

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using zp::test::FakeClock;
using zp::test::finish;
using zp::test::start;

namespace {

// Gives every call the same result type, so they fit in one table. The value is dropped but an
// exception is not: co_await throws it again, and it reaches the outcome the test looks at. The
// task is taken by value so that it lives in this coroutine's frame until it is done.
template <class T> QCoro::Task<void> discardValue(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
    } else {
        (void)co_await std::move(task);
    }
}

using Call = std::function<QCoro::Task<void>(ApiClient &)>;

// Wraps a lambda as a Call and keeps its own copy of it. The client is only passed by reference
// and must outlive the returned task.
template <class Op> Call op(Op operation)
{
    return [operation](ApiClient &client) { return discardValue(operation(client)); };
}

// The space and above all the '?' test the encoding: put into a URL as it is, the '?' would start
// the query and the server would see another path.
const QString kPendingOrder = QStringLiteral("ORD 7?x"); // a public id that needs encoding

// The four counts have the same type, so swapping two still compiles. The submit row uses 1, 12, 0
// and 2, all different, so that a swap shows in the request body.
TypingIntegrity integrity(qint64 pasted, qint64 chars, qint64 cleared, qint64 focus)
{
    TypingIntegrity i;
    i.pastedEvents = pasted;
    i.pastedChars = chars;
    i.clipboardCleared = cleared;
    i.focusLost = focus;
    return i;
}

// Every operation by the name the tables use.
Call operation(const QString &name)
{
    static const std::map<std::string, Call> calls = {
        // catalogue, notices and help
        {"catalogPosts", op([](ApiClient &c) { return c.catalogPosts(); })},
        {"catalogPost", op([](ApiClient &c) { return c.catalogPost(12); })},
        {"catalogPostMissing", op([](ApiClient &c) { return c.catalogPost(99); })},
        {"noticesForScreen",
         op([](ApiClient &c) { return c.notices(std::nullopt, QStringLiteral("dashboard")); })},
        {"noticesForPost",
         op([](ApiClient &c) { return c.notices(12, QStringLiteral("typing")); })},
        {"helpVideos", op([](ApiClient &c) { return c.helpVideos(); })},
        // shop
        {"paymentNotices", op([](ApiClient &c) { return c.paymentNotices(); })},
        {"dismissPaymentNotice",
         op([](ApiClient &c) { return c.dismissPaymentNotice(QStringLiteral("ORD-1000")); })},
        {"createOrderWithPlan", op([](ApiClient &c) { return c.createOrder(12, 32, 2, 1, 0); })},
        {"createOrderCreditsOnly",
         op([](ApiClient &c) { return c.createOrder(7, std::nullopt, 0, 0, 2); })},
        {"order", op([](ApiClient &c) { return c.order(kPendingOrder); })},
        {"orderMissing", op([](ApiClient &c) { return c.order(QStringLiteral("ORD-9")); })},
        {"cancelOrder", op([](ApiClient &c) { return c.cancelOrder(kPendingOrder); })},
        {"cancelReviewedOrder",
         op([](ApiClient &c) { return c.cancelOrder(QStringLiteral("ORD-1000")); })},
        {"payEsewa", op([](ApiClient &c) { return c.payOrder(kPendingOrder, PayMethod::esewa); })},
        {"payKhalti",
         op([](ApiClient &c) { return c.payOrder(kPendingOrder, PayMethod::khalti); })},
        {"payManual",
         op([](ApiClient &c) { return c.payOrder(kPendingOrder, PayMethod::manual); })},
        {"manualPayInfo", op([](ApiClient &c) { return c.manualPayInfo(); })},
        // typing
        {"typingSetsEnglish",
         op([](ApiClient &c) { return c.typingSets(TypingLanguage::english); })},
        {"typingSetsNepali", op([](ApiClient &c) { return c.typingSets(TypingLanguage::nepali); })},
        {"typingSet", op([](ApiClient &c) { return c.typingSet(21); })},
        {"typingSetLocked", op([](ApiClient &c) { return c.typingSet(24); })},
        {"submitTyping", op([](ApiClient &c) {
             return c.submitTyping(21, QStringLiteral("The office"), 30, integrity(1, 12, 0, 2));
         })},
        {"typingAttempts", op([](ApiClient &c) { return c.typingAttempts(21); })},
        {"typingAttempt", op([](ApiClient &c) { return c.typingAttempt(401); })},
        // live sessions and update
        {"systemCheckInterview", op([](ApiClient &c) {
             // The first argument is the kind of check. Left out, it must not appear in the query
             // at all, as the rows in liveRows show; only the discussion check sends it.
             return c.systemCheck(std::nullopt, InterviewLanguage::nepali, std::nullopt);
         })},
        {"systemCheckInterviewForPost", op([](ApiClient &c) {
             return c.systemCheck(std::nullopt, InterviewLanguage::nepali, 12);
         })},
        {"systemCheckDiscussion", op([](ApiClient &c) {
             return c.systemCheck(QStringLiteral("discussion"), InterviewLanguage::english, 12);
         })},
        {"discussionSessions", op([](ApiClient &c) { return c.discussionSessions(); })},
        {"interviewSessions", op([](ApiClient &c) { return c.interviewSessions(); })},
        {"checkUpdate", op([](ApiClient &c) { return c.checkUpdate(); })},
    };
    const auto found = calls.find(name.toStdString());
    return found == calls.end() ? Call() : found->second;
}

// Turns a failure into text for a test message. An API failure shows its status, or 0 when it has
// none.
QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return QStringLiteral("ApiException %1 %2")
            .arg(e.statusCode().value_or(0))
            .arg(e.message());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

class TestEndpoints : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every data row, not only once per slot, so an order cancelled or paid in one row
    // is pending again in the next.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        open();
        seedPendingOrder(m_backend->store);
    }

    void cleanup()
    {
        // The client goes first, as it was built on the backend's address and may still have a
        // request under way.
        m_api.reset();
        m_backend.reset();
    }

    // Method, path, query and body of every call; the seeded answer must read as its record.
    void catalogueRequests_data()
    {
        requestColumns();
        catalogueRows();
    }
    // All four request slots share one checker. They are separate slots only so that a failure
    // names the area it belongs to.
    void catalogueRequests() { checkRequest(); }
    void shopRequests_data()
    {
        requestColumns();
        shopRows();
    }
    void shopRequests() { checkRequest(); }
    void typingRequests_data()
    {
        requestColumns();
        typingRows();
    }
    void typingRequests() { checkRequest(); }
    void liveAndUpdateRequests_data()
    {
        requestColumns();
        liveRows();
    }
    void liveAndUpdateRequests() { checkRequest(); }

    // Each call waits as long as its own time-out allows, and not a moment longer.
    void timeouts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("seconds");
        QTest::newRow("catalogue") << u"catalogPosts"_s << u"/catalog/posts"_s << 30;
        // Paths given to the script name the route, so "{id}" stands as it is here, while the call
        // itself asks for set 21.
        QTest::newRow("create order") << u"createOrderWithPlan"_s << u"/orders"_s << 30;
        QTest::newRow("typing submit")
            << u"submitTyping"_s << u"/typing/sets/{id}/attempts"_s << 30;
        QTest::newRow("session history")
            << u"interviewSessions"_s << u"/me/interview-sessions"_s << 30;
        // The system check is given 40 s and the installer 600 s, against 30 s for the other calls
        // listed, so one common time-out would fail these rows.
        QTest::newRow("system check") << u"systemCheckInterview"_s << u"/system/check"_s << 40;
        QTest::newRow("installer") << u"installer"_s << u"/files/setup.exe"_s << 600;
    }

    // The server takes the request and stays silent, and the test moves a fake clock by hand. For
    // the system check it steps to 39 s, where the call must still be waiting, and then to 40 s,
    // where it must fail. No real time has to pass for this, not even for the ten minutes of the
    // installer.
    void timeouts()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(int, seconds);
        FakeClock clock;
        // Replaces the pair that init made with one on the fake clock. The pending order is not
        // seeded again, as no row here needs it.
        open(clock);
        dev::Response never;
        never.neverAnswer = true;
        // The script is set per method and path, so the two calls that post need POST, or their
        // requests would go to the normal routes and be answered.
        const QByteArray method =
            name == QStringLiteral("createOrderWithPlan") || name == QStringLiteral("submitTyping")
                ? QByteArray("POST")
                : QByteArray("GET");
        m_backend->server.script(method, path, never);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("setup.exe"));
        auto out = name == QStringLiteral("installer")
                       ? start(m_api->client.downloadInstaller(
                             m_backend->server.url().toString() + path, 0, target))
                       : start(operation(name)(m_api->client));
        // The clock must not move before the request has arrived and the loop is idle. Otherwise
        // the time-out might start only after the jump, and the call would seem to wait too long.
        QTRY_COMPARE(m_backend->server.log().size(), 1);
        QVERIFY(zp::test::runUntilIdle());
        clock.advance(std::chrono::seconds(seconds - 1));
        QVERIFY(zp::test::runUntilIdle());
        // Checked after the loop has settled, so a time-out that fired early would already have
        // reached the outcome.
        QVERIFY(!out->done);
        clock.advance(1s);
        QTRY_VERIFY(out->done);
        QCOMPARE(out->errorAs<ApiException>().message(), QString::fromUtf8(api_failure::kTooSlow));
        // A download that timed out leaves neither the finished file nor its ".part" file. In the
        // other rows nothing writes there, so these checks hold without effort.
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

    // Failures the seeded backend gives, as the callers see them.
    void failures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // An empty code in the table stands for no code in the answer: failures compares value_or
        // of an empty string. Only the locked set is expected to carry a code.
        QTest::newRow("locked typing set") << u"typingSetLocked"_s << 403 << u"not_subscribed"_s;
        QTest::newRow("unknown post") << u"catalogPostMissing"_s << 404 << u""_s;
        QTest::newRow("unknown order") << u"orderMissing"_s << 404 << u""_s;
        QTest::newRow("cancel an order under review") << u"cancelReviewedOrder"_s << 409 << u""_s;
    }

    void failures()
    {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(QString, code);
        auto out = start(operation(name)(m_api->client));
        QTRY_VERIFY(out->done);
        // On a mismatch the message tells what happened instead: another error in words, or
        // "succeeded" when the call did not fail.
        QVERIFY2(out->failedWith<ApiException>(),
                 qPrintable(out->error ? describe(out->error) : QStringLiteral("succeeded")));
        const ApiException e = out->errorAs<ApiException>();
        QCOMPARE(e.statusCode(), std::optional<int>(status));
        QCOMPARE(e.code().value_or(QString()), code);
    }

    // A list entry its reader rejects fails the whole call with the reader's error.
    void listEntryThatDoesNotReadFailsTheCall()
    {
        // The first entry is complete. The second has its id as a string and lacks the slug and
        // name, and this one entry is enough: the good one is not returned alone. The answer
        // itself is a success, so the error is a JsonParseError and not an ApiException.
        m_backend->server.script("GET", QStringLiteral("/catalog/posts"),
                                 dev::Response::json(dev::Json::parse(
                                     R"([{"id": 1, "slug": "a", "name": "A"}, {"id": "2"}])")));
        auto out = start(m_api->client.catalogPosts());
        QTRY_VERIFY(out->done);
        QVERIFY(out->failedWith<JsonParseError>());
    }

    // An order from creation to its end: paid at a gateway, reviewed, rejected or cancelled.
    void orderLifecycle_data()
    {
        // The way picks the branch in orderLifecycle. "approve" and "reject" share the manual
        // transfer and part only at the reviewer's verdict.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("finalStatus");
        QTest::addColumn<QString>("noticeStatus"); // "" when no payment notice is shown
        QTest::newRow("gateway page paid") << u"esewa"_s << u"paid"_s << u""_s;
        QTest::newRow("manual transfer approved") << u"approve"_s << u"paid"_s << u"paid"_s;
        QTest::newRow("manual transfer rejected") << u"reject"_s << u"rejected"_s << u"rejected"_s;
        QTest::newRow("cancelled before paying") << u"cancel"_s << u"cancelled"_s << u""_s;
    }

    // Creates one order and takes it along the row's way, reading it again after the steps to see
    // the status the backend holds. The gateway goes from pending straight to paid; a transfer
    // goes through awaiting_payment and awaiting_review before the verdict. The checks after the
    // branches are common to all ways.
    void orderLifecycle()
    {
        QFETCH(QString, way);
        QFETCH(QString, finalStatus);
        QFETCH(QString, noticeStatus);
        ApiClient &c = m_api->client;
        const OrderInfo created = finish(c.createOrder(12, 31, 2, 0, 0));
        QCOMPARE(created.status, QStringLiteral("pending"));
        // The plan costs 1500 and each of the two practical sets 200, so the order comes to 1900.
        QCOMPARE(created.amountNpr, 1500 + 2 * 200);
        QCOMPARE(created.summary,
                 QStringLiteral("Computer Operator: Starter plan, 2 practical sets"));
        QVERIFY(!created.isSettled());
        const QString id = created.publicId;

        if (way == QStringLiteral("esewa")) {
            const PayStart pay = finish(c.payOrder(id, PayMethod::esewa));
            QCOMPARE(pay.order.status, QStringLiteral("pending"));
            QVERIFY(pay.payUrl);
            // The gateway page is served on this machine, so the test pays without reaching any
            // real service.
            QCOMPARE(QUrl(*pay.payUrl).host(), QStringLiteral("127.0.0.1"));
            // The gateway's page pays only when its Pay form is sent.
            QNetworkAccessManager browser;
            std::unique_ptr<QNetworkReply> page(browser.get(QNetworkRequest(QUrl(*pay.payUrl))));
            QTRY_VERIFY(page->isFinished());
            QCOMPARE(page->error(), QNetworkReply::NoError);
            // Opening the page must not count as paying, so the order is read between the GET and
            // the POST.
            QCOMPARE(finish(c.order(id)).status, QStringLiteral("pending"));
            QUrl confirm(*pay.payUrl);
            confirm.setPath(confirm.path() + QStringLiteral("/confirm"));
            QNetworkRequest form(confirm);
            form.setHeader(QNetworkRequest::ContentTypeHeader,
                           QByteArray("application/x-www-form-urlencoded"));
            std::unique_ptr<QNetworkReply> paid(browser.post(form, QByteArray()));
            QTRY_VERIFY(paid->isFinished());
            QCOMPARE(paid->error(), QNetworkReply::NoError);
        } else if (way == QStringLiteral("cancel")) {
            QCOMPARE(finish(c.cancelOrder(id)).status, QStringLiteral("cancelled"));
            // A cancelled order cannot be brought back by paying for it. The failed attempt must
            // leave no trace either: the gateway check below expects none for this way.
            QVERIFY_THROWS_EXCEPTION(ApiException, finish(c.payOrder(id, PayMethod::khalti)));
        } else {
            const PayStart pay = finish(c.payOrder(id, PayMethod::manual));
            QCOMPARE(pay.order.status, QStringLiteral("awaiting_payment"));
            // The receipt, sent from the page the transfer names.
            QVERIFY(pay.payUrl);
            QUrl receiptUrl(*pay.payUrl);
            receiptUrl.setPath(receiptUrl.path() + QStringLiteral("/receipt"));
            // Made on the heap because the reply has to own it. The network manager reads the body
            // while it sends, so the form must stay alive until the reply is done.
            auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            QHttpPart receipt;
            receipt.setHeader(QNetworkRequest::ContentDispositionHeader,
                              QStringLiteral("form-data; name=\"receipt\"; filename=\"r.jpg\""));
            receipt.setBody("photo");
            form->append(receipt);
            QNetworkAccessManager browser;
            // The reply is declared after its manager and is therefore destroyed before it. The
            // receipt form becomes the reply's child and goes with it.
            std::unique_ptr<QNetworkReply> sent(browser.post(QNetworkRequest(receiptUrl), form));
            form->setParent(sent.get());
            QTRY_VERIFY(sent->isFinished());
            QCOMPARE(sent->error(), QNetworkReply::NoError);
            QCOMPARE(finish(c.order(id)).status, QStringLiteral("awaiting_review"));
            const QList<PaymentNotice> waiting = finish(c.paymentNotices());
            // Other orders may have notices of their own, so the list is searched for this id and
            // its length is not checked.
            QVERIFY(std::any_of(waiting.begin(), waiting.end(), [&id](const PaymentNotice &n) {
                return n.publicId == id && n.isWaiting();
            }));
            // The reviewer's verdict, as an admin gives it.
            const QByteArray admin =
                m_backend->store.openSession(dev::SeedStore::kAdminId, QStringLiteral("desk"));
            const QString verdict = way == QStringLiteral("approve") ? u"approve"_s : u"reject"_s;
            // The id is encoded by hand here, because the request is built outside the client.
            QNetworkRequest review(QUrl(m_backend->server.url().toString() + u"/admin/orders/"_s +
                                        QString::fromLatin1(QUrl::toPercentEncoding(id)) + u"/"_s +
                                        verdict));
            review.setRawHeader("Authorization", "Bearer " + admin);
            review.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            QNetworkAccessManager reviewer;
            std::unique_ptr<QNetworkReply> reply(
                reviewer.post(review, QByteArray(R"({"note":"Checked by the desk"})")));
            QTRY_VERIFY(reply->isFinished());
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            // The reviewer's note has to reach the candidate through the client's own order call,
            // whether the transfer was approved or rejected.
            QCOMPARE(finish(c.order(id)).note, std::optional(u"Checked by the desk"_s));
        }

        const OrderInfo settled = finish(c.order(id));
        QCOMPARE(settled.status, finalStatus);
        QVERIFY(settled.isSettled());
        // Each way that got as far as paying records a gateway, the manual transfer included.
        QCOMPARE(settled.gateway.has_value(), way != QStringLiteral("cancel"));

        // Asks the server anew at each call, so it can be used before and after the notice is
        // dismissed. No notice becomes an empty status, which is what the table holds for the ways
        // that show none.
        const auto noticeOf = [&c, &id]() -> std::optional<PaymentNotice> {
            const QList<PaymentNotice> list = finish(c.paymentNotices());
            for (const PaymentNotice &n : list) {
                if (n.publicId == id) {
                    return n;
                }
            }
            return std::nullopt;
        };
        const std::optional<PaymentNotice> notice = noticeOf();
        QCOMPARE(notice ? notice->status : QString(), noticeStatus);
        if (notice) {
            finish(c.dismissPaymentNotice(id));
            // Dismissing hides the notice on the server, not just in the client, since the list is
            // fetched again.
            QVERIFY(!noticeOf());
        }
    }

    // The backend marks typed text word by word and bands the speed.
    void typingIsMarked_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("pasted");
        QTest::addColumn<double>("marks");
        QTest::addColumn<double>("wpm");
        QTest::addColumn<int>("band");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<int>("unreached");
        // Set 21's passage is 200 words; what is not typed is not reached. The speed is over
        // the test's five minutes, however soon the candidate stopped.
        QTest::newRow("two sentences, stopped after 24 s")
            << u"The office opens at ten in the morning. Please bring your card."_s << 24 << 0
            << 0.0 << 2.4 << 0 << false << 12 << 0 << 188;
        QTest::newRow("a slip, unreached words and a paste")
            << u"The ofice opens"_s << 60 << 1 << 0.0 << 0.4 << 0 << true << 2 << 1 << 197;
    }

    void typingIsMarked()
    {
        QFETCH(QString, typed);
        QFETCH(int, seconds);
        QFETCH(int, pasted);
        ApiClient &c = m_api->client;
        // A paste count of 1 is sent with 10 pasted characters, and 0 with none, so the two
        // figures agree with each other.
        const TypingAttempt a =
            finish(c.submitTyping(21, typed, seconds, integrity(pasted, pasted * 10, 0, 0)));
        // QTEST compares with the column of that name in the current row, so these names must
        // match the ones in typingIsMarked_data.
        QTEST(a.marks, "marks");
        QTEST(a.correctWpm, "wpm");
        QTEST(int(a.bandIndex), "band");
        QTEST(a.flagged, "flagged");
        QTEST(int(a.correctWords), "correct");
        QTEST(int(a.wrongWords), "wrong");
        QTEST(int(a.unreachedWords), "unreached");
        // The time the candidate took is kept as sent, although the speed is worked out over the
        // whole test.
        QCOMPARE(a.timeTakenSeconds, qint64(seconds));
        QCOMPARE(a.bands.size(), 3);

        const QList<TypingAttemptBrief> history = finish(c.typingAttempts(21));
        // The seeded candidate already has one attempt at set 21, so the new one makes two. The
        // set's own counter in the list, checked below, must follow as well.
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.first().id, a.id); // newest first
        QCOMPARE(finish(c.typingAttempt(a.id)).diff.size(), a.diff.size());
        const QList<TypingPostGroup> groups = finish(c.typingSets(TypingLanguage::english));
        QCOMPARE(groups.first().sets.first().attempts, qint64(2));
    }

    // Notices show on their screens; a post's own notices only with that post.
    void noticesFollowScreenAndPost_data()
    {
        QTest::addColumn<QString>("screen");
        // QtTest columns hold plain values here, so 0 stands for no post and is turned into
        // nullopt before the call.
        QTest::addColumn<qint64>("postId"); // 0: none
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("dashboard without a post")
            << u"dashboard"_s << qint64(0) << QList<qint64>{1};
        // Notice 2 belongs to post 12 and joins the general notice 1 only when that post is asked
        // for. Post 7 gets just the general one.
        QTest::newRow("dashboard for the held post")
            << u"dashboard"_s << qint64(12) << QList<qint64>{1, 2};
        QTest::newRow("dashboard for another post")
            << u"dashboard"_s << qint64(7) << QList<qint64>{1};
        QTest::newRow("a screen without notices") << u"help"_s << qint64(0) << QList<qint64>{};
    }

    void noticesFollowScreenAndPost()
    {
        QFETCH(QString, screen);
        QFETCH(qint64, postId);
        QFETCH(QList<qint64>, ids);
        const QList<AppNotice> notices = finish(
            m_api->client.notices(postId ? std::optional<qint64>(postId) : std::nullopt, screen));
        QList<qint64> got;
        for (const AppNotice &n : notices) {
            got.append(n.id);
        }
        // Lists are compared entry by entry, so the order of the notices counts too.
        QCOMPARE(got, ids);
    }

    // The installer comes from the offer's absolute address; only the backend sees the token.
    void installerDownload_data()
    {
        QTest::addColumn<bool>("backendOrigin");
        QTest::newRow("backend origin carries the token") << true;
        QTest::newRow("another origin gets no token") << false;
    }

    // Serves the same bytes either from the backend or from a second server at another origin, and
    // checks the saved file, the progress and the token sent. The mirror is started in both rows
    // but used only in the second.
    void installerDownload()
    {
        QFETCH(bool, backendOrigin);
        // 256 KiB, or 262,144 bytes, gives the body a size worth reporting progress on. The
        // handler below refers to this array, so it must stay alive until the download is
        // finished, which finish sees to.
        const QByteArray bytes(256 * 1024, 'z');
        dev::DevServer mirror;
        QVERIFY(mirror.listen());
        dev::DevServer &host = backendOrigin ? m_backend->server : mirror;
        host.on("GET", QStringLiteral("/files/setup.exe"), [&bytes](const dev::Request &) {
            return dev::Response::raw(200, bytes, "application/octet-stream");
        });
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("setup.exe"));
        // Starts at a value no real report has, so a progress callback that was not called fails
        // the checks below.
        qint64 lastReceived = -1;
        qint64 lastTotal = -1;
        ApiClient::DownloadProgress progress = [&](qint64 received, qint64 total) {
            lastReceived = received;
            lastTotal = total;
        };
        finish(m_api->client.downloadInstaller(host.url().toString() +
                                                   QStringLiteral("/files/setup.exe"),
                                               bytes.size(), target, progress));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        // The ".part" name is for the download under way; once it has succeeded only the target
        // may be left.
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
        QCOMPARE(lastReceived, qint64(bytes.size()));
        QCOMPARE(lastTotal, qint64(bytes.size()));
        // The last request in the log is the download. A header that was not sent reads as empty,
        // which is just what the other origin must see.
        const dev::Request sent = host.log().constLast();
        QCOMPARE(sent.header("Authorization"),
                 backendOrigin ? "Bearer " + m_api->token->toLatin1() : QByteArray());
    }

private:
    // The backend with every seeded route, and a client signed in as the candidate.
    void open(Clock &clock = Clock::system())
    {
        m_api.reset();
        m_backend = std::make_unique<zp::test::ApiBackend>();
        m_api = std::make_unique<zp::test::ClientFixture>(m_backend->server.url(), clock);
        m_api->token = QString::fromLatin1(
            m_backend->store.openSession(dev::SeedStore::kCandidateId, QStringLiteral("dev-1")));
    }

    static void seedPendingOrder(dev::SeedStore &store)
    {
        // Gives kPendingOrder a real order to find, so that the order, cancel and pay rows get
        // successful answers. The amount fits two practical sets at 200 each.
        dev::SeedOrder pending;
        pending.publicId = kPendingOrder;
        pending.userId = dev::SeedStore::kCandidateId;
        pending.postId = 12;
        pending.practical = 2;
        pending.summary = QStringLiteral("Computer Operator: 2 practical sets");
        pending.amountNpr = 400;
        pending.createdAt = QStringLiteral("2026-12-15T08:00:00Z");
        store.catalog.orders.push_back(pending);
    }

    static void requestColumns()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
    }

    // "{pending}" in the path stands for the seeded pending order's public id.
    static void row(const char *tag, const char *name, const char *method, const char *path,
                    const char *query = "", const char *body = "")
    {
        // The id goes in unencoded, because checkRequest compares it with the path as the server
        // logged it.
        const QString fullPath = QString::fromUtf8(path).replace(u"{pending}"_s, kPendingOrder);
        QTest::newRow(tag) << QString::fromLatin1(name) << QByteArray(method) << fullPath
                           << QString::fromUtf8(query) << QByteArray(body);
    }

    static void catalogueRows()
    {
        row("posts", "catalogPosts", "GET", "/catalog/posts");
        row("post", "catalogPost", "GET", "/catalog/posts/12");
        row("notices for a screen only", "noticesForScreen", "GET", "/catalog/notices",
            "screen=dashboard");
        // The query is compared as one string, so the order of its parameters is part of the
        // check.
        row("notices: screen, then post", "noticesForPost", "GET", "/catalog/notices",
            "screen=typing&post_id=12");
        row("help videos", "helpVideos", "GET", "/catalog/help");
    }

    static void shopRows()
    {
        row("payment notices", "paymentNotices", "GET", "/me/payment-notices");
        row("dismiss a notice", "dismissPaymentNotice", "POST", "/orders/ORD-1000/notice-seen");
        row("order with a plan", "createOrderWithPlan", "POST", "/orders", "",
            R"({"post_id":12,"plan_id":32,"practical":2,"discussion":1,"interview":0})");
        // The plan is left out of the body, not sent as null, while the two counts of zero are
        // sent.
        row("credits only: no plan, zeros sent", "createOrderCreditsOnly", "POST", "/orders", "",
            R"({"post_id":7,"practical":0,"discussion":0,"interview":2})");
        row("order", "order", "GET", "/orders/{pending}");
        row("cancel", "cancelOrder", "POST", "/orders/{pending}/cancel");
        row("pay by eSewa", "payEsewa", "POST", "/orders/{pending}/pay", "",
            R"({"gateway":"esewa"})");
        row("pay by Khalti", "payKhalti", "POST", "/orders/{pending}/pay", "",
            R"({"gateway":"khalti"})");
        row("pay by transfer", "payManual", "POST", "/orders/{pending}/pay", "",
            R"({"gateway":"manual"})");
        row("manual payment", "manualPayInfo", "GET", "/payments/manual");
    }

    static void typingRows()
    {
        row("English sets", "typingSetsEnglish", "GET", "/typing/sets", "language=english");
        row("Nepali sets", "typingSetsNepali", "GET", "/typing/sets", "language=nepali");
        row("set", "typingSet", "GET", "/typing/sets/21");
        // The bodies are compared byte for byte, so the order of the keys and the lack of spaces
        // matter. Here 1, 12, 0 and 2 must land under their own keys.
        row("submit", "submitTyping", "POST", "/typing/sets/21/attempts", "",
            R"({"typed_text":"The office","time_taken_seconds":30,"integrity":)"
            R"({"pasted_events":1,"pasted_chars":12,"clipboard_cleared":0,"focus_lost":2}})");
        row("history asks for 30", "typingAttempts", "GET", "/typing/attempts",
            "set_id=21&limit=30");
        row("attempt", "typingAttempt", "GET", "/typing/attempts/401");
    }

    static void liveRows()
    {
        row("interview check without a post sends only the language", "systemCheckInterview", "GET",
            "/system/check", "language=ne");
        row("interview check for a post", "systemCheckInterviewForPost", "GET", "/system/check",
            "language=ne&post_id=12");
        row("discussion check", "systemCheckDiscussion", "GET", "/system/check",
            "language=en&post_id=12&kind=discussion");
        // The caller gives no limit; the client adds the 30 to the query by itself, here as in the
        // typing history.
        row("discussions ask for 30", "discussionSessions", "GET", "/me/discussion-sessions",
            "limit=30");
        row("interviews ask for 30", "interviewSessions", "GET", "/me/interview-sessions",
            "limit=30");
        row("update check", "checkUpdate", "GET", "/app/update", "version=1.3.1&platform=windows");
    }

    // Runs the row's call to its end and then looks at what the server logged. The call has to
    // succeed first, so the seeded answer must also read as its record; a wrong path would mostly
    // fail there, before the comparison.
    void checkRequest()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        if (name == QStringLiteral("checkUpdate")) {
            // The offer itself is served by the update feed; only the request is checked here.
            m_backend->server.script("GET", QStringLiteral("/app/update"),
                                     dev::Response::json(dev::Json{{"update_available", false}}));
        }
        const Call call = operation(name);
        // Stops at a name missing from the table; calling an empty std::function would throw.
        QVERIFY(call);
        auto out = start(call(m_api->client));
        QTRY_VERIFY(out->done);
        QVERIFY2(!out->error, qPrintable(out->error ? describe(out->error) : QString()));

        const QList<dev::Request> log = m_backend->server.log();
        // Exactly one request: an extra lookup or a retry would fail the row even if the answer
        // were right.
        QCOMPARE(log.size(), 1);
        const dev::Request &sent = log.constFirst();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, path);
        // Decoded, so the tables can hold readable text.
        QCOMPARE(sent.query.toString(QUrl::FullyDecoded), query);
        QCOMPARE(sent.body, body);
        // The header must be there exactly when there is a body. Cancelling an order and
        // dismissing a notice are posts with no body, so they must not name a type.
        QCOMPARE(sent.header("Content-Type").isEmpty(), body.isEmpty());
        QCOMPARE(sent.header("Authorization"), "Bearer " + m_api->token->toLatin1());
    }

    // Declared before the client, so that even without cleanup the client is destroyed first.
    std::unique_ptr<zp::test::ApiBackend> m_backend;
    std::unique_ptr<zp::test::ClientFixture> m_api;
};

QTEST_GUILESS_MAIN(TestEndpoints)
#include "test_endpoints.moc"
