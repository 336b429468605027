#pragma once

#include "data/providers.h"
#include "data/session_providers.h"
#include "dev_server.h"
#include "fake_clock.h"
#include "routes.h"
#include "routes_practical.h"
#include "seed_store.h"

#include <QNetworkReply>
#include <QTest>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace zp::test {

class MemoryTokenStore final : public TokenStore {
public:
    std::optional<QString> read() override { return m_token; }
    void write(const QString &token) override { m_token = token; }
    void clear() override { m_token.reset(); }

private:
    std::optional<QString> m_token;
};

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

// Seeded accounts of the development backend.
inline constexpr auto kCandidatePhone = "9812345678";
inline constexpr auto kCandidateCode = "123456";
inline constexpr auto kAdminPhone = "9841000000";
inline constexpr auto kAdminCode = "111111";

// The development backend on loopback, a fake clock and a container wired to both.
struct ProviderBackend {
    explicit ProviderBackend(std::vector<zp::state::Override> extra = {})
    {
        if (!server.listen())
            throw std::runtime_error("the development backend could not listen");
        dev::installAuthRoutes(server, store);
        routes = std::make_unique<dev::PracticalRoutes>(server);
        AppConfig config = AppConfig::fromBuild();
        config.baseUrl = server.url().toString();
        std::vector<zp::state::Override> overrides{
            clockProvider.overrideWithValue(&clock), appConfigProvider.overrideWithValue(config),
            tokenStoreProvider.overrideWithValue(std::make_shared<MemoryTokenStore>()),
            deviceStoreProvider.overrideWithValue(std::make_shared<MemoryDeviceStore>())};
        for (auto &o : extra)
            overrides.push_back(std::move(o));
        container = std::make_unique<zp::state::Container>(std::move(overrides));
    }
    ~ProviderBackend() { container.reset(); }

    zp::state::Container &c() { return *container; }
    AuthController &auth() { return c().read(authProvider.notifier()); }
    [[nodiscard]] std::optional<QString> token() { return c().read(tokenProvider); }

    // Each waits for the backend; false when the session did not end up as asked.
    [[nodiscard]] bool restored()
    {
        return QTest::qWaitFor(
            [&] { return !std::holds_alternative<AuthLoading>(auth().state()); });
    }
    [[nodiscard]] bool signIn(const char *phone = kCandidatePhone,
                              const char *code = kCandidateCode)
    {
        if (!restored())
            return false;
        const QString p = QString::fromLatin1(phone);
        auto sent = run(auth().sendCode(p));
        auto verified = sent ? run(auth().verifyCode(QString::fromLatin1(code), p)) : false;
        return verified && token().has_value();
    }
    [[nodiscard]] bool signOut() { return run(auth().logout(std::nullopt, false)) && !token(); }
    [[nodiscard]] bool rename(const QString &name) { return run(auth().setName(name)); }
    [[nodiscard]] bool acceptConsent() { return run(auth().acceptRecordingConsent()); }

    template <class T> [[nodiscard]] static bool run(QCoro::Task<T> task);

    [[nodiscard]] ApiClient &api() { return *c().read(apiClientProvider); }
    // Requests the client has sent and not yet seen answered; the client starts a request
    // synchronously, so this tells at once whether a call went out.
    [[nodiscard]] int inFlight()
    {
        int n = 0;
        for (QNetworkReply *reply : api().findChildren<QNetworkReply *>()) {
            if (reply->isRunning())
                ++n;
        }
        return n;
    }
    [[nodiscard]] qsizetype requests(const QString &path) const
    {
        return server.log("GET", path).size();
    }

    FakeClock clock;
    dev::SeedStore store;
    dev::DevServer server;
    std::unique_ptr<dev::PracticalRoutes> routes;
    std::unique_ptr<zp::state::Container> container;
};

// The end of a task started by a test: its value or its exception, once done.
template <class T> struct Outcome {
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
};

template <class T> QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value.emplace(true);
        } else {
            out->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Starts the task now; QTRY_VERIFY(outcome->done) waits for it.
template <class T> std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    (void)runInto(std::move(task), out);
    return out;
}

template <class T> bool ProviderBackend::run(QCoro::Task<T> task)
{
    auto outcome = start(std::move(task));
    return QTest::qWaitFor([&] { return outcome->done; }) && !outcome->error;
}

inline Json attemptJson(qint64 id, const char *status)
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

inline PracticalAttempt attempt(qint64 id, const char *status)
{
    return PracticalAttempt::fromJson(attemptJson(id, status));
}

} // namespace zp::test
