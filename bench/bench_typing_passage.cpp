// The typing panel repaints its passage every time a reading changes the words' states, on the
// UI thread beside the candidate's typing: a whole frame of a 300-word Nepali passage (every word
// shaped Devanagari, a mix of all five looks) must paint in under 4 ms (median), and a reading
// that moves the current word by one must repaint far less than the whole. The program fails
// over budget.
#include "budget_reporter.h"
#include "core/theme.h"
#include "features/typing/typing_passage_view.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace zp;

namespace {

constexpr double kBudgetFrameMs = 4.0;
constexpr int kWidth = 360;

const char16_t kNepali[] = u"हाम्रो देश नेपाल हो । यहाँ धेरै जातजातिका मानिसहरु बस्छन् ।";

QStringList passage(int words)
{
    const QStringList all = QString::fromUtf16(kNepali).split(u' ', Qt::SkipEmptyParts);
    QStringList paragraphs;
    QStringList current;
    for (int i = 0; i < words; ++i) {
        current << all.at(i % all.size());
        if (current.size() == 60) {
            paragraphs << current.join(u' ');
            current.clear();
        }
    }
    if (!current.isEmpty())
        paragraphs << current.join(u' ');
    return paragraphs;
}

// Half the passage read: mostly correct, some wrong and skipped, the current word, the rest
// untouched.
QList<zp::WordState> states(int words, int current)
{
    QList<zp::WordState> out;
    for (int i = 0; i < words; ++i) {
        if (i < current)
            out << (i % 17 == 16   ? zp::WordState::wrong
                    : i % 29 == 28 ? zp::WordState::skipped
                                   : zp::WordState::correct);
        else
            out << (i == current ? zp::WordState::current : zp::WordState::untouched);
    }
    return out;
}

void BM_PassageFrame(benchmark::State &state)
{
    const int words = int(state.range(0));
    zp::TypingPassageView view(passage(words), TypingLanguage::nepali);
    view.layoutFor(kWidth);
    view.setStates(states(words, words / 2));
    const int height = view.heightForWidth(kWidth);
    QImage image(kWidth, height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Palette::panel);
        QPainter painter(&image);
        view.paintWords(painter, QRect(0, 0, kWidth, height));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PassageFrame)
    ->ArgNames({"words"})
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app);

    // One step of the current word repaints two words, never the passage.
    zp::TypingPassageView view(passage(300), TypingLanguage::nepali);
    view.layoutFor(kWidth);
    view.setStates(states(300, 150));
    view.setStates(states(300, 151));
    const QRect dirty = view.lastDirty();
    const double share = double(dirty.height()) / view.heightForWidth(kWidth);
    std::printf("one step repaints %d x %d px, %.1f %% of the passage height\n", dirty.width(),
                dirty.height(), share * 100.0);

    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const std::string name = "BM_PassageFrame/words:300/repeats:9_median";
    const double ms = reporter.time(name);
    std::printf("%s: %.3f ms median (budget < %.0f ms)\n", name.c_str(), ms, kBudgetFrameMs);
    return ms > 0.0 && ms < kBudgetFrameMs && share < 0.2 ? 0 : 1;
}
