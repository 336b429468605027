/*
 * Runs the API client against development servers and checks both ends of a call: what it returned
 * and what the server logged as sent. A typical test scripts an answer where the seeded routes do
 * not give one, starts the call as a coroutine task, and spins the event loop until the outcome is
 * done; only then does it read the value or the error. Downloads are also compared on disk, in a
 * temporary folder. Two tests look at AppConfig alone and send nothing.
 */
#include "api_suite.h"
#include "data/api_client.h"
#include "dev_server.h"
#include "fake_clock.h"
#include "record_fixture.h"
#include "routes_practical.h"
#include "task_outcome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

using namespace zp;

using namespace std::chrono_literals;
using namespace zp::test;

using Fixture = ClientFixture;

// The base's init runs before every data row as well as every test, so each starts with an empty
// server log, and a Qt warning fails the row it appears in.
class TestApiClient : public ApiSuite {
    Q_OBJECT
private Q_SLOTS:
    // The frame: headers on every request; the token asked for each time, only for the backend.
    void requestFrameHeaders()
    {
        Fixture f(server().url());
        f.token = QStringLiteral("tok-1");
        auto first = start(f.client.dashboard());
        QTRY_VERIFY(first->done);
        QVERIFY(first->value);
        f.token.reset();
        auto second = start(f.client.setDetail(3));
        QTRY_VERIFY(second->done);
        QVERIFY(second->failedWith<ApiException>()); // the seeded routes want a token

        // The refused call is logged too, so the exact count of 2 also shows that neither call was
        // repeated behind the test's back.
        const QList<dev::Request> log = server().log();
        QCOMPARE(log.size(), 2);
        for (const dev::Request &r : log) {
            QCOMPARE(r.header("X-App-Version"), QByteArray("1.3.1"));
            QCOMPARE(r.header("X-App-Platform"), QByteArray("windows"));
        }
        QCOMPARE(log[0].header("Authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(!log[1].hasHeader("Authorization"));
    }

    // An empty "current" means that the fixture's token is never set, so the hook returns no value
    // at all, not an empty string.
    void refreshCarriesItsOwnTokenUnlessOneIsGiven_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("no current token keeps the stored one")
            << QString() << QByteArray("Bearer stored");
        QTest::newRow("a current token replaces it")
            << QStringLiteral("fresh") << QByteArray("Bearer fresh");
    }

    void refreshCarriesItsOwnTokenUnlessOneIsGiven()
    {
        QFETCH(QString, current);
        server().on("POST", QStringLiteral("/auth/refresh"), [](const dev::Request &) {
            return dev::Response::json(
                Json::parse(q("{'access_token': 'new', 'user': {'id': 1, 'email': 'a@b.np', "
                              "'full_name': 'Sita', 'role': 'student'}, 'is_new_user': false}")
                                .toStdString()));
        });
        Fixture f(server().url());
        if (!current.isEmpty()) {
            f.token = current;
        }
        auto out = start(f.client.refreshSession(QStringLiteral("stored")));
        QTRY_VERIFY(out->done);
        QVERIFY(out->value);
        QCOMPARE(out->value->accessToken, QStringLiteral("new"));
        // The scripted answer has is_new_user false and no needs_name key, and the session must
        // still read as one that needs no name.
        QVERIFY(!out->value->needsName);
        // QTEST compares with the "sent" column of the current row.
        QTEST(server().log().constFirst().header("Authorization"), "sent");
    }

    // Bodies go out with their keys in the given order.
    void bodiesKeepKeyOrder_data()
    {
        // The body column holds the exact bytes expected, so a row fails on a changed key order,
        // an added space or a number sent as a string. An empty device name stands for a host
        // whose name is not known, and its key must then be left out, not sent empty.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("send code") << "sendCode"
                                   << "" << QByteArray("POST") << "/auth/otp/send"
                                   << q("{'phone':'9801234567','device_id':'dev-1'}");
        // The version 1.3.1 is spelled out in these rows, in requestFrameHeaders and in
        // configOfTheBuild, so a build with another version has to change them all together.
        QTest::newRow("verify code")
            << "verifyCode"
            << "desk-7" << QByteArray("POST") << "/auth/otp/verify"
            << q("{'phone':'9801234567','code':'123456','device_id':'dev-1','platform':'windows',"
                 "'app_version':'1.3.1','device_name':'desk-7'}");
        QTest::newRow("verify code without host name")
            << "verifyCode"
            << "" << QByteArray("POST") << "/auth/otp/verify"
            << q("{'phone':'9801234567','code':'123456','device_id':'dev-1','platform':'windows',"
                 "'app_version':'1.3.1'}");
        QTest::newRow("device sign-in")
            << "deviceSignIn"
            << "desk-7" << QByteArray("POST") << "/auth/device/signin"
            << q("{'phone':'9801234567','device_id':'dev-1','device_secret':'s3cret',"
                 "'platform':'windows','app_version':'1.3.1','device_name':'desk-7'}");
        QTest::newRow("device sign-in without host name")
            << "deviceSignIn"
            << "" << QByteArray("POST") << "/auth/device/signin"
            << q("{'phone':'9801234567','device_id':'dev-1','device_secret':'s3cret',"
                 "'platform':'windows','app_version':'1.3.1'}");
        QTest::newRow("set name") << "setName"
                                  << "" << QByteArray("PATCH") << "/auth/me"
                                  << q("{'full_name':'Sita Rai'}");
        // The 1 has no quotes in the expected bytes; {"version":"1"} would fail here.
        QTest::newRow("consent version is a number")
            << "consent"
            << "" << QByteArray("POST") << "/auth/consent" << q("{'version':1}");
        QTest::newRow("sign out has no body")
            << "signOut"
            << "" << QByteArray("POST") << "/auth/logout" << QByteArray();
        // Needs no handler in the test below: attempt 41 belongs to the seeded practical routes,
        // which answer it themselves.
        QTest::newRow("re-evaluate has no body")
            << "reEvaluate"
            << "" << QByteArray("POST") << "/practical-attempts/41/re-evaluate" << QByteArray();
    }

    void bodiesKeepKeyOrder()
    {
        QFETCH(QString, operation);
        QFETCH(QString, deviceName);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // One user record serves several rows: the name is read back by the sign-in and set-name
        // rows, and consent_version 1 by the consent row.
        const Json user = Json::parse(
            q("{'id': 1, 'email': 'a@b.np', 'full_name': 'Sita Rai', 'role': 'student', "
              "'consent_version': 1}")
                .toStdString());
        const Json auth = {
            {"access_token", "t"}, {"user", user}, {"needs_name", true}, {"device_secret", "d"}};
        server().on("POST", QStringLiteral("/auth/otp/send"), [](const dev::Request &) {
            // resend_in goes out as 30.0 and is checked against 30, so a whole number written with
            // a fraction part must be accepted.
            return dev::Response::json(
                {{"expires_in", 300}, {"resend_in", 30.0}, {"dev_code", "123456"}});
        });
        for (const char *p : {"/auth/otp/verify", "/auth/device/signin"}) {
            server().on("POST", QString::fromLatin1(p),
                        [auth](const dev::Request &) { return dev::Response::json(auth); });
        }
        server().on("PATCH", QStringLiteral("/auth/me"),
                    [user](const dev::Request &) { return dev::Response::json(user); });
        server().on("POST", QStringLiteral("/auth/consent"),
                    [user](const dev::Request &) { return dev::Response::json(user); });
        // Answers with 204 and no body, so signing out has to succeed without trying to read a
        // record from the empty answer.
        server().on("POST", QStringLiteral("/auth/logout"),
                    [](const dev::Request &) { return dev::Response::raw(204, {}); });

        Fixture f(server().url());
        f.token = QStringLiteral("tok");
        ApiClient &c = f.client;
        const QString phone = QStringLiteral("9801234567");
        const QString device = QStringLiteral("dev-1");
        // Stays false unless the chosen branch finds what it expects. Each branch tests out->value
        // first, because a call that ended in an exception leaves it empty and it must not be
        // dereferenced then.
        bool ok = false;
        if (operation == u"sendCode") {
            auto out = start(c.sendCode(device, phone));
            QTRY_VERIFY(out->done);
            ok = out->value && out->value->resendIn == 30 && out->value->devCode == u"123456";
        } else if (operation == u"verifyCode") {
            auto out = start(c.verifyCode(QStringLiteral("123456"), device, deviceName, phone));
            QTRY_VERIFY(out->done);
            ok = out->value && out->value->needsName && out->value->deviceSecret == u"d";
        } else if (operation == u"deviceSignIn") {
            auto out = start(c.deviceSignIn(device, deviceName, QStringLiteral("s3cret"), phone));
            QTRY_VERIFY(out->done);
            ok = out->value && out->value->user.fullName == u"Sita Rai";
        } else if (operation == u"setName") {
            auto out = start(c.setName(QStringLiteral("Sita Rai")));
            QTRY_VERIFY(out->done);
            ok = out->value && out->value->fullName == u"Sita Rai";
        } else if (operation == u"consent") {
            auto out = start(c.acceptRecordingConsent());
            QTRY_VERIFY(out->done);
            ok = out->value && out->value->consentVersion == 1;
        } else if (operation == u"signOut") {
            auto out = start(c.signOutOnServer());
            QTRY_VERIFY(out->done);
            // There is no record to look into here; a value being present is itself the sign that
            // the task ended without an exception.
            ok = out->value.has_value();
        } else {
            auto out = start(c.reEvaluate(41));
            QTRY_VERIFY(out->done);
            ok = out->value && out->value->status == u"processing";
        }
        QVERIFY(ok);
        // Each row makes one call, so the last logged request is the one under test.
        const dev::Request sent = server().log().constLast();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, path);
        QTEST(sent.body, "body");
        // A request without a body makes no promise about its type, so the two rows with an empty
        // body skip this check.
        if (!sent.body.isEmpty()) {
            QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        }
    }

