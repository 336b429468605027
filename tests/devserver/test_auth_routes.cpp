/*
 * Drives the sign-in routes of the development server over real HTTP and checks status codes and
 * JSON answers. Each test and data row gets its own seeded store, server and network manager, so
 * codes, sessions and name changes do not carry over. Most tests first ask for a code, then trade
 * it for an access token and a device secret, and use these on the routes that need them. Requests
 * pass through callRaw(), which waits for the reply and turns it into an Answer.
 */
#include "routes.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

using dev::Json;

namespace {

// A default Answer, with status 0 and a null body, is what callRaw() returns on a timeout. No test
// expects status 0, so a lost reply fails the first status check.
struct Answer {
    int status = 0;
    Json body;
};

} // namespace

class TestAuthRoutes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_store = std::make_unique<dev::SeedStore>();
        m_server = std::make_unique<dev::DevServer>();
        // The routes are installed with a reference to the store, so the store is created first
        // and has to outlive the server.
        dev::installAllRoutes(*m_server, *m_store);
        QVERIFY(m_server->listen(0));
        m_nam = std::make_unique<QNetworkAccessManager>();
    }
    void cleanup()
    {
        // Torn down in the reverse order of init(): the client first, then the server, and the
        // store last, because the server's routes work on it.
        m_nam.reset();
        m_server.reset();
        m_store.reset();
    }

    void codeSignInOfTheSeededCandidate()
    {
        const Answer sent =
            call("POST", "/auth/otp/send", Json{{"phone", "9812345678"}, {"device_id", kDevice}});
        QCOMPARE(sent.status, 200);
        // Comparing the dumped text pins the order of the keys as well as their values.
        QCOMPARE(sent.body.dump(),
                 std::string(R"({"expires_in":300,"resend_in":30,"dev_code":"123456"})"));

        const Answer verified = call("POST", "/auth/otp/verify", verifyBody("123456"));
        QCOMPARE(verified.status, 200);
        const Json &b = verified.body;
        QVERIFY(b.at("access_token").is_string());
        // The number was sent without a country code, and the user record returns it with 977 in
        // front.
        QCOMPARE(
            b.at("user").dump(),
            std::string(R"({"id":1,"email":"sita.sharma@example.com","full_name":"Sita Sharma",)"
                        R"("role":"student","target_exam":"Computer Operator",)"
                        R"("phone":"9779812345678","consent_version":null})"));
        QCOMPARE(b.at("is_new_user").get<bool>(), false);
        QCOMPARE(b.at("needs_name").get<bool>(), false);
        QVERIFY(!b.at("device_secret").get<std::string>().empty());

        // A code is good once.
        QCOMPARE(call("POST", "/auth/otp/verify", verifyBody("123456")).status, 400);
    }

    // Follows a new account from an empty name to a stored one. The name is sent with spaces
    // around it and must come back trimmed, and a later refresh must show both the new name and
    // needs_name turned to false.
    void newNumberSignsUpAndIsAskedForAName()
    {
        QCOMPARE(
            call("POST", "/auth/otp/send", Json{{"phone", "9801111111"}, {"device_id", kDevice}})
                .status,
            200);
        // verifyBody() fills in the seeded candidate's number, so the phone has to be replaced
        // before the request is sent.
        Json body = verifyBody("222222");
        body["phone"] = "9801111111";
        const Answer verified = call("POST", "/auth/otp/verify", body);
        QCOMPARE(verified.status, 200);
        QCOMPARE(verified.body.at("is_new_user").get<bool>(), true);
        QCOMPARE(verified.body.at("needs_name").get<bool>(), true);
        QCOMPARE(verified.body.at("user").at("full_name").get<std::string>(), std::string());
        QCOMPARE(verified.body.at("user").at("phone").get<std::string>(),
                 std::string("9779801111111"));
        const QByteArray token = tokenOf(verified);

        const Answer named =
            call("PATCH", "/auth/me", Json{{"full_name", "  Hari Bahadur  "}}, token);
        QCOMPARE(named.status, 200);
        QCOMPARE(named.body.at("full_name").get<std::string>(), std::string("Hari Bahadur"));

        const Answer refreshed = call("POST", "/auth/refresh", Json(), token);
        QCOMPARE(refreshed.status, 200);
        QCOMPARE(refreshed.body.at("needs_name").get<bool>(), false);
        QCOMPARE(refreshed.body.at("user").at("full_name").get<std::string>(),
                 std::string("Hari Bahadur"));
    }

    void unknownNumberGetsAFreshCode()
    {
        const Answer sent =
            call("POST", "/auth/otp/send", Json{{"phone", "9745678901"}, {"device_id", kDevice}});
        QCOMPARE(sent.status, 200);
        // The code for this number is not known beforehand, so the test takes it from the dev_code
        // field of the answer and checks only that it has six characters.
        const std::string code = sent.body.at("dev_code").get<std::string>();
        QCOMPARE(code.size(), size_t(6));
        Json body = verifyBody(code);
        body["phone"] = "9745678901";
        QCOMPARE(call("POST", "/auth/otp/verify", body).status, 200);
    }

    // Each body has a single fault, so the row shows which check refused it. The detail column is
    // dumped JSON: plain messages keep their quotes, and validation errors are an array that names
    // the field in loc.
    void refusedSignIns_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("detail");

        QTest::newRow("wrong code")
            << QByteArray("/auth/otp/verify")
            << QByteArray(
                   R"({"phone":"9812345678","code":"000000","device_id":"d","platform":"windows","app_version":"1.3.1"})")
            << 400 << QByteArray(R"("The code is wrong or has expired. Please try again.")");
        QTest::newRow("missing code")
            << QByteArray("/auth/otp/verify")
            << QByteArray(
                   R"({"phone":"9812345678","device_id":"d","platform":"windows","app_version":"1.3.1"})")
            << 422
            << QByteArray(R"([{"type":"missing","loc":["body","code"],"msg":"Field required"}])");
        QTest::newRow("code of the wrong kind")
            << QByteArray("/auth/otp/verify")
            << QByteArray(
                   R"({"phone":"9812345678","code":123456,"device_id":"d","platform":"windows","app_version":"1.3.1"})")
            << 422
            << QByteArray(
                   R"([{"type":"string_type","loc":["body","code"],"msg":"Input should be a valid string"}])");
        QTest::newRow("no platform")
            << QByteArray("/auth/otp/verify")
            << QByteArray(
                   R"({"phone":"9812345678","code":"123456","device_id":"d","app_version":"1.3.1"})")
            << 422
            << QByteArray(
                   R"([{"type":"missing","loc":["body","platform"],"msg":"Field required"}])");
        QTest::newRow("phone that is not Nepali")
            << QByteArray("/auth/otp/send")
            << QByteArray(R"({"phone":"9612345678","device_id":"d"})") << 422
            << QByteArray(R"("Enter a valid Nepali mobile number.")");
        // Needs callRaw(), because call() can send nothing but well-formed JSON.
        QTest::newRow("body that is not JSON")
            << QByteArray("/auth/otp/send") << QByteArray("phone=98") << 422
            << QByteArray(R"([{"type":"json_invalid","loc":["body"],"msg":"JSON decode error"}])");
        QTest::newRow("device secret never given")
            << QByteArray("/auth/device/signin")
            << QByteArray(
                   R"({"phone":"9812345678","device_id":"d","device_secret":"guess","platform":"windows","app_version":"1.3.1"})")
            << 401
            << QByteArray(
                   R"("This computer is not recognised for this number. Sign in with a code.")");
    }
    void refusedSignIns()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, detail);
        // A code was sent, so only the row's own fault can refuse it.
        QCOMPARE(call("POST", "/auth/otp/send", Json{{"phone", "9812345678"}, {"device_id", "d"}})
                     .status,
                 200);
        // The body goes out exactly as the row gives it, and without an Authorization header,
        // since signing in must work before any token exists.
        const Answer answer = callRaw("POST", path, body, {});
        QCOMPARE(answer.status, status);
        QCOMPARE(QByteArray::fromStdString(answer.body.at("detail").dump()), detail);
    }

    void deviceSecretSignsInWithoutACode()
    {
        const QByteArray secret = signInWithCode().second;

        Json body{{"phone", "9812345678"},
                  {"device_id", kDevice},
                  {"device_secret", secret.toStdString()},
                  {"platform", "windows"},
                  {"app_version", "1.3.1"}};
        const Answer known = call("POST", "/auth/device/signin", body);
        QCOMPARE(known.status, 200);
        QCOMPARE(known.body.at("user").at("id").get<int>(), 1);
        // The caller already holds the secret, so this route does not send it back, unlike the
        // sign-in by code.
        QVERIFY(!known.body.contains("device_secret"));

        body["device_id"] = "another-computer";
        QCOMPARE(call("POST", "/auth/device/signin", body).status, 401);
        // The right device is put back first, so the second refusal rests on the changed secret
        // alone. Together the two requests show that both the device and the secret have to match.
        body["device_id"] = kDevice;
        body["device_secret"] = secret.toStdString() + "x";
        QCOMPARE(call("POST", "/auth/device/signin", body).status, 401);
    }

    // The access token must change on refresh while the device secret stays as it was, so a
    // computer that stored the secret can go on using it.
    void refreshGivesANewTokenAndTheDeviceSecret()
    {
        const auto [token, secret] = signInWithCode();
        const Answer refreshed = call("POST", "/auth/refresh", Json(), token);
        QCOMPARE(refreshed.status, 200);
        QVERIFY(tokenOf(refreshed) != token);
        QCOMPARE(QByteArray::fromStdString(refreshed.body.at("device_secret").get<std::string>()),
                 secret);
        // A known path with the wrong method gives 405, which sets it apart from the 404 for a
        // path that does not exist.
        QCOMPARE(call("GET", "/auth/refresh", Json(), token).status, 405);
    }

    void protectedRoutesNeedAValidToken_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QByteArray>("detail");
        const QList<std::pair<QByteArray, QByteArray>> routes{{"POST", "/auth/refresh"},
                                                              {"POST", "/auth/logout"},
                                                              {"PATCH", "/auth/me"},
                                                              {"POST", "/auth/consent"}};
        // Gives two rows per route, eight in all. A missing header and an unknown token are both
        // answered with 401 but carry different messages.
        for (const auto &[method, path] : routes) {
            QTest::addRow("%s %s without a token", method.constData(), path.constData())
                << method << path << QByteArray() << QByteArray("Not authenticated");
            QTest::addRow("%s %s with an unknown token", method.constData(), path.constData())
                << method << path << QByteArray("Bearer dev.nothing")
                << QByteArray("Could not validate credentials");
        }
    }
    void protectedRoutesNeedAValidToken()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, detail);
        QList<std::pair<QByteArray, QByteArray>> headers;
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        // The body satisfies both the name route and the consent route, so a 401 cannot be
        // mistaken for a complaint about fields.
        const Answer answer = callRaw(method, path, R"({"full_name":"X","version":1})", headers);
        QCOMPARE(answer.status, 401);
        QCOMPARE(QByteArray::fromStdString(answer.body.at("detail").get<std::string>()), detail);
    }

    // The two sign-ins use the same number and the same device, yet they are separate sessions:
    // logging out the first leaves the second able to refresh. Ending all sessions in the store
    // then stops that one too.
    void logoutEndsOnlyThatSession()
    {
        const QByteArray first = signInWithCode().first;
        const QByteArray second = signInWithCode().first;
        QCOMPARE(call("POST", "/auth/logout", Json(), first).status, 200);
        QCOMPARE(call("POST", "/auth/refresh", Json(), first).status, 401);
        QCOMPARE(call("POST", "/auth/refresh", Json(), second).status, 200);

        m_store->endAllSessions();
        QCOMPARE(call("POST", "/auth/refresh", Json(), second).status, 401);
    }

    // The value column is compared with dumped JSON, so text keeps its quotes and a number has
    // none. Refused rows leave key and value empty, because profileChanges() then checks only that
    // a detail is present.
    void profileChanges_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("consent version 1")
            << QByteArray("POST") << QByteArray("/auth/consent") << QByteArray(R"({"version":1})")
            << 200 << QByteArray("consent_version") << QByteArray("1");
        // The version must be a JSON number; the text "1" is refused, not converted.
        QTest::newRow("consent version as text")
            << QByteArray("POST") << QByteArray("/auth/consent") << QByteArray(R"({"version":"1"})")
            << 422 << QByteArray() << QByteArray();
        QTest::newRow("name") << QByteArray("PATCH") << QByteArray("/auth/me")
                              << QByteArray(R"({"full_name":"Gita"})") << 200
                              << QByteArray("full_name") << QByteArray(R"("Gita")");
        // Spaces alone count as no name, in keeping with the trimming shown in the sign-up test.
        QTest::newRow("blank name")
            << QByteArray("PATCH") << QByteArray("/auth/me") << QByteArray(R"({"full_name":"   "})")
            << 422 << QByteArray() << QByteArray();
    }
    void profileChanges()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        const QByteArray token = signInWithCode().first;
        const Answer answer = callRaw(method, path, body, {{"Authorization", "Bearer " + token}});
        QCOMPARE(answer.status, status);
        if (status == 200) {
            QCOMPARE(answer.body.at("id").get<int>(), 1);
            QCOMPARE(QByteArray::fromStdString(answer.body.at(key.toStdString()).dump()), value);
        } else {
            QVERIFY(answer.body.contains("detail"));
        }
    }

    void unknownRouteIsNotFound()
    {
        const Answer answer = call("GET", "/auth/whoami", Json());
        QCOMPARE(answer.status, 404);
        QCOMPARE(answer.body.dump(), std::string(R"({"detail":"Not Found"})"));
    }

