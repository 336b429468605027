/*
 * Runs the development backend as a separate process and talks to it over HTTP and WebSocket, to
 * check what holds across restarts, updates and a sudden end. A test calls start() first, which
 * reads the address from the process's output into m_url; call() and the socket test build their
 * addresses from it, so they work only after start() has succeeded. stop() ends the process, and a
 * second start() with the same arguments shows what the state file kept. The temporary directory
 * is shared by the tests, so init() removes the state file before each.
 */
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <memory>

using Json = nlohmann::ordered_json;

namespace {

// A status of 0 means that no HTTP answer came in time. The body is null by default and a
// discarded value when the answer was not JSON, so tests compare the status before they read
// fields.
struct Answer {
    int status = 0;
    Json body;
};

} // namespace

// The demo executable as ./dev run starts it.
class TestDemoBackend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        QVERIFY(m_dir.isValid());
        m_state = m_dir.filePath(QStringLiteral("devserver-state.json"));
        // m_dir outlives a single test, so a state file written by the previous row would
        // otherwise be read by this one.
        QFile::remove(m_state);
        m_nam = std::make_unique<QNetworkAccessManager>();
    }
    void cleanup()
    {
        // A failed check returns early from a test and can leave the process running; Qt Test
        // still calls cleanup(), and stop() does nothing when there is no process.
        stop();
        m_nam.reset();
    }

    // Both rows take the same steps and differ only in the --state argument. The same token is
    // accepted after the restart in one and refused with 401 in the other, so it is the file that
    // carries the session over.
    void restartedBackendKnowsTheSession_data()
    {
        QTest::addColumn<bool>("withState");
        QTest::addColumn<int>("refreshAfterRestart");
        QTest::newRow("with a state file") << true << 200;
        QTest::newRow("without one the session is gone") << false << 401;
    }
    void restartedBackendKnowsTheSession()
    {
        QFETCH(bool, withState);
        // The same arguments serve both starts, so the second process reads the file that the
        // first one wrote.
        const QStringList args =
            withState ? QStringList{QStringLiteral("--state"), m_state} : QStringList{};
        QVERIFY(start(args));
        QCOMPARE(call("POST", "/auth/otp/send", Json{{"phone", "9801111111"}, {"device_id", "d"}})
                     .status,
                 200);
        const Answer verified = call("POST", "/auth/otp/verify",
                                     Json{{"phone", "9801111111"},
                                          {"code", "222222"},
                                          {"device_id", "d"},
                                          {"platform", "linux"},
                                          {"app_version", "1.3.1"}});
        QCOMPARE(verified.status, 200);
        const QByteArray token =
            QByteArray::fromStdString(verified.body.at("access_token").get<std::string>());
        // The name is changed after the token was given out, so the state file has to follow later
        // changes to the account and not only the sign-in.
        QCOMPARE(call("PATCH", "/auth/me", Json{{"full_name", "Hari"}}, token).status, 200);
        // stop() returns after the process has ended or been killed, so the two processes do not
        // use the state file at the same time.
        stop();

        QVERIFY(start(args));
        // The token comes from the first process. The empty object is sent as a body of {},
        // whereas a null Json would send none.
        const Answer refreshed = call("POST", "/auth/refresh", Json::object(), token);
        QFETCH(int, refreshAfterRestart);
        QCOMPARE(refreshed.status, refreshAfterRestart);
        if (refreshAfterRestart == 200) {
            QCOMPARE(refreshed.body.at("user").at("full_name").get<std::string>(),
                     std::string("Hari"));
            // The answer must agree with itself: a stored name means that the client need not ask
            // for one.
            QCOMPARE(refreshed.body.at("needs_name").get<bool>(), false);
        }
    }

    void offersAnUpdateWhenAsked_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("offered");
        QTest::newRow("--offer-update") << QStringList{QStringLiteral("--offer-update")} << true;
        QTest::newRow("by default none") << QStringList{} << false;
    }
    void offersAnUpdateWhenAsked()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, offered);
        QVERIFY(start(args));
        const Answer feed = call("GET", "/app/update?version=1.3.1&platform=windows", Json());
        QCOMPARE(feed.status, 200);
        QCOMPARE(feed.body.at("update_available").get<bool>(), offered);
        // The other fields are read only when an update is offered, since at() throws for a key
        // that the answer does not have.
        if (offered) {
            QCOMPARE(feed.body.at("version").get<std::string>(), std::string("1.4.0"));
            QVERIFY(!feed.body.at("signature").get<std::string>().empty());
        }
    }

    // Once the demo's installer has run, the client it starts again is the new version: the
    // backend offers the update no more, and refuses no one for it.
    void installedUpdateIsNotOfferedAgain_data()
    {
        QTest::addColumn<QString>("offer");
        QTest::newRow("optional") << QStringLiteral("--offer-update");
        QTest::newRow("mandatory") << QStringLiteral("--mandatory-update");
    }
    void installedUpdateIsNotOfferedAgain()
    {
        QFETCH(QString, offer);
        // /bin/true stands in for the client to be started again: it exits at once with 0, so the
        // installer leaves nothing running behind the test.
        QVERIFY(start({offer, QStringLiteral("--update-relaunches"), QStringLiteral("/bin/true")}));
        const Answer feed = call("GET", "/app/update?version=1.3.1&platform=windows", Json());
        QCOMPARE(feed.body.at("update_available").get<bool>(), true);
        // The address in the feed is fetched as it stands, without m_url, so it has to be a
        // complete one that reaches this process.
        const QByteArray installer = fetch(QUrl(QString::fromStdString(feed.body.at("url"))));
        QVERIFY(installer.startsWith("#!/bin/sh"));
        // Both rows write to this path, hence Truncate below. The script is handed to /bin/sh as
        // an argument, so the file needs no permission to execute.
        const QString path = m_dir.filePath(QStringLiteral("setup.sh"));
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(out.write(installer), installer.size());
        }
        QProcess setup;
        setup.start(QStringLiteral("/bin/sh"), {path, QStringLiteral("/SILENT")});
        QVERIFY(setup.waitForFinished(10000));
        QCOMPARE(setup.exitCode(), 0);

        // The question is the same as before, version 1.3.1 included, so only the installer's run
        // can explain the different answer.
        const Answer after = call("GET", "/app/update?version=1.3.1&platform=windows", Json());
        QCOMPARE(after.body.at("update_available").get<bool>(), false);
        // A signed-in call of the old version's headers is answered, not refused with 426.
        const QByteArray token = signIn();
        QVERIFY(!token.isEmpty());
        QCOMPARE(call("GET", "/me/dashboard", Json(), token).status, 200);
    }

    // The marks of a live session are on disk before they reach the candidate: the backend
    // killed on receiving them starts from its state file with the record and the credit used.
    void liveSessionOutlivesAKill_data()
    {
        QTest::addColumn<bool>("discussion");
        QTest::newRow("interview") << false;
        QTest::newRow("discussion") << true;
    }
    // Notes the credits and the number of records, holds one short session over a WebSocket, kills
    // the process when the session's end arrives, then starts it again and compares. One function
    // serves both kinds of session; only the paths and the name of the credit differ.
    void liveSessionOutlivesAKill()
    {
        QFETCH(bool, discussion);
        const QStringList args{QStringLiteral("--state"), m_state};
        QVERIFY(start(args));
        const QByteArray token = signIn();
        QVERIFY(!token.isEmpty());
        const char *credits = discussion ? "discussions" : "interviews";
        const char *records = discussion ? "/me/discussion-sessions" : "/me/interview-sessions";
        const Answer before = call("GET", "/me/dashboard?post_id=12", Json(), token);
        QCOMPARE(before.status, 200);
        const qint64 left = before.body.at(credits).at("remaining").get<qint64>();
        // The session uses up one credit, so there must be one left to begin with.
        QVERIFY(left > 0);
        const qsizetype kept = call("GET", records, Json(), token).body.size();

        // The socket goes to the same host and port as the HTTP calls; only scheme, path and query
        // are replaced.
        QUrl address = m_url;
        address.setScheme(QStringLiteral("ws"));
        address.setPath(discussion ? QStringLiteral("/group-discussion")
                                   : QStringLiteral("/interview"));
        address.setQuery(QStringLiteral("post_id=12&language=en"));
        QNetworkRequest request(address);
        request.setRawHeader("Authorization", "Bearer " + token);
        QWebSocket socket;
        bool spoke = false;
        bool ended = false;
        // Plays the candidate by answering the server's messages: preparing is answered with done,
        // the first listening with an answer in sound, user_final with end, and session_ended with
        // the kill. A message without a type or state reads as empty text and matches no branch.
        connect(&socket, &QWebSocket::textMessageReceived, this, [&](const QString &text) {
            const Json message = Json::parse(text.toStdString(), nullptr, false);
            const std::string type = message.value("type", std::string());
            const std::string state = message.value("state", std::string());
            if (type == "state" && state == "preparing") {
                socket.sendTextMessage(QStringLiteral(R"({"type":"done"})"));
            } else if (type == "state" && state == "listening" && !spoke) {
                // A second and a half of a loud voice, then the quiet that ends the answer.
                spoke = true;
                // By the comment above, 24000 samples last 1.5 seconds, which makes 16000 a
                // second, so the 20000 silent ones last 1.25 seconds. The flag spoke keeps a
                // second listening state from sending the answer again.
                socket.sendBinaryMessage(pcm(24000, 6000) + pcm(20000, 0));
            } else if (type == "user_final") {
                socket.sendTextMessage(QStringLiteral(R"({"type":"end"})"));
            } else if (type == "session_ended") {
                ended = true;
                m_process->kill(); // at once: no time to write anything more
            }
        });
        socket.open(request);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 90000);
        // The process must be gone before its QProcess is deleted: Qt warns about deleting a
        // running one, and init() turns warnings into failures. It also frees the state file for
        // the next start.
        QTRY_COMPARE(m_process->state(), QProcess::NotRunning);
        m_process.reset();

        QVERIFY(start(args));
        const Answer listed = call("GET", records, Json(), token);
        QCOMPARE(listed.status, 200);
        // One record more than before: the session was neither lost nor stored twice. The cast
        // gives both sides the type that QCOMPARE needs.
        QCOMPARE(listed.body.size(), std::size_t(kept + 1));
        // The list has the newest record first, so the session just held is at the front.
        const Json &record = listed.body.front();
        QCOMPARE(record.at("status").get<std::string>(), std::string("completed"));
        QCOMPARE(record.at("post_id").get<qint64>(), qint64(12));
        QVERIFY(record.at("overall_score").is_number());
        const Answer after = call("GET", "/me/dashboard?post_id=12", Json(), token);
        QCOMPARE(after.body.at(credits).at("remaining").get<qint64>(), left - 1);
    }

