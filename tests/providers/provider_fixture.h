#pragma once

#include "data/providers.h"
#include "dev_server.h"
#include "fake_clock.h"
#include "routes_practical.h"

#include <QNetworkReply>
#include <QTest>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace zp::test {

// The development backend on loopback, a fake clock and a container wired to both.
struct ProviderBackend {
    explicit ProviderBackend(std::vector<zp::state::Override> extra = {})
    {
        if (!server.listen())
            throw std::runtime_error("the development backend could not listen");
        routes = std::make_unique<dev::PracticalRoutes>(server);
        AppConfig config = AppConfig::fromBuild();
        config.baseUrl = server.url().toString();
        std::vector<zp::state::Override> overrides{clockProvider.overrideWithValue(&clock),
                                                   appConfigProvider.overrideWithValue(config)};
        for (auto &o : extra)
            overrides.push_back(std::move(o));
        container = std::make_unique<zp::state::Container>(std::move(overrides));
    }
    ~ProviderBackend() { container.reset(); }

    zp::state::Container &c() { return *container; }
    void setToken(std::optional<QString> token)
    {
        c().read(sessionTokenProvider.notifier()).set(std::move(token));
    }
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
    dev::DevServer server;
    std::unique_ptr<dev::PracticalRoutes> routes;
    std::unique_ptr<zp::state::Container> container;
};

// The end of a task started by a test: its value or its exception, once done.
template <class T> struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <class T> QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        out->value.emplace(co_await std::move(task));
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
