// The recording upload streams from disk. Sending a 300 MB recording over a 100 Mbit/s link (a
// sink that takes the body no faster, so the client waits on the link as it does on a
// candidate's) may take less than 5 % of one core on the client's side and may raise its peak
// resident memory by less than 32 MB over its idle figure. curl -F sending the same file to the
// same sink is shown beside it, run in turn. Last, the development backend itself takes the
// file at full speed, and its peak resident memory shows that it streams the upload to disk.
//
// Each receiver runs as a child process (this program with --sink or --serve), so its work is
// not counted against the client.
#include "data/api_client.h"
#include "dev_server.h"
#include "figures.h"
#include "proc_status.h"
#include "routes_practical.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace zp;

namespace {

constexpr qint64 kRecordingBytes = qint64(300) * 1000 * 1000;
constexpr double kBudgetMb = 32.0;
constexpr double kCpuBudgetPercent = 5.0;
constexpr qint64 kLinkBytesPerSecond = 100'000'000 / 8;
constexpr double kMiB = 1024.0 * 1024.0;

bool g_failed = false;

// Processor time of this process, or of its waited-for children, in seconds.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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

struct Receiver {
    QProcess process;
    QString url;
    ~Receiver()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

bool startReceiver(Receiver &receiver, const char *mode)
{
    receiver.process.setProgram(QCoreApplication::applicationFilePath());
    receiver.process.setArguments({QString::fromLatin1(mode)});
    receiver.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    receiver.process.start();
    if (!receiver.process.waitForStarted(10000) || !receiver.process.waitForReadyRead(10000)) {
        return false;
    }
    receiver.url = QString::fromUtf8(receiver.process.readLine().trimmed());
    return receiver.url.startsWith(QStringLiteral("http://127.0.0.1:"));
}

struct Sent {
    double seconds = 0;
    double cpuSeconds = 0;
    double idleMb = 0;
    double growthMb = 0;
    QString error;
};

Sent uploadWithClient(const QString &url, const QString &path)
{
    AppConfig config;
    config.appVersion = QStringLiteral("1.0.0");
    config.baseUrl = url;
    ApiClient api(
        config, [] { return std::optional<QString>(QStringLiteral("bench-token")); }, [] {},
        [](const OutdatedApp &) {});
    Sent sent;
    resetPeakRss();
    sent.idleMb = peakRssMb();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    sent.seconds = zp::bench::secondsOf([&] {
        QEventLoop loop;
        auto out = std::make_shared<Outcome>();
        upload(&api, path, out, &loop);
        if (!out->done) {
            loop.exec();
        }
        sent.error = out->error;
    });
    sent.cpuSeconds = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    sent.growthMb = peakRssMb() - sent.idleMb;
    return sent;
}

// curl -F with the client's form; seconds, and its processor time in *cpu; negative on failure.
double uploadWithCurl(const QString &url, const QString &path, double *cpu)
{
    QProcess curl;
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    const double seconds = zp::bench::secondsOf([&] {
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                    QStringLiteral("-H"), QStringLiteral("Authorization: Bearer bench-token"),
                    QStringLiteral("-F"), QStringLiteral("set_id=3"), QStringLiteral("-F"),
                    QStringLiteral("time_taken_seconds=600"), QStringLiteral("-F"),
                    QStringLiteral("file=@%1;type=video/mp4").arg(path),
                    url + QStringLiteral("/evaluate-practical")});
        curl.waitForFinished(600000);
    });
    *cpu = cpuSeconds(RUSAGE_CHILDREN) - before;
    const bool ok = curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    return ok ? seconds : -1;
}

