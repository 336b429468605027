#pragma once

#include "ui_kit.h"

#include "core/clock.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "state/container.h"

#include <QLabel>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

namespace zp {

namespace test {

// The hosts over the navigator. Outside the class: a default argument in it can not use the
// member initialisers of a class nested in it.
struct NavigatorHosts {
    Clock *snackClock = nullptr; // set: a snack host whose snacks go by this clock
    bool dialogs = false;
    bool homeLayout = true; // unset: the suite gives "home" a layout of its own
    QString homeText;       // set: "home" shows these words, seen once the pages above it pop
};

// A window as the program's: the container attached, a navigator filling it whose first page is
// "home" (what a test adds to its layout runs top to bottom), and over them the snack host and
// the dialog host, made in the program's order. Header-only: the kit links no container, the
// suites that use this do.
class NavigatorWindow {
public:
    using Hosts = NavigatorHosts;

    // The window over a container of its own made with these overrides.
    explicit NavigatorWindow(std::vector<Override> overrides = {}, Hosts hosts = {})
        : container(std::make_unique<Container>(std::move(overrides)))
    {
        build(*container, hosts);
    }
    // The window over a container that outlives it.
    explicit NavigatorWindow(Container &borrowed, Hosts hosts = {}) { build(borrowed, hosts); }
    ~NavigatorWindow()
    {
        // The screens go before the container they read.
        window.reset();
        container.reset();
    }
    NavigatorWindow(const NavigatorWindow &) = delete;
    NavigatorWindow &operator=(const NavigatorWindow &) = delete;

    // Pushes `screen` and shows the window at `size`; false when the window never showed or
    // the push never settled.
    [[nodiscard]] bool show(QWidget *screen, QSize size)
    {
        (void)nav->push(screen);
        window->resize(size);
        window->show();
        return QTest::qWaitForWindowExposed(window.get()) && settled();
    }
    // Waits until the navigator has stopped moving pages.
    [[nodiscard]] bool settled()
    {
        return waitUntil([this] { return !nav->isAnimating(); });
    }

    // Null when the container is borrowed.
    std::unique_ptr<Container> container;
    std::unique_ptr<QWidget> window;
    Navigator *nav = nullptr;
    SnackHost *snacks = nullptr;
    DialogHost *dialogs = nullptr;
    QPointer<QWidget> home;

private:
    void build(Container &c, Hosts hosts)
    {
        window = std::make_unique<QWidget>();
        c.attach(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(window.get());
        layout->addWidget(nav);
        if (hosts.snackClock)
            snacks = new SnackHost(window.get(), *hosts.snackClock);
        if (hosts.dialogs)
            dialogs = new DialogHost(window.get());
        home = new QWidget;
        home->setObjectName(QStringLiteral("home"));
        if (hosts.homeLayout) {
            auto *homeLayout = new QVBoxLayout(home);
            homeLayout->setContentsMargins(0, 0, 0, 0);
            if (!hosts.homeText.isEmpty())
                homeLayout->addWidget(new QLabel(hosts.homeText));
        }
        (void)nav->push(home);
    }
};

} // namespace test

} // namespace zp
