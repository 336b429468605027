#include "core/clock.h"
#include "core/navigation/dialog_host.h"
#include "core/navigation/global_keys.h"
#include "core/navigation/navigator.h"
#include "core/navigation/page.h"
#include "core/navigation/snack_host.h"
#include "core/theme.h"
#include "state/state.h"

#include <QApplication>
#include <QMainWindow>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyTheme(app);
    zp::state::Container container;
    zp::state::Container::setRoot(&container);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zorim Pelvar Skill Test & Interview"));
    window.resize(1280, 800);
    window.setMinimumSize(960, 640);
    container.attach(&window);

    // The page stack fills the window; the snack bars and then the dialogs float above it.
    auto *root = new QWidget(&window);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new Navigator(root);
    layout->addWidget(navigator);
    auto *snacks = new SnackHost(root, Clock::system());
    auto *dialogs = new DialogHost(root);
    window.setCentralWidget(root);
    navigatorKey().set(navigator);
    scaffoldMessengerKey().set(snacks);
    dialogHostKey().set(dialogs);
    navigator->push(new Page);

    window.show();
    return app.exec();
}
