#pragma once

// The signed-in shell as the program shows it, against the development backend in this process:
// the window the dashboard benchmarks measure. The backend's container needs the program's
// screens (screenOverrides()), which fill the shell's sections.
#include "api_fixture.h"
#include "features/shell/app_shell.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace zp::bench {

// Lets queued work (layouts, deferred deletes, fetch answers) run for a moment.
inline void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Signs in and shows the shell in `window` at 1280 × 800; false, said on stderr, when the
// backend did not sign in.
inline bool showShell(test::ApiBackend &backend, QWidget &window)
{
    if (!backend.signIn()) {
        std::fprintf(stderr, "could not sign in to the development backend\n");
        return false;
    }
    backend.c().attach(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppShell(&window));
    window.resize(1280, 800);
    window.show();
    return true;
}

} // namespace zp::bench
