/*
 * Runs AuthController with real file stores in a temporary folder and a real ApiClient talking to
 * a scripted local backend. A test prepares the token file and the answers first and then starts
 * the controller, which begins in AuthLoading and restores the stored session through
 * /auth/refresh. The client takes its token from the controller's state, and its 401 hook leads
 * back to sessionExpired. Tests check state, token file, device secret and the server's request
 * log together. After each test the logged messages are searched for tokens, secrets and codes.
 */
#include "data/api_client.h"
#include "data/auth.h"
#include "data/device.h"
#include "data/session_providers.h"
#include "data/token_store.h"
#include "idle.h"
#include "secret_files.h"
#include "services/secret_service_protector.h"

#include "api_fixture.h"
#include "fake_clock.h"
#include "task_outcome.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

#include <memory>

using namespace zp;
using zp::test::putFile;
using zp::test::randomKey;

using dev::Json;
using dev::Response;
using zp::test::finish;
using zp::test::kCandidateCode;
using zp::test::kCandidatePhone; // seeded: Sita Sharma

namespace {

constexpr auto kNewPhone = "9801111111"; // seeded: no account yet, code 222222
constexpr auto kHost = "exam-room-pc";

// Every message of the run, whatever its level, to show that no secret is ever logged.
QStringList g_messages;
// QtTest's own handler, installed before the tests run. Messages must be passed on to it, or
// failOnWarning and ignoreMessage would see nothing.
QtMessageHandler g_previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_messages.append(message);
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
    }
}

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

// What the controller finds when it starts: a state of the token file, a reply to the refresh, or
// both.
enum class Restore {
    NoToken,
    Valid,
    Expired,
    ServerError,
    Forbidden,
    NotFound,
    BadRequest,
    TimedOut,
    Refused,
    BadAnswer,
    LegacyPlainFile,
    ForeignFile,
    TokenWithLineBreak,
    TokenTooLong,
    FileTooLarge,
    FileIsALink,
    FolderInPlace,
    UnusableNewToken,
};
// The two signed-out results differ in the message, none or the expiry text. Of the signed-in
// ones, fresh has a new token and the server's user; offline has the stored token and a
// placeholder user.
enum class Outcome { SignedOutQuietly, SignedOutExpired, SignedInFresh, SignedInOffline };
enum class Known { NoSecret, Accepted, Refused, ServerError };
enum class Race { ExpiredDuringSetName, SignedOutDuringConsent, SignedInAgainDuringSetName };

// The client as a provider, and the controller as the notifier provider the app declares.
const zp::Provider<ApiClient *> testApiProvider{[](zp::Ref &) -> ApiClient * { return nullptr; }};
// The client provider above yields a null pointer, which is dereferenced here, so a container has
// to override testApiProvider before it reads this one.
const zp::NotifierProvider<AuthController> testAuthProvider{[] {
    return AuthController::inContainer(
        [](const zp::Ref &ref) -> ApiClient & { return *ref.read(testApiProvider); });
}};

// The providers want a shared_ptr while the fixture keeps ownership. The empty deleter prevents a
// second delete, and the fixture's object has to outlive the container.
template <typename T> std::shared_ptr<T> borrowed(T *object)
{
    return std::shared_ptr<T>(object, [](T *) {});
}

} // namespace

Q_DECLARE_METATYPE(Restore)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Known)
Q_DECLARE_METATYPE(Race)

class TestAuthController final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void restore_data();
    void restore();
    void signOutDuringRestoreWins();

    void verifyCode_data();
    void verifyCode();
    void wrongCodeChangesNothing();
    void signInKnownDevice_data();
    void signInKnownDevice();
    void deviceSignInAnswerThatDoesNotFitReachesTheCaller();

    void setNameTrimsAndKeepsTheToken();
    void setNameAndConsentNeedASession();
    void answersDoNotUndoAnotherSession_data();
    void answersDoNotUndoAnotherSession();

    void logout_data();
    void logout();
    void sessionExpired();
    void unauthorizedAnswerEndsTheSession();
    void providerStateFollowsTheController();

private:
    void makeApi(const QUrl &base);
    void startController();
    [[nodiscard]] AuthResult signInWithCode(const char *phone = kCandidatePhone,
                                            const char *code = kCandidateCode);
    [[nodiscard]] std::optional<QString> token() const;
    [[nodiscard]] QByteArray sessionBytes() const;
    [[nodiscard]] QList<dev::Request> requests(const char *method, const char *path) const
    {
        // Reads the server's log, so it counts what arrived there; an attempt that reached no
        // server does not appear.
        return m_backend->server.log(method, qs(path));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Made once and shared by both stores in every test, so what the fixture writes the controller
    // can read. ForeignFile uses a different key to get a file it cannot read.
    SecretServiceProtector::Key m_key = randomKey();
    std::unique_ptr<zp::test::ApiBackend> m_backend;
    std::unique_ptr<zp::test::FakeClock> m_clock;
    std::unique_ptr<FileTokenStore> m_tokens;
    std::unique_ptr<FileDeviceStore> m_devices;
    std::unique_ptr<ApiClient> m_api;
    // Null until startController runs, so tests can prepare files and answers first. token() and
    // the 401 hook both check for that.
    std::unique_ptr<AuthController> m_auth;
    // Tokens the controller has held, noted at each state change. The server drops a session at
    // sign-out, so cleanup could not find those tokens in the store any more.
    QStringList m_seenTokens;
};

