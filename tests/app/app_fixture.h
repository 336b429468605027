#pragma once

#include "api_fixture.h"
#include "app/auth_gate.h"
#include "app/mavrel_app.h"
#include "app/screen_wiring.h"
#include "data/auth_provider.h"
#include "features/update/update_controller.h"
#include "services/desktop_notifier_provider.h"
#include "task_outcome.h"
#include "ui_kit.h"

#include <QCoroTask>
#include <QTest>

#include <memory>
#include <vector>

namespace zp {

namespace test {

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

// The shared backend with the session kept in sealed files as the program keeps it, no update
// check (these suites count the timers of the screens they test), a fake notifier and a window
// focus the test sets.
class AppBackend final : public ApiBackend {
public:
    explicit AppBackend(std::vector<Override> extra = {})
        : AppBackend(std::make_shared<FakeNotifier>(), std::move(extra))
    {}

    // The container ends first: its providers still hold the fakes below while they end.
    ~AppBackend() { container.reset(); }
    AppBackend(const AppBackend &) = delete;
    AppBackend &operator=(const AppBackend &) = delete;

    std::shared_ptr<FakeNotifier> notifier;
    bool focused = true;

private:
    AppBackend(std::shared_ptr<FakeNotifier> fake, std::vector<Override> extra)
        : ApiBackend(options(fake, this, std::move(extra))), notifier(std::move(fake))
    {}

    static BackendOptions options(const std::shared_ptr<FakeNotifier> &fake, AppBackend *self,
                                  std::vector<Override> extra)
    {
        // A suite's own overrides come first, so they win over these; then the program's wiring.
        extra.push_back(updatesEnabledProvider.overrideWithValue(false));
        extra.push_back(
            desktopNotifierProvider.overrideWithValue(std::shared_ptr<DesktopNotifier>(fake)));
        extra.push_back(windowFocusedProvider.overrideWithValue(
            WindowFocusQuery([self]() -> QCoro::Task<bool> { return answer(self->focused); })));
        for (Override &o : screenOverrides())
            extra.push_back(std::move(o));
        return {BackendRoutes::All, SessionStores::SealedFiles, std::move(extra)};
    }

    static QCoro::Task<bool> answer(bool value) { co_return value; }
};

// The program's root view over the backend, shown at the suites' size, once its gate shows
// `shown`; null when the window never showed or the gate never got there.
[[nodiscard]] inline std::unique_ptr<MavrelApp> shownApp(AppBackend &backend, AuthGate::Shown shown)
{
    auto app = std::make_unique<MavrelApp>(backend.c());
    app->resize(1280, 800);
    app->show();
    if (!QTest::qWaitForWindowExposed(app.get()))
        return nullptr;
    // The first answers come from the backend in this process, slow on a loaded machine.
    if (!waitUntil([&] { return app->gate()->shown() == shown; }, 10000))
        return nullptr;
    return app;
}

} // namespace test

} // namespace zp
