#pragma once

#include "app/mavrel_app.h"
#include "data/auth_provider.h"
#include "data/device.h"
#include "data/providers.h"
#include "data/session_providers.h"
#include "data/token_store.h"
#include "dev_server.h"
#include "fake_clock.h"
#include "features/update/update_controller.h"
#include "routes.h"
#include "services/desktop_notifier_provider.h"
#include "services/secret_service_protector.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

#include <exception>
#include <memory>
#include <optional>

namespace zp::test {

// Desktop notifications kept for inspection; `click(i)` runs the i-th one's action.
class FakeNotifier final : public DesktopNotifier {
public:
    struct Shown {
        QString title;
        QString body;
        ClickAction onClick;
    };
    QCoro::Task<void> show(QString title, QString body, ClickAction onClick) override
    {
        shown.push_back({title, body, std::move(onClick)});
        co_return;
    }
    std::vector<Shown> shown;
};

// The development backend with its seeds, a fake clock, session stores in a temporary folder and
// a container wired to them, as the program wires its root one.
struct AppBackend {
    explicit AppBackend(std::vector<zp::state::Override> extra = {})
    {
        if (sodium_init() < 0)
            qFatal("no libsodium");
        randombytes_buf(key.data(), key.size());
        dev::installAllRoutes(server, store);
        if (!server.listen())
            qFatal("the development backend could not listen");
        const QString folder = dir.path();
        tokens = std::make_shared<FileTokenStore>([folder] { return folder; },
                                                  std::make_unique<SecretServiceProtector>(key));
        devices = std::make_shared<FileDeviceStore>([folder] { return folder; },
                                                    std::make_unique<SecretServiceProtector>(key));
        AppConfig config = AppConfig::fromBuild();
        config.baseUrl = server.url().toString();
        // A suite's own overrides come first, so they win over the defaults below.
        std::vector<zp::state::Override> overrides = std::move(extra);
        // No update check: these suites count the timers of the screens they test.
        overrides.push_back(updatesEnabledProvider.overrideWithValue(false));
        overrides.push_back(clockProvider.overrideWithValue(&clock));
        overrides.push_back(appConfigProvider.overrideWithValue(config));
        overrides.push_back(tokenStoreProvider.overrideWithValue(tokens));
        overrides.push_back(deviceStoreProvider.overrideWithValue(devices));
        overrides.push_back(
            desktopNotifierProvider.overrideWithValue(std::shared_ptr<DesktopNotifier>(notifier)));
        overrides.push_back(windowFocusedProvider.overrideWithValue(
            WindowFocusQuery([this]() -> QCoro::Task<bool> { return answerFocus(focused); })));
        container = std::make_unique<zp::state::Container>(std::move(overrides));
    }
    ~AppBackend() { container.reset(); }

    static QCoro::Task<bool> answerFocus(bool value) { co_return value; }

    // A stored session of a seeded user, restored when the app starts.
    void storeSessionOf(qint64 userId)
    {
        tokens->write(QString::fromLatin1(store.openSession(userId, devices->id())));
    }

    zp::state::Container &c() { return *container; }

    SecretServiceProtector::Key key;
    QTemporaryDir dir;
    dev::SeedStore store;
    dev::DevServer server;
    FakeClock clock;
    std::shared_ptr<FileTokenStore> tokens;
    std::shared_ptr<FileDeviceStore> devices;
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    bool focused = true;
    std::unique_ptr<zp::state::Container> container;
};

// Runs a task in the background and keeps how it ended.
template <typename T> struct Outcome {
    std::optional<T> value;
    bool failed = false;
    bool done = false;
};
template <typename T> QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->failed = true;
    }
    out->done = true;
}
template <typename T> std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    (void)runInto(std::move(task), out);
    return out;
}

struct Finished {
    bool failed = false;
    bool done = false;
};
inline QCoro::Task<> runVoid(QCoro::Task<> task, std::shared_ptr<Finished> out)
{
    try {
        co_await std::move(task);
    } catch (...) {
        out->failed = true;
    }
    out->done = true;
}
inline std::shared_ptr<Finished> start(QCoro::Task<> task)
{
    auto out = std::make_shared<Finished>();
    (void)runVoid(std::move(task), out);
    return out;
}

} // namespace zp::test