void TestAuthController::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(recordMessage);
}

void TestAuthController::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The folder is only named here, not created; cases that put a raw file in it create it
    // themselves.
    const QString folder = m_dir->filePath(QStringLiteral("app"));
    m_tokens = std::make_unique<FileTokenStore>([folder] { return folder; },
                                                std::make_unique<SecretServiceProtector>(m_key));
    m_devices = std::make_unique<FileDeviceStore>([folder] { return folder; },
                                                  std::make_unique<SecretServiceProtector>(m_key));
    m_backend = std::make_unique<zp::test::ApiBackend>();
    m_clock = std::make_unique<zp::test::FakeClock>();
    makeApi(m_backend->server.url());
    // Cleared after the set-up, so cleanup judges only what the test itself logged.
    g_messages.clear();
    m_seenTokens.clear();
}

void TestAuthController::cleanup()
{
    // The controller goes first because it refers to the client and the stores, then the client,
    // which refers to the clock. The backend stays until its sessions and secrets have been read
    // below.
    m_auth.reset();
    m_api.reset();

    // No token, device secret or code in any message of the test.
    QStringList secrets = m_seenTokens;
    for (auto it = m_backend->store.sessions.cbegin(); it != m_backend->store.sessions.cend();
         ++it) {
        secrets.append(QString::fromLatin1(it.key()));
    }
    for (const QString &secret : std::as_const(m_backend->store.deviceSecrets)) {
        secrets.append(secret);
    }
    for (const dev::SeedPhone &phone : m_backend->store.phones) {
        secrets.append(phone.code);
    }
    for (const QString &message : std::as_const(g_messages)) {
        for (const QString &secret : std::as_const(secrets)) {
            // Every string contains the empty one, so an empty secret would make any message fail.
            QVERIFY2(secret.isEmpty() || !message.contains(secret), qPrintable(message));
        }
    }

    m_backend.reset();
    m_clock.reset();
    m_devices.reset();
    m_tokens.reset();
    m_dir.reset();
}

// Both callbacks look at m_auth when they are called, not now, so the client can be built before
// the controller and replaced by the Refused case. Time-outs run on the fake clock passed in.
void TestAuthController::makeApi(const QUrl &base)
{
    AppConfig config = AppConfig::fromBuild();
    // Request paths begin with a slash, so the base address must not end with one.
    config.baseUrl = base.toString(QUrl::StripTrailingSlash);
    m_api = std::make_unique<ApiClient>(
        config, [this] { return token(); },
        [this] {
            if (m_auth) {
                m_auth->sessionExpired();
            }
        },
        [](const OutdatedApp &) {}, *m_clock);
}

void TestAuthController::startController()
{
    // The services are functions that look the object up when used, so the controller owns none of
    // them.
    AuthController::Services services{
        .api = [this]() -> ApiClient & { return *m_api; },
        .tokens = [this]() -> TokenStore & { return *m_tokens; },
        .devices = [this]() -> DeviceStore & { return *m_devices; },
        .hostName = [] { return qs(kHost); },
    };
    m_auth = std::make_unique<AuthController>(std::move(services));
    // Connecting after construction misses nothing: the constructor leaves the state at
    // AuthLoading, and the result of the restore arrives later through the event loop.
    connect(m_auth.get(), &AuthController::stateChanged, this, [this] {
        if (const std::optional<QString> t = token()) {
            m_seenTokens.append(*t);
        }
    });
    QVERIFY(std::holds_alternative<AuthLoading>(m_auth->state()));
}

std::optional<QString> TestAuthController::token() const
{
    if (!m_auth) {
        return {};
    }
    // Only SignedIn gives a token. During the restore the client therefore gets none from here,
    // and the refresh carries the stored token that the controller hands over itself.
    if (const auto *in = std::get_if<SignedIn>(&m_auth->state())) {
        return in->token;
    }
    return {};
}

