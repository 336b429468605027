// Start-up: the program's first painted frame of its root view may take at most 1.5 times as long
// as that of a bare Qt Widgets window built the same way (this program with --bare: same build
// flags, same theme and fonts, same window options), and the program may hold less than 90 MB
// resident once idle on the guest home. Both are started side by side in one run, alternately,
// and the medians are compared.
//
// Needs a display (DISPLAY, e.g. under xvfb-run); without one both run on the offscreen platform.
#include "app/mavrel_app.h"
#include "app/startup_probe.h"
#include "core/theme.h"
#include "proc_status.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr double kTimeBudgetRatio = 1.5;
constexpr double kRssBudgetMb = 90.0;
constexpr int kRunsEach = 5;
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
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
            const Run bare = startOnce(QCoreApplication::applicationFilePath(),
                                       {QStringLiteral("--bare")}, backend.url);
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
    const double app = median(appMs);
    const double bare = median(bareMs);
    const double rss = median(appRss);
    state.counters["app_first_frame_ms"] = app;
    state.counters["bare_first_frame_ms"] = bare;
    state.counters["ratio"] = app / bare;
    state.counters["ratio_budget"] = kTimeBudgetRatio;
    state.counters["app_idle_rss_mb"] = rss;
    state.counters["bare_idle_rss_mb"] = median(bareRss);
    state.counters["rss_budget_mb"] = kRssBudgetMb;
    if (app > kTimeBudgetRatio * bare) {
        state.SkipWithError("the first frame took more than 1.5 times the bare window's");
        g_overBudget = true;
    } else if (rss >= kRssBudgetMb) {
        state.SkipWithError("90 MB or more resident at idle on the guest home");
        g_overBudget = true;
    }
}
BENCHMARK(BM_FirstFrameAgainstBareWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

// The baseline: the program's window options and theme, and nothing inside.
int bareWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorim-pelvar"));
    applyTheme(app);
    QWidget window;
    configureMainWindow(window);
    if (const std::optional<QRect> bounds = initialWindowBounds(primaryWorkArea()))
        window.setGeometry(*bounds);
    installStartupProbe(&window);
    window.show();
    window.activateWindow();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return bareWindow(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_overBudget ? 1 : 0;
}