private:
    static constexpr const char *kDevice = "0b8f6c1e-4a1d-4c3e-9f7a-2d5e8b9c1a00";

    // Gives a complete body for the verify route. kDevice is also the device the tests name when
    // they ask for the code, so both steps describe the same computer.
    static Json verifyBody(const std::string &code)
    {
        return Json{{"phone", "9812345678"}, {"code", code},           {"device_id", kDevice},
                    {"platform", "windows"}, {"app_version", "1.3.1"}, {"device_name", "LAB-PC"}};
    }

    static QByteArray tokenOf(const Answer &answer)
    {
        return QByteArray::fromStdString(answer.body.at("access_token").get<std::string>());
    }

    // The candidate signed in by code on kDevice: token and device secret.
    std::pair<QByteArray, QByteArray> signInWithCode()
    {
        call("POST", "/auth/otp/send", Json{{"phone", "9812345678"}, {"device_id", kDevice}});
        const Answer verified = call("POST", "/auth/otp/verify", verifyBody("123456"));
        // QCOMPARE cannot be used here, since on failure it returns without a value. An empty pair
        // goes back instead, call() then sends no token, and the calling test fails on its next
        // status check.
        if (verified.status != 200)
            return {};
        return {tokenOf(verified),
                QByteArray::fromStdString(verified.body.at("device_secret").get<std::string>())};
    }

    // An empty token means no Authorization header at all, and a null Json means an empty body.
    // Json() and Json::object() therefore differ: the second would send {}.
    Answer call(const QByteArray &method, const char *path, const Json &body,
                const QByteArray &token = {})
    {
        QList<std::pair<QByteArray, QByteArray>> headers;
        if (!token.isEmpty())
            headers.append({"Authorization", "Bearer " + token});
        return callRaw(method, path,
                       body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()),
                       headers);
    }

    Answer callRaw(const QByteArray &method, const QByteArray &path, const QByteArray &body,
                   const QList<std::pair<QByteArray, QByteArray>> &headers)
    {
        QNetworkRequest request(m_server->url().resolved(QUrl(QString::fromLatin1(path))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        request.setRawHeader("X-App-Version", "1.3.1");
        request.setRawHeader("X-App-Platform", "windows");
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        // sendCustomRequest takes the method as text, so POST, GET and PATCH share one path.
        QNetworkReply *reply = m_nam->sendCustomRequest(request, method, body);
        // qWaitFor goes on processing events while it waits, which the reply needs in order to
        // finish; a plain blocking wait would stall it. After 5 seconds the call gives up, and the
        // reply is left to its parent, the network manager.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
            return {};
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray bytes = reply->readAll();
        // With exceptions turned off, a body that is not JSON gives a discarded value instead of
        // throwing here, so the status can still be checked.
        answer.body = Json::parse(bytes.toStdString(), nullptr, false);
        // The body has been read by now, and deleteLater() leaves the deletion to the event loop,
        // as Qt asks for replies.
        reply->deleteLater();
        return answer;
    }

    // Declared in the order of creation, so even without cleanup() the members would be destroyed
    // client first and store last.
    std::unique_ptr<dev::SeedStore> m_store;
    std::unique_ptr<dev::DevServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

QTEST_GUILESS_MAIN(TestAuthRoutes)
#include "test_auth_routes.moc"