QByteArray TestAuthController::sessionBytes() const
{
    // Raw bytes as they lie on disk, without the store's decryption. A missing file and an empty
    // one both give an empty array.
    QFile file(m_dir->filePath(QStringLiteral("app/session")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Can be called again after a sign-out, since it starts a controller only if there is none. The
// wait sits in a lambda because QTRY_VERIFY contains a plain return, which would not compile in a
// function that returns a value. A refused code leaves through the exception that finish passes
// on.
AuthResult TestAuthController::signInWithCode(const char *phone, const char *code)
{
    if (!m_auth) {
        startController();
    }
    // Settles the restore first (no stored token: signed out).
    [&] { QTRY_VERIFY(!std::holds_alternative<AuthLoading>(m_auth->state())); }();
    (void)finish(m_auth->sendCode(qs(phone)));
    return finish(m_auth->verifyCode(qs(code), qs(phone)));
}

void TestAuthController::restore_data()
{
    QTest::addColumn<Restore>("setup");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("no token: signed out, no request")
        << Restore::NoToken << Outcome::SignedOutQuietly;
    QTest::newRow("refreshed") << Restore::Valid << Outcome::SignedInFresh;
    QTest::newRow("401: expired") << Restore::Expired << Outcome::SignedOutExpired;
    // Of the error statuses only 401 ends the session. The others, like a time-out or an
    // unreachable server, say nothing certain about the token, so the candidate stays signed in
    // with it.
    QTest::newRow("500: offline") << Restore::ServerError << Outcome::SignedInOffline;
    QTest::newRow("403: offline") << Restore::Forbidden << Outcome::SignedInOffline;
    QTest::newRow("404: offline") << Restore::NotFound << Outcome::SignedInOffline;
    QTest::newRow("400: offline") << Restore::BadRequest << Outcome::SignedInOffline;
    QTest::newRow("time-out: offline") << Restore::TimedOut << Outcome::SignedInOffline;
    QTest::newRow("connection refused: offline") << Restore::Refused << Outcome::SignedInOffline;
    QTest::newRow("answer that does not fit: offline")
        << Restore::BadAnswer << Outcome::SignedInOffline;
    QTest::newRow("legacy plain file") << Restore::LegacyPlainFile << Outcome::SignedInFresh;
    QTest::newRow("file of another account: signed out, no request")
        << Restore::ForeignFile << Outcome::SignedOutQuietly;
    // A stored token that is no header value is never sent.
    QTest::newRow("token with a line break: expired, no request")
        << Restore::TokenWithLineBreak << Outcome::SignedOutExpired;
    QTest::newRow("token past the length a header takes: expired, no request")
        << Restore::TokenTooLong << Outcome::SignedOutExpired;
    QTest::newRow("file past the size bound: signed out, no request")
        << Restore::FileTooLarge << Outcome::SignedOutQuietly;
    QTest::newRow("file that is a link: not followed, no request")
        << Restore::FileIsALink << Outcome::SignedOutQuietly;
    QTest::newRow("folder in the file's place: signed out, no request")
        << Restore::FolderInPlace << Outcome::SignedOutQuietly;
    QTest::newRow("new token that is no header value: expired")
        << Restore::UnusableNewToken << Outcome::SignedOutExpired;
}

void TestAuthController::restore()
{
    QFETCH(Restore, setup);
    QFETCH(Outcome, outcome);

    const QString deviceId = m_devices->id();
    // A session the server really knows, opened for this computer's device id. Cases that change
    // neither the token nor the answer would thus be refreshed with success.
    QString stored =
        QString::fromLatin1(m_backend->store.openSession(dev::SeedStore::kCandidateId, deviceId));
    const QString sessionPath = m_dir->filePath(QStringLiteral("app/session"));
    switch (setup) {
    case Restore::NoToken:
        break;
    case Restore::Expired:
        // No scripted answer is needed: the refresh route itself replies 401 to a token it does
        // not know.
        stored = QStringLiteral("a-token-the-server-forgot");
        m_tokens->write(stored);
        break;
    case Restore::LegacyPlainFile: {
        QVERIFY(QDir().mkpath(QFileInfo(sessionPath).absolutePath()));
        QFile legacy(sessionPath);
        QVERIFY(legacy.open(QIODevice::WriteOnly));
        // The token in plain text with a line end. The line end must be cut off before use,
        // because the header is later compared with the token alone.
        legacy.write(stored.toLatin1() + "\n");
        break;
    }
    case Restore::ForeignFile:
        // The same folder but another key, so the file has the right form and still cannot be
        // decrypted by the controller's store.
        FileTokenStore([dir = m_dir->filePath(QStringLiteral("app"))] { return dir; },
                       std::make_unique<SecretServiceProtector>(randomKey()))
            .write(stored);
        break;
    case Restore::ServerError:
        m_tokens->write(stored);
        m_backend->server.script("POST", QStringLiteral("/auth/refresh"),
                                 Response::error(500, QStringLiteral("boom")));
        break;
    case Restore::Forbidden:
    case Restore::NotFound:
    case Restore::BadRequest: {
        m_tokens->write(stored);
        const int status =
            setup == Restore::Forbidden ? 403 : (setup == Restore::NotFound ? 404 : 400);
        m_backend->server.script("POST", QStringLiteral("/auth/refresh"),
                                 Response::error(status, QStringLiteral("refused")));
        break;
    }
    case Restore::TimedOut: {
        m_tokens->write(stored);
        Response silent;
        silent.neverAnswer = true;
        m_backend->server.script("POST", QStringLiteral("/auth/refresh"), silent);
        break;
    }
    case Restore::Refused: {
        m_tokens->write(stored);
        // Listening and closing again yields a port on which nothing answers, so the connection is
        // refused at once. The client is replaced before the controller starts and uses it.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        makeApi(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        break;
    }
    case Restore::BadAnswer:
        m_tokens->write(stored);
        // The token is a number where text is expected, so reading the answer fails although the
        // status is a success.
        m_backend->server.script("POST", QStringLiteral("/auth/refresh"),
                                 Response::json(Json{{"access_token", 5}}));
        // This warning is expected. Without the line failOnWarning would fail the row, and if the
        // warning did not come, QtTest would report that too.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("session refresh answer unusable")));
        break;
    case Restore::Valid:
        m_tokens->write(stored);
        break;
    case Restore::TokenWithLineBreak:
        // Sent as it is, the token would end its header line and add a second header to the
        // request.
        stored += QStringLiteral("\r\nX-Injected: yes");
        m_tokens->write(stored);
        break;
    case Restore::TokenTooLong:
        // The filler alone has the full permitted length, so together with the real token in front
        // the result is over the limit by that token's length.
        stored += QString(kMaxTokenLength, u'a');
        m_tokens->write(stored);
        break;
    case Restore::FileTooLarge:
        QVERIFY(QDir().mkpath(QFileInfo(sessionPath).absolutePath()));
        // 2 << 20 is 2,097,152 bytes, or 2 MiB.
        putFile(sessionPath, QByteArray(2 << 20, 'a'));
        break;
    case Restore::FileIsALink: {
        const QString target = m_dir->filePath(QStringLiteral("elsewhere"));
        // The target holds a valid token in plain text, which the legacy row shows would be
        // accepted. Being signed out can thus only come from not following the link.
        putFile(target, stored.toLatin1());
        QVERIFY(QDir().mkpath(QFileInfo(sessionPath).absolutePath()));
        QVERIFY(QFile::link(target, sessionPath));
        break;
    }
    case Restore::FolderInPlace:
        // The inner folder makes the one at the session path non-empty, so a plain remove cannot
        // clear it away.
        QVERIFY(QDir().mkpath(sessionPath + QStringLiteral("/inside")));
        break;
    case Restore::UnusableNewToken:
        m_tokens->write(stored);
        // The user data is complete; only the new token has a line break. The outcome is expired
        // and not offline, unlike an answer that cannot be read.
        m_backend->server.script("POST", QStringLiteral("/auth/refresh"),
                                 Response::json(Json{{"access_token", "fresh\r\nX-Injected: yes"},
                                                     {"user",
                                                      {{"id", 1},
                                                       {"email", "a@example.com"},
                                                       {"full_name", "A"},
                                                       {"role", "student"}}}}));
        break;
    }
    // Taken before the controller starts, to show later whether it wrote to the file.
    const QByteArray fileBefore = sessionBytes();

    startController();
    QSignalSpy changes(m_auth.get(), &AuthController::stateChanged);
    if (setup == Restore::TimedOut) {
        // The request has to be at the server before the clock moves. Advanced earlier, the clock
        // would pass the 31 seconds with no time-out running yet, and the restore would wait for
        // ever.
        QTRY_COMPARE(requests("POST", "/auth/refresh").size(), 1);
        m_clock->advance(std::chrono::seconds(31));
    }
    QTRY_VERIFY(!std::holds_alternative<AuthLoading>(m_auth->state()));
    QCOMPARE(changes.size(), 1); // the refresh's own 401 hook does nothing while restoring

    // The cases left out must leave no refresh in the log. Refused is among them for another
    // reason: the controller does try, but on a port where this server does not listen.
    const bool requested = setup == Restore::Valid || setup == Restore::Expired ||
                           setup == Restore::ServerError || setup == Restore::Forbidden ||
                           setup == Restore::NotFound || setup == Restore::BadRequest ||
                           setup == Restore::TimedOut || setup == Restore::BadAnswer ||
                           setup == Restore::LegacyPlainFile || setup == Restore::UnusableNewToken;
    const QList<dev::Request> refreshes = requests("POST", "/auth/refresh");
    QCOMPARE(refreshes.size(), requested ? 1 : 0);
    if (requested) {
        QCOMPARE(refreshes.first().header("Authorization"), "Bearer " + stored.toLatin1());
    }

    const AuthState &state = m_auth->state();
    switch (outcome) {
    case Outcome::SignedOutQuietly:
        QCOMPARE(std::get<SignedOut>(state).message, std::nullopt);
        break;
    case Outcome::SignedOutExpired:
        QCOMPARE(std::get<SignedOut>(state).message,
                 std::optional<QString>(QString(kSessionExpiredMessage)));
        // The file is checked only for this outcome. When signed out quietly, the row's file, link
        // or folder may still be there.
        QVERIFY(!QFile::exists(sessionPath));
        break;
    case Outcome::SignedInFresh: {
        const SignedIn &in = std::get<SignedIn>(state);
        QCOMPARE(in.user.id, dev::SeedStore::kCandidateId);
        QCOMPARE(in.user.fullName, QStringLiteral("Sita Sharma"));
        // The refresh exchanges the token, so state and file must both hold the new one. If the
        // old one stayed in the file, the next start would send it again.
        QVERIFY(in.token != stored);
        QCOMPARE(m_tokens->read(), std::optional<QString>(in.token));
        // The prefix marks the protected form. For the legacy row this shows that the plain file
        // was replaced when the new token was written.
        QVERIFY(sessionBytes().startsWith("DPAPI1:"));
        // The refresh's device secret is kept under the ten-digit phone.
        const QString secret =
            m_backend->store.deviceSecrets.value(qs(kCandidatePhone) + u'|' + deviceId);
        // The server files secrets under phone and device id joined by a bar. An empty value here
        // would mean that the refresh issued none.
        QVERIFY(!secret.isEmpty());
        QCOMPARE(m_devices->secretFor(qs(kCandidatePhone)), std::optional<QString>(secret));
        // The store looks the phone up as exact text, so the same number with 977 in front is a
        // different key.
        QCOMPARE(m_devices->secretFor(QStringLiteral("977") + qs(kCandidatePhone)), std::nullopt);
        break;
    }
    case Outcome::SignedInOffline: {
        const SignedIn &in = std::get<SignedIn>(state);
        QCOMPARE(in.token, stored);
        QCOMPARE(in.user.id, qint64(0));
        QCOMPARE(in.user.fullName, QStringLiteral("Candidate"));
        QCOMPARE(in.user.role, QStringLiteral("student"));
        QCOMPARE(in.user.email, QString());
        QCOMPARE(in.user.phone, std::nullopt);
        QCOMPARE(sessionBytes(), fileBefore); // the token file is left as it is
        break;
    }
    }
}

void TestAuthController::signOutDuringRestoreWins()
{
    const QString stored = QString::fromLatin1(
        m_backend->store.openSession(dev::SeedStore::kCandidateId, m_devices->id()));
    m_tokens->write(stored);
    // A complete and usable answer, so if it has no effect, that is due to the sign-out and not to
    // its content.
    Response held = Response::json(Json{{"access_token", "fresh-token-after-logout"},
                                        {"user", m_backend->store.user(1)->toJson()}});
    held.holdTag = QStringLiteral("refresh");
    m_backend->server.script("POST", QStringLiteral("/auth/refresh"), held);

    startController();
    QTRY_COMPARE(requests("POST", "/auth/refresh").size(), 1);
    // The client's own network manager tells when the late answer has arrived, which the
    // controller's state cannot show, as it is meant to stay the same.
    auto *network = m_api->findChild<QNetworkAccessManager *>();
    QVERIFY(network);
    QSignalSpy finished(network, &QNetworkAccessManager::finished);

    finish(m_auth->logout());
    QCOMPARE(std::get<SignedOut>(m_auth->state()).message, std::nullopt);
    // Created after the sign-out, so it counts only what the late answer causes.
    QSignalSpy changes(m_auth.get(), &AuthController::stateChanged);

    m_backend->server.release(QStringLiteral("refresh"));
    QTRY_COMPARE(finished.size(), 1);
    // The finished signal alone is too early: the waiting coroutine still has to resume. Running
    // until idle gives it the chance to do damage before the checks.
    QVERIFY(zp::test::runUntilIdle());
    QCOMPARE(changes.size(), 0);
    QVERIFY(std::holds_alternative<SignedOut>(m_auth->state()));
    QCOMPARE(m_tokens->read(), std::nullopt);
    QCOMPARE(requests("POST", "/auth/logout").size(), 0); // not signed in: nothing to tell
}

void TestAuthController::verifyCode_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("needsName");

    QTest::newRow("known candidate") << qs(kCandidatePhone) << qs(kCandidateCode) << false;
    QTest::newRow("new number asks for a name")
        << qs(kNewPhone) << QStringLiteral("222222") << true;
}

// A verified code must show up in three places with the same values: the returned result, the
// controller's state and the files. The request bodies are checked as well, because the server
// ties the secret to phone and device id.
void TestAuthController::verifyCode()
{
    QFETCH(QString, phone);
    QFETCH(QString, code);
    QFETCH(bool, needsName);

    const AuthResult result = signInWithCode(qPrintable(phone), qPrintable(code));
    QCOMPARE(result.needsName, needsName);
    // The state is already SignedIn for a new number that still needs a name; needsName is only
    // reported in the result.
    const SignedIn &in = std::get<SignedIn>(m_auth->state());
    QCOMPARE(in.token, result.accessToken);
    QCOMPARE(m_tokens->read(), std::optional<QString>(result.accessToken));

    // The secret is kept under the phone exactly as it was typed.
    QVERIFY(result.deviceSecret);
    QCOMPARE(m_devices->secretFor(phone), result.deviceSecret);

    const Json sent = requests("POST", "/auth/otp/send").first().json();
    QCOMPARE(QString::fromStdString(sent.at("device_id")), m_devices->id());
    const Json body = requests("POST", "/auth/otp/verify").first().json();
    QCOMPARE(QString::fromStdString(body.at("device_id")), m_devices->id());
    QCOMPARE(body.at("device_name"), Json(kHost));
    QCOMPARE(QString::fromStdString(body.at("phone")), phone);
    QCOMPARE(QString::fromStdString(body.at("code")), code);
}

void TestAuthController::wrongCodeChangesNothing()
{
    startController();
    QTRY_VERIFY(std::holds_alternative<SignedOut>(m_auth->state()));
    QSignalSpy changes(m_auth.get(), &AuthController::stateChanged);
    (void)finish(m_auth->sendCode(qs(kCandidatePhone)));
    bool failed = false;
    try {
        (void)finish(m_auth->verifyCode(QStringLiteral("000000"), qs(kCandidatePhone)));
    } catch (const ApiException &error) {
        // The status is compared too, so an ApiException for another reason does not count as the
        // refused code.
        failed = error.statusCode() == 400;
    }
    QVERIFY(failed);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(m_tokens->read(), std::nullopt);
    QCOMPARE(m_devices->secretFor(qs(kCandidatePhone)), std::nullopt);
}

void TestAuthController::signInKnownDevice_data()
{
    QTest::addColumn<Known>("known");
    QTest::newRow("no stored secret: no request") << Known::NoSecret;
    QTest::newRow("accepted") << Known::Accepted;
    QTest::newRow("401 forgets the secret") << Known::Refused;
    QTest::newRow("500 keeps the secret") << Known::ServerError;
}

// An empty result means that no sign-in took place, whether there was no secret, the server
// refused it or the server failed. What differs is the number of requests and what becomes of the
// secret.
void TestAuthController::signInKnownDevice()
{
    QFETCH(Known, known);
    const QString phone = qs(kCandidatePhone);
    std::optional<QString> secret;
    if (known != Known::NoSecret) {
        // A code sign-in leaves this computer's secret; then the candidate signs out.
        secret = signInWithCode().deviceSecret;
        QVERIFY(secret);
        // Signing out keeps the device secret, which the sign-in below depends on.
        finish(m_auth->logout());
    } else {
        startController();
        QTRY_VERIFY(std::holds_alternative<SignedOut>(m_auth->state()));
    }
    if (known == Known::Refused) {
        secret = QStringLiteral("a-secret-the-server-no-longer-knows");
        // Replaces the good secret under the same phone, so the server's own route answers 401
        // without a script.
        m_devices->keepSecret(phone, *secret);
    }
    if (known == Known::ServerError) {
        m_backend->server.script("POST", QStringLiteral("/auth/device/signin"),
                                 Response::error(500, QStringLiteral("down")));
    }

    const std::optional<AuthResult> result = finish(m_auth->signInKnownDevice(phone));
    const QList<dev::Request> calls = requests("POST", "/auth/device/signin");
    QCOMPARE(calls.size(), known == Known::NoSecret ? 0 : 1);

    switch (known) {
    case Known::NoSecret:
        QCOMPARE(result.has_value(), false);
        break;
    case Known::Accepted: {
        QVERIFY(result);
        const SignedIn &in = std::get<SignedIn>(m_auth->state());
        QCOMPARE(in.token, result->accessToken);
        QCOMPARE(in.user.fullName, QStringLiteral("Sita Sharma"));
        QCOMPARE(m_tokens->read(), std::optional<QString>(result->accessToken));
        const Json body = calls.first().json();
        QCOMPARE(QString::fromStdString(body.at("device_secret")), *secret);
        QCOMPARE(QString::fromStdString(body.at("device_id")), m_devices->id());
        QCOMPARE(body.at("device_name"), Json(kHost));
        // The sign-in leaves the stored secret as it was, so it can be used again next time.
        QCOMPARE(m_devices->secretFor(phone), secret);
        break;
    }
    case Known::Refused:
        QCOMPARE(result.has_value(), false);
        // A refused secret would be refused again, so it is dropped. The 500 below says nothing
        // about the secret, which is why it stays there.
        QCOMPARE(m_devices->secretFor(phone), std::nullopt);
        // A sign-in attempt carries no token: its 401 is no expired session.
        QCOMPARE(std::get<SignedOut>(m_auth->state()).message, std::nullopt);
        break;
    case Known::ServerError:
        QCOMPARE(result.has_value(), false);
        QCOMPARE(m_devices->secretFor(phone), secret);
        QVERIFY(std::holds_alternative<SignedOut>(m_auth->state()));
        break;
    }
}

void TestAuthController::deviceSignInAnswerThatDoesNotFitReachesTheCaller()
{
    startController();
    QTRY_VERIFY(std::holds_alternative<SignedOut>(m_auth->state()));
    m_devices->keepSecret(qs(kCandidatePhone), QStringLiteral("some-secret"));
    m_backend->server.script("POST", QStringLiteral("/auth/device/signin"),
                             Response::json(Json::object()));
    // Unlike a 401 or 500, an answer that cannot be read is not turned into an empty result: the
    // exception passes through signInKnownDevice. State and secret stay as they were.
    QVERIFY_THROWS_EXCEPTION(JsonParseError,
                             finish(m_auth->signInKnownDevice(qs(kCandidatePhone))));
    QVERIFY(std::holds_alternative<SignedOut>(m_auth->state()));
    QVERIFY(m_devices->secretFor(qs(kCandidatePhone)));
}

void TestAuthController::setNameTrimsAndKeepsTheToken()
{
    const AuthResult result = signInWithCode(kNewPhone, "222222");
    QVERIFY(result.needsName);
    finish(m_auth->setName(QStringLiteral("  Asha Gurung \n")));
    // Comparing the whole body shows that the blanks and the line end are gone and that no other
    // field is sent.
    QCOMPARE(requests("PATCH", "/auth/me").first().json().dump(),
             std::string(R"({"full_name":"Asha Gurung"})"));
    const SignedIn &in = std::get<SignedIn>(m_auth->state());
    QCOMPARE(in.user.fullName, QStringLiteral("Asha Gurung"));
    // The answer carries only the user, so the controller has to take the token over from the
    // state it replaces.
    QCOMPARE(in.token, result.accessToken);

    finish(m_auth->acceptRecordingConsent());
    QCOMPARE(requests("POST", "/auth/consent").first().json().dump(),
             std::string(R"({"version":1})"));
    QCOMPARE(std::get<SignedIn>(m_auth->state()).user.consentVersion, std::optional<qint64>(1));
    QCOMPARE(std::get<SignedIn>(m_auth->state()).token, result.accessToken);
}

void TestAuthController::setNameAndConsentNeedASession()
{
    startController();
    QTRY_VERIFY(std::holds_alternative<SignedOut>(m_auth->state()));
    // finish passes exceptions on, so both calls must end quietly here, and the log below shows
    // that they sent nothing.
    finish(m_auth->setName(QStringLiteral("Asha")));
    finish(m_auth->acceptRecordingConsent());
    QCOMPARE(requests("PATCH", "/auth/me").size(), 0);
    QCOMPARE(requests("POST", "/auth/consent").size(), 0);
}

void TestAuthController::answersDoNotUndoAnotherSession_data()
{
    QTest::addColumn<Race>("race");
    QTest::newRow("session expired during setName") << Race::ExpiredDuringSetName;
    QTest::newRow("signed out during consent") << Race::SignedOutDuringConsent;
    QTest::newRow("signed in again during setName") << Race::SignedInAgainDuringSetName;
}

// The answer to setName or consent is held back while the session ends or is replaced, and then
// released. Applying it would bring back a signed-out user or mix the old answer into the new
// session.
void TestAuthController::answersDoNotUndoAnotherSession()
{
    QFETCH(Race, race);
    (void)signInWithCode();
    const bool consent = race == Race::SignedOutDuringConsent;
    Json late = m_backend->store.user(1)->toJson();
    // A name found nowhere else, so it would show at once if the late answer were applied.
    late["full_name"] = "Name From The Late Answer";
    Response held = Response::json(late);
    held.holdTag = QStringLiteral("late");
    m_backend->server.script(consent ? "POST" : "PATCH",
                             consent ? QStringLiteral("/auth/consent") : QStringLiteral("/auth/me"),
                             held);

    QCoro::Task<> pending =
        consent ? m_auth->acceptRecordingConsent() : m_auth->setName(QStringLiteral("Sita"));
    // The request must have left under the old session before the race below begins; otherwise the
    // controller would find itself signed out and send nothing.
    QTRY_COMPARE(
        requests(consent ? "POST" : "PATCH", consent ? "/auth/consent" : "/auth/me").size(), 1);

    switch (race) {
    case Race::ExpiredDuringSetName:
        m_auth->sessionExpired();
        break;
    case Race::SignedOutDuringConsent:
        finish(m_auth->logout());
        break;
    case Race::SignedInAgainDuringSetName:
        finish(m_auth->logout());
        (void)signInWithCode();
        break;
    }
    const AuthState before = m_auth->state();

    m_backend->server.release(QStringLiteral("late"));
    // The overtaken call has to end normally; finish would pass on any exception.
    finish(std::move(pending));

    // With equal indexes, the std::get calls on the earlier state below cannot throw.
    QCOMPARE(m_auth->state().index(), before.index());
    if (const auto *in = std::get_if<SignedIn>(&m_auth->state())) {
        QCOMPARE(in->token, std::get<SignedIn>(before).token);
        QCOMPARE(in->user.fullName, QStringLiteral("Sita Sharma"));
    } else {
        QCOMPARE(std::get<SignedOut>(m_auth->state()), std::get<SignedOut>(before));
        QCOMPARE(m_tokens->read(), std::nullopt);
    }
}

void TestAuthController::logout_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("server");
    QTest::addColumn<int>("serverStatus"); // 0: the route's own answer
    QTest::addColumn<std::optional<QString>>("message");

    QTest::newRow("signed in") << true << true << 0 << std::optional<QString>();
    // The server's failure is not reported to the caller, and the local sign-out happens all the
    // same.
    QTest::newRow("server fails") << true << true << 500 << std::optional<QString>();
    QTest::newRow("without the server") << true << false << 0 << std::optional<QString>();
    QTest::newRow("with a message")
        << true << true << 0 << std::optional<QString>(QStringLiteral("Signed out."));
    QTest::newRow("already signed out") << false << true << 0 << std::optional<QString>();
}

void TestAuthController::logout()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, server);
    QFETCH(int, serverStatus);
    QFETCH(std::optional<QString>, message);

    std::optional<QString> secret;
    QByteArray token;
    if (signedIn) {
        const AuthResult result = signInWithCode();
        secret = result.deviceSecret;
        // Noted now, because the state no longer has the token after the sign-out.
        token = result.accessToken.toLatin1();
    } else {
        startController();
        QTRY_VERIFY(std::holds_alternative<SignedOut>(m_auth->state()));
        // Written after the restore has settled, or the controller would have tried to refresh it.
        // Signing out when already signed out must still clear the file.
        m_tokens->write(QStringLiteral("left-over-token"));
    }
    if (serverStatus) {
        m_backend->server.script("POST", QStringLiteral("/auth/logout"),
                                 Response::error(serverStatus, QStringLiteral("down")));
    }

    finish(m_auth->logout(message, server));

    QCOMPARE(std::get<SignedOut>(m_auth->state()).message, message);
    QCOMPARE(m_tokens->read(), std::nullopt);
    const QList<dev::Request> calls = requests("POST", "/auth/logout");
    // A request needs both a session to end and the caller's wish to tell the server. In the last
    // row the left-over token in the file does not count as a session.
    QCOMPARE(calls.size(), signedIn && server ? 1 : 0);
    if (!calls.isEmpty()) {
        QCOMPARE(calls.first().header("Authorization"), "Bearer " + token);
    }
    if (signedIn) {
        QCOMPARE(m_devices->secretFor(qs(kCandidatePhone)), secret); // kept on sign-out
    }
}