    void sendCodeNeedsExpiresIn()
    {
        server().on("POST", QStringLiteral("/auth/otp/send"), [](const dev::Request &) {
            // A 200 answer that lacks expires_in. The status is fine, so the failure has to come
            // from reading the record, as a JsonParseError.
            return dev::Response::json({{"resend_in", 30}});
        });
        Fixture f(server().url());
        auto out = start(f.client.sendCode(QStringLiteral("d"), QStringLiteral("p")));
        QTRY_VERIFY(out->done);
        QVERIFY(out->failedWith<JsonParseError>());
    }

    void queryRules_data()
    {
        // The values in "call" are labels of this test: "dashboard12" picks the dashboard with
        // post 12. The query is compared as one string, so the order of its parameters counts:
        // set_id=3 must come before limit=50.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::newRow("dashboard without a post sends no query") << "dashboard"
                                                                 << "/me/dashboard"
                                                                 << "";
        QTest::newRow("dashboard with a post") << "dashboard12"
                                               << "/me/dashboard"
                                               << "post_id=12";
        QTest::newRow("attempts ask for at most 50") << "attempts"
                                                     << "/me/attempts"
                                                     << "set_id=3&limit=50";
    }

    void queryRules()
    {
        QFETCH(QString, call);
        Fixture f(server().url());
        f.token = QStringLiteral("tok");
        bool ok = false;
        if (call == u"attempts") {
            auto out = start(f.client.attempts(3));
            QTRY_VERIFY(out->done);
            // Set 3 has a single seeded attempt, number 41; a change to the seed data shows up
            // here. The size is checked before at(0), which may not be called on an empty list.
            ok = out->value && out->value->size() == 1 && out->value->at(0).id == 41;
        } else {
            // Passing nullopt rather than 0 is what leaves post_id out of the query.
            auto out = start(f.client.dashboard(call == u"dashboard12" ? std::optional<qint64>(12)
                                                                       : std::nullopt));
            QTRY_VERIFY(out->done);
            ok = out->value && out->value->activePost() &&
                 out->value->activePost()->name == u"Computer Operator";
        }
        QVERIFY(ok);
        const dev::Request sent = server().log().constLast();
        QTEST(sent.path, "path");
        QTEST(sent.query.toString(), "query");
    }

