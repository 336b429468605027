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

using namespace std::chrono_literals;
using zp::test::FakeClock;
using zp::test::q;
using zp::test::start;

namespace {

// The client as the app wires it, with every hook call recorded.
struct Fixture {
    explicit Fixture(const QUrl &base, Clock &clock = Clock::system())
        : client(
              config(base), [this] { return token; }, [this] { ++unauthorized; },
              [this](const OutdatedApp &app) { outdated.append(app); }, clock)
    {}

    static AppConfig config(const QUrl &base)
    {
        AppConfig c = AppConfig::fromBuild();
        c.baseUrl = base.toString();
        return c;
    }

    std::optional<QString> token;
    int unauthorized = 0;
    QList<OutdatedApp> outdated;
    ApiClient client;
};

dev::Response scripted(int status, const QByteArray &body, QByteArray type = "application/json")
{
    return dev::Response::raw(status, body, std::move(type));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestApiClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_server = std::make_unique<dev::DevServer>();
        QVERIFY(m_server->listen());
        m_routes = std::make_unique<dev::PracticalRoutes>(*m_server);
    }
    void cleanup()
    {
        m_routes.reset();
        m_server.reset();
    }

    // Every answer that is not a 2xx, through the whole stack, rule by rule.
    void errorAnswersMapToExceptions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code"); // "" for none
        QTest::addColumn<bool>("notSubscribed");

