#pragma once

#include "data/api_client.h"
#include "data/auth.h"
#include "data/device.h"
#include "data/practical_records.h"
#include "data/providers.h"
#include "data/session_providers.h"
#include "data/token_store.h"
#include "dev_server.h"
#include "fake_clock.h"
#include "routes.h"
#include "routes_practical.h"
#include "seed_store.h"
#include "state/container.h"

#include <QList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace zp {

// The development backend in this process, and the client or container the program would wire to
// it. Suites that link the development backend link this too (tests/CMakeLists.txt).
namespace test {

// Seeded accounts of the development backend.
inline constexpr auto kCandidatePhone = "9812345678";
inline constexpr auto kCandidateCode = "123456";
inline constexpr auto kAdminPhone = "9841000000";
inline constexpr auto kAdminCode = "111111";

// The build's configuration pointed at `base`.
[[nodiscard]] AppConfig configFor(const QUrl &base);

// The client as the program wires it, with every hook call recorded; it sends `token` as is.
struct ClientFixture {
    explicit ClientFixture(const QUrl &base, Clock &clock = Clock::system());

    std::optional<QString> token;
    int unauthorized = 0;
    QList<OutdatedApp> outdated;
    ApiClient client;
};

enum class BackendRoutes {
    // Every seeded route, as the demo backend serves them.
    All,
    // Sign-in, and the practical routes through `ApiBackend::practical`, where any bearer token
    // is the seeded candidate.
    AuthAndPractical,
    // Only those practical routes, for suites that script every other answer themselves.
    Practical,
};

enum class SessionStores {
    // The session and device secrets in memory only.
    Memory,
    // Files in a temporary folder, sealed with a random key as the program seals them.
    SealedFiles,
};

struct BackendOptions {
    BackendRoutes routes = BackendRoutes::All;
    SessionStores stores = SessionStores::Memory;
    // The suite's own overrides; they win over the fixture's.
    std::vector<Override> overrides;
};

// Sign-in and the scriptable practical routes, sessions in memory: what the provider suites drive.
[[nodiscard]] inline BackendOptions practicalBackend(std::vector<Override> overrides = {})
{
    return {BackendRoutes::AuthAndPractical, SessionStores::Memory, std::move(overrides)};
}

// The development backend on loopback with its seeds, a fake clock, session stores and a root
// container wired to them as the program wires its own.
class ApiBackend {
public:
    explicit ApiBackend(BackendOptions options = {});
    ~ApiBackend();
    ApiBackend(const ApiBackend &) = delete;
    ApiBackend &operator=(const ApiBackend &) = delete;

    [[nodiscard]] Container &c() { return *container; }
    [[nodiscard]] AuthController &auth();
    [[nodiscard]] ApiClient &api();
    [[nodiscard]] std::optional<QString> token();
    [[nodiscard]] AppConfig config() const { return configFor(server.url()); }

    // Each waits for the backend; false when the session did not end up as asked.
    [[nodiscard]] bool restored();
    [[nodiscard]] bool signIn(const char *phone = kCandidatePhone,
                              const char *code = kCandidateCode);
    [[nodiscard]] bool signOut();
    [[nodiscard]] bool rename(const QString &name);
    [[nodiscard]] bool acceptConsent();

    // A session the backend opened for a seeded user, kept where the program looks on start-up.
    void storeSessionOf(qint64 userId);

    // Requests the client has sent and not yet seen answered; the client starts a request
    // synchronously, so this tells at once whether a call went out.
    [[nodiscard]] int inFlight();
    [[nodiscard]] qsizetype requests(const QString &path) const;

    FakeClock clock;
    dev::SeedStore store;
    dev::DevServer server;
    // Set with BackendRoutes::AuthAndPractical and BackendRoutes::Practical.
    std::unique_ptr<dev::PracticalRoutes> practical;
    // Set with SessionStores::SealedFiles: the folder the stores write to.
    std::unique_ptr<QTemporaryDir> folder;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<DeviceStore> devices;
    std::unique_ptr<Container> container;
};

// An attempt as the backend answers it, and as the client reads it.
[[nodiscard]] Json attemptJson(qint64 id, const char *status);
[[nodiscard]] PracticalAttempt attempt(qint64 id, const char *status);

inline dev::Response scripted(int status, const QByteArray &body,
                              QByteArray type = "application/json")
{
    return dev::Response::raw(status, body, std::move(type));
}

} // namespace test

} // namespace zp
