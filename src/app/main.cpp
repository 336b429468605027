#include "app/dev_backend.h"
#include "app/mavrel_app.h"
#include "app/platform_services.h"
#include "app/startup_probe.h"
#include "core/theme.h"
#include "data/auth_provider.h"
#include "features/update/update_controller.h"
#include "services/desktop_notifier_provider.h"

#include <QApplication>
#include <QCoroTask>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

struct Program {
    std::unique_ptr<QWidget> window;
    std::unique_ptr<zp::state::Container> container;
};

// The window shows at once at its first rectangle; the root view starts inside it once the
// notifier's set-up has ended, whichever way.
QCoro::Task<> start(Program *program)
{
    const std::optional<QRect> bounds = initialWindowBounds(primaryWorkArea());
    program->window = std::make_unique<QWidget>();
    QWidget &window = *program->window;
    configureMainWindow(window);
    if (bounds)
        window.setGeometry(*bounds);
    window.show();
    window.activateWindow();

    QCoro::Task<std::shared_ptr<DesktopNotifier>> setup = setUpDesktopNotifier();
    const std::shared_ptr<DesktopNotifier> notifier = co_await std::move(setup);

    std::vector<zp::state::Override> overrides = platformOverrides();
    // A 426 from any request turns the offered version into a mandatory update.
    overrides.push_back(outdatedAppHookProvider.overrideWith(
        [](zp::state::Ref &ref) { return OutdatedAppHook(updateOutdatedHook(ref.container())); }));
    overrides.push_back(desktopNotifierProvider.overrideWithValue(notifier));
    if (const std::optional<AppConfig> dev = devBackendConfig())
        overrides.push_back(appConfigProvider.overrideWithValue(*dev));
    program->container = std::make_unique<zp::state::Container>(std::move(overrides));
    zp::state::Container::setRoot(program->container.get());
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new MavrelApp(*program->container, &window);
    installStartupProbe(view);
    layout->addWidget(view);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorim-pelvar"));
    applyTheme(app);

    Program program;
    (void)start(&program);
    const int code = app.exec();
    program.window.reset();
    zp::state::Container::setRoot(nullptr);
    program.container.reset();
    return code;
}
