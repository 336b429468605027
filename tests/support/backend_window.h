#pragma once

#include "api_fixture.h"
#include "navigator_window.h"
#include "ui_kit.h"

#include <QTest>

#include <memory>
#include <utility>
#include <vector>

namespace zp::test {

// The development backend signed in as the candidate, under the kit's window with the snack host
// on the backend's clock and the dialog host: what a screen suite that reads the backend opens.
// The window goes before the backend.
struct BackendWindow {
    ~BackendWindow() { (void)close(); }

    // Signed in before the window is made, as the program shows its pages only to a session.
    [[nodiscard]] bool open(std::vector<Override> overrides, NavigatorHosts hosts = {})
    {
        (void)close();
        api = std::make_unique<ApiBackend>(BackendOptions{.overrides = std::move(overrides)});
        if (!api->signIn())
            return false;
        hosts.snackClock = &api->clock;
        hosts.dialogs = true;
        rig = std::make_unique<NavigatorWindow>(api->c(), hosts);
        return true;
    }
    [[nodiscard]] bool show()
    {
        rig->window->resize(1000, 800);
        rig->window->show();
        return QTest::qWaitForWindowExposed(rig->window.get());
    }
    // False when a page was still moving: one fading out when the window goes would outlive its
    // navigator.
    [[nodiscard]] bool close()
    {
        const bool settled = !rig || !rig->window || rig->settled();
        rig.reset();
        api.reset();
        return settled;
    }

    [[nodiscard]] QWidget *window() const { return rig->window.get(); }
    [[nodiscard]] Navigator *nav() const { return rig->nav; }

    std::unique_ptr<ApiBackend> api;
    std::unique_ptr<NavigatorWindow> rig;
};

} // namespace zp::test