void TestAuthController::sessionExpired()
{
    startController();
    QTRY_VERIFY(std::holds_alternative<SignedOut>(m_auth->state()));
    QSignalSpy changes(m_auth.get(), &AuthController::stateChanged);
    m_auth->sessionExpired(); // signed out: nothing happens
    QCOMPARE(changes.size(), 0);

    const AuthResult result = signInWithCode();
    // Drops the change made by the sign-in, so that the count below covers the expiry alone.
    changes.clear();
    m_auth->sessionExpired();
    // At once, without asking the server.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(std::get<SignedOut>(m_auth->state()).message,
             std::optional<QString>(QString(kSessionExpiredMessage)));
    QCOMPARE(m_tokens->read(), std::nullopt);
    // Only the token goes. With the secret still there, signInKnownDevice can bring the candidate
    // back without a new code.
    QCOMPARE(m_devices->secretFor(qs(kCandidatePhone)), result.deviceSecret);
    QCOMPARE(requests("POST", "/auth/logout").size(), 0);
}

void TestAuthController::unauthorizedAnswerEndsTheSession()
{
    (void)signInWithCode();
    // Ends the sessions on the server only; the controller still believes it is signed in until
    // the next request gets a 401. That answer both reaches the caller as an exception and ends
    // the session through the client's hook.
    m_backend->store.endAllSessions();
    QVERIFY_THROWS_EXCEPTION(ApiException, finish(m_auth->acceptRecordingConsent()));
    QCOMPARE(std::get<SignedOut>(m_auth->state()).message,
             std::optional<QString>(QString(kSessionExpiredMessage)));
    QCOMPARE(m_tokens->read(), std::nullopt);
}