private:
    // 16-bit samples of a square wave of this height (0: silence).
    static QByteArray pcm(int samples, qint16 height)
    {
        QByteArray out;
        for (int i = 0; i < samples; ++i) {
            // The sign changes with each sample, beginning with the negative one. A sample is
            // written low byte first: 6000 is 0x1770 and goes out as 70 17, and -6000 as 90 E8.
            const qint16 s = i % 2 ? height : qint16(-height);
            out.append(char(s & 0xff));
            out.append(char((s >> 8) & 0xff));
        }
        return out;
    }

    // Signs in with a code and gives the access token, or an empty array when either step is not
    // answered with 200. The QVERIFY macros return without a value and cannot be used in here, so
    // the callers check for an empty token.
    QByteArray signIn()
    {
        if (call("POST", "/auth/otp/send", Json{{"phone", "9812345678"}, {"device_id", "d"}})
                .status != 200)
            return {};
        const Answer verified = call("POST", "/auth/otp/verify",
                                     Json{{"phone", "9812345678"},
                                          {"code", "123456"},
                                          {"device_id", "d"},
                                          {"platform", "linux"},
                                          {"app_version", "1.3.1"}});
        if (verified.status != 200)
            return {};
        return QByteArray::fromStdString(verified.body.at("access_token").get<std::string>());
    }

    // Gives an empty array when no answer is complete after 10 seconds. The HTTP status is not
    // looked at, so the caller has to check the content.
    QByteArray fetch(const QUrl &url)
    {
        std::unique_ptr<QNetworkReply> reply(m_nam->get(QNetworkRequest(url)));
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        return done.wait(10000) ? reply->readAll() : QByteArray();
    }

    // Starts the process on port 0, which lets the system pick a free port, and learns the real
    // one from the line the process prints. False means that it ended early or printed no such
    // line within 10 seconds.
    bool start(const QStringList &args)
    {
        m_process = std::make_unique<QProcess>();
        // Errors go straight to the test's own output, which leaves standard output to be searched
        // for the banner.
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QStringLiteral(ZP_DEVSERVER_EXE),
                         QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args);
        static const QRegularExpression banner(
            QStringLiteral("Development backend on (http://127\\.0\\.0\\.1:\\d+)"));
        // Output can arrive in pieces, so it is collected and the whole text is searched again
        // each time.
        QByteArray out;
        QRegularExpressionMatch match;
        const bool up = QTest::qWaitFor(
            [&] {
                out += m_process->readAllStandardOutput();
                match = banner.match(QString::fromUtf8(out));
                // The wait also ends when the process does, which saves the full 10 seconds on a
                // failed start. That is why the match is checked once more after the wait.
                return match.hasMatch() || m_process->state() == QProcess::NotRunning;
            },
            10000);
        if (!up || !match.hasMatch())
            return false;
        m_url = QUrl(match.captured(1));
        return true;
    }
    void stop()
    {
        if (!m_process)
            return;
        // The spy is set up before terminate(), so the signal cannot slip by between the request
        // and the wait. The process gets 5 seconds to end by itself and is then killed.
        QSignalSpy finished(m_process.get(), &QProcess::finished);
        m_process->terminate();
        if (m_process->state() != QProcess::NotRunning && !finished.wait(5000)) {
            m_process->kill();
            (void)finished.wait(5000);
        }
        m_process.reset();
    }

    // Sends one request and waits for its answer, at most 10 seconds. A null body sends no
    // payload, and without a token there is no Authorization header.
    Answer call(const QByteArray &method, const char *path, const Json &body,
                const QByteArray &token = {})
    {
        QNetworkRequest request(m_url.resolved(QUrl(QString::fromLatin1(path))));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        request.setRawHeader("X-App-Version", "1.3.1"); // as the client sends it
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token);
        const QByteArray payload =
            body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
        std::unique_ptr<QNetworkReply> reply(m_nam->sendCustomRequest(request, method, payload));
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        if (!done.wait(10000))
            return {};
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // With exceptions turned off, an answer that is not JSON still gives the caller its status
        // to compare.
        answer.body = Json::parse(reply->readAll().toStdString(), nullptr, false);
        return answer;
    }

    QTemporaryDir m_dir;
    QString m_state;
    std::unique_ptr<QNetworkAccessManager> m_nam;
    std::unique_ptr<QProcess> m_process;
    // Set by each start(); a restarted process has another port, so an address built before the
    // restart must not be used after it.
    QUrl m_url;
};

QTEST_GUILESS_MAIN(TestDemoBackend)
#include "test_demo_backend.moc"
