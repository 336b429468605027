/*
 * Runs the development backend inside the test process and builds a container whose providers talk
 * to it. The ApiBackend constructor installs the routes, starts listening and picks the session
 * stores, and only then makes the container, with overrides for the clock, the configuration and
 * both stores. Session steps such as signIn() go through the container's auth controller and wait
 * for its tasks, while storeSessionOf() and requests() reach past it to the stores and the server.
 * ClientFixture is the lighter choice: a bare client with recorded hooks and no container.
 */
#include "api_fixture.h"

#include "data/auth_provider.h"
#include "data/providers.h"
#include "data/session_providers.h"
#include "routes.h"
#include "services/secret_service_protector.h"
#include "task_outcome.h"

#include <QMap>
#include <QNetworkReply>
#include <QTest>

#include <sodium.h>

#include <stdexcept>

namespace zp {

namespace test {

namespace {

// Gives nullopt before the first write and after clear(), which keeps "no token" apart from a
// stored empty text.
class MemoryTokenStore final : public TokenStore {
public:
    std::optional<QString> read() override { return m_token; }
    void write(const QString &token) override { m_token = token; }
    void clear() override { m_token.reset(); }

private:
    std::optional<QString> m_token;
};

// The id is constant, so a session opened through storeSessionOf() belongs to the same device the
// client reports. Secrets are kept per phone, and a second keepSecret() for a phone replaces the
// first.
class MemoryDeviceStore final : public DeviceStore {
public:
    QString id() override { return QStringLiteral("5d0c3a52-7f3e-4c1e-9a51-2f1b6f0e8d11"); }
    std::optional<QString> secretFor(const QString &phone) override
    {
        return m_secrets.contains(phone) ? std::optional(m_secrets.value(phone)) : std::nullopt;
    }
    void keepSecret(const QString &phone, const QString &secret) override
    {
        m_secrets.insert(phone, secret);
    }
    void forgetSecret(const QString &phone) override { m_secrets.remove(phone); }

private:
    QMap<QString, QString> m_secrets;
};

SecretServiceProtector::Key randomKey()
{
    // sodium_init() gives 1 when the library is already running, so only a negative result is a
    // failure. It has to come before the random bytes are drawn.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium did not start");
    SecretServiceProtector::Key key;
    randombytes_buf(key.data(), key.size());
    return key;
}

} // namespace

AppConfig configFor(const QUrl &base)
{
    AppConfig config = AppConfig::fromBuild();
    config.baseUrl = base.toString();
    return config;
}

// The hooks capture `this`, so a test can change `token` after construction and the client gets
// the new value the next time it asks. The fixture must stay at the address where it was made.
ClientFixture::ClientFixture(const QUrl &base, Clock &clock)
    : client(
          configFor(base), [this] { return token; }, [this] { ++unauthorized; },
          [this](const OutdatedApp &app) { outdated.append(app); }, clock)
{}

ApiBackend::ApiBackend(BackendOptions options)
{
    // The backend's days are the client's: both read the suite's clock.
    store.setClock([this] { return clock.now(); });
    switch (options.routes) {
    case BackendRoutes::All:
        dev::installAllRoutes(server, store);
        break;
    case BackendRoutes::AuthAndPractical:
        dev::installAuthRoutes(server, store);
        practical = std::make_unique<dev::PracticalRoutes>(server, store);
        break;
    case BackendRoutes::Practical:
        practical = std::make_unique<dev::PracticalRoutes>(server, store);
        break;
    }
    // Comes before config() reads the server's address for the overrides below. A throw leaves the
    // constructor, so no suite gets a fixture whose server is not listening.
    if (!server.listen())
        throw std::runtime_error("the development backend could not listen");

    if (options.stores == SessionStores::SealedFiles) {
        folder = std::make_unique<QTemporaryDir>();
        const QString path = folder->path();
        // One key serves both stores, each through its own protector. The path is copied into the
        // closures, as the local ends with this block while the stores live on.
        const SecretServiceProtector::Key key = randomKey();
        tokens = std::make_shared<FileTokenStore>([path] { return path; },
                                                  std::make_unique<SecretServiceProtector>(key));
        devices = std::make_shared<FileDeviceStore>([path] { return path; },
                                                    std::make_unique<SecretServiceProtector>(key));
    } else {
        tokens = std::make_shared<MemoryTokenStore>();
        devices = std::make_shared<MemoryDeviceStore>();
    }

    // The suite's own overrides come first, so they win over the ones below.
    std::vector<Override> overrides = std::move(options.overrides);
    overrides.push_back(clockProvider.overrideWithValue(&clock));
    overrides.push_back(appConfigProvider.overrideWithValue(config()));
    // The fixture and the container share the same store objects, so a token written through
    // `tokens` is the one the providers read.
    overrides.push_back(tokenStoreProvider.overrideWithValue(tokens));
    overrides.push_back(deviceStoreProvider.overrideWithValue(devices));
    container = std::make_unique<Container>(std::move(overrides));
}

// The container goes first: its providers still talk to the server and stores while they end.
ApiBackend::~ApiBackend()
{
    container.reset();
}

AuthController &ApiBackend::auth()
{
    return c().read(authProvider.notifier());
}

ApiClient &ApiBackend::api()
{
    return *c().read(apiClientProvider);
}

std::optional<QString> ApiBackend::token()
{
    return c().read(tokenProvider);
}

// Runs the event loop until the auth state is something other than AuthLoading, and gives false if
// that takes longer than qWaitFor's default of five seconds.
bool ApiBackend::restored()
{
    return QTest::qWaitFor([&] { return !std::holds_alternative<AuthLoading>(auth().state()); });
}

// The steps are chained: a code that was not sent is never verified. Success also needs a token in
// the container, not just two tasks that ended well.
bool ApiBackend::signIn(const char *phone, const char *code)
{
    if (!restored())
        return false;
    const QString p = QString::fromLatin1(phone);
    const bool sent = succeeds(auth().sendCode(p));
    const bool verified = sent && succeeds(auth().verifyCode(QString::fromLatin1(code), p));
    return verified && token().has_value();
}

bool ApiBackend::signOut()
{
    return succeeds(auth().logout(std::nullopt, false)) && !token();
}

bool ApiBackend::rename(const QString &name)
{
    return succeeds(auth().setName(name));
}

bool ApiBackend::acceptConsent()
{
    return succeeds(auth().acceptRecordingConsent());
}

// Writes to the store without telling the auth controller. The session is opened for the id of the
// device store that the container was given.
void ApiBackend::storeSessionOf(qint64 userId)
{
    tokens->write(QString::fromLatin1(store.openSession(userId, devices->id())));
}

int ApiBackend::inFlight()
{
    int n = 0;
    // The search is recursive, so it also finds replies held by an object below the client.
    // Finished replies that still wait for deletion are not counted.
    for (QNetworkReply *reply : api().findChildren<QNetworkReply *>()) {
        if (reply->isRunning())
            ++n;
    }
    return n;
}

// Counts GET requests only; other methods to the same path are left out.
qsizetype ApiBackend::requests(const QString &path) const
{
    return server.log("GET", path).size();
}

Json attemptJson(qint64 id, const char *status)
{
    return Json{{"id", id},
                {"set_id", 3},
                {"status", status},
                {"score", std::string(status) == "completed" ? Json(40.0) : Json()},
                {"max_score", 50},
                {"time_taken_seconds", 600},
                {"analytics", Json::array()},
                {"critical_errors", Json::array()}};
}

PracticalAttempt attempt(qint64 id, const char *status)
{
    return PracticalAttempt::fromJson(attemptJson(id, status));
}

} // namespace test

} // namespace zp
