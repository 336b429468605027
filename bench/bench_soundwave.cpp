// The soundwave repaints about 60 times a second on the UI thread, beside the live session's audio
// and socket: one frame at 1200 x 300 (49 bars, three waves, their blurred glow) must paint in
// under 2 ms (median) at device pixel ratios 1 and 2 (a scaled laptop screen has four times the
// pixels), each measured against filling the same image alone. The program fails over budget.
#include "budget_reporter.h"
#include "features/live/soundwave.h"
#include "figures.h"
#include "kit/theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

using namespace zp;

namespace {

constexpr double kBudgetFrameMs = 2.0;
constexpr int kWidth = 1200;
constexpr int kHeight = 300;

// A voice that rises and falls, as the player's level does while the panel speaks.
double voice(int frame)
{
    return 0.45 + 0.35 * std::sin(frame * 0.21) * std::sin(frame * 0.037);
}

// The image a widget of kWidth x kHeight paints into on a screen of this ratio.
QImage frameImage(int ratio)
{
    QImage image(kWidth * ratio, kHeight * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

void BM_SoundwaveFrame(benchmark::State &state)
{
    const auto mode = WaveMode(state.range(0));
    SoundwaveModel model;
    SoundwavePainter painter;
    QImage image = frameImage(int(state.range(1)));
    int frame = 0;
    const auto step = [&] {
        ++frame;
        const double seconds = frame * 0.016;
        model.advance(std::chrono::milliseconds(frame * 16),
                      soundwave::targetFor(mode, seconds, voice(frame)));
    };
    for (int i = 0; i < 120; ++i)
        step();
    for (auto _ : state) {
        step();
        image.fill(Palette::panel);
        QPainter p(&image);
        painter.paint(p, QSizeF(kWidth, kHeight), model, mode);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_SoundwaveFrame)
    ->ArgNames({"mode", "ratio"})
    ->ArgsProduct({{int(WaveMode::idle), int(WaveMode::speaking)}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The floor: the same image filled and a painter opened on it, nothing drawn.
void BM_EmptyFrame(benchmark::State &state)
{
    QImage image = frameImage(int(state.range(0)));
    for (auto _ : state) {
        image.fill(Palette::panel);
        QPainter p(&image);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_EmptyFrame)
    ->ArgNames({"ratio"})
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    bool held = true;
    for (const int ratio : {1, 2}) {
        const std::string r = std::to_string(ratio);
        const double floor = reporter.time("BM_EmptyFrame/ratio:" + r + "/repeats:9_median");
        for (const auto &[name, mode] :
             {std::pair{"idle", WaveMode::idle}, std::pair{"speaking", WaveMode::speaking}}) {
            const double ms = reporter.time("BM_SoundwaveFrame/mode:" + std::to_string(int(mode)) +
                                            "/ratio:" + r + "/repeats:9_median");
            held =
                bench::report({"soundwave 1200x300 @" + r + "x, " + name, ms, "ms", kBudgetFrameMs,
                               true, bench::format("empty frame %.3f ms", floor)}) &&
                ms > 0.0 && held;
        }
    }
    return held ? 0 : 1;
}
