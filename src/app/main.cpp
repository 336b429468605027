#include "app/dev_backend.h"
#include "app/live_session_wiring.h"
#include "app/mavrel_app.h"
#include "app/orderly_quit.h"
#include "app/platform_services.h"
#include "app/screen_wiring.h"
#include "core/async.h"
#include "data/auth_provider.h"
#include "features/update/update_controller.h"
#include "kit/theme.h"
#include "services/desktop_notifier_provider.h"

#include <QApplication>
#include <QCoroTask>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace zp {
namespace {
Q_LOGGING_CATEGORY(lcStartup, "zp.app.startup")

struct Program {
    std::unique_ptr<QWidget> window;
    std::unique_ptr<Container> container;
    OrderlyQuit *quit = nullptr;
};

// The window shows at once at its first rectangle; the root view starts inside it once the
// notifier's set-up has ended, whichever way.
[[nodiscard]] QCoro::Task<> start(Program *program)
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

    std::vector<Override> overrides = platformOverrides();
    for (Override &o : liveSessionOverrides())
        overrides.push_back(std::move(o));
    for (Override &o : screenOverrides())
        overrides.push_back(std::move(o));
    // A 426 from any request turns the offered version into a mandatory update.
    overrides.push_back(outdatedAppHookProvider.overrideWith(
        [](Ref &ref) { return OutdatedAppHook(updateOutdatedHook(ref.container())); }));
    overrides.push_back(desktopNotifierProvider.overrideWithValue(notifier));
    if (const std::optional<AppConfig> dev = devBackendConfig())
        overrides.push_back(appConfigProvider.overrideWithValue(*dev));
    program->container = std::make_unique<Container>(std::move(overrides));
    Container::setRoot(program->container.get());
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new MavrelApp(*program->container, &window);
    program->quit->setNavigator(view->navigator());
    layout->addWidget(view);
}

} // namespace
} // namespace zp

int main(int argc, char *argv[])
{
    // The program's own debug messages are for developers, who turn them on with
    // QT_LOGGING_RULES (which wins over this); a candidate's machine gets none of them.
    QLoggingCategory::setFilterRules(QStringLiteral("zp.*.debug=false"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorim-pelvar"));
    zp::applyTheme(app);

    // Every way out of the event loop closes the pages down first.
    zp::OrderlyQuit quit;
    quit.install();
    zp::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &zp::QuitSignals::received, &quit, &zp::OrderlyQuit::request);

    zp::Program program;
    program.quit = &quit;
    zp::startDetached(zp::start(&program), zp::lcStartup(), "starting up");
    const int code = app.exec();
    program.window.reset();
    zp::Container::setRoot(nullptr);
    program.container.reset();
    return code;
}
