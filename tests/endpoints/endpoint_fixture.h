#pragma once

#include "data/api_client.h"
#include "routes.h"
#include "task_outcome.h"

#include <QTest>

#include <memory>
#include <stdexcept>

// The development backend with every seeded route, and a client signed in as the candidate.
struct EndpointFixture {
    explicit EndpointFixture(Clock &clock = Clock::system())
    {
        dev::installAllRoutes(server, store);
        if (!server.listen()) {
            throw std::runtime_error("the development backend did not start");
        }
        token = QString::fromLatin1(
            store.openSession(dev::SeedStore::kCandidateId, QStringLiteral("dev-1")));
        AppConfig config = AppConfig::fromBuild();
        config.baseUrl = server.url().toString();
        client = std::make_unique<ApiClient>(
            config, [this] { return std::optional<QString>(token); }, [] {},
            [](const OutdatedApp &) {}, clock);
    }

    dev::SeedStore store;
    dev::DevServer server;
    QString token;
    std::unique_ptr<ApiClient> client;
};

// Runs the task to its end on the event loop; its value, or its exception rethrown.
template <class T> T finish(QCoro::Task<T> task)
{
    auto out = zp::test::start(std::move(task));
    if (!QTest::qWaitFor([&out] { return out->done; }, 10000)) {
        throw std::runtime_error("the call did not end");
    }
    if (out->error) {
        std::rethrow_exception(out->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*out->value);
    }
}

template <class T> QCoro::Task<void> discardValue(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
    } else {
        (void)co_await std::move(task);
    }
}
