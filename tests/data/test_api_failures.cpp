/*
 * Runs an API client against scripted loopback servers and checks what a caller sees when a
 * request, a download or a live session fails. A typical slot scripts a route on server(), builds
 * a Fixture on that address, starts a call and spins the event loop until the outcome is done,
 * then reads the ApiException from it. Time-outs are driven through a FakeClock, so seconds of
 * waiting cost no real time. Failures that loopback cannot stage are passed straight to the
 * mapping functions. The TLS cases depend on the authority that initTestCase installs before the
 * other slots run.
 */
#include "api_suite.h"
#include "certificates.h"
#include "data/api_client.h"
#include "dev_server.h"
#include "fake_clock.h"
#include "idle.h"
#include "record_fixture.h"
#include "routes_practical.h"
#include "task_outcome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

using namespace zp;

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using namespace zp::test;

using Fixture = ClientFixture;

// Qt Test pairs each _data slot with the slot of the same name and runs that slot once per row, so
// the column names must match the QFETCH and QTEST names exactly. Slots that compare
// server().log() with a fixed size count on the log being empty when they start.
class TestApiFailures : public ApiSuite {
    Q_OBJECT
private Q_SLOTS:
    // The development authority is trusted here as the real backend's is by the system.
    void initTestCase()
    {
        // The default configuration is copied and extended, not built afresh, so the authorities
        // it already holds stay in force. It is process-wide and is picked up by connections made
        // later, hence its place before all tests. The expired rows need it too: an unknown issuer
        // on top of a wrong date would no longer be a fault of dates alone.
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificate(dev::certificates::authority());
        QSslConfiguration::setDefaultConfiguration(trusting);
    }

    // Every answer that is not a 2xx, through the whole stack, rule by rule.
    void errorAnswersMapToExceptions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code"); // "" for none
        QTest::addColumn<bool>("notSubscribed");

