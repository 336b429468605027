// Start-up as the candidate waits for it: from the start of the process to the moment its
// picture stops changing, measured against two floors started in turn with it: a truly bare Qt
// Widgets window (bare_window: one QWidget) and the same window with the program's theme and
// bundled fonts loaded as the program loads them (themed_window), the fixed cost no start of
// the program can avoid. Against the themed floor's first frame: the guest home with its
// catalogue within 2 times, the signed-in dashboard within 2.5 times, the guest home's first
// painted frame within 1.3 times; each figure is printed against the bare window too. Both
// moments are seen from the X server (the Damage extension), not from inside the program.
// Memory of each, as the machine counts it (smaps_rollup), is shown beside the floors'. All four
// are started in turn under one display, at least 15 times each.
//
// Needs an X display with the Damage extension (./dev bench starts an Xvfb).
#include "figures.h"

#include "data/auth_provider.h"
#include "data/providers.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Last: Xlib defines macros that Qt's headers would meet.
#include "screen_watcher.h"

#include <cstdio>
#include <map>
#include <vector>

using namespace zp;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Against the themed floor's first frame.
constexpr double kGuestBudgetRatio = 2.0;
constexpr double kDashboardBudgetRatio = 2.5;
constexpr double kFirstFrameBudgetRatio = 1.3;
constexpr int kRunsEach = 15;
constexpr int kWaitMs = 30000;
// A picture unchanged this long is taken as finished; a screen still loading moves sooner.
constexpr auto kQuiet = 1500ms;
constexpr auto kLimit = 20s;

bool g_overBudget = false;
bool g_notMeasured = false;

// What /proc/<pid>/smaps_rollup says, in MB: resident, proportional (shared pages split among
// their users), unique (private) and anonymous (the heap and other non-file memory).
struct Memory {
    double rss = -1, pss = -1, uss = -1, anonymous = -1;
};

Memory memoryOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    Memory m;
    if (!file.open(QIODevice::ReadOnly))
        return m;
    std::map<QByteArray, double> kb;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            kb[line.left(colon)] = line.mid(colon + 1).trimmed().split(' ').first().toDouble();
    }
    m.rss = kb["Rss"] / 1024;
    m.pss = kb["Pss"] / 1024;
    m.uss = (kb["Private_Clean"] + kb["Private_Dirty"]) / 1024;
    m.anonymous = kb["Anonymous"] / 1024;
    return m;
}

struct Run {
    double firstMs = -1;
    double finishedMs = -1;
    Memory memory;
};

struct Target {
    QString name;
    QString program;
    QProcessEnvironment env;
    std::vector<Run> runs;
};

QProcessEnvironment profileEnvironment(const QString &home, const QString &backendUrl)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("ZP_DEV_BACKEND_URL"), backendUrl);
    // No session bus: an autolaunched one would start whatever notification daemon is installed,
    // and without a Secret Service the session files are kept unsealed.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

double msSince(SteadyClock::time_point start, SteadyClock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t - start).count();
}

