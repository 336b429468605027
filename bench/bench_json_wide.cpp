// Parsing stays linear in the input however wide its objects. An object of 10,000 keys (the
// most one may hold) parses within 20 ms; one of 40,000 keys, which the library's own look-up
// per insert took seconds over, is refused within the same; four objects at the limit cost at
// most six times one. The program fails over budget.
#include "budget_reporter.h"
#include "data/json_readers.h"
#include "figures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <string>

using namespace zp;

namespace {

constexpr double kBudgetMs = 20.0;
// Four times the keys, four times the time, with room for noise; a look-up per insert would
// make it sixteen.
constexpr double kLinearRatio = 6.0;

// {"k0": 0, "k1": 1, ...}
std::string wideObject(int keys)
{
    std::string out = "{";
    for (int i = 0; i < keys; ++i) {
        if (i > 0) {
            out += ',';
        }
        const std::string n = std::to_string(i);
        out += "\"k" + n + "\":" + n;
    }
    return out + '}';
}

void parseOnce(const std::string &bytes)
{
    try {
        Json json = jsonread::parse(bytes);
        benchmark::DoNotOptimize(json);
    } catch (const JsonParseError &) {
        // past the key limit: refused
    }
}

// One object of that many keys.
void BM_WideObject(benchmark::State &state)
{
    const std::string bytes = wideObject(int(state.range(0)));
    for (auto _ : state) {
        parseOnce(bytes);
    }
    state.SetBytesProcessed(state.iterations() * qint64(bytes.size()));
}

// A list of that many objects, each at the key limit.
void BM_WideObjects(benchmark::State &state)
{
    const std::string one = wideObject(int(jsonread::kMaxKeys));
    std::string bytes = "[";
    for (int i = 0; i < state.range(0); ++i) {
        bytes += (i > 0 ? "," : "") + one;
    }
    bytes += ']';
    for (auto _ : state) {
        parseOnce(bytes);
    }
    state.SetBytesProcessed(state.iterations() * qint64(bytes.size()));
}

BENCHMARK(BM_WideObject)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_WideObjects)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // The C library moves its trim and map thresholds as blocks are freed, so one object parsed
    // first paid fresh pages on every round (4.7 ms) and the same object later did not (1.5 ms),
    // and the ratio measured the allocator's history. Fixed thresholds give every case the same.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // The parse is single-threaded: its processor time is the figure a busy machine does not
    // inflate.
    BudgetReporter reporter(BudgetReporter::Clock::processor);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double atLimit = reporter.time("BM_WideObject/10000/min_time:0.500");
    const double refused = reporter.time("BM_WideObject/40000/min_time:0.500");
    const double one = reporter.time("BM_WideObjects/1/min_time:0.500");
    const double four = reporter.time("BM_WideObjects/4/min_time:0.500");
    if (atLimit <= 0.0 || refused <= 0.0 || one <= 0.0 || four <= 0.0) {
        std::printf("budget not checked: a benchmark was filtered out\n");
        return 0;
    }
    using zp::bench::format;
    bool held = zp::bench::report({"10,000 keys parsed", atLimit, "ms", kBudgetMs, true,
                                   "none: a fixed time (processor time)"});
    held = zp::bench::report({"40,000 keys refused", refused, "ms", kBudgetMs, true,
                              "none: a fixed time (processor time)"}) &&
           held;
    held = zp::bench::report({"four wide objects / one", four / one, "x", kLinearRatio, true,
                              format("one object at the limit %.2f ms", one)}) &&
           held;
    return held ? 0 : 1;
}
