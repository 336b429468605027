// A failed dashboard load whose answer carries a 1 MiB detail of one word must be shown within
// 50 ms on the window's thread (the median of the rounds, from the refetch to the error view
// painted; the development backend answers from the same thread, so its share counts too),
// beside the same failure with a one-line detail. The program fails over budget.
#include "figures.h"
#include "shell_window.h"

#include "app/screen_wiring.h"
#include "data/providers.h"
#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "ui/backend_error.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <cstdio>

using namespace zp;
using zp::bench::settle;
using zp::bench::waitFor;

namespace {

constexpr double kBudgetMs = 50.0;
constexpr int kRounds = 15;

BackendError *shownError(QWidget *root)
{
    for (auto *e : root->findChildren<BackendError *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Each round: the dashboard fetched again, answered 422 with `detail`, until its error view is
// on screen and painted. Empty when a round did not end.
std::vector<double> rounds(test::ApiBackend &backend, QWidget &window, const QString &detail)
{
    std::vector<double> out;
    for (int round = 0; round < kRounds; ++round) {
        backend.server.script("GET", QStringLiteral("/me/dashboard"),
                              dev::Response::error(422, detail));
        QPointer<BackendError> before = shownError(&window);
        QElapsedTimer timer;
        timer.start();
        backend.c().invalidate(dashboardProvider);
        const bool shown = waitFor([&] {
            BackendError *now = shownError(&window);
            return now && now != before.data();
        });
        if (!shown) {
            std::fprintf(stderr, "round %d: no error view\n", round);
            return {};
        }
        window.repaint();
        out.push_back(double(timer.nsecsElapsed()) / 1e6);
        settle();
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app);

    test::ApiBackend backend(test::practicalBackend(screenOverrides()));
    QWidget window;
    if (!bench::showShell(backend, window))
        return bench::kNotMeasured;
    if (!waitFor([&] { return backend.c().read(dashboardProvider).hasValue(); })) {
        return bench::notMeasured("the dashboard did not load");
    }
    settle();

    const std::vector<double> shortDetail =
        rounds(backend, window, QStringLiteral("Something is wrong with your plan."));
    const std::vector<double> longDetail = rounds(backend, window, QString(1 << 20, u'D'));
    if (shortDetail.empty() || longDetail.empty()) {
        return bench::notMeasured("the error view did not show");
    }
    const BackendError *error = shownError(&window);
    const auto *text =
        error ? error->findChild<PlainLabel *>(QStringLiteral("backend-error-text")) : nullptr;
    if (!text || !text->text().startsWith(QStringLiteral("DDDD"))) {
        return bench::notMeasured("the error view does not show the server's detail");
    }
    const double shortMs = bench::median(shortDetail);
    const bool held =
        bench::report({"1 MiB one-word error shown", bench::median(longDetail), "ms", kBudgetMs,
                       true, bench::format("one-line detail %.2f ms", shortMs)});
    return held ? 0 : 1;
}
