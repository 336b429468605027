// The live session's audio path. A simulated 10-minute session on a fake clock, the release
// tick driven as its timer would be (late by up to 15 ms now and then): the player must never
// let its lead fall to zero while audio is queued. And the cleaning of 10 ms of capture (echo
// cancellation, noise suppression, gain) must cost under 1 ms. The program fails over budget.
#include "budget_reporter.h"
#include "services/echo_canceller.h"
#include "services/pcm_player.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

using namespace zp;

namespace {

constexpr double kBudgetMs = 1.0;

class NullOutput final : public PcmOutput {
public:
    int init(int, int, int, int) override { return 0; }
    void push(std::span<const float>) override {}
    void uninit() override {}
};

// A small deterministic generator: the same session every run.
struct Lcg {
    std::uint32_t state = 12345;
    std::uint32_t next() { return state = state * 1664525u + 1013904223u; }
    int between(int lo, int hi) { return lo + int(next() % std::uint32_t(hi - lo + 1)); }
};

QByteArray voice(int samples, int rate, Lcg &random)
{
    QByteArray out;
    out.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const double v = 0.3 * std::sin(2 * std::numbers::pi * 180.0 * i / rate) +
                         0.05 * (int(random.next() % 2000) - 1000) / 1000.0;
        const auto s = qint16(std::lround(v * 32767));
        out.append(char(s & 0xff));
        out.append(char((s >> 8) & 0xff));
    }
    return out;
}

struct SessionFigures {
    int underruns = 0;
    qint64 minLeadUs = INT64_MAX; // while audio was queued and playing
    qint64 ticks = 0;
    qint64 queuedMaxSamples = 0;
};

// Utterances of 2 to 10 s, spoken 1 to 5 s apart, sent in 100 ms frames at twice real time
// (speech is made faster than it plays), some frames odd-sized.
SessionFigures simulateSession(int rate)
{
    qint64 now = 0;
    PcmPlayerOptions options;
    options.output = [] { return std::make_unique<NullOutput>(); };
    options.clockUs = [&now] { return now; };
    options.ownTimer = false;
    PcmStreamPlayer player(rate, std::move(options));
    player.start();

    struct Frame {
        qint64 at;
        QByteArray bytes;
    };
    Lcg random;
    std::vector<Frame> frames;
    constexpr qint64 kSessionUs = 10LL * 60 * 1000000;
    for (qint64 t = 500000; t < kSessionUs;) {
        const int utteranceMs = random.between(2000, 10000);
        const QByteArray pcm = voice(rate * utteranceMs / 1000, rate, random);
        const qsizetype frameBytes = 2 * rate / 10 + (random.next() % 2);
        qint64 at = t;
        for (qsizetype i = 0; i < pcm.size(); i += frameBytes, at += 50000)
            frames.push_back({at, pcm.mid(i, frameBytes)});
        t += qint64(utteranceMs) * 1000 + random.between(1000, 5000) * 1000LL;
    }

    SessionFigures figures;
    std::size_t next = 0;
    bool queuedBefore = false;
    qint64 tickAt = 0;
    while (tickAt < kSessionUs + 20000000) {
        // Frames that arrived before this tick.
        while (next < frames.size() && frames[next].at <= tickAt) {
            now = frames[next].at;
            player.enqueue(frames[next].bytes);
            ++next;
        }
        now = tickAt;
        const qint64 lead = player.scheduledUntilUs() - now;
        if (player.queuedSamples() > 0 && queuedBefore) {
            if (lead <= 0)
                ++figures.underruns;
            figures.minLeadUs = std::min(figures.minLeadUs, lead);
        }
        figures.queuedMaxSamples = std::max(figures.queuedMaxSamples, player.queuedSamples());
        player.releaseTick();
        queuedBefore = player.queuedSamples() > 0;
        ++figures.ticks;
        // The timer: 25 ms, one tick in eight late by up to 15 ms.
        tickAt += 25000 + (random.next() % 8 == 0 ? random.between(0, 15000) : 0);
    }
    return figures;
}

void BM_CleanCaptureFrame(benchmark::State &state)
{
    EchoCanceller canceller(16000);
    Lcg random;
    const QByteArray far = voice(16000, 16000, random);
    const QByteArray mic = voice(16000, 16000, random);
    std::vector<float> farFloats(160);
    qsizetype at = 0;
    for (auto _ : state) {
        for (int i = 0; i < 160; ++i)
            farFloats[std::size_t(i)] = float(qint16(quint16(quint8(far[at + 2 * i])) |
                                                     quint16(quint8(far[at + 2 * i + 1]) << 8))) /
                                        32768.0f;
        canceller.farEnd(farFloats, 16000);
        benchmark::DoNotOptimize(canceller.process(mic.mid(at, 320)));
        at = (at + 320) % (mic.size() - 320);
    }
}
BENCHMARK(BM_CleanCaptureFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    bool ok = true;
    for (const int rate : {16000, 22050, 24000, 48000}) {
        const SessionFigures f = simulateSession(rate);
        std::printf("10-minute session at %d Hz: %lld ticks, %d underruns, smallest lead while "
                    "playing %.1f ms, most queued %.2f s\n",
                    rate, (long long)f.ticks, f.underruns, f.minLeadUs / 1000.0,
                    double(f.queuedMaxSamples) / rate);
        ok = ok && f.underruns == 0;
    }
    BudgetReporter reporter(BudgetReporter::Clock::processor);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double frameUs = reporter.time("BM_CleanCaptureFrame/min_time:1.000");
    if (frameUs == 0.0) {
        std::printf("budget not checked: a benchmark was filtered out\n");
        return ok ? 0 : 1;
    }
    std::printf("cleaning 10 ms of capture: %.3f ms (budget %.1f ms)\n", frameUs / 1000.0,
                kBudgetMs);
    return ok && frameUs / 1000.0 < kBudgetMs ? 0 : 1;
}