void TestAuthController::providerStateFollowsTheController()
{
    // Stored before the container exists, because the first read of the provider creates the
    // controller and with it starts the restore.
    m_tokens->write(QString::fromLatin1(
        m_backend->store.openSession(dev::SeedStore::kCandidateId, m_devices->id())));
    // m_auth stays null in this test, so the client gets no token from the fixture, and its 401
    // hook does nothing. The container is local and is gone before cleanup destroys the objects it
    // borrows.
    zp::Container container(
        {testApiProvider.overrideWithValue(m_api.get()),
         tokenStoreProvider.overrideWithValue(borrowed<TokenStore>(m_tokens.get())),
         deviceStoreProvider.overrideWithValue(borrowed<DeviceStore>(m_devices.get()))});

    QVERIFY(std::holds_alternative<AuthLoading>(container.read(testAuthProvider)));
    QList<AuthState> seen;
    container.listen(testAuthProvider, this,
                     [&seen](const AuthState &, const AuthState &next) { seen.append(next); });
    // The listener was added after the first read, so AuthLoading is not in the list; the one
    // entry is the end of the restore.
    QTRY_COMPARE(seen.size(), 1);
    const SignedIn restored = std::get<SignedIn>(container.read(testAuthProvider));
    QCOMPARE(restored.user.fullName, QStringLiteral("Sita Sharma"));
    QCOMPARE(m_tokens->read(), std::optional<QString>(restored.token));

    AuthController &auth = container.read(testAuthProvider.notifier());
    finish(auth.logout(QStringLiteral("Bye"), false));
    // The second entry is the sign-out. With false as the second argument no request goes to the
    // server.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(std::get<SignedOut>(container.read(testAuthProvider)).message,
             std::optional<QString>(QStringLiteral("Bye")));
    QCOMPARE(m_tokens->read(), std::nullopt);
}

// The event loop that timers, sockets and coroutines need runs without a display.
QTEST_GUILESS_MAIN(TestAuthController)
#include "test_auth_controller.moc"
