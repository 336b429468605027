#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

using Json = nlohmann::ordered_json;

namespace {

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
        QFile::remove(m_state);
        m_nam = std::make_unique<QNetworkAccessManager>();
    }
    void cleanup()
    {
        stop();
        m_nam.reset();
    }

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
        QCOMPARE(call("PATCH", "/auth/me", Json{{"full_name", "Hari"}}, token).status, 200);
        stop();

        QVERIFY(start(args));
        const Answer refreshed = call("POST", "/auth/refresh", Json::object(), token);
        QFETCH(int, refreshAfterRestart);
        QCOMPARE(refreshed.status, refreshAfterRestart);
        if (refreshAfterRestart == 200) {
            QCOMPARE(refreshed.body.at("user").at("full_name").get<std::string>(),
                     std::string("Hari"));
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
        if (offered) {
            QCOMPARE(feed.body.at("version").get<std::string>(), std::string("1.4.0"));
            QVERIFY(!feed.body.at("signature").get<std::string>().empty());
        }
    }

private:
    bool start(const QStringList &args)
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QStringLiteral(ZP_DEVSERVER_EXE),
                         QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args);
        static const QRegularExpression banner(
            QStringLiteral("Development backend on (http://127\\.0\\.0\\.1:\\d+)"));
        QByteArray out;
        QRegularExpressionMatch match;
        const bool up = QTest::qWaitFor(
            [&] {
                out += m_process->readAllStandardOutput();
                match = banner.match(QString::fromUtf8(out));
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
        QSignalSpy finished(m_process.get(), &QProcess::finished);
        m_process->terminate();
        if (m_process->state() != QProcess::NotRunning && !finished.wait(5000)) {
            m_process->kill();
            (void)finished.wait(5000);
        }
        m_process.reset();
    }

    Answer call(const QByteArray &method, const char *path, const Json &body,
                const QByteArray &token = {})
    {
        QNetworkRequest request(m_url.resolved(QUrl(QString::fromLatin1(path))));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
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
        answer.body = Json::parse(reply->readAll().toStdString(), nullptr, false);
        return answer;
    }

    QTemporaryDir m_dir;
    QString m_state;
    std::unique_ptr<QNetworkAccessManager> m_nam;
    std::unique_ptr<QProcess> m_process;
    QUrl m_url;
};

QTEST_GUILESS_MAIN(TestDemoBackend)
#include "test_demo_backend.moc"