void BM_UploadRecordingOverLink(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set3_1700000000000.mp4"));
    Receiver sink;
    if (!dir.isValid() || !writeRecording(path) || !startReceiver(sink, "--sink")) {
        state.SkipWithError("could not prepare the recording or the sink");
        g_failed = true;
        return;
    }
    Sent sent;
    double curlSeconds = -1, curlCpu = 0;
    for (auto _ : state) {
        sent = uploadWithClient(sink.url, path);
        curlSeconds = uploadWithCurl(sink.url, path, &curlCpu);
    }
    if (!sent.error.isEmpty()) {
        state.SkipWithError(sent.error.toUtf8().constData());
        g_failed = true;
        return;
    }
    using zp::bench::format;
    const double share = 100.0 * sent.cpuSeconds / sent.seconds;
    const double linkMiBs = double(kRecordingBytes) / kMiB / sent.seconds;
    state.counters["client_cpu_percent"] = share;
    state.counters["client_mib_per_s"] = linkMiBs;
    state.counters["peak_growth_mb"] = sent.growthMb;
    state.SetBytesProcessed(state.iterations() * kRecordingBytes);

    bool held = zp::bench::report(
        {"upload at 100 Mbit/s, client CPU", share, "%", kCpuBudgetPercent, true,
         curlSeconds > 0 ? format("curl -F %.2f %%", 100.0 * curlCpu / curlSeconds)
                         : std::string("curl -F did not finish")});
    held = zp::bench::report({"upload, client peak growth", sent.growthMb, "MB", kBudgetMb, true,
                              format("idle %.1f MB", sent.idleMb)}) &&
           held;
    zp::bench::note("upload, client over the link", linkMiBs, "MiB/s",
                    format("the link %.2f MiB/s", double(kLinkBytesPerSecond) / kMiB) +
                        format(", %.0f s", sent.seconds));

    // The development backend takes the same file through its own routes.
    Receiver backend;
    if (!startReceiver(backend, "--serve")) {
        state.SkipWithError("the development backend did not start");
        g_failed = true;
        return;
    }
    const Sent stored = uploadWithClient(backend.url, path);
    const QString pid = QString::number(backend.process.processId());
    zp::bench::note("upload, backend peak resident", procStatusMb(pid, "VmHWM"), "MB",
                    stored.error.isEmpty()
                        ? format("after %.0f MiB stored", double(kRecordingBytes) / kMiB)
                        : "upload failed: " + stored.error.toStdString());
    if (!held) {
        g_failed = true;
    }
}
BENCHMARK(BM_UploadRecordingOverLink)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

const QByteArray kAttemptAnswer = R"({"id": 501, "set_id": 3, "status": "processing",
"time_taken_seconds": 600, "score": null, "analytics": [], "critical_errors": [],
"created_at": "2026-01-05T10:30:00Z"})";

// Reads each request's head, throws its body away no faster than the link carries it and
// answers as the backend would: the cheapest receiver there is, so that only the sender's cost
// shows. Qt reads no more from the socket than its small buffer holds, so the sender feels the
// link through TCP's own flow control.
class DiscardingSink final : public QObject {
public:
    explicit DiscardingSink(qint64 bytesPerSecond) : m_rate(double(bytesPerSecond))
    {
        m_clock.start();
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setReadBufferSize(64 * 1024);
                auto *peer = new Peer(socket);
                connect(socket, &QTcpSocket::readyRead, peer, [this, peer] { readSome(*peer); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }

private:
    struct Peer final : QObject {
        explicit Peer(QTcpSocket *s) : QObject(s), socket(s) {}
        QTcpSocket *socket;
        qint64 left = -1; // body bytes still to come, -1 while the head is not complete
        bool waiting = false;
    };

    // What the link lets through now: a bucket refilled at the link's rate, 20 ms deep.
    qint64 allowance()
    {
        const double now = double(m_clock.nsecsElapsed()) / 1e9;
        m_tokens = std::min(m_rate * 0.02, m_tokens + m_rate * (now - m_lastRefill));
        m_lastRefill = now;
        return qint64(m_tokens);
    }

    void readSome(Peer &peer)
    {
        static char block[1 << 16];
        QTcpSocket *socket = peer.socket;
        for (;;) {
            if (peer.left < 0) {
                if (!socket->canReadLine())
                    return;
                const QByteArray head = socket->peek(64 * 1024);
                const qsizetype end = head.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                socket->read(end + 4);
                peer.left = 0;
                for (const QByteArray &line : head.left(end).split('\n')) {
                    const QByteArray lower = line.trimmed().toLower();
                    if (lower.startsWith("content-length:"))
                        peer.left = lower.mid(15).trimmed().toLongLong();
                    if (lower.startsWith("expect:") && lower.contains("100-continue"))
                        socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                }
            }
            while (peer.left > 0) {
                const qint64 allowed = allowance();
                if (allowed <= 0) {
                    // The link is busy: come back when it has room again.
                    if (!peer.waiting) {
                        peer.waiting = true;
                        QTimer::singleShot(2, &peer, [this, &peer] {
                            peer.waiting = false;
                            readSome(peer);
                        });
                    }
                    return;
                }
                const qint64 got =
                    socket->read(block, std::min({qint64(sizeof block), peer.left, allowed}));
                if (got <= 0)
                    return;
                m_tokens -= double(got);
                peer.left -= got;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(kAttemptAnswer.size()) + "\r\n\r\n" + kAttemptAnswer);
            peer.left = -1;
        }
    }

    QTcpServer m_server;
    QElapsedTimer m_clock;
    double m_rate;
    double m_tokens = 0;
    double m_lastRefill = 0;
};

int sink(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DiscardingSink server(kLinkBytesPerSecond);
    if (!server.listen()) {
        return 1;
    }
    std::printf("http://127.0.0.1:%u\n", unsigned(server.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// The development backend's own practical routes, the upload stored as they store it.
int serve(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    dev::DevServer server;
    dev::PracticalRoutes routes(server);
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
    if (argc > 1 && std::strcmp(argv[1], "--sink") == 0) {
        return sink(argc, argv);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