// One start: the first drawing, the last drawing before the picture stayed still, and the
// memory at that moment.
Run startOnce(const bench::ScreenWatcher &watcher, const Target &target)
{
    Run run;
    // The last start's windows are gone and what they covered is drawn again.
    if (!watcher.calm(300ms, 10s))
        return run;
    QProcess process;
    process.setProcessEnvironment(target.env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const SteadyClock::time_point start = SteadyClock::now();
    process.start(target.program, {});
    if (process.waitForStarted(kWaitMs)) {
        const std::optional<SteadyClock::time_point> last = watcher.settled(start, kQuiet, kLimit);
        const std::optional<SteadyClock::time_point> first = watcher.first(start);
        if (last && first && process.state() == QProcess::Running) {
            run.firstMs = msSince(start, *first);
            run.finishedMs = msSince(start, *last);
            run.memory = memoryOf(process.processId());
        }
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

// Signs the seeded candidate in with the program's own session code, into the profile's data
// folder, as the program keeps it without a Secret Service.
bool signInto(const QString &home, const QString &backendUrl)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QString oldName = QCoreApplication::applicationName();
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    QCoreApplication::setApplicationName(QStringLiteral("zorim-pelvar"));
    bool signedIn = false;
    {
        AppConfig config = AppConfig::fromBuild();
        config.baseUrl = backendUrl;
        Container c({appConfigProvider.overrideWithValue(config)});
        AuthController &auth = c.read(authProvider.notifier());
        signedIn =
            bench::waitFor([&] { return !std::holds_alternative<AuthLoading>(auth.state()); });
        try {
            const QString phone = QStringLiteral("9812345678");
            (void)QCoro::waitFor(auth.sendCode(phone));
            (void)QCoro::waitFor(auth.verifyCode(QStringLiteral("123456"), phone));
            signedIn = signedIn && std::holds_alternative<SignedIn>(auth.state());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "signing in failed: %s\n", e.what());
            signedIn = false;
        }
    }
    QCoreApplication::setApplicationName(oldName);
    qputenv("XDG_DATA_HOME", oldData);
    return signedIn;
}

struct Floors {
    double bareMs = -1;
    double themedMs = -1;
};

// The figure against the themed floor, which holds its budget, and beside it against the bare one.
void report(const char *name, const std::vector<Run> &runs, const Floors &floors, double budget,
            bool finished)
{
    std::vector<double> ms;
    for (const Run &r : runs)
        ms.push_back(finished ? r.finishedMs : r.firstMs);
    const double value = bench::median(ms);
    const std::string floor =
        bench::format("%.1f ms", value) +
        bench::format(" against themed window's first frame %.1f ms", floors.themedMs) +
        bench::format("; %.2fx", value / floors.bareMs) +
        bench::format(" the bare window's %.1f ms", floors.bareMs);
    if (!bench::report({name, value / floors.themedMs, "x", budget, true, floor}))
        g_overBudget = true;
}

void reportMemory(const char *name, const std::vector<Run> &runs, const std::vector<Run> &bare,
                  const std::vector<Run> &themed)
{
    const auto med = [](const std::vector<Run> &rs, double Memory::*field) {
        std::vector<double> v;
        for (const Run &r : rs)
            v.push_back(r.memory.*field);
        return bench::median(v);
    };
    for (const auto &[label, field] :
         std::vector<std::pair<const char *, double Memory::*>>{{"RSS", &Memory::rss},
                                                                {"PSS", &Memory::pss},
                                                                {"USS", &Memory::uss},
                                                                {"heap", &Memory::anonymous}}) {
        bench::note(std::string(name) + ", " + label, med(runs, field), "MB",
                    bench::format("bare window %.1f MB", med(bare, field)) +
                        bench::format(", themed window %.1f MB", med(themed, field)));
    }
}

void BM_StartUpAgainstBareWindow(benchmark::State &state)
{
    bench::ScreenWatcher watcher;
    if (!watcher.works()) {
        state.SkipWithError("no X display with the Damage extension");
        g_notMeasured = true;
        return;
    }
    Backend backend;
    if (!startBackend(backend)) {
        state.SkipWithError("the development backend did not start");
        g_notMeasured = true;
        return;
    }
    QTemporaryDir guestHomes, signedInHome;
    if (!signInto(signedInHome.path(), backend.url)) {
        state.SkipWithError("the candidate could not be signed in");
        g_notMeasured = true;
        return;
    }
    Target bare{QStringLiteral("bare window"),
                QStringLiteral(ZP_BARE_WINDOW_EXE),
                profileEnvironment(guestHomes.filePath(QStringLiteral("bare")), backend.url),
                {}};
    Target themed{QStringLiteral("themed window"),
                  QStringLiteral(ZP_THEMED_WINDOW_EXE),
                  profileEnvironment(guestHomes.filePath(QStringLiteral("themed")), backend.url),
                  {}};
    Target guest{QStringLiteral("guest home"), QStringLiteral(ZP_APP_EXE), {}, {}};
    Target dashboard{QStringLiteral("dashboard"),
                     QStringLiteral(ZP_APP_EXE),
                     profileEnvironment(signedInHome.path(), backend.url),
                     {}};
    // A returning candidate's start: the profile has been used once before.
    (void)startOnce(watcher, dashboard);
    for (auto _ : state) {
        for (int i = 0; i < kRunsEach; ++i) {
            // Each guest start has a fresh profile, so nothing is cached.
            const QString home = guestHomes.filePath(QString::number(i));
            QDir().mkpath(home);
            QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
            guest.env = profileEnvironment(home, backend.url);
            for (Target *t : {&bare, &themed, &guest, &dashboard}) {
                const Run run = startOnce(watcher, *t);
                if (run.finishedMs < 0) {
                    const std::string why =
                        t->name.toStdString() + ": a start did not draw and settle in time";
                    state.SkipWithError(why.c_str());
                    g_notMeasured = true;
                    return;
                }
                t->runs.push_back(run);
            }
        }
    }
    const auto firstFrame = [](const Target &t) {
        std::vector<double> first;
        for (const Run &r : t.runs)
            first.push_back(r.firstMs);
        return bench::median(first);
    };
    const Floors floors{firstFrame(bare), firstFrame(themed)};
    std::printf("medians of %zu starts each, taken in turn\n", bare.runs.size());
    bench::note("first frame, themed window", floors.themedMs, "ms",
                bench::format("bare window %.1f ms", floors.bareMs));
    report("finished screen, guest home", guest.runs, floors, kGuestBudgetRatio, true);
    report("finished screen, dashboard", dashboard.runs, floors, kDashboardBudgetRatio, true);
    report("first frame, guest home", guest.runs, floors, kFirstFrameBudgetRatio, false);
    bench::note("first frame, dashboard", firstFrame(dashboard), "ms",
                bench::format("themed window %.1f ms", floors.themedMs) +
                    bench::format(", bare window %.1f ms", floors.bareMs));
    reportMemory("guest home", guest.runs, bare.runs, themed.runs);
    reportMemory("dashboard", dashboard.runs, bare.runs, themed.runs);
    state.counters["bare_first_frame_ms"] = floors.bareMs;
    state.counters["themed_first_frame_ms"] = floors.themedMs;
}
BENCHMARK(BM_StartUpAgainstBareWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_notMeasured)
        return bench::kNotMeasured;
    return g_overBudget ? 1 : 0;
}