        // The notSubscribed column is derived from the code: "not_subscribed" expects true, while
        // "busy" or no code at all expects false. A new row therefore cannot state the two
        // inconsistently.
        const auto row = [](const char *name, int status, const char *body, const char *message,
                            const char *code = "") {
            QTest::newRow(name) << status << q(body) << QString::fromUtf8(message)
                                << QString::fromUtf8(code)
                                << (QByteArray(code) == "not_subscribed");
        };
        // The extra keys beside message and code must neither disturb the reading nor leak into
        // the text.
        row("detail object with code", 403,
            "{'detail': {'message': 'Buy a plan first.', 'code': 'not_subscribed', "
            "'attempt_id': 4, 'post_name': 'Kharidar'}}",
            "Buy a plan first.", "not_subscribed");
        // An object without a message still counts as a detail: it gets its own fallback text, and
        // its code is kept.
        row("detail object without message", 409, "{'detail': {'code': 'busy'}}", "Request failed",
            "busy");
        // Entries are joined with "; " and their loc is left out, so the user reads no field
        // paths.
        row("detail list joins msg", 422,
            "{'detail': [{'loc': ['body', 'phone'], 'msg': 'Phone is invalid'}, "
            "{'msg': 'Code is required'}]}",
            "Phone is invalid; Code is required");
        // An object gives its msg, a string gives itself and a number its digits, which makes "a;
        // b; 3" of the three kinds.
        row("detail list of mixed items", 422, "{'detail': [{'msg': 'a'}, 'b', 3]}", "a; b; 3");
        row("detail text", 400, "{'detail': 'Wrong code.'}", "Wrong code.");
        row("detail number", 400, "{'detail': 42}", "42");
        // Detail is looked at before the status: the same 503 without a usable detail gives the
        // busy text of the rows below.
        row("detail beats a server status", 503, "{'detail': 'Maintenance until noon'}",
            "Maintenance until noon");
        row("detail on 401", 401, "{'detail': 'Session expired'}", "Session expired");
        // A null detail counts as no detail, so it is not shown as an empty message.
        row("null detail falls to the status", 503, "{'detail': null}",
            "Our service is busy or restarting. Please try again in a minute.");
        row("502", 502, "", "Our service is busy or restarting. Please try again in a minute.");
        row("503 without JSON", 503, "<html>down</html>",
            "Our service is busy or restarting. Please try again in a minute.");
        row("504", 504, "", "Our service is busy or restarting. Please try again in a minute.");
        // 500 and 501 get a text of their own, apart from 502, 503 and 504, which are told as a
        // busy or restarting service.
        row("500", 500, "", "Something went wrong on our side. Please try again in a minute.");
        row("501", 501, "{'error': 'x'}",
            "Something went wrong on our side. Please try again in a minute.");
        row("404 without detail", 404, "{'error': 'missing'}",
            "Something went wrong. Please try again.");
        // 1e400 is valid JSON grammar but lies above the largest double, about 1.8e308. The user
        // must get the generic text, not "inf" or a made-up number.
        row("a number beyond a double", 400, "{'detail': 1e400}",
            "Something went wrong. Please try again.");
        // Detail is read from a top-level object; one nested in a list is not searched for.
        row("a JSON list body", 400, "[{'detail': 'no'}]",
            "Something went wrong. Please try again.");
        // 304 lies below 400 and carries no error text, yet the call must still fail, because
        // success means 2xx.
        row("a redirect is not a success", 304, "", "Something went wrong. Please try again.");
    }

    void errorAnswersMapToExceptions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // The script is keyed by the route's pattern, so setDetail(3) further down is answered by
        // "/sets/{id}".
        server().script("GET", QStringLiteral("/sets/{id}"), scripted(status, body));
        Fixture f(server().url());
        auto out = start(f.client.setDetail(3));
        QTRY_VERIFY(out->done);
        // From here on the checks apply to each row: whatever text was chosen, the status of the
        // answer is kept and the failure is not called offline.
        const ApiException e = out->errorAs<ApiException>();
        QTEST(e.message(), "message");
        QCOMPARE(e.statusCode(), std::optional<int>(status));
        QVERIFY(!e.offline());
        QFETCH(QString, code);
        // An empty cell stands for no code, and the exception must then hold nullopt rather than
        // an empty string.
        QCOMPARE(e.code(), code.isEmpty() ? std::nullopt : std::optional<QString>(code));
        QTEST(e.notSubscribed(), "notSubscribed");
    }

    // A server's detail of any length becomes a message of a few lines: the start of what it
    // said, cut before an ellipsis, and a long list is not joined past what is shown.
    void longDetailsAreBounded_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("start");

        // 1 << 20 is 1,048,576 characters without a space, so a cut that looks for a word boundary
        // finds none.
        const QByteArray word(1 << 20, 'D');
        QTest::newRow("a text of one 1 MiB word")
            << QByteArray("{\"detail\": \"" + word + "\"}") << QStringLiteral("DDDD");
        QTest::newRow("an object's 1 MiB message")
            << QByteArray("{\"detail\": {\"message\": \"" + word + "\", \"code\": \"x\"}}")
            << QStringLiteral("DDDD");
        // Each entry is 25 bytes plus a comma, about 2.6 MB in all. Joined in full it would make a
        // message of some 1.6 million characters, which is why the joining itself has to stop
        // early.
        QByteArray entries;
        for (int i = 0; i < 100'000; ++i)
            entries += (i ? "," : "") + QByteArray("{\"msg\": \"field required\"}");
        QTest::newRow("a list of 100,000 entries")
            << QByteArray("{\"detail\": [" + entries + "]}")
            << QStringLiteral("field required; field required");
        QTest::newRow("a list of one 1 MiB entry")
            << QByteArray("{\"detail\": [\"" + word + "\"]}") << QStringLiteral("DDDD");
        QByteArray devanagari;
        // Each turn adds two code points of three bytes each, so the text comes to 900,000 bytes
        // and 300,000 UTF-16 units. The sign after each consonant can tie it to the next, so a cut
        // that waits for the end of a cluster may find none.
        for (int i = 0; i < 150'000; ++i)             // under the parser's 1 MiB a text
            devanagari += "\xe0\xa4\x95\xe0\xa5\x8d"; // क्, clusters that run on
        QTest::newRow("Devanagari without a break")
            << QByteArray("{\"detail\": \"" + devanagari + "\"}") << QStringLiteral(u"क्क्");
    }

    void longDetailsAreBounded()
    {
        QFETCH(QByteArray, body);
        server().script("GET", QStringLiteral("/sets/{id}"), scripted(422, body));
        Fixture f(server().url());
        auto out = start(f.client.setDetail(3));
        QTRY_VERIFY(out->done);
        const QString message = out->errorAs<ApiException>().message();
        // Sizes are in UTF-16 units. The upper bound proves the cut; the lower one proves that a
        // good part of the server's text survived and was not swapped for a short stock message.
        QVERIFY2(message.size() <= 1000, qPrintable(QString::number(message.size())));
        QVERIFY(message.size() > 500);
        QFETCH(QString, start);
        QVERIFY(message.startsWith(start));
        // U+2026 is the single ellipsis character, not three full stops.
        QVERIFY(message.endsWith(QChar(0x2026)));
    }

    // Failures without an answer: only a connection that cannot be made says this computer is
    // offline.
    void refusedConnectionIsOffline()
    {
        // Nothing listens on this port, so the connection is refused before any HTTP is spoken.
        // That is why both the status and the code must be absent.
        Fixture f(dev::closedPortUrl());
        auto out = start(f.client.dashboard());
        QTRY_VERIFY(out->done);
        const ApiException e = out->errorAs<ApiException>();
        QCOMPARE(e.message(), QString::fromUtf8(api_failure::kOffline));
        QVERIFY(e.offline());
        QCOMPARE(e.statusCode(), std::nullopt);
        QCOMPARE(e.code(), std::nullopt);
    }

    // A server that was reached and misbehaved is told as that, never as this computer being
    // offline.
    void misbehavingServersAreNotOffline_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        const QString broken = QString::fromUtf8(api_failure::kBrokenAnswer);
        QTest::newRow("closed without an answer") << u"drop"_s << broken;
        QTest::newRow("a body shorter than announced") << u"short"_s << broken;
        QTest::newRow("no status line") << u"no status"_s << broken;
        QTest::newRow("headers without a status line") << u"bare headers"_s << broken;
        // The TCP connection is made here and only the handshake hangs, so the message speaks of
        // slowness, unlike a connect time-out, which counts as offline.
        QTest::newRow("a TLS hello never answered")
            << u"silent tls"_s << QString::fromUtf8(api_failure::kTooSlow);
    }

    void misbehavingServersAreNotOffline()
    {
        QFETCH(QString, fault);
        const QString path = QStringLiteral("/me/dashboard");
        // Qt sends a request again once when its connection ends without an answer.
        if (fault == u"drop") {
            dev::Response drop;
            drop.closeWithoutAnswer = true;
            // Both the first request and its resend must meet the same drop; with one scripted
            // drop the second try could get a different answer and hide the fault.
            server().script("GET", path, drop, 2);
        } else if (fault == u"short") {
            // The body comes to 1013 bytes, 13 of text and 1000 of padding, and the connection
            // closes after 100 bytes, well short of the announced length.
            dev::Response r = scripted(200, "{'posts': []}" + QByteArray(1000, ' '));
            r.closeAfterBytes = 100;
            server().script("GET", path, r);
        } else if (fault == u"no status") {
            dev::Response r;
            // The wire bytes are what goes out instead of a formatted answer. The line does not
            // start with an HTTP version, so no status can be read from it.
            r.wire = "hello there\r\n\r\n";
            server().script("GET", path, r, 10);
        } else if (fault == u"bare headers") {
            dev::Response r;
            // The headers and the two-byte body agree with each other; the missing status line is
            // the one fault, and it must be enough to reject the answer.
            r.wire = "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
            server().script("GET", path, r, 10);
        }
        dev::SilentServer silent;
        QUrl url = server().url();
        if (fault == u"silent tls") {
            // With the https scheme the client opens with a TLS hello and waits for a reply that
            // does not come.
            url = silent.url();
            url.setScheme(QStringLiteral("https"));
        }
        FakeClock clock;
        Fixture f(url, clock);
        auto out = start(f.client.fetchIgnored(ApiClient::Request::call("GET", path)));
        if (fault == u"silent tls") {
            // The clock may move only after the server has accepted. Advanced earlier, the time
            // could run out before the connection exists, and the failure would then be another
            // one.
            QTRY_COMPARE(silent.accepted(), 1);
            clock.advance(8s);
        }
        // This limit is real time and wider than QTRY's usual five seconds; it is separate from
        // the fake clock that drives the client's time-outs.
        QTRY_VERIFY_WITH_TIMEOUT(out->done, 10000);
        const ApiException e = out->errorAs<ApiException>();
        QTEST(e.message(), "message");
        // Being reached is what counts: no row may be called offline, and none has a status
        // because no complete answer arrived.
        QVERIFY(!e.offline());
        QCOMPARE(e.statusCode(), std::nullopt);
    }

    // Only a certificate whose dates alone are wrong blames this computer's date and time; a
    // certificate for another host, of no known authority or without a subject alternative
    // name, and a server that answers TLS in plain HTTP, are the server's fault.
    // Nothing goes out to a server whose certificate is refused.
    void certificatesAreJudgedByWhatIsWrong_data()
    {
        using F = dev::certificates::Fault;
        QTest::addColumn<int>("fault");       // -1: a plain HTTP server
        QTest::addColumn<QString>("message"); // empty: the answer is read
        const QString dates = QString::fromUtf8(api_failure::kInsecure);
        const QString untrusted = QString::fromUtf8(api_failure::kUntrusted);
        QTest::newRow("valid") << int(F::none) << QString();
        QTest::newRow("expired") << int(F::expired) << dates;
        QTest::newRow("not valid yet") << int(F::notYetValid) << dates;
        QTest::newRow("another host") << int(F::otherHost) << untrusted;
        QTest::newRow("self-signed") << int(F::selfSigned) << untrusted;
        QTest::newRow("unknown authority") << int(F::unknownAuthority) << untrusted;
        QTest::newRow("host in the common name only") << int(F::commonNameOnly) << untrusted;
        // -1 is outside the Fault values and selects the plain server. No certificate is shown at
        // all, and that is told in the same words as an untrusted one.
        QTest::newRow("plain HTTP") << -1 << untrusted;
    }

    void certificatesAreJudgedByWhatIsWrong()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        dev::DevServer secure;
        // The secure server starts listening only for rows with a certificate; the plain HTTP row
        // keeps the shared server, and the lines below work on either through this pointer.
        dev::DevServer *backend = &server();
        if (fault >= 0) {
            QVERIFY(
                secure.listenSecure(dev::certificates::server(dev::certificates::Fault(fault))));
            backend = &secure;
        }
        // The route is scripted for the refused rows as well, so a request that slipped through
        // would get a good answer and fail the test.
        backend->script("GET", QStringLiteral("/me/dashboard"), scripted(200, "{}"));
        QUrl url = backend->url();
        url.setScheme(QStringLiteral("https"));
        Fixture f(url);
        // A token is set so that a request sent despite a bad certificate would carry a
        // credential; the empty log at the end shows that nothing of the kind went out.
        f.token = QStringLiteral("tok");
        auto out = start(f.client.fetchIgnored(
            ApiClient::Request::call("GET", QStringLiteral("/me/dashboard"))));
        QTRY_VERIFY_WITH_TIMEOUT(out->done, 10000);
        // An empty message marks the valid row, which must succeed with exactly one request. It
        // returns here because there is no exception to read.
        if (message.isEmpty()) {
            QVERIFY(out->value);
            QCOMPARE(secure.log().size(), 1);
            return;
        }
        const ApiException e = out->errorAs<ApiException>();
        QCOMPARE(e.message(), message);
        QVERIFY(!e.offline());
        QVERIFY(backend->log().isEmpty());
    }

    // Connect, send and receive time-outs are told apart; the clock is driven by hand.
    void silentServerIsAReceiveTimeout()
    {
        dev::SilentServer silent;
        FakeClock clock;
        Fixture f(silent.url(), clock);
        ApiClient::Timeouts t;
        // Only the receive phase may end this request.
        t.standard.connect = std::nullopt;
        // Setting a limit to nullopt switches it off. With connect and whole gone, the receive
        // limit keeps its default and is the one left to fire.
        t.standard.whole = std::nullopt;
        f.client.setTimeouts(t);
        auto out = start(f.client.dashboard());
        QTRY_COMPARE(silent.accepted(), 1);
        // The receive time-out starts once the client has seen its request go out, which a
        // loaded machine may report after the server has accepted the connection.
        QTRY_COMPARE(clock.activeTimers(), 1);
        // 29 s must not end the call and one more second must, which pins the limit at 30 s from
        // both sides.
        clock.advance(29s);
        // Pending events have to run before the check, or a time-out that fired too early would
        // not have reached the outcome yet and would go unnoticed.
        QVERIFY(zp::test::runUntilIdle());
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
        // Unlike the silent server, this one reads and logs the request and then holds back its
        // answer, so the log shows when the request has arrived.
        never.neverAnswer = true;
        server().script("GET", QStringLiteral("/practical-attempts/{id}"), never);
        FakeClock clock;
        Fixture f(server().url(), clock);
        auto out = start(f.client.attempt(41));
        QTRY_COMPARE(server().log().size(), 1);
        QTRY_VERIFY(!out->done);
        // The time-outs are left at their defaults here, so the 30 s receive limit is tested with
        // the others in force.
        clock.advance(30s);
        QTRY_VERIFY(out->done);
        QCOMPARE(out->errorAs<ApiException>().message(), QString::fromUtf8(api_failure::kTooSlow));
    }

    // The mapping itself, for the failures loopback cannot produce honestly.
    void mappingRules_data()
    {
        // Kind and cause are enums stored as int columns; the test casts them back when it builds
        // the failure.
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
        // The cause outranks the kind here: the same connectionError with a socket cause is
        // offline, with a TLS cause it is not.
        row("handshake failure on connect", K::connectionError, C::tlsHandshake, 0, {}, insecure,
            false);
        row("send time-out", K::sendTimeout, C::none, 0, {}, slow, false);
        row("receive time-out", K::receiveTimeout, C::none, 0, {}, slow, false);
        row("certificate out of date", K::badCertificate, C::tlsHandshake, 0, {}, insecure, false);
        row("untrusted certificate", K::untrustedCertificate, C::tlsHandshake, 0, {},
            QString::fromUtf8(api_failure::kUntrusted), false);
        // This is the case of the unanswered TLS hello above: once connected, missing data means
        // slow, not offline.
        row("connected, no answer", K::noAnswer, C::none, 0, {}, slow, false);
        row("broken answer", K::brokenAnswer, C::socket, 0, {},
            QString::fromUtf8(api_failure::kBrokenAnswer), false);
        // With an unknown kind the cause decides: socket and protocol causes mean offline, a
        // handshake cause means insecure, and no cause gives the generic text.
        row("unknown socket cause", K::unknown, C::socket, 0, {}, offline, true);
        row("unknown protocol cause", K::unknown, C::httpProtocol, 0, {}, offline, true);
        row("unknown handshake cause", K::unknown, C::tlsHandshake, 0, {}, insecure, false);
        row("unknown without cause", K::unknown, C::none, 0, {}, generic, false);
        row("cancelled", K::cancelled, C::none, 0, {}, generic, false);
        // Even without a status, a detail that was read is more precise than a text picked from
        // the kind.
        row("detail wins over a time-out kind", K::receiveTimeout, C::none, 0, q("{'detail': 'x'}"),
            QStringLiteral("x"), false);
    }

    void mappingRules()
    {
        QFETCH(int, kind);
        QFETCH(int, cause);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Status 0 in the table becomes nullopt, so the comparison below also proves that the
        // mapping invents no status.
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
        using V = api_failure::CertificateVerdict;
        QTest::addColumn<int>("socketError");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("certificate");
        QTest::addColumn<QString>("expected");
        const QString dates = QString::fromUtf8(api_failure::kInsecure);
        const QString untrusted = QString::fromUtf8(api_failure::kUntrusted);
        QTest::newRow("handshake, certificate out of date")
            << int(QAbstractSocket::SslHandshakeFailedError) << QString() << int(V::outOfDate)
            << dates;
        QTest::newRow("handshake, certificate not trusted")
            << int(QAbstractSocket::SslHandshakeFailedError) << QString() << int(V::untrusted)
            << untrusted;
        // The handshake failed although no certificate error was weighed, as with a server that
        // does not speak TLS. The computer's clock must not be blamed for it.
        QTest::newRow("handshake, no certificate weighed")
            << int(QAbstractSocket::SslHandshakeFailedError) << QString() << int(V::accepted)
            << untrusted;
        // A status found in the text outranks the socket error: the code says refused, yet 403
        // proves that a server answered, so it is told as a refused session.
        QTest::newRow("http status in the text")
            << int(QAbstractSocket::ConnectionRefusedError)
            << QStringLiteral("QWebSocketPrivate::processHandshake: Unhandled http status code: "
                              "403 (Forbidden).")
            << int(V::accepted) << QString::fromUtf8(api_failure::kSessionRefused);
        // A status needs three digits. "40" is ignored, and the socket error falls back to
        // offline.
        QTest::newRow("two digits are no status")
            << int(QAbstractSocket::UnknownSocketError) << QStringLiteral("status code: 40")
            << int(V::accepted) << QString::fromUtf8(api_failure::kOffline);
        QTest::newRow("refused") << int(QAbstractSocket::ConnectionRefusedError)
                                 << QStringLiteral("Connection refused") << int(V::accepted)
                                 << QString::fromUtf8(api_failure::kOffline);
    }

    void friendlyConnectErrors()
    {
        QFETCH(int, socketError);
        QFETCH(QString, text);
        QFETCH(int, certificate);
        QTEST(friendlyConnectError(QAbstractSocket::SocketError(socketError), text,
                                   api_failure::CertificateVerdict(certificate)),
              "expected");
    }

    // A live session's certificate is judged as a request's is: the dates alone blame the clock.
    void liveSessionCertificates_data()
    {
        using F = dev::certificates::Fault;
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("expired") << int(F::expired) << QString::fromUtf8(api_failure::kInsecure);
        QTest::newRow("another host")
            << int(F::otherHost) << QString::fromUtf8(api_failure::kUntrusted);
        QTest::newRow("self-signed")
            << int(F::selfSigned) << QString::fromUtf8(api_failure::kUntrusted);
    }

    void liveSessionCertificates()
    {
        QFETCH(int, fault);
        dev::DevServer secure;
        QVERIFY(secure.listenSecure(dev::certificates::server(dev::certificates::Fault(fault))));
        // The path need not exist, as the handshake fails before any path is asked for.
        QUrl url = secure.wsUrl(QStringLiteral("/no-such-session"));
        url.setScheme(QStringLiteral("wss"));
        QWebSocket socket;
        // The verdict starts as accepted and changes when sslErrors arrives, which comes before
        // the socket's error. The socket's own error is the same handshake failure for a wrong
        // date and a wrong host, so the verdict has to be carried separately.
        api_failure::CertificateVerdict verdict = api_failure::CertificateVerdict::accepted;
        connect(&socket, &QWebSocket::sslErrors, this, [&verdict](const QList<QSslError> &errors) {
            verdict = api_failure::weighCertificate(errors);
        });
        // QWebSocket::error names both a getter and a signal; qOverload picks the signal.
        QSignalSpy failed(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        socket.open(url);
        QTRY_COMPARE(failed.size(), 1);
        QTEST(friendlyConnectError(socket.error(), socket.errorString(), verdict), "message");
    }

    // A real handshake answered with an HTTP status names it in the socket's error text.
    void refusedHandshakeIsASessionError()
    {
        QWebSocket socket;
        QSignalSpy failed(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        // The server knows no such session and answers the upgrade with an HTTP status. No verdict
        // is passed, since there is no TLS in play.
        socket.open(server().wsUrl(QStringLiteral("/no-such-session")));
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(friendlyConnectError(socket.error(), socket.errorString()),
                 QString::fromUtf8(api_failure::kSessionRefused));
    }

    void friendlyConnectErrorOfExceptions()
    {
        // An ApiException already holds a text meant for the user, so it passes through unchanged.
        // Another exception, such as the runtime_error here, has its own text hidden behind the
        // offline message.
        const ApiException api(QStringLiteral("Buy a plan first."), 403);
        QCOMPARE(friendlyConnectError(std::make_exception_ptr(api)), api.message());
        QCOMPARE(friendlyConnectError(std::make_exception_ptr(std::runtime_error("x"))),
                 QString::fromUtf8(api_failure::kOffline));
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

        // The unauthorized hook needs both a 401 and a token: a 401 without one is a failed
        // sign-in, such as a wrong code, and not a session that ended.
        QTest::newRow("401 with a token")
            << 401 << q("{'detail': 'expired'}") << true << 1 << 0 << QString();
        QTest::newRow("401 without a token")
            << 401 << q("{'detail': 'Wrong code'}") << false << 0 << 0 << QString();
        QTest::newRow("403 with a token")
            << 403 << q("{'detail': 'no'}") << true << 0 << 0 << QString();
        // The outdated hook depends on the 426 and on a detail that is an object; a token makes no
        // difference, and latest_version may be absent. A text detail or a body that is not JSON
        // leaves it silent.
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
        server().script("GET", QStringLiteral("/me/dashboard"), scripted(status, body));
        Fixture f(server().url());
        if (withToken) {
            f.token = QStringLiteral("tok");
        }
        auto out = start(f.client.dashboard());
        QTRY_VERIFY(out->done);
        // The failure still reaches the caller.
        QCOMPARE(out->errorAs<ApiException>().statusCode(), std::optional<int>(status));
        // The fixture counts the calls to each hook, so a hook that fires twice for one answer
        // fails as surely as one that does not fire.
        QTEST(f.unauthorized, "unauthorized");
        QTEST(int(f.outdated.size()), "outdated");
        if (!f.outdated.isEmpty()) {
            QFETCH(QString, latest);
            QCOMPARE(f.outdated[0].latestVersion,
                     latest.isEmpty() ? std::nullopt : std::optional<QString>(latest));
        }
    }

    // No answer body grows past the cap: a stream that keeps sending is cut off as soon as it
    // passes, and a length announced past it before its first byte. The clock stands still, so
    // no time-out can be what ends them.
    void oversizedAnswersFailAtOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<qint64>("bodyBytes"); // of a body with a length

        // One byte over the cap is the smallest length that has to be refused.
        const qint64 past = ApiClient::kMaxAnswerBytes + 1;
        QTest::newRow("endless 200") << 200 << true << qint64(0);
        QTest::newRow("endless 500") << 500 << true << qint64(0);
        QTest::newRow("200 announced past the cap") << 200 << false << past;
        QTest::newRow("500 announced past the cap") << 500 << false << past;
    }

    void oversizedAnswersFailAtOnce()
    {
        QFETCH(int, status);
        QFETCH(bool, endless);
        QFETCH(qint64, bodyBytes);
        // The endless body opens with a readable detail, so the test would notice if "x" were
        // taken from an answer that was cut off.
        dev::Response r = scripted(status, endless ? q("{'detail': 'x'}") : QByteArray());
        r.endless = endless;
        if (!endless) {
            // The brackets take two bytes and the spaces fill the rest, giving valid JSON of
            // exactly bodyBytes. Size is then the one reason to refuse it.
            r.body = "[" + QByteArray(bodyBytes - 2, ' ') + "]";
        }
        server().script("GET", QStringLiteral("/me/attempts"), r);
        FakeClock clock;
        Fixture f(server().url(), clock);
        f.token = QStringLiteral("tok");
        auto out = start(f.client.attempts(3));
        QTRY_VERIFY_WITH_TIMEOUT(out->done, 20000);
        const ApiException e = out->errorAs<ApiException>();
        QCOMPARE(e.message(), QString::fromUtf8(api_failure::kGeneric));
        QCOMPARE(e.statusCode(), std::nullopt); // nothing of the answer is kept, its status neither
        // The connection has to close as well; a client that merely reported the error would leave
        // the endless stream running.
        QTRY_COMPARE(server().openConnections(), 0);
    }

    // A body of exactly the cap is still read whole.
    void answerAtTheCapIsRead()
    {
        // Two brackets and kMaxAnswerBytes - 2 spaces make exactly the cap, the largest body that
        // must pass.
        dev::Response r =
            scripted(200, "[" + QByteArray(ApiClient::kMaxAnswerBytes - 2, ' ') + "]");
        server().script("GET", QStringLiteral("/me/attempts"), r);
        Fixture f(server().url());
        f.token = QStringLiteral("tok");
        auto out = start(f.client.attempts(3));
        QTRY_VERIFY_WITH_TIMEOUT(out->done, 20000);
        QVERIFY(out->value);
        // An empty list shows that the body was parsed to its closing bracket; a body cut short
        // would be invalid JSON.
        QVERIFY(out->value->isEmpty());
    }

    // The installer is held to the offer's size: past it the download stops and fails, and
    // nothing is left on disk. A stream too long to end on its own is cut off.
    void installerPastTheOfferSizeFails_data()
    {
        QTest::addColumn<bool>("endless");
        QTest::addColumn<qint64>("sentBytes");
        QTest::addColumn<qint64>("offerBytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("cutOff");
        // The cutOff column marks the rows where the test also waits for the connection to close.
        // The row with one byte more leaves it false, because so short a body may have been sent
        // in full before the client stops.
        const qint64 offer = 300000;
        QTest::newRow("exactly the offer's size") << false << offer << offer << true << false;
        QTest::newRow("announced one byte more") << false << offer + 1 << offer << false << false;
        // 64 << 20 is 67,108,864 bytes, over two hundred times the offer.
        QTest::newRow("announced far more") << false << qint64(64 << 20) << offer << false << true;
        QTest::newRow("an endless stream") << true << qint64(0) << offer << false << true;
        // An offer size of 0 means the size is unknown and sets no limit, so 300,001 bytes are
        // accepted.
        QTest::newRow("no size in the offer") << false << offer + 1 << qint64(0) << true << false;
    }

    void installerPastTheOfferSizeFails()
    {
        QFETCH(bool, endless);
        QFETCH(qint64, sentBytes);
        QFETCH(qint64, offerBytes);
        QFETCH(bool, ok);
        QFETCH(bool, cutOff);
        dev::Response r = scripted(200, QByteArray(sentBytes, 'M'), "application/octet-stream");
        r.endless = endless;
        server().script("GET", QStringLiteral("/files/setup.exe"), r);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("setup.exe"));
        FakeClock clock;
        Fixture f(server().url(), clock);
        auto out = start(f.client.downloadInstaller(
            server().url().toString() + QStringLiteral("/files/setup.exe"), offerBytes, target));
        QTRY_VERIFY_WITH_TIMEOUT(out->done, 20000);
        // The check on the ".part" name covers success and failure alike: the partial file must be
        // gone either way, and the target may exist only after success.
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
        if (ok) {
            QVERIFY(out->value);
            QCOMPARE(QFileInfo(target).size(), sentBytes);
            return;
        }
        QCOMPARE(out->errorAs<ApiException>().message(), QString::fromUtf8(api_failure::kGeneric));
        QVERIFY(!QFile::exists(target));
        if (cutOff) {
            QTRY_COMPARE(server().openConnections(), 0);
        }
    }

    // A download's reply holds at most the bounded buffer, whatever the network's speed.
    void downloadReadsThroughABoundedBuffer()
    {
        // 1000 bytes every 10 ms keep the transfer going long enough to look at the reply while it
        // is still alive.
        dev::Response slow =
            scripted(200, dev::PracticalRoutes::assetBytes(9), "application/octet-stream");
        slow.chunkBytes = 1000;
        slow.chunkInterval = 10ms;
        server().script("GET", QStringLiteral("/sets/{setId}/assets/{assetId}"), slow);
        QTemporaryDir dir;
        Fixture f(server().url());
        // The counter is shared with the progress callback, which may outlive this scope if a
        // check returns early.
        auto received = std::make_shared<qint64>(0);
        auto out =
            start(f.client.downloadAsset(3, 9, dir.filePath(QStringLiteral("a.xlsx")),
                                         [received](qint64 got, qint64) { *received = got; }));
        // The first progress report proves that the reply exists and has data. Searching for it
        // earlier could find nothing.
        QTRY_VERIFY(*received > 0);
        // The reply is reached through QObject parentage, so this relies on it living somewhere
        // below the client.
        const auto replies = f.client.findChildren<QNetworkReply *>();
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.constFirst()->readBufferSize(), ApiClient::kReadBufferBytes);
        QTRY_VERIFY_WITH_TIMEOUT(out->done, 20000);
        QVERIFY(out->value);
    }

    void destroyingTheClientEndsWaitingCalls()
    {
        dev::Response never;
        never.neverAnswer = true;
        server().script("GET", QStringLiteral("/me/dashboard"), never);
        // The fixture sits on the heap so that it can be destroyed in mid-test, while the outcome
        // stays with the test.
        auto f = std::make_unique<Fixture>(server().url());
        auto out = start(f->client.dashboard());
        // The request must have reached the server first; otherwise the test would cover a call
        // that had not gone out yet.
        QTRY_COMPARE(server().log().size(), 1);
        // Destroying the client has to finish the waiting call with an error. Left pending,
        // whoever awaits it would hang for good; it gets the same generic text as a cancelled
        // request.
        f.reset();
        QTRY_VERIFY(out->done);
        QCOMPARE(out->errorAs<ApiException>().message(), QString::fromUtf8(api_failure::kGeneric));
    }
};

// The tests need an event loop but no windows, so a QCoreApplication is enough. Since the class
// with Q_OBJECT is defined in a .cpp file, its moc output has to be included below it.
QTEST_GUILESS_MAIN(TestApiFailures)
#include "test_api_failures.moc"