        const auto row = [](const char *name, int status, const char *body, const char *message,
                            const char *code = "") {
            QTest::newRow(name) << status << q(body) << QString::fromUtf8(message)
                                << QString::fromUtf8(code)
                                << (QByteArray(code) == "not_subscribed");
        };
        row("detail object with code", 403,
            "{'detail': {'message': 'Buy a plan first.', 'code': 'not_subscribed', "
            "'attempt_id': 4, 'post_name': 'Kharidar'}}",
            "Buy a plan first.", "not_subscribed");
        row("detail object without message", 409, "{'detail': {'code': 'busy'}}", "Request failed",
            "busy");
        row("detail list joins msg", 422,
            "{'detail': [{'loc': ['body', 'phone'], 'msg': 'Phone is invalid'}, "
            "{'msg': 'Code is required'}]}",
            "Phone is invalid; Code is required");
        row("detail list of mixed items", 422, "{'detail': [{'msg': 'a'}, 'b', 3]}", "a; b; 3");
        row("detail text", 400, "{'detail': 'Wrong code.'}", "Wrong code.");
        row("detail number", 400, "{'detail': 42}", "42");
        row("detail beats a server status", 503, "{'detail': 'Maintenance until noon'}",
            "Maintenance until noon");
        row("detail on 401", 401, "{'detail': 'Session expired'}", "Session expired");
        row("null detail falls to the status", 503, "{'detail': null}",
            "Our service is busy or restarting. Please try again in a minute.");
        row("502", 502, "", "Our service is busy or restarting. Please try again in a minute.");
        row("503 without JSON", 503, "<html>down</html>",
            "Our service is busy or restarting. Please try again in a minute.");
        row("504", 504, "", "Our service is busy or restarting. Please try again in a minute.");
        row("500", 500, "", "Something went wrong on our side. Please try again in a minute.");
        row("501", 501, "{'error': 'x'}",
            "Something went wrong on our side. Please try again in a minute.");
        row("404 without detail", 404, "{'error': 'missing'}",
            "Something went wrong. Please try again.");
        row("a number beyond a double", 400, "{'detail': 1e400}",
            "Something went wrong. Please try again.");
        row("a JSON list body", 400, "[{'detail': 'no'}]",
            "Something went wrong. Please try again.");
        row("a redirect is not a success", 304, "", "Something went wrong. Please try again.");
    }
    void errorAnswersMapToExceptions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->script("GET", QStringLiteral("/sets/{id}"), scripted(status, body));
        Fixture f(m_server->url());
        auto out = start(f.client.setDetail(3));
        QTRY_VERIFY(out->done);
        const ApiException e = out->errorAs<ApiException>();
        QTEST(e.message(), "message");
        QCOMPARE(e.statusCode(), std::optional<int>(status));
        QVERIFY(!e.offline());
        QFETCH(QString, code);
        QCOMPARE(e.code(), code.isEmpty() ? std::nullopt : std::optional<QString>(code));
        QTEST(e.notSubscribed(), "notSubscribed");
    }

    // Failures without an answer.
    void transportFailuresMapToExceptions()
    {
        {
            Fixture f(dev::closedPortUrl());
            auto out = start(f.client.dashboard());
            QTRY_VERIFY(out->done);
            const ApiException e = out->errorAs<ApiException>();
            QCOMPARE(e.message(), QString::fromUtf8(api_failure::kOffline));
            QVERIFY(e.offline());
            QCOMPARE(e.statusCode(), std::nullopt);
            QCOMPARE(e.code(), std::nullopt);
        }
        {
            // Qt sends the request again once when the connection drops without an answer.
            dev::Response drop;
            drop.closeWithoutAnswer = true;
            m_server->script("GET", QStringLiteral("/me/dashboard"), drop, 2);
            Fixture f(m_server->url());
            auto out = start(f.client.dashboard());
            QTRY_VERIFY(out->done);
            const ApiException e = out->errorAs<ApiException>();
            QCOMPARE(e.message(), QString::fromUtf8(api_failure::kOffline));
            QVERIFY(e.offline());
        }
    }

    // Connect, send and receive time-outs are told apart; the clock is driven by hand.
    void silentServerIsAReceiveTimeout()
    {
        dev::SilentServer silent;
        FakeClock clock;
        Fixture f(silent.url(), clock);
        ApiClient::Timeouts t;
        t.standard.connect = std::nullopt; // only the receive phase may end this request
        f.client.setTimeouts(t);
        auto out = start(f.client.dashboard());
        QTRY_COMPARE(silent.accepted(), 1);
        clock.advance(29s);
        QCoreApplication::processEvents();
        QVERIFY(!out->done);
        clock.advance(1s);
        QTRY_VERIFY(out->done);
        const ApiException e = out->errorAs<ApiException>();
        QCOMPARE(e.message(), QString::fromUtf8(api_failure::kTooSlow));
        QVERIFY(!e.offline());
        QCOMPARE(e.statusCode(), std::nullopt);
    }

    void stalledAnswerIsAReceiveTimeout()
    {
        dev::Response never;
        never.neverAnswer = true;
        m_server->script("GET", QStringLiteral("/practical-attempts/{id}"), never);
        FakeClock clock;
        Fixture f(m_server->url(), clock);
        auto out = start(f.client.attempt(41));
        QTRY_COMPARE(m_server->log().size(), 1);
        QTRY_VERIFY(!out->done);
        clock.advance(30s);
        QTRY_VERIFY(out->done);
        QCOMPARE(out->errorAs<ApiException>().message(), QString::fromUtf8(api_failure::kTooSlow));
    }

    // The mapping itself, for the failures loopback cannot produce honestly.
    void mappingRules_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("cause");
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("offline");

        const QString offline = QString::fromUtf8(api_failure::kOffline);
        const QString insecure = QString::fromUtf8(api_failure::kInsecure);
        const QString slow = QString::fromUtf8(api_failure::kTooSlow);
        const QString generic = QString::fromUtf8(api_failure::kGeneric);
        const auto row = [](const char *name, FailureKind kind, FailureCause cause, int status,
                            const QByteArray &body, const QString &message, bool offline) {
            QTest::newRow(name) << int(kind) << int(cause) << status << body << message << offline;
        };
        using K = FailureKind;
        using C = FailureCause;
        row("connect time-out is offline", K::connectionTimeout, C::none, 0, {}, offline, true);
        row("connection error", K::connectionError, C::socket, 0, {}, offline, true);
        row("handshake failure on connect", K::connectionError, C::tlsHandshake, 0, {}, insecure,
            false);
        row("send time-out", K::sendTimeout, C::none, 0, {}, slow, false);
        row("receive time-out", K::receiveTimeout, C::none, 0, {}, slow, false);
        row("refused certificate", K::badCertificate, C::tlsHandshake, 0, {}, insecure, false);
        row("unknown socket cause", K::unknown, C::socket, 0, {}, offline, true);
        row("unknown protocol cause", K::unknown, C::httpProtocol, 0, {}, offline, true);
        row("unknown handshake cause", K::unknown, C::tlsHandshake, 0, {}, insecure, false);
        row("unknown without cause", K::unknown, C::none, 0, {}, generic, false);
        row("cancelled", K::cancelled, C::none, 0, {}, generic, false);
        row("detail wins over a time-out kind", K::receiveTimeout, C::none, 0, q("{'detail': 'x'}"),
            QStringLiteral("x"), false);
    }
    void mappingRules()
    {
        QFETCH(int, kind);
        QFETCH(int, cause);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        HttpFailure failure{FailureKind(kind), FailureCause(cause),
                            status ? std::optional<int>(status) : std::nullopt, body};
        const ApiException e = api_failure::toApiException(failure);
        QTEST(e.message(), "message");
        QTEST(e.offline(), "offline");
        QCOMPARE(e.statusCode(), failure.status);
        QCOMPARE(e.code(), std::nullopt);
    }

    void friendlyConnectErrors_data()
    {
        QTest::addColumn<int>("socketError");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("handshake") << int(QAbstractSocket::SslHandshakeFailedError) << QString()
                                   << QString::fromUtf8(api_failure::kInsecure);
        QTest::newRow("http status in the text")
            << int(QAbstractSocket::ConnectionRefusedError)
            << QStringLiteral("QWebSocketPrivate::processHandshake: Unhandled http status code: "
                              "403 (Forbidden).")
            << QString::fromUtf8(api_failure::kSessionRefused);
        QTest::newRow("two digits are no status")
            << int(QAbstractSocket::UnknownSocketError) << QStringLiteral("status code: 40")
            << QString::fromUtf8(api_failure::kOffline);
        QTest::newRow("refused") << int(QAbstractSocket::ConnectionRefusedError)
                                 << QStringLiteral("Connection refused")
                                 << QString::fromUtf8(api_failure::kOffline);
    }
    void friendlyConnectErrors()
    {
        QFETCH(int, socketError);
        QFETCH(QString, text);
        QTEST(friendlyConnectError(QAbstractSocket::SocketError(socketError), text), "expected");
    }

    // A real handshake answered with an HTTP status names it in the socket's error text.
    void refusedHandshakeIsASessionError()
    {
        QWebSocket socket;
        QSignalSpy failed(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        socket.open(m_server->wsUrl(QStringLiteral("/no-such-session")));
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(friendlyConnectError(socket.error(), socket.errorString()),
                 QString::fromUtf8(api_failure::kSessionRefused));
    }

    void friendlyConnectErrorOfExceptions()
    {
        const ApiException api(QStringLiteral("Buy a plan first."), 403);
        QCOMPARE(friendlyConnectError(std::make_exception_ptr(api)), api.message());
        QCOMPARE(friendlyConnectError(std::make_exception_ptr(std::runtime_error("x"))),
                 QString::fromUtf8(api_failure::kOffline));
    }

    // The frame: headers on every request; the token asked for each time, only for the backend.
    void requestFrameHeaders()
    {
        Fixture f(m_server->url());
        f.token = QStringLiteral("tok-1");
        auto first = start(f.client.dashboard());
        QTRY_VERIFY(first->done);
        QVERIFY(first->value);
        f.token.reset();
        auto second = start(f.client.setDetail(3));
        QTRY_VERIFY(second->done);
        QVERIFY(second->failedWith<ApiException>()); // the seeded routes want a token

        const QList<dev::Request> log = m_server->log();
        QCOMPARE(log.size(), 2);
        for (const dev::Request &r : log) {
            QCOMPARE(r.header("X-App-Version"), QByteArray("1.3.1"));
            QCOMPARE(r.header("X-App-Platform"), QByteArray("windows"));
        }
        QCOMPARE(log[0].header("Authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(!log[1].hasHeader("Authorization"));
    }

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
        m_server->on("POST", QStringLiteral("/auth/refresh"), [](const dev::Request &) {
            return dev::Response::json(
                Json::parse(q("{'access_token': 'new', 'user': {'id': 1, 'email': 'a@b.np', "
                              "'full_name': 'Sita', 'role': 'student'}, 'is_new_user': false}")
                                .toStdString()));
        });
        Fixture f(m_server->url());
        if (!current.isEmpty()) {
            f.token = current;
        }
        auto out = start(f.client.refreshSession(QStringLiteral("stored")));
        QTRY_VERIFY(out->done);
        QVERIFY(out->value);
        QCOMPARE(out->value->accessToken, QStringLiteral("new"));
        QVERIFY(!out->value->needsName);
        QTEST(m_server->log().constFirst().header("Authorization"), "sent");
    }

    // The two hooks, in their conditions.
    void hooks_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("unauthorized");
        QTest::addColumn<int>("outdated");
        QTest::addColumn<QString>("latest"); // "" for none

        QTest::newRow("401 with a token")
            << 401 << q("{'detail': 'expired'}") << true << 1 << 0 << QString();
        QTest::newRow("401 without a token")
            << 401 << q("{'detail': 'Wrong code'}") << false << 0 << 0 << QString();
        QTest::newRow("403 with a token")
            << 403 << q("{'detail': 'no'}") << true << 0 << 0 << QString();
        QTest::newRow("426 with latest version")
            << 426
            << q("{'detail': {'message': 'Update', 'latest_version': '1.4.0', "
                 "'min_version': '1.4.0'}}")
            << true << 0 << 1 << QStringLiteral("1.4.0");
        QTest::newRow("426 without latest version")
            << 426 << q("{'detail': {'message': 'Update'}}") << false << 0 << 1 << QString();
        QTest::newRow("426 with a text detail")
            << 426 << q("{'detail': 'Update'}") << true << 0 << 0 << QString();
        QTest::newRow("426 without JSON")
            << 426 << QByteArray("upgrade") << true << 0 << 0 << QString();
    }
    void hooks()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, withToken);
        m_server->script("GET", QStringLiteral("/me/dashboard"), scripted(status, body));
        Fixture f(m_server->url());
        if (withToken) {
            f.token = QStringLiteral("tok");
        }
        auto out = start(f.client.dashboard());
        QTRY_VERIFY(out->done);
        // The failure still reaches the caller.
        QCOMPARE(out->errorAs<ApiException>().statusCode(), std::optional<int>(status));
        QTEST(f.unauthorized, "unauthorized");
        QTEST(int(f.outdated.size()), "outdated");
        if (!f.outdated.isEmpty()) {
            QFETCH(QString, latest);
            QCOMPARE(f.outdated[0].latestVersion,
                     latest.isEmpty() ? std::nullopt : std::optional<QString>(latest));
        }
    }

    // Bodies go out with their keys in the given order.
    void bodiesKeepKeyOrder_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("send code") << "sendCode"
                                   << "" << QByteArray("POST") << "/auth/otp/send"
                                   << q("{'phone':'9801234567','device_id':'dev-1'}");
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
        QTest::newRow("consent version is a number")
            << "consent"
            << "" << QByteArray("POST") << "/auth/consent" << q("{'version':1}");
        QTest::newRow("sign out has no body")
            << "signOut"
            << "" << QByteArray("POST") << "/auth/logout" << QByteArray();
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
        const Json user = Json::parse(
            q("{'id': 1, 'email': 'a@b.np', 'full_name': 'Sita Rai', 'role': 'student', "
              "'consent_version': 1}")
                .toStdString());
        const Json auth = {
            {"access_token", "t"}, {"user", user}, {"needs_name", true}, {"device_secret", "d"}};
        m_server->on("POST", QStringLiteral("/auth/otp/send"), [](const dev::Request &) {
            return dev::Response::json(
                {{"expires_in", 300}, {"resend_in", 30.0}, {"dev_code", "123456"}});
        });
        for (const char *p : {"/auth/otp/verify", "/auth/device/signin"}) {
            m_server->on("POST", QString::fromLatin1(p),
                         [auth](const dev::Request &) { return dev::Response::json(auth); });
        }
        m_server->on("PATCH", QStringLiteral("/auth/me"),
                     [user](const dev::Request &) { return dev::Response::json(user); });
        m_server->on("POST", QStringLiteral("/auth/consent"),
                     [user](const dev::Request &) { return dev::Response::json(user); });
        m_server->on("POST", QStringLiteral("/auth/logout"),
                     [](const dev::Request &) { return dev::Response::raw(204, {}); });

        Fixture f(m_server->url());
        f.token = QStringLiteral("tok");
        ApiClient &c = f.client;
        const QString phone = QStringLiteral("9801234567");
        const QString device = QStringLiteral("dev-1");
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
            ok = out->value.has_value();
        } else {
            auto out = start(c.reEvaluate(41));
            QTRY_VERIFY(out->done);
            ok = out->value && out->value->status == u"processing";
        }
        QVERIFY(ok);
        const dev::Request sent = m_server->log().constLast();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, path);
        QTEST(sent.body, "body");
        if (!sent.body.isEmpty()) {
            QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        }
    }

    void sendCodeNeedsExpiresIn()
    {
        m_server->on("POST", QStringLiteral("/auth/otp/send"), [](const dev::Request &) {
            return dev::Response::json({{"resend_in", 30}});
        });
        Fixture f(m_server->url());
        auto out = start(f.client.sendCode(QStringLiteral("d"), QStringLiteral("p")));
        QTRY_VERIFY(out->done);
        QVERIFY(out->failedWith<JsonParseError>());
    }

    void queryRules_data()
    {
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
        Fixture f(m_server->url());
        f.token = QStringLiteral("tok");
        bool ok = false;
        if (call == u"attempts") {
            auto out = start(f.client.attempts(3));
            QTRY_VERIFY(out->done);
            ok = out->value && out->value->size() == 1 && out->value->at(0).id == 41;
        } else {
            auto out = start(f.client.dashboard(call == u"dashboard12" ? std::optional<qint64>(12)
                                                                       : std::nullopt));
            QTRY_VERIFY(out->done);
            ok = out->value && out->value->activePost() &&
                 out->value->activePost()->name == u"Computer Operator";
        }
        QVERIFY(ok);
        const dev::Request sent = m_server->log().constLast();
        QTEST(sent.path, "path");
        QTEST(sent.query.toString(), "query");
    }

    // Answers that do not fit their record fail with the parser's error, never ApiException.
    void unfitAnswersFailAsParseErrors_data()
    {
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
        QTest::newRow("deeply nested") << QByteArray("/practical-attempts/{id}")
                                       << QByteArray(5000, '[') + QByteArray(5000, ']');
    }
    void unfitAnswersFailAsParseErrors()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        m_server->script("GET", QString::fromLatin1(path), scripted(200, body));
        Fixture f(m_server->url());
        f.token = QStringLiteral("tok");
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
        Fixture f(m_server->url());
        f.token = QStringLiteral("tok");
        auto locked = start(f.client.setDetail(dev::PracticalRoutes::kLockedSet));
        QTRY_VERIFY(locked->done);
        QVERIFY(locked->errorAs<ApiException>().notSubscribed());

        auto detail = start(f.client.setDetail(dev::PracticalRoutes::kOpenSet));
        QTRY_VERIFY(detail->done);
        QVERIFY(detail->value);
        QCOMPARE(detail->value->assets.size(), 2);

        auto missing = start(f.client.attempt(999));
        QTRY_VERIFY(missing->done);
        const ApiException e = missing->errorAs<ApiException>();
        QCOMPARE(e.statusCode(), std::optional<int>(404));
        QCOMPARE(e.message(), QStringLiteral("Attempt not found"));
    }

    void uploadStreamsTheRecording()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rec-3-1736073000000.mp4"));
        QByteArray video(3 * 1024 * 1024 + 17, '\0');
        for (qsizetype i = 0; i < video.size(); ++i) {
            video[i] = char(i * 7);
        }
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(video), video.size());
        }
        Fixture f(m_server->url());
        f.token = QStringLiteral("tok");
        auto shares = std::make_shared<QList<double>>();
        auto out = start(f.client.evaluatePractical(
            3, 1260, path, [shares](double share) { shares->append(share); }));
        QTRY_VERIFY_WITH_TIMEOUT(out->done, 20000);
        QVERIFY(out->value);
        QCOMPARE(out->value->status, QStringLiteral("processing"));
        QCOMPARE(out->value->timeTakenSeconds, 1260);

        const dev::Request sent = m_server->log().constLast();
        QCOMPARE(sent.path, QStringLiteral("/evaluate-practical"));
        QVERIFY(sent.header("Content-Type").startsWith("multipart/form-data; boundary="));
        const qsizetype setAt = sent.body.indexOf("name=\"set_id\"");
        const qsizetype timeAt = sent.body.indexOf("name=\"time_taken_seconds\"");
        const qsizetype fileAt = sent.body.indexOf("name=\"file\"");
        QVERIFY(setAt >= 0 && setAt < timeAt && timeAt < fileAt);

        const QMap<QString, QByteArray> upload = m_routes->lastUpload();
        QCOMPARE(upload.value(QStringLiteral("set_id")), QByteArray("3"));
        QCOMPARE(upload.value(QStringLiteral("time_taken_seconds")), QByteArray("1260"));
        QCOMPARE(upload.value(QStringLiteral("file.name")), QByteArray("rec-3-1736073000000.mp4"));
        QCOMPARE(upload.value(QStringLiteral("file.type")), QByteArray("video/mp4"));
        QVERIFY(upload.value(QStringLiteral("file")) == video);

        QVERIFY(!shares->isEmpty());
        QCOMPARE(shares->constLast(), 1.0);
        for (qsizetype i = 0; i < shares->size(); ++i) {
            QVERIFY(shares->at(i) >= 0.0 && shares->at(i) <= 1.0);
            QVERIFY(i == 0 || shares->at(i) >= shares->at(i - 1));
        }
    }

    void uploadOfAMissingFileSendsNothing()
    {
        Fixture f(m_server->url());
        auto out = start(f.client.evaluatePractical(3, 10, QStringLiteral("/nonexistent/rec.mp4")));
        QTRY_VERIFY(out->done);
        QVERIFY(out->failedWith<LocalFileError>());
        QVERIFY(m_server->log().isEmpty());
    }

    void downloadWritesThroughAPartFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("marks.xlsx"));
        Fixture f(m_server->url());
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
        QCOMPARE(reports->constLast().first, dev::PracticalRoutes::assetBytes(9).size());
        QCOMPARE(reports->constLast().second, dev::PracticalRoutes::assetBytes(9).size());
        QCOMPARE(m_server->log().constLast().path, QStringLiteral("/sets/3/assets/9"));
    }

    // A failed download leaves no partial file, and an older file at the target stays as it was.
    void failedDownloadLeavesNoPartialFile_data()
    {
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
        dev::Response r =
            scripted(status, dev::PracticalRoutes::assetBytes(9), "application/octet-stream");
        r.closeAfterBytes = closeAfter;
        // Qt retries a dropped connection once; both attempts are cut off.
        m_server->script("GET", QStringLiteral("/sets/{setId}/assets/{assetId}"), r, 2);
        Fixture f(m_server->url());
        f.token = QStringLiteral("tok");
        auto out = start(f.client.downloadAsset(3, 9, target));
        QTRY_VERIFY(out->done);
        QVERIFY(out->failedWith<ApiException>());
        QCOMPARE(fileBytes(target), QByteArray("old"));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

    // Another origin never sees the token, and its 401 does not end the session.
    void otherOriginsGetNoToken()
    {
        dev::DevServer cdn;
        QVERIFY(cdn.listen());
        cdn.on("GET", QStringLiteral("/files/setup.exe"), [](const dev::Request &) {
            return dev::Response::raw(200, "MZ-installer", "application/octet-stream");
        });
        cdn.script("GET", QStringLiteral("/files/denied.exe"), scripted(401, q("{'detail':'x'}")));
        QTemporaryDir dir;
        Fixture f(m_server->url());
        f.token = QStringLiteral("tok");

        ApiClient::Request ok{"GET", cdn.url().toString() + QStringLiteral("/files/setup.exe")};
        auto fetched = start(f.client.download(ok, dir.filePath(QStringLiteral("setup.exe")), {}));
        QTRY_VERIFY(fetched->done);
        QVERIFY(fetched->value);
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("setup.exe"))), QByteArray("MZ-installer"));
        QVERIFY(!cdn.log().constFirst().hasHeader("Authorization"));
        QCOMPARE(cdn.log().constFirst().header("X-App-Platform"), QByteArray("windows"));

        ApiClient::Request denied{"GET",
                                  cdn.url().toString() + QStringLiteral("/files/denied.exe")};
        auto refused = start(f.client.download(denied, dir.filePath(QStringLiteral("d.exe")), {}));
        QTRY_VERIFY(refused->done);
        QCOMPARE(refused->errorAs<ApiException>().statusCode(), std::optional<int>(401));
        QCOMPARE(f.unauthorized, 0);
        QVERIFY(m_server->log().isEmpty());
    }

    void destroyingTheClientEndsWaitingCalls()
    {
        dev::Response never;
        never.neverAnswer = true;
        m_server->script("GET", QStringLiteral("/me/dashboard"), never);
        auto f = std::make_unique<Fixture>(m_server->url());
        auto out = start(f->client.dashboard());
        QTRY_COMPARE(m_server->log().size(), 1);
        f.reset();
        QTRY_VERIFY(out->done);
        QCOMPARE(out->errorAs<ApiException>().message(), QString::fromUtf8(api_failure::kGeneric));
    }

    void liveSessionAddresses_data()
    {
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
        AppConfig c = AppConfig::fromBuild();
        c.baseUrl = base;
        const std::optional<qint64> post = postId ? std::optional<qint64>(postId) : std::nullopt;
        const QUrl url =
            interview ? c.interviewUriFor(language, post) : c.discussionUriFor(language, post);
        QTEST(url.toString(), "expected");
    }

    void configOfTheBuild()
    {
        AppConfig c = AppConfig::fromBuild();
        QCOMPARE(c.appVersion, QStringLiteral("1.3.1"));
        QCOMPARE(c.recordingFrameRate, 3);
        c.baseUrl = QStringLiteral("https://api.example.np");
        QCOMPARE(c.adminPanelUri().toString(), QStringLiteral("https://api.example.np/admin/"));
        QCOMPARE(c.downloadPageUri().toString(), QStringLiteral("https://api.example.np/download"));
    }

private:
    std::unique_ptr<dev::DevServer> m_server;
    std::unique_ptr<dev::PracticalRoutes> m_routes;
};

QTEST_GUILESS_MAIN(TestApiClient)
#include "test_api_client.moc"
