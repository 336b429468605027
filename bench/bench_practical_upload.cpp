// The recording upload streams from disk: sending a 1 GB file to the development backend may
// raise the client's peak resident memory by less than 32 MB over its idle figure.
//
// The backend runs as a child process (this program with --serve), so its buffers are not
// counted against the client.
#include "data/api_client.h"
#include "dev_server.h"
#include "proc_status.h"
#include "routes_practical.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr qint64 kRecordingBytes = qint64(1) << 30;
constexpr double kBudgetMb = 32.0;

bool g_failed = false;

// Peak resident set of this process in MB.
double peakRssMb()
{
    return procStatusMb(QStringLiteral("self"), "VmHWM");
}

// Starts the peak again from the current resident set.
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

bool writeRecording(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < chunk.size(); ++i) {
        chunk[i] = char((i * 131) & 0xff);
    }
    for (qint64 written = 0; written < kRecordingBytes; written += chunk.size()) {
        if (file.write(chunk) != chunk.size()) {
            return false;
        }
    }
    return true;
}

struct Outcome {
    bool done = false;
    QString error;
};

QCoro::Task<void> upload(ApiClient *api, QString path, std::shared_ptr<Outcome> out,
                         QEventLoop *loop)
{
    try {
        QCoro::Task<PracticalAttempt> sending =
            api->evaluatePractical(dev::PracticalRoutes::kOpenSet, 600, std::move(path));
        const PracticalAttempt attempt = co_await sending;
        if (attempt.status != QStringLiteral("processing")) {
            out->error = QStringLiteral("unexpected status ") + attempt.status;
        }
    } catch (const std::exception &e) {
        out->error = QString::fromUtf8(e.what());
    }
    out->done = true;
    loop->quit();
}

struct Backend {
    QProcess process;
    QString url;
};

bool startBackend(Backend &backend)
{
    backend.process.setProgram(QCoreApplication::applicationFilePath());
    backend.process.setArguments({QStringLiteral("--serve")});
    backend.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    backend.process.start();
    if (!backend.process.waitForStarted(10000) || !backend.process.waitForReadyRead(10000)) {
        return false;
    }
    backend.url = QString::fromUtf8(backend.process.readLine().trimmed());
    return backend.url.startsWith(QStringLiteral("http://127.0.0.1:"));
}

void BM_UploadOneGigabyteRecording(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set3_1700000000000.mp4"));
    Backend backend;
    if (!dir.isValid() || !writeRecording(path) || !startBackend(backend)) {
        state.SkipWithError("could not prepare the recording or the backend");
        g_failed = true;
        return;
    }
    AppConfig config;
    config.appVersion = QStringLiteral("1.0.0");
    config.baseUrl = backend.url;
    ApiClient api(
        config, [] { return std::optional<QString>(QStringLiteral("bench-token")); }, [] {},
        [](const OutdatedApp &) {});

    double idleMb = 0;
    double growthMb = 0;
    for (auto _ : state) {
        resetPeakRss();
        idleMb = peakRssMb();
        QEventLoop loop;
        auto out = std::make_shared<Outcome>();
        upload(&api, path, out, &loop);
        if (!out->done) {
            loop.exec();
        }
        growthMb = peakRssMb() - idleMb;
        if (!out->error.isEmpty()) {
            state.SkipWithError(out->error.toUtf8().constData());
            g_failed = true;
            break;
        }
    }
    backend.process.kill();
    backend.process.waitForFinished(5000);

    state.counters["idle_rss_mb"] = idleMb;
    state.counters["peak_growth_mb"] = growthMb;
    state.counters["budget_mb"] = kBudgetMb;
    state.SetBytesProcessed(state.iterations() * kRecordingBytes);
    if (growthMb >= kBudgetMb) {
        state.SkipWithError("peak resident memory grew by 32 MB or more during the upload");
        g_failed = true;
    }
}
BENCHMARK(BM_UploadOneGigabyteRecording)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int serve(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    dev::DevServer server;
    dev::PracticalRoutes routes(server);
    // The stock route keeps the parsed upload; here only its arrival matters.
    server.on("POST", QStringLiteral("/evaluate-practical"), [](const dev::Request &) {
        return dev::Response::json({{"id", 501},
                                    {"set_id", dev::PracticalRoutes::kOpenSet},
                                    {"status", "processing"},
                                    {"time_taken_seconds", 600},
                                    {"score", nullptr},
                                    {"analytics", dev::Json::array()},
                                    {"critical_errors", dev::Json::array()},
                                    {"created_at", "2026-01-05T10:30:00Z"}});
    });
    if (!server.listen()) {
        return 1;
    }
    std::printf("%s\n", qPrintable(server.url().toString()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0) {
        return serve(argc, argv);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
