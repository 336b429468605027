// Start-up: the program's first painted frame of its root view may take at most 1.4 times as
// long as that of a truly bare Qt Widgets window (bare_window: one label, Qt Widgets only), the
// goal being 1.2; and the program may hold less than 45 MB resident once idle on the guest home.
// Both are started alternately under one display, at least 15 times each, and the medians are
// compared.
//
// Needs a display (DISPLAY, e.g. under xvfb-run); without one both run on the offscreen platform.
#include "figures.h"
#include "proc_status.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

using namespace zp;

namespace {

constexpr double kTimeBudgetRatio = 1.4;
constexpr double kTimeGoalRatio = 1.2;
constexpr double kRssBudgetMb = 45.0;
constexpr int kRunsEach = 15;
constexpr int kWaitMs = 30000;

bool g_overBudget = false;

struct Run {
    double firstFrameMs = -1;
    double idleRssMb = -1;
};

bool waitForLine(QProcess &process, const QByteArray &wanted, const QElapsedTimer &since)
{
    while (since.elapsed() < kWaitMs) {
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == wanted)
                return true;
        }
        if (process.state() != QProcess::Running)
            return false;
        process.waitForReadyRead(100);
    }
    return false;
}

// A fresh profile for every start, so that the program starts signed out with nothing cached.
QProcessEnvironment profileEnvironment(const QTemporaryDir &home, const QString &backendUrl)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("ZP_STARTUP_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("ZP_DEV_BACKEND_URL"), backendUrl);
    // No session bus: an autolaunched one would start whatever notification daemon is installed.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), env.contains(QStringLiteral("DISPLAY"))
                                                          ? QStringLiteral("xcb")
                                                          : QStringLiteral("offscreen"));
    return env;
}

Run startOnce(const QString &program, const QStringList &arguments, const QString &backendUrl)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(profileEnvironment(home, backendUrl));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Run run;
    QElapsedTimer since;
    since.start();
    process.start(program, arguments);
    if (process.waitForStarted(kWaitMs) && waitForLine(process, "first-frame", since)) {
        run.firstFrameMs = double(since.nsecsElapsed()) / 1e6;
        if (waitForLine(process, "idle", since))
            run.idleRssMb = procStatusMb(QString::number(process.processId()), "VmRSS");
    }
    process.kill();
    process.waitForFinished(5000);
    return run;
}

struct Backend {
    QProcess process;
    QString url;
    ~Backend()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

bool startBackend(Backend &backend)
{
    backend.process.start(QStringLiteral(ZP_DEVSERVER_EXE),
                          {QStringLiteral("--port"), QStringLiteral("0")});
    if (!backend.process.waitForStarted(kWaitMs))
        return false;
    static const QRegularExpression address(QStringLiteral("on (http://127\\.0\\.0\\.1:\\d+)"));
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < kWaitMs && backend.process.waitForReadyRead(1000)) {
        while (backend.process.canReadLine()) {
            const QRegularExpressionMatch m =
                address.match(QString::fromUtf8(backend.process.readLine()));
            if (m.hasMatch()) {
                backend.url = m.captured(1);
                return true;
            }
        }
    }
    return false;
}

void BM_FirstFrameAgainstBareWindow(benchmark::State &state)
{
    Backend backend;
    if (!startBackend(backend)) {
        state.SkipWithError("the development backend did not start");
        g_overBudget = true;
        return;
    }
    std::vector<double> appMs, bareMs, appRss, bareRss;
    for (auto _ : state) {
        for (int i = 0; i < kRunsEach; ++i) {
            const Run bare = startOnce(QStringLiteral(ZP_BARE_WINDOW_EXE), {}, backend.url);
            const Run app = startOnce(QStringLiteral(ZP_APP_EXE), {}, backend.url);
            if (bare.firstFrameMs < 0 || app.firstFrameMs < 0 || app.idleRssMb < 0) {
                state.SkipWithError("a start did not report its first frame and idle state");
                g_overBudget = true;
                return;
            }
            bareMs.push_back(bare.firstFrameMs);
            appMs.push_back(app.firstFrameMs);
            bareRss.push_back(bare.idleRssMb);
            appRss.push_back(app.idleRssMb);
        }
    }
    using zp::bench::format;
    using zp::bench::median;
    const double app = median(appMs);
    const double bare = median(bareMs);
    const double rss = median(appRss);
    state.counters["app_first_frame_ms"] = app;
    state.counters["bare_first_frame_ms"] = bare;
    state.counters["ratio"] = app / bare;
    state.counters["app_idle_rss_mb"] = rss;
    state.counters["bare_idle_rss_mb"] = median(bareRss);
    const std::string starts = " (medians of " + std::to_string(appMs.size()) + " starts each)";
    const bool timeHeld = zp::bench::report(
        {"first frame / bare window", app / bare, "x", kTimeBudgetRatio, true,
         format("program %.1f ms", app) + format(", bare window %.1f ms", bare) + starts});
    zp::bench::note("first frame / bare window, goal", kTimeGoalRatio, "x",
                    app / bare <= kTimeGoalRatio ? "met" : "not met");
    const bool rssHeld = zp::bench::report({"idle resident, guest home", rss, "MB", kRssBudgetMb,
                                            true, format("bare window %.1f MB", median(bareRss))});
    if (!timeHeld || !rssHeld)
        g_overBudget = true;
}
BENCHMARK(BM_FirstFrameAgainstBareWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_overBudget ? 1 : 0;
}
