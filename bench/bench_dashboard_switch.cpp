// Coming back to the dashboard section must cost under 50 ms on the window's thread with the
// development backend's seeded dashboard (the median of the rounds: the switch, the layout and a
// full repaint of the window), a refresh with one new activity under 16 ms (one frame), and a
// refresh that brings the same dashboard must make or drop no widget. Beside them: what building
// the section afresh costs. The program fails over budget.
#include "figures.h"
#include "shell_window.h"

#include "app/screen_wiring.h"
#include "data/providers.h"
#include "features/dashboard/dashboard_body.h"
#include "features/shell/shell_state.h"
#include "kit/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace zp;
using zp::bench::settle;
using zp::bench::waitFor;

namespace {

constexpr double kBudgetMs = 50.0;
constexpr double kRefreshBudgetMs = 16.0;
constexpr int kRounds = 15;

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

DashboardContent *shownContent(QWidget *root)
{
    for (auto *c : root->findChildren<DashboardContent *>())
        if (c->isVisible())
            return c;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app);

    test::ApiBackend backend(test::practicalBackend(screenOverrides()));
    Container &c = backend.c();
    QWidget window;
    if (!bench::showShell(backend, window))
        return bench::kNotMeasured;
    if (!waitFor([&] { return shownContent(&window) != nullptr; })) {
        return bench::notMeasured("the dashboard did not show");
    }
    settle();
    ShellController &nav = c.read(shellProvider.notifier());

    std::vector<double> back;
    for (int round = 0; round < kRounds; ++round) {
        nav.go(Section::interview);
        settle();
        back.push_back(millisecondsOf([&] {
            nav.go(Section::dashboard);
            QCoreApplication::sendPostedEvents();
            window.repaint();
        }));
        settle();
    }

    // What it would cost to build the section again each time.
    std::vector<double> fresh;
    for (int round = 0; round < kRounds; ++round) {
        QWidget host;
        c.attach(&host);
        auto *hostLayout = new QVBoxLayout(&host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        host.resize(1280 - 240, 800);
        host.show();
        fresh.push_back(millisecondsOf([&] {
            hostLayout->addWidget(new DashboardBody(&host));
            QCoreApplication::sendPostedEvents();
            host.repaint();
        }));
        settle();
    }

    // A refresh with the same answer.
    DashboardContent *content = shownContent(&window);
    QList<QPointer<QWidget>> before;
    for (QWidget *w : content->findChildren<QWidget *>())
        before.append(w);
    const qsizetype fetches = backend.requests(QStringLiteral("/me/dashboard"));
    c.invalidate(dashboardProvider);
    if (!waitFor([&] {
            return backend.requests(QStringLiteral("/me/dashboard")) > fetches &&
                   !c.read(dashboardProvider).isLoading();
        })) {
        return bench::notMeasured("the refresh did not end");
    }
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int dropped = 0;
    for (const QPointer<QWidget> &w : before)
        dropped += w.isNull() ? 1 : 0;
    const int made = int(content->findChildren<QWidget *>().size()) - int(before.size()) + dropped;

    // A refresh with one more activity, applied on the window's thread.
    std::vector<double> changed;
    Dashboard base = content->dashboard();
    for (int round = 0; round < kRounds; ++round) {
        Dashboard next = base;
        RecentActivity entry = next.recent.isEmpty() ? RecentActivity() : next.recent.constFirst();
        entry.title = QStringLiteral("Round %1").arg(round);
        entry.at = QDateTime::currentDateTime();
        next.recent.prepend(entry);
        changed.push_back(millisecondsOf([&] {
            content->setDashboard(next);
            QCoreApplication::sendPostedEvents();
            window.repaint();
        }));
        settle();
        base = next;
    }

    const double backMs = bench::median(back);
    const double freshMs = bench::median(fresh);
    const bool held = bench::report({"dashboard section shown again", backMs, "ms", kBudgetMs, true,
                                     bench::format("built afresh %.2f ms", freshMs)});
    bench::note("dashboard section built afresh", freshMs, "ms", "median of the rounds");
    const bool refreshHeld =
        bench::report({"refresh, one new activity", bench::median(changed), "ms", kRefreshBudgetMs,
                       true, "applied in place, with a repaint"});
    bench::note("widgets made on an equal refresh", made, "", "budget 0");
    bench::note("widgets dropped on an equal refresh", dropped, "", "budget 0");
    return held && refreshHeld && made == 0 && dropped == 0 ? 0 : 1;
}
