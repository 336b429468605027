/*
 * Tests the development server from the client's side, with real network requests to a server in
 * the same process. A test registers lasting routes with on() or answers for a limited number of
 * requests with script(), sends its requests, and compares the replies with what the server logged
 * or holds back. Waiting is done with the QTRY macros because they keep the event loop running,
 * which the network classes need to make progress. init() gives each test a new server and a new
 * client, so routes, scripts, logs and open connections do not carry over.
 */
#include "dev_server.h"
#include "multipart.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QWebSocket>

#include <memory>

using namespace std::chrono_literals;
using dev::DevServer;
using dev::Json;
using dev::Request;
using dev::Response;

namespace {

// The reply is parented to the manager; tests keep raw pointers and wait for finished.
QNetworkReply *send(QNetworkAccessManager &nam, const QUrl &base, const QByteArray &method,
                    const QString &pathAndQuery, const QByteArray &body = {},
                    const QList<std::pair<QByteArray, QByteArray>> &headers = {})
{
    // The path is resolved against the server's base address, and a query in it is kept.
    QNetworkRequest request(base.resolved(QUrl(pathAndQuery)));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // A body counts as JSON unless the caller names another type, as the form upload does.
    // Requests without a body get no type at all.
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    return nam.sendCustomRequest(request, method, body);
}

// The header lines of the file part, without the blank line that ends them. They stand apart from
// the body because one row below works out its file size from their length.
QByteArray fileHead()
{
    return "Content-Disposition: form-data; name=\"file\"; filename=\"set3.mp4\"\r\n"
           "Content-Type: video/mp4";
}

// Gives 0 when the connection ended without an answer, because an attribute that was not set
// converts to 0. closeWithoutAnswer() relies on this.
int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

// The server plays the part of the backend here and is itself the thing under test, so most tests
// look at both ends: the reply the client got and the server's log, counters or signals.
class TestDevServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_server = std::make_unique<DevServer>();
        // Port 0 lets the system choose a free port, so runs side by side do not collide. The
        // tests take the real address from url().
        QVERIFY(m_server->listen(0));
        m_nam = std::make_unique<QNetworkAccessManager>();
    }
    void cleanup()
    {
        // The client goes first, with its replies and connections, while the server is still
        // there. The test that deletes the server itself is no problem, as resetting an empty
        // pointer does nothing.
        m_nam.reset();
        m_server.reset();
    }

    // The routes are registered in the test itself, so all rows meet the same three. The rows
    // cover how a route is chosen and the two kinds of refusal: 404 when no pattern fits the path,
    // 405 when one does but under another method.
    void routesMatchByMethodAndPattern_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("literal route") << QByteArray("GET") << QStringLiteral("/posts") << 200
                                       << QByteArray(R"({"route":"list"})");
        QTest::newRow("named segment") << QByteArray("GET") << QStringLiteral("/posts/42") << 200
                                       << QByteArray(R"({"route":"one","id":"42"})");
        QTest::newRow("literal beats segment")
            << QByteArray("GET") << QStringLiteral("/posts/featured") << 200
            << QByteArray(R"({"route":"featured"})");
        QTest::newRow("unknown path") << QByteArray("GET") << QStringLiteral("/nothing/here") << 404
                                      << QByteArray(R"({"detail":"Not Found"})");
        QTest::newRow("known path, other method")
            << QByteArray("DELETE") << QStringLiteral("/posts") << 405
            << QByteArray(R"({"detail":"Method Not Allowed"})");
        QTest::newRow("trailing segment is another path")
            << QByteArray("GET") << QStringLiteral("/posts/42/extra") << 404
            << QByteArray(R"({"detail":"Not Found"})");
    }
    void routesMatchByMethodAndPattern()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        m_server->on("GET", QStringLiteral("/posts"), [](const Request &) {
            return Response::json({{"route", "list"}});
        });
        m_server->on("GET", QStringLiteral("/posts/featured"), [](const Request &) {
            return Response::json({{"route", "featured"}});
        });
        // {id} stands for exactly one segment: it takes 42 from /posts/42 and does not fit
        // /posts/42/extra. It is registered after /posts/featured, so that row passes only if a
        // literal path wins over a pattern whatever the order of registration.
        m_server->on("GET", QStringLiteral("/posts/{id}"), [](const Request &r) {
            return Response::json(
                {{"route", "one"}, {"id", r.params.value(QStringLiteral("id")).toStdString()}});
        });

        QNetworkReply *reply = send(*m_nam, m_server->url(), method, path);
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(statusOf(reply), status);
        // The bodies are compared byte for byte, so the server has to write the keys in the order
        // they were given, route before id.
        QCOMPARE(reply->readAll(), body);
        // This is checked for the 404 and 405 rows too: refusals are JSON like other answers.
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(),
                 QStringLiteral("application/json"));
    }

    // Registering the same method and path again replaces the handler, so a test can start from a
    // common set of routes and change one of them.
    void laterRouteReplacesEarlier()
    {
        m_server->on("GET", QStringLiteral("/a"),
                     [](const Request &) { return Response::raw(200, "first"); });
        m_server->on("GET", QStringLiteral("/a"),
                     [](const Request &) { return Response::raw(200, "second"); });
        QNetworkReply *reply = send(*m_nam, m_server->url(), "GET", QStringLiteral("/a"));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->readAll(), QByteArray("second"));
    }

    void logKeepsRequestsAsSent()
    {
        m_server->on("POST", QStringLiteral("/auth/{step}"), [](const Request &) {
            return Response::json({{"ok", true}});
        });
        // The signal is counted beside the log to show that one request is announced once.
        QSignalSpy received(m_server.get(), &DevServer::requestReceived);

        // The query has z twice with a between them, and a coded space. A map would merge the two
        // z items or sort them, so this shows that the log keeps both order and repeats.
        QNetworkReply *reply = send(*m_nam, m_server->url(), "POST",
                                    QStringLiteral("/auth/otp?z=1&a=2&z=3&msg=hello%20world"),
                                    R"({"phone":"9800000000"})",
                                    {{"X-App-Version", "1.3.1"}, {"x-lower-case", "kept"}});
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(statusOf(reply), 200);

        QCOMPARE(received.count(), 1);
        const QList<Request> all = m_server->log();
        QCOMPARE(all.size(), 1);
        // r refers into all, the test's own copy of the list, so it stays valid however the
        // server's log changes.
        const Request &r = all.first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/auth/otp"));
        QCOMPARE(r.params.value(QStringLiteral("step")), QStringLiteral("otp"));
        const auto qs = [](const char *text) { return QString::fromUtf8(text); };
        const QList<std::pair<QString, QString>> items{{qs("z"), qs("1")},
                                                       {qs("a"), qs("2")},
                                                       {qs("z"), qs("3")},
                                                       {qs("msg"), qs("hello world")}};
        // FullyDecoded turns hello%20world back into text with a space before the items are
        // compared.
        QCOMPARE(r.query.queryItems(QUrl::FullyDecoded), items);
        // Looking up a header ignores case in both directions: a lower-case question finds
        // X-App-Version, and an upper-case one finds x-lower-case.
        QCOMPARE(r.header("x-app-version"), QByteArray("1.3.1"));
        QVERIFY(r.hasHeader("X-LOWER-CASE"));
        QVERIFY(!r.hasHeader("Authorization"));
        // The list is searched directly to see the name as it was stored; header() would hide a
        // change of case.
        const auto named = std::find_if(r.headers.begin(), r.headers.end(), [](const auto &h) {
            return h.first.compare("x-app-version", Qt::CaseInsensitive) == 0;
        });
        QVERIFY(named != r.headers.end());
        QCOMPARE(named->first, QByteArray("X-App-Version"));
        QCOMPARE(r.body, QByteArray(R"({"phone":"9800000000"})"));
        QCOMPARE(r.json()["phone"].get<std::string>(), std::string("9800000000"));
        // The filtered log needs both method and path to match, so the same path under GET counts
        // 0.
        QCOMPARE(m_server->log("POST", QStringLiteral("/auth/otp")).size(), 1);
        QCOMPARE(m_server->log("GET", QStringLiteral("/auth/otp")).size(), 0);

        m_server->clearLog();
        QVERIFY(m_server->log().isEmpty());
    }

    void bearerTokenIsRead_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QByteArray>("token");
        QTest::newRow("bearer") << QByteArray("Bearer abc.def") << QByteArray("abc.def");
        // The scheme is compared without regard to case, while the token after it is returned
        // unchanged.
        QTest::newRow("lower-case scheme") << QByteArray("bearer xyz") << QByteArray("xyz");
        QTest::newRow("basic is no bearer") << QByteArray("Basic dXNlcg==") << QByteArray();
        QTest::newRow("scheme without token") << QByteArray("Bearer ") << QByteArray();
    }
    void bearerTokenIsRead()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, token);
        // The request is put together by hand, as reading the token needs only its headers and no
        // server.
        Request r;
        r.headers.append({"Authorization", authorization});
        QCOMPARE(r.bearerToken(), token);
    }

    // Scripted answers for a method and path form a queue that is used up before the route is
    // asked. Here the queue is 401 once and 503 twice, so four requests get 401, 503, 503 and then
    // 200 from the route.
    void scriptsWinOnceInOrder()
    {
        m_server->on("GET", QStringLiteral("/me"), [](const Request &) {
            return Response::json({{"from", "route"}});
        });
        m_server->script("GET", QStringLiteral("/me"),
                         Response::error(401, QStringLiteral("Expired")));
        // The last argument says how many requests this answer serves; without it a script serves
        // one, as the 401 does.
        m_server->script("GET", QStringLiteral("/me"), Response::raw(503, "busy"), 2);

        const QList<std::pair<int, QByteArray>> expected{{401, R"({"detail":"Expired"})"},
                                                         {503, "busy"},
                                                         {503, "busy"},
                                                         {200, R"({"from":"route"})"}};
        for (const auto &[status, body] : expected) {
            // Each request is finished before the next is sent, so the order in which the queue is
            // used is certain.
            QNetworkReply *reply = send(*m_nam, m_server->url(), "GET", QStringLiteral("/me"));
            QTRY_VERIFY(reply->isFinished());
            QCOMPARE(statusOf(reply), status);
            QCOMPARE(reply->readAll(), body);
        }

        m_server->script("GET", QStringLiteral("/me"), Response::raw(500, "never used"));
        // Clearing drops the 500 before a request has used it, and the route answers again.
        m_server->clearScripts();
        QNetworkReply *reply = send(*m_nam, m_server->url(), "GET", QStringLiteral("/me"));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(statusOf(reply), 200);
    }

    // A row with an empty detail still requires the key in an error answer but leaves its wording
    // open, as for the text of a parse error.
    void handlerErrorsBecomeDetailAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::newRow("handler throws HttpError")
            << QByteArray(R"({"fail":true})") << 409 << QStringLiteral("Already taken");
        QTest::newRow("body that is not JSON") << QByteArray("{oops") << 422 << QString();
        QTest::newRow("fine") << QByteArray(R"({"fail":false})") << 200 << QString();
    }
    void handlerErrorsBecomeDetailAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, detail);
        m_server->on("POST", QStringLiteral("/check"), [](const Request &r) {
            // json() throws for a body that cannot be parsed. The handler catches nothing, so it
            // is the server that turns this into 422, and the HttpError below into its own status
            // and detail.
            if (r.json().at("fail").get<bool>())
                throw dev::HttpError(409, QStringLiteral("Already taken"));
            return Response::json({{"ok", true}});
        });
        QNetworkReply *reply =
            send(*m_nam, m_server->url(), "POST", QStringLiteral("/check"), body);
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(statusOf(reply), status);
        // Parsing throws if the answer is not JSON, so error answers have to be JSON as well.
        const Json answer = Json::parse(reply->readAll().toStdString());
        if (status != 200) {
            QVERIFY(answer.contains("detail"));
            if (!detail.isEmpty())
                QCOMPARE(QString::fromStdString(answer["detail"].get<std::string>()), detail);
        }
    }

    // The timer starts before the request is sent, so it covers the whole way. The check allows
    // 290 of the 300 milliseconds, since a timer may fire slightly early.
    void delayedAnswerComesLater()
    {
        Response slow = Response::raw(200, "late");
        slow.delay = 300ms;
        m_server->script("GET", QStringLiteral("/slow"), slow);
        QElapsedTimer elapsed;
        elapsed.start();
        QNetworkReply *reply = send(*m_nam, m_server->url(), "GET", QStringLiteral("/slow"));
        QTRY_VERIFY(reply->isFinished());
        QVERIFY2(elapsed.elapsed() >= 290, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(reply->readAll(), QByteArray("late"));
    }

    // An answer with a hold tag is kept back until release() is called with that tag. Two requests
    // wait under one tag here, and a single release lets both go.
    void heldAnswersWaitForRelease()
    {
        Response held = Response::json({{"n", 1}});
        held.holdTag = QStringLiteral("gate");
        m_server->script("GET", QStringLiteral("/held"), held, 2);
        QSignalSpy heldSpy(m_server.get(), &DevServer::held);

        QNetworkReply *first = send(*m_nam, m_server->url(), "GET", QStringLiteral("/held"));
        QNetworkReply *second = send(*m_nam, m_server->url(), "GET", QStringLiteral("/held"));
        // Waiting for the count to reach 2 shows that both requests have arrived, so the checks
        // for unfinished replies below are not passed merely because nothing was sent yet.
        QTRY_COMPARE(m_server->heldCount(QStringLiteral("gate")), 2);
        QCOMPARE(heldSpy.count(), 2);
        QVERIFY(!first->isFinished());
        QVERIFY(!second->isFinished());

        m_server->release(QStringLiteral("gate"));
        QTRY_VERIFY(first->isFinished() && second->isFinished());
        QCOMPARE(first->readAll(), QByteArray(R"({"n":1})"));
        QCOMPARE(second->readAll(), QByteArray(R"({"n":1})"));
        // Released answers are no longer counted, so the tag can be used again from 0.
        QCOMPARE(m_server->heldCount(QStringLiteral("gate")), 0);
    }

    // A body stops at each mark until it is released; with the chunked encoding or without,
    // the client gets the whole body, told its length only without.
    void bodiesPauseMidWay_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("with its length") << false;
        QTest::newRow("chunked") << true;
    }
    void bodiesPauseMidWay()
    {
        QFETCH(bool, chunked);
        Response paused = Response::raw(200, "first half|second half", "application/octet-stream");
        paused.holdTag = QStringLiteral("half");
        // Marks are counted in bytes from the start of the body: 5 falls after "first" and 11
        // after the bar. The whole body is 22 bytes.
        paused.holdAtBytes = {5, 11};
        paused.chunked = chunked;
        m_server->script("GET", QStringLiteral("/paused"), paused);
        QSignalSpy heldSpy(m_server.get(), &DevServer::held);
        QNetworkReply *reply = send(*m_nam, m_server->url(), "GET", QStringLiteral("/paused"));
        // Bytes are added up as they arrive, because readAll() takes them out of the reply and a
        // later read would not return them again.
        QByteArray received;
        connect(reply, &QNetworkReply::readyRead, this, [&] { received += reply->readAll(); });

        QTRY_COMPARE(received, QByteArray("first"));
        QCOMPARE(heldSpy.count(), 1);
        QCOMPARE(m_server->heldCount(QStringLiteral("half")), 1);
        // With a plain body the length is known from the headers even while the body is paused. A
        // chunked body does not announce it.
        QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).isValid(), !chunked);
        m_server->release(QStringLiteral("half"));
        // One release goes only as far as the next mark, so the held signal comes a second time
        // and the reply is still open. The second release lets the rest through.
        QTRY_COMPARE(received, QByteArray("first half|"));
        QTRY_COMPARE(heldSpy.count(), 2);
        QVERIFY(!reply->isFinished());

        m_server->release(QStringLiteral("half"));
        QTRY_VERIFY(reply->isFinished());
        received += reply->readAll();
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(received, QByteArray("first half|second half"));
        QCOMPARE(m_server->heldCount(QStringLiteral("half")), 0);
    }

    // When a client leaves, the server forgets the answer it held for it, so the count returns to
    // 0 without a release. Releasing the tag afterwards finds nothing and must do nothing.
    void releaseAfterTheClientLeftIsHarmless()
    {
        Response held = Response::raw(200, "too late");
        held.holdTag = QStringLiteral("gone");
        m_server->script("POST", QStringLiteral("/upload"), held);
        QNetworkReply *reply =
            send(*m_nam, m_server->url(), "POST", QStringLiteral("/upload"), "{}");
        QTRY_COMPARE(m_server->heldCount(QStringLiteral("gone")), 1);
        reply->abort();
        // The server learns of the closed connection through the event loop, so the count has to
        // be waited for.
        QTRY_COMPARE(m_server->heldCount(QStringLiteral("gone")), 0);
        m_server->release(QStringLiteral("gone"));

        // The server still serves.
        QNetworkReply *next = send(*m_nam, m_server->url(), "GET", QStringLiteral("/x"));
        QTRY_VERIFY(next->isFinished());
        // There is no route for /x, so 404 is the expected answer; any proper answer would show
        // that the server is alive.
        QCOMPARE(statusOf(next), 404);
    }

    // The rows vary the method and whether the connection has been used before, as these are the
    // things on which a client's decision to send again could depend. The expected result is the
    // same in each.
    void closeWithoutAnswer_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("reusedConnection");
        QTest::newRow("POST on a new connection") << QByteArray("POST") << false;
        QTest::newRow("GET on a new connection") << QByteArray("GET") << false;
        QTest::newRow("POST on a kept-alive connection") << QByteArray("POST") << true;
    }
    void closeWithoutAnswer()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, reusedConnection);
        if (reusedConnection) {
            // This request gets some answer and leaves an open connection, which the next one can
            // use. Its log entry is cleared so that the test goes on with an empty log.
            QNetworkReply *first = send(*m_nam, m_server->url(), "GET", QStringLiteral("/warm"));
            QTRY_VERIFY(first->isFinished());
            m_server->clearLog();
        }
        Response drop;
        drop.closeWithoutAnswer = true;
        // The client sends the request a second time when the connection drops unanswered.
        m_server->script(method, QStringLiteral("/drop"), drop, 2);
        QNetworkReply *reply = send(*m_nam, m_server->url(), method, QStringLiteral("/drop"),
                                    method == "POST" ? QByteArray("{}") : QByteArray());
        QTRY_VERIFY(reply->isFinished());
        // The second attempt is dropped too, and then the client gives up: it reports the closed
        // connection, and the status stays 0. The log shows both attempts.
        QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
        QCOMPARE(statusOf(reply), 0);
        QCOMPARE(m_server->log(method, QStringLiteral("/drop")).size(), 2);
    }

    void neverAnsweringKeepsTheClientWaiting()
    {
        Response silent;
        silent.neverAnswer = true;
        m_server->script("GET", QStringLiteral("/silent"), silent);
        // The request is built by hand because send() has no parameter for a timeout.
        QNetworkRequest request(m_server->url().resolved(QUrl(QStringLiteral("/silent"))));
        request.setTransferTimeout(400);
        QNetworkReply *reply = m_nam->get(request);
        // The log entry proves that the server has the request, so the reply is open because no
        // answer comes and not because the request is still on its way.
        QTRY_COMPARE(m_server->log("GET", QStringLiteral("/silent")).size(), 1);
        QVERIFY(!reply->isFinished());
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
        // The client's own timeout of 400 milliseconds ends the wait, and Qt reports that as a
        // cancelled operation.
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    }

    void fileBodiesStreamWithTheirLength()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        QByteArray content;
        // Writes 3 MiB as 196608 lines of 16 bytes, each a number padded to 15 digits and a line
        // end. No two lines are alike, so a piece that is lost, repeated or out of place shows in
        // the comparison.
        for (int i = 0; i < 3 * 1024 * 1024 / 16; ++i)
            content += QByteArray::number(i).rightJustified(15, '0') + '\n';
        file.write(content);
        // The server opens the file by its name, so the data must have left this object's buffer
        // first.
        file.flush();
        // The handler refers to file, a local of this test, so it may only be called while the
        // test runs.
        m_server->on("GET", QStringLiteral("/files/{name}"),
                     [&](const Request &) { return Response::file(file.fileName()); });

        QNetworkReply *reply =
            send(*m_nam, m_server->url(), "GET", QStringLiteral("/files/starter.docx"));
        QSignalSpy progress(reply, &QNetworkReply::downloadProgress);
        QByteArray received;
        connect(reply, &QNetworkReply::readyRead, this, [&] { received += reply->readAll(); });
        QTRY_VERIFY(reply->isFinished());
        received += reply->readAll();
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(),
                 qint64(content.size()));
        // The type is the general one although the requested path ends in .docx: it is not taken
        // from the address.
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(),
                 QStringLiteral("application/octet-stream"));
        QCOMPARE(received.size(), content.size());
        QVERIFY(received == content);
        QVERIFY(progress.count() >= 1);
        // The second argument of downloadProgress is the expected total, which the client knows
        // only from the length in the headers. It is what a progress bar would need.
        QCOMPARE(progress.last().at(1).toLongLong(), qint64(content.size()));
    }

    // The script is accepted although the path does not exist. The file matters only when the
    // answer is sent, and the client then gets 500 in place of a body.
    void missingBodyFileIsAServerError()
    {
        m_server->script("GET", QStringLiteral("/file"),
                         Response::file(QStringLiteral("/nonexistent/file.bin")));
        QNetworkReply *reply = send(*m_nam, m_server->url(), "GET", QStringLiteral("/file"));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(statusOf(reply), 500);
    }

    void slowBodyCanBeCutOff()
    {
        Response slow = Response::raw(200, QByteArray(1000, 'x'), "application/octet-stream");
        // The body goes out 60 bytes at a time with 60 milliseconds between, and the connection is
        // closed after 300, so five pieces of the 1000 bytes are sent.
        slow.chunkBytes = 60;
        slow.chunkInterval = 60ms;
        slow.closeAfterBytes = 300;
        m_server->script("POST", QStringLiteral("/download"), slow);
        QNetworkReply *reply =
            send(*m_nam, m_server->url(), "POST", QStringLiteral("/download"), "{}");
        // Arrivals are counted, but pieces may reach the client together, so the check below asks
        // for at least two and not for five.
        int arrivals = 0;
        QByteArray received;
        connect(reply, &QNetworkReply::readyRead, this, [&] {
            ++arrivals;
            received += reply->readAll();
        });
        QTRY_VERIFY(reply->isFinished());
        received += reply->readAll();
        // The client can tell the cut from a normal end because it got 300 of 1000 bytes. Those
        // that did arrive are still readable.
        QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
        // The body comes in pieces and stops at the cut.
        QVERIFY2(arrivals >= 2, qPrintable(QString::number(arrivals)));
        QCOMPARE(received, QByteArray(300, 'x'));
    }

    // A large body goes to a file as it arrives and its form reads the same from there; a
    // part of recording size is left on disk for the route to read.
    void largeBodiesGoToDiskAndReadAsForms_data()
    {
        QTest::addColumn<qint64>("fileBytes");
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<bool>("partHeld");

        // The length of these lines, 89 bytes, is needed for the row with the delimiter across a
        // window. The line end after the first delimiter (2), the head (89) and the blank line (4)
        // make 95 bytes before the content, so a file 95 bytes short of 9 MiB ends exactly 9 MiB
        // after the point where the search starts.
        const QByteArray head = fileHead();
        constexpr qint64 kMiB = 1024 * 1024;
        QTest::newRow("small form in memory") << qint64(1000) << false << true;
        // The limit concerns the whole body: the form adds 164 bytes to the file, so 1000 bytes
        // less than 8 MiB still stays below it.
        QTest::newRow("just under the spool size") << 8 * kMiB - 1000 << false << true;
        QTest::newRow("large form on disk") << 9 * kMiB << true << true;
        // The search for the closing delimiter starts after the first one; this puts the
        // delimiter across the end of its ninth window.
        QTest::newRow("delimiter across a scan window")
            << 9 * kMiB - 2 - qint64(head.size()) - 4 << true << true;
        // Here the part's body stays empty, and the route has to read the content through its
        // offset and size.
        QTest::newRow("recording-sized part left on disk") << 65 * kMiB << true << false;
    }
    void largeBodiesGoToDiskAndReadAsForms()
    {
        QFETCH(qint64, fileBytes);
        QFETCH(bool, onDisk);
        QFETCH(bool, partHeld);

        QByteArray data(fileBytes, '\0');
        // The pattern runs through all 256 byte values, line ends and zeros included, as a real
        // recording may. Neighbours differ by 131, so two equal bytes never stand side by side and
        // the delimiter's two dashes cannot occur inside the data.
        for (qint64 i = 0; i < fileBytes; ++i)
            data[i] = char((i * 131 + 7) & 0xff);
        // The form is written out by hand with the boundary B: the file first, then the short
        // field set_id, so the parser has to pass the whole file to find the second part.
        const QByteArray body =
            "--B\r\n" + fileHead() + "\r\n\r\n" + data +
            "\r\n--B\r\nContent-Disposition: form-data; name=\"set_id\"\r\n\r\n3"
            "\r\n--B--\r\n";

        // These are filled in by the handler and compared after the reply, so a failed check
        // returns from the test and not from inside the server's call.
        QList<dev::FormPart> parts;
        QByteArray heldStart;
        QByteArray diskTail;
        m_server->on("POST", QStringLiteral("/upload"), [&](const Request &request) {
            parts = dev::parseMultipart(request);
            if (!parts.isEmpty()) {
                // bodyBytes() counts from the start of the whole body and gives the same bytes
                // whether they are in memory or on disk. The first and last 16 bytes together
                // prove that both offset and size are right.
                heldStart = request.bodyBytes(parts[0].offset, 16);
                diskTail = request.bodyBytes(parts[0].offset + parts[0].size - 16, 16);
            }
            return Response::json({{"ok", true}});
        });
        // The type is given here, so send() does not mark the form as JSON; it also carries the
        // boundary that the parser looks for.
        QNetworkReply *reply = send(*m_nam, m_server->url(), "POST", QStringLiteral("/upload"),
                                    body, {{"Content-Type", "multipart/form-data; boundary=B"}});
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 30000);
        QCOMPARE(statusOf(reply), 200);

        const Request logged = m_server->log().constLast();
        // A logged request has its body in one place only: in bodyFile with body empty, or in body
        // with no file. bodySize() is right in both cases.
        QCOMPARE(bool(logged.bodyFile), onDisk);
        QCOMPARE(logged.body.isEmpty(), onDisk);
        QCOMPARE(logged.bodySize(), qint64(body.size()));

        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].name, QByteArray("file"));
        QCOMPARE(parts[0].filename, QByteArray("set3.mp4"));
        QCOMPARE(parts[0].contentType, QByteArray("video/mp4"));
        QCOMPARE(parts[0].size, fileBytes);
        QCOMPARE(heldStart, data.left(16));
        QCOMPARE(diskTail, data.right(16));
        // Small and large parts alike report their size, but only a held part has its bytes in
        // body.
        QCOMPARE(parts[0].body.isEmpty(), !partHeld);
        if (partHeld)
            QVERIFY(parts[0].body == data);
        QCOMPARE(parts[1].name, QByteArray("set_id"));
        QCOMPARE(parts[1].body, QByteArray("3"));
    }

    void keepAliveServesSeveralRequestsOnOneConnection()
    {
        m_server->on("GET", QStringLiteral("/n"),
                     [](const Request &) { return Response::raw(200, "ok"); });
        // Each reply is finished before the next request goes out, so the client can use the same
        // connection again. Requests sent at once could open several and make the count below
        // meaningless.
        for (int i = 0; i < 3; ++i) {
            QNetworkReply *reply = send(*m_nam, m_server->url(), "GET", QStringLiteral("/n"));
            QTRY_VERIFY(reply->isFinished());
            QCOMPARE(reply->readAll(), QByteArray("ok"));
        }
        QCOMPARE(m_server->openConnections(), 1);
    }

    void webSocketUpgradesOnTheSamePort()
    {
        m_server->on("GET", QStringLiteral("/plain"),
                     [](const Request &) { return Response::raw(200, "http"); });
        m_server->onWebSocket(
            QStringLiteral("/interview"), [](QWebSocket *socket, const Request &upgrade) {
                // The language is copied now because upgrade is only a reference for the length of
                // this call, while messages arrive later.
                const QString language = upgrade.query.queryItemValue(QStringLiteral("language"));
                // The socket is also the context of both connections, so they end when it is
                // deleted and the handlers cannot run on a dead socket.
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                                 [socket, language](const QString &text) {
                                     socket->sendTextMessage(language + QLatin1Char(':') + text);
                                 });
                QObject::connect(
                    socket, &QWebSocket::binaryMessageReceived, socket,
                    [socket](const QByteArray &data) { socket->sendBinaryMessage(data + data); });
            });

        QWebSocket client;
        QNetworkRequest request(
            m_server->wsUrl(QStringLiteral("/interview?post_id=7&language=ne")));
        request.setRawHeader("Authorization", "Bearer tok");
        // Messages can be sent only on an open connection, so the test waits for this signal
        // first.
        QSignalSpy connected(&client, &QWebSocket::connected);
        QStringList texts;
        QByteArray binary;
        connect(&client, &QWebSocket::textMessageReceived, this,
                [&](const QString &t) { texts.append(t); });
        connect(&client, &QWebSocket::binaryMessageReceived, this,
                [&](const QByteArray &b) { binary = b; });
        client.open(request);
        QTRY_COMPARE(connected.count(), 1);
        client.sendTextMessage(QStringLiteral("hello"));
        // The length is given with the bytes, so the array does not depend on where the text would
        // end. The server sends the data back doubled, which tells its answer from a mere echo.
        client.sendBinaryMessage(QByteArray("\x01\x02", 2));
        QTRY_COMPARE(texts, QStringList{QStringLiteral("ne:hello")});
        QTRY_COMPARE(binary, QByteArray("\x01\x02\x01\x02", 4));

        // A WebSocket begins as an HTTP GET, so the log has it like other requests, with token and
        // query.
        const QList<Request> upgrades = m_server->log("GET", QStringLiteral("/interview"));
        QCOMPARE(upgrades.size(), 1);
        QCOMPARE(upgrades.first().bearerToken(), QByteArray("tok"));
        QCOMPARE(upgrades.first().query.queryItemValue(QStringLiteral("post_id")),
                 QStringLiteral("7"));

        // Plain HTTP still works beside the open WebSocket.
        QNetworkReply *reply = send(*m_nam, m_server->url(), "GET", QStringLiteral("/plain"));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->readAll(), QByteArray("http"));

        QSignalSpy disconnected(&client, &QWebSocket::disconnected);
        client.close();
        QTRY_COMPARE(disconnected.count(), 1);
    }

    void webSocketToUnknownPathIsRefused()
    {
        QWebSocket client;
        // error is both a function and a signal in QWebSocket; QOverload picks the signal by its
        // argument.
        QSignalSpy errors(&client, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error));
        client.open(m_server->wsUrl(QStringLiteral("/nowhere")));
        QTRY_VERIFY(errors.count() >= 1);
        // The refused attempt is still logged, so a test can see that a client tried a path for
        // which there is no handler.
        QCOMPARE(m_server->log("GET", QStringLiteral("/nowhere")).size(), 1);
    }

    void serverGoingAwayWithOpenConnectionsIsSafe()
    {
        Response held = Response::raw(200, "x");
        held.holdTag = QStringLiteral("t");
        m_server->script("GET", QStringLiteral("/h"), held);
        QNetworkReply *reply = send(*m_nam, m_server->url(), "GET", QStringLiteral("/h"));
        QTRY_COMPARE(m_server->heldCount(QStringLiteral("t")), 1);
        // The server is deleted while it still holds an answer for an open connection. The client
        // has to see the connection end, with an error, and not wait for ever.
        m_server.reset();
        QTRY_VERIFY(reply->isFinished());
        QVERIFY(reply->error() != QNetworkReply::NoError);
    }

    void silentAndClosedPorts()
    {
        // SilentServer accepts connections and sends nothing, so only the client's timeout ends
        // the request. A closed port is the other case: the system refuses the connection, and the
        // error is a different one.
        dev::SilentServer silent;
        QNetworkRequest request(silent.url().resolved(QUrl(QStringLiteral("/auth/refresh"))));
        request.setTransferTimeout(300);
        // Qt warns about a POST without a content type, and init() turns that warning into a
        // failure.
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QNetworkReply *waiting = m_nam->post(request, QByteArray("{}"));
        QTRY_COMPARE(silent.accepted(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(waiting->isFinished(), 5000);
        QCOMPARE(waiting->error(), QNetworkReply::OperationCanceledError);

        QNetworkReply *refused = m_nam->get(QNetworkRequest(dev::closedPortUrl()));
        QTRY_VERIFY(refused->isFinished());
        QCOMPARE(refused->error(), QNetworkReply::ConnectionRefusedError);
    }

private:
    // Members are destroyed in reverse order, so the client declared below goes before the server
    // here too, as in cleanup().
    std::unique_ptr<DevServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

// The guiless main runs the tests with a QCoreApplication: they have the event loop that
// networking needs and no display is required.
QTEST_GUILESS_MAIN(TestDevServer)
#include "test_dev_server.moc"