    // Answers that do not fit their record fail with the parser's error, never ApiException.
    void unfitAnswersFailAsParseErrors_data()
    {
        // Paths are the server's route patterns, so "{id}" stands for whatever number the call
        // puts there; the attempt read below uses 41.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty 200 body") << QByteArray("/practical-attempts/{id}") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("/practical-attempts/{id}") << QByteArray("<html>");
        QTest::newRow("a list where an object is expected")
            << QByteArray("/practical-attempts/{id}") << QByteArray("[]");
        QTest::newRow("a list with one non-object")
            << QByteArray("/me/attempts") << QByteArray("[5]");
        QTest::newRow("an object where a list is expected")
            << QByteArray("/me/attempts") << QByteArray("{}");
        // The brackets balance, so this is well-formed JSON nested 5000 lists deep. It has to end
        // in the same error as the other rows, not in an exhausted stack.
        QTest::newRow("deeply nested") << QByteArray("/practical-attempts/{id}")
                                       << QByteArray(5000, '[') + QByteArray(5000, ']');
    }

    void unfitAnswersFailAsParseErrors()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        server().script("GET", QString::fromLatin1(path), scripted(200, body));
        Fixture f(server().url());
        f.token = QStringLiteral("tok");
        // The two calls give different record types, so their outcomes cannot share one variable,
        // and the check is written once in each branch.
        if (path == "/me/attempts") {
            auto out = start(f.client.attempts(3));
            QTRY_VERIFY(out->done);
            QVERIFY(out->failedWith<JsonParseError>());
        } else {
            auto out = start(f.client.attempt(41));
            QTRY_VERIFY(out->done);
            QVERIFY(out->failedWith<JsonParseError>());
        }
    }

    void seededPracticalFlow()
    {
        Fixture f(server().url());
        f.token = QStringLiteral("tok");
        // A refusal because of the subscription must be recognisable by notSubscribed(), not only
        // by its text, so this reads the exception itself.
        auto locked = start(f.client.setDetail(dev::PracticalRoutes::kLockedSet));
        QTRY_VERIFY(locked->done);
        QVERIFY(locked->errorAs<ApiException>().notSubscribed());

        auto detail = start(f.client.setDetail(dev::PracticalRoutes::kOpenSet));
        QTRY_VERIFY(detail->done);
        QVERIFY(detail->value);
        QCOMPARE(detail->value->assets.size(), 2);

        auto missing = start(f.client.attempt(999));
        QTRY_VERIFY(missing->done);
        // errorAs throws std::logic_error if the task succeeded or ended with another type, so the
        // lines below always look at a real ApiException.
        const ApiException e = missing->errorAs<ApiException>();
        QCOMPARE(e.statusCode(), std::optional<int>(404));
        QCOMPARE(e.message(), QStringLiteral("Attempt not found"));
    }

    void uploadStreamsTheRecording()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rec-3-1736073000000.mp4"));
        // 3 MiB and 17 bytes, 3145745 in all, so the length is no multiple of a round block size
        // and a lost tail would be noticed.
        QByteArray video(3 * 1024 * 1024 + 17, '\0');
        for (qsizetype i = 0; i < video.size(); ++i) {
            // As 7 and 256 share no factor, the pattern runs through all 256 byte values before it
            // repeats: 0, 7, 14 and so on, with 3 at index 37. Zeros and line ends are among them,
            // so any treatment of the video as text would change it.
            video[i] = char(i * 7);
        }
        {
            // The inner scope closes the file, and so flushes it, before the client opens it for
            // the upload.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(video), video.size());
        }
        Fixture f(server().url());
        f.token = QStringLiteral("tok");
        // The list is shared with the callback, so a late progress report still has somewhere to
        // write if a failed check has already left this function.
        auto shares = std::make_shared<QList<double>>();
        auto out = start(f.client.evaluatePractical(
            3, 1260, path, [shares](double share) { shares->append(share); }));
        // Allows 20 seconds instead of the macro's default 5, as the whole body has to pass
        // through the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(out->done, 20000);
        QVERIFY(out->value);
        QCOMPARE(out->value->status, QStringLiteral("processing"));
        QCOMPARE(out->value->timeTakenSeconds, 1260);

        const dev::Request sent = server().log().constLast();
        QCOMPARE(sent.path, QStringLiteral("/evaluate-practical"));
        // The boundary is made up for each request, so only the text before it can be compared.
        QVERIFY(sent.header("Content-Type").startsWith("multipart/form-data; boundary="));
        const qsizetype setAt = sent.body.indexOf("name=\"set_id\"");
        const qsizetype timeAt = sent.body.indexOf("name=\"time_taken_seconds\"");
        const qsizetype fileAt = sent.body.indexOf("name=\"file\"");
        // A missing part gives -1, and the chain catches that for each of the three: with the set
        // at 100 and the time at -1, for example, setAt < timeAt is false. The small fields must
        // come before the file.
        QVERIFY(setAt >= 0 && setAt < timeAt && timeAt < fileAt);

        // The log shows the raw multipart body; this is the same upload after the backend has
        // taken it apart, which proves that the parts can be read and not only that their names
        // occur.
        const QMap<QString, QByteArray> upload = m_backend->practical->lastUpload();
        QCOMPARE(upload.value(QStringLiteral("set_id")), QByteArray("3"));
        QCOMPARE(upload.value(QStringLiteral("time_taken_seconds")), QByteArray("1260"));
        QCOMPARE(upload.value(QStringLiteral("file.name")), QByteArray("rec-3-1736073000000.mp4"));
        QCOMPARE(upload.value(QStringLiteral("file.type")), QByteArray("video/mp4"));
        QVERIFY(upload.value(QStringLiteral("file")) == video);

        // An empty list would pass the loop below and must not be asked for its last element, so
        // it is ruled out first.
        QVERIFY(!shares->isEmpty());
        QCOMPARE(shares->constLast(), 1.0);
        for (qsizetype i = 0; i < shares->size(); ++i) {
            QVERIFY(shares->at(i) >= 0.0 && shares->at(i) <= 1.0);
            // Shares may repeat but not fall back: 0.4, 0.4, 1.0 passes, while 0.6, 0.4, 1.0
            // fails. Index 0 has no predecessor, and the test for it comes first so that at(-1) is
            // not reached.
            QVERIFY(i == 0 || shares->at(i) >= shares->at(i - 1));
        }
    }

    void uploadOfAMissingFileSendsNothing()
    {
        Fixture f(server().url());
        auto out = start(f.client.evaluatePractical(3, 10, QStringLiteral("/nonexistent/rec.mp4")));
        QTRY_VERIFY(out->done);
        QVERIFY(out->failedWith<LocalFileError>());
        // The file has to be opened before the request goes out; an empty log shows that the
        // server never saw half an upload.
        QVERIFY(server().log().isEmpty());
    }

    // Into a folder named in Devanagari as a Nepali set's is, and over the file of an earlier
    // download.
    void downloadWritesThroughAPartFile_data()
    {
        // An empty folder name means the temporary folder itself.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("earlier");
        QTest::newRow("plain folder") << QString() << false;
        QTest::newRow("devanagari folder")
            << QStringLiteral("\u0928\u093e\u092f\u092c \u0938\u0941\u092c\u094d\u092c\u093e - "
                              "2025-03-07 09-05")
            << false;
        QTest::newRow("over an earlier download") << QStringLiteral("\u0930\u093e\u092e") << true;
    }

    void downloadWritesThroughAPartFile()
    {
        QFETCH(QString, folder);
        QFETCH(bool, earlier);
        QTemporaryDir dir;
        // mkpath refuses an empty name, so the plain row passes "." and the folder that is already
        // there counts as made.
        QVERIFY(QDir(dir.path()).mkpath(folder.isEmpty() ? QStringLiteral(".") : folder));
        const QString target =
            QDir(dir.filePath(folder)).filePath(QStringLiteral("\u092c\u091c\u0947\u091f.xlsx"));
        // The old content differs from the asset's in bytes and length, so the comparison below
        // fails if the download is dropped or merely written into the old file.
        if (earlier) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an earlier download");
        }
        Fixture f(server().url());
        f.token = QStringLiteral("tok");
        auto reports = std::make_shared<QList<std::pair<qint64, qint64>>>();
        auto out = start(f.client.downloadAsset(3, 9, target, [reports](qint64 got, qint64 total) {
            reports->append({got, total});
        }));
        QTRY_VERIFY(out->done);
        QVERIFY(out->value);
        QCOMPARE(fileBytes(target), dev::PracticalRoutes::assetBytes(9));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
        QVERIFY(!reports->isEmpty());
        // Both numbers of the last report must equal the file's size: the count has to reach the
        // end, and the total has to be known by then.
        QCOMPARE(reports->constLast().first, dev::PracticalRoutes::assetBytes(9).size());
        QCOMPARE(reports->constLast().second, dev::PracticalRoutes::assetBytes(9).size());
        QCOMPARE(server().log().constLast().path, QStringLiteral("/sets/3/assets/9"));
    }

    // A failed download leaves no partial file, and an older file at the target stays as it was.
    void failedDownloadLeavesNoPartialFile_data()
    {
        // The two rows fail at different points: the 404 is refused by its status, while the 200
        // looks good until the connection closes after 30000 bytes. That number has to stay below
        // the size of asset 9, or nothing would be cut off.
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("closeAfter"); // -1: whole body
        QTest::newRow("error answer") << 404 << qint64(-1);
        QTest::newRow("cut off mid-body") << 200 << qint64(30000);
    }

    void failedDownloadLeavesNoPartialFile()
    {
        QFETCH(int, status);
        QFETCH(qint64, closeAfter);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("marks.xlsx"));
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // Even the 404 carries the bytes of a real file, so a client that saved the body without
        // looking at the status would overwrite "old" and be caught.
        dev::Response r =
            scripted(status, dev::PracticalRoutes::assetBytes(9), "application/octet-stream");
        r.closeAfterBytes = closeAfter;
        // Qt retries a dropped connection once; both attempts are cut off.
        server().script("GET", QStringLiteral("/sets/{setId}/assets/{assetId}"), r, 2);
        Fixture f(server().url());
        f.token = QStringLiteral("tok");
        auto out = start(f.client.downloadAsset(3, 9, target));
        QTRY_VERIFY(out->done);
        QVERIFY(out->failedWith<ApiException>());
        // Replacing the target any earlier than at the end of a complete download would lose this
        // content.
        QCOMPARE(fileBytes(target), QByteArray("old"));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

    // Another origin never sees the token, and its 401 does not end the session.
    void otherOriginsGetNoToken()
    {
        // A second server running beside the suite's own. Its address differs in the port, and
        // that is enough to make it another origin.
        dev::DevServer cdn;
        QVERIFY(cdn.listen());
        cdn.on("GET", QStringLiteral("/files/setup.exe"), [](const dev::Request &) {
            return dev::Response::raw(200, "MZ-installer", "application/octet-stream");
        });
        cdn.script("GET", QStringLiteral("/files/denied.exe"), scripted(401, q("{'detail':'x'}")));
        QTemporaryDir dir;
        Fixture f(server().url());
        f.token = QStringLiteral("tok");

        // A full address in place of a path is what sends the request away from the configured
        // base.
        ApiClient::Request ok{"GET", cdn.url().toString() + QStringLiteral("/files/setup.exe")};
        auto fetched = start(f.client.download(ok, dir.filePath(QStringLiteral("setup.exe")), {}));
        QTRY_VERIFY(fetched->done);
        QVERIFY(fetched->value);
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("setup.exe"))), QByteArray("MZ-installer"));
        QVERIFY(!cdn.log().constFirst().hasHeader("Authorization"));
        // Only the token is held back from another origin; the app's own headers still go along.
        QCOMPARE(cdn.log().constFirst().header("X-App-Platform"), QByteArray("windows"));

        ApiClient::Request denied{"GET",
                                  cdn.url().toString() + QStringLiteral("/files/denied.exe")};
        auto refused = start(f.client.download(denied, dir.filePath(QStringLiteral("d.exe")), {}));
        QTRY_VERIFY(refused->done);
        QCOMPARE(refused->errorAs<ApiException>().statusCode(), std::optional<int>(401));
        // The same status from the configured backend does raise this counter, as
        // demoBackendKnowsTheSignedInCandidate shows. Here the caller gets the 401 as an exception
        // and the hook stays silent.
        QCOMPARE(f.unauthorized, 0);
        // The suite's server must not have been asked at all, neither in place of the other origin
        // nor in addition to it.
        QVERIFY(server().log().isEmpty());
    }

    void liveSessionAddresses_data()
    {
        // Across the rows the scheme follows the base, https to wss and http to ws, a port is
        // kept, and post_id stands before language. A post of 0 must vanish from the address, not
        // appear as post_id=0.
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("interview");
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("postId"); // 0: none
        QTest::addColumn<QString>("expected");
        QTest::newRow("https interview with post")
            << "https://api.example.np" << true << "ne" << qint64(12)
            << "wss://api.example.np/interview?post_id=12&language=ne";
        QTest::newRow("without post only language")
            << "https://api.example.np:8443" << true << "en" << qint64(0)
            << "wss://api.example.np:8443/interview?language=en";
        QTest::newRow("plain origin gives ws")
            << "http://127.0.0.1:8787" << false << "ne" << qint64(3)
            << "ws://127.0.0.1:8787/group-discussion?post_id=3&language=ne";
    }

    void liveSessionAddresses()
    {
        QFETCH(QString, base);
        QFETCH(bool, interview);
        QFETCH(QString, language);
        QFETCH(qint64, postId);
        // The address is computed from the configuration alone, so these hosts are never
        // contacted.
        AppConfig c = AppConfig::fromBuild();
        c.baseUrl = base;
        // Turns the column's 0 into no post, since the data table holds a plain number and the
        // call takes an optional one.
        const std::optional<qint64> post = postId ? std::optional<qint64>(postId) : std::nullopt;
        const QUrl url =
            interview ? c.interviewUriFor(language, post) : c.discussionUriFor(language, post);
        QTEST(url.toString(), "expected");
    }

    // The demo backend: the practical routes sign in through the session store.
    void demoBackendKnowsTheSignedInCandidate()
    {
        zp::test::ApiBackend demo;
        // Points at the demo's server, not at the suite's own backend, which stays idle in this
        // test.
        Fixture f(demo.server.url());
        // The token has to come from the store of the same backend, as a made-up one such as "tok"
        // belongs to no session there.
        f.token = QString::fromLatin1(demo.store.openSession(dev::SeedStore::kCandidateId, {}));
        auto signedIn = start(f.client.dashboard());
        QTRY_VERIFY(signedIn->done);
        QVERIFY(signedIn->value);
        QVERIFY(!signedIn->value->posts.isEmpty());

        // The client keeps its token, which now belongs to no session. The next call therefore
        // still sends it and gets a 401, as happens when a session ends on the server while the
        // app is running.
        demo.store.endAllSessions();
        auto expired = start(f.client.setDetail(dev::PracticalRoutes::kOpenSet));
        QTRY_VERIFY(expired->done);
        QCOMPARE(expired->errorAs<ApiException>().statusCode(), std::optional<int>(401));
        // Exactly one: the successful dashboard call must not have counted, and one refusal must
        // not be reported twice.
        QCOMPARE(f.unauthorized, 1);
    }

    void cancelledDownloadLeavesNoFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("marks.xlsx"));
        dev::Response slow =
            scripted(200, dev::PracticalRoutes::assetBytes(9), "application/octet-stream");
        // A thousand bytes every 50 ms keeps the download running long enough to be interrupted in
        // the middle.
        slow.chunkBytes = 1000;
        slow.chunkInterval = 50ms;
        server().script("GET", QStringLiteral("/sets/{setId}/assets/{assetId}"), slow);
        // Held by pointer so that the test can destroy the client while its download is still
        // under way.
        auto f = std::make_unique<Fixture>(server().url());
        // Owned by the callback as well, so it does not depend on how long this function or the
        // client lives.
        auto received = std::make_shared<qint64>(0);
        auto out = start(f->client.downloadAsset(
            3, 9, target, [received](qint64 got, qint64) { *received = got; }));
        // Waits for the first bytes, so that the partial file really exists before the client
        // goes. Without this the checks at the end could pass because nothing had been written
        // yet.
        QTRY_VERIFY(*received > 0);
        QVERIFY(QFile::exists(target + QStringLiteral(".part")));
        f.reset(); // aborts the download
        // The outcome is shared between the test and the running coroutine, not owned by the
        // client, so it can still be read afterwards. A waiting caller must be released with an
        // exception, not left hanging.
        QTRY_VERIFY(out->done);
        QVERIFY(out->failedWith<ApiException>());
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

    void configOfTheBuild()
    {
        AppConfig c = AppConfig::fromBuild();
        QCOMPARE(c.appVersion, QStringLiteral("1.3.1"));
        QCOMPARE(c.recordingFrameRate, 3);
        // Replaces the build's own base, so the addresses below are the same whatever server the
        // build was made for.
        c.baseUrl = QStringLiteral("https://api.example.np");
        // The strings are compared exactly: the admin address ends in a slash and the download
        // page does not.
        QCOMPARE(c.adminPanelUri().toString(), QStringLiteral("https://api.example.np/admin/"));
        QCOMPARE(c.downloadPageUri().toString(), QStringLiteral("https://api.example.np/download"));
    }
};

// Gives the tests a QCoreApplication and so needs no display; its event loop is what the sockets
// and the QTRY macros run on.
QTEST_GUILESS_MAIN(TestApiClient)
#include "test_api_client.moc"
