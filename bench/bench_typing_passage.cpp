// The typing panel repaints its passage every time a reading changes the words' states, on the
// UI thread beside the candidate's typing: a whole frame of a 300-word Nepali passage (every word
// shaped Devanagari, a mix of all five looks) must paint in under 4 ms (median), and a reading
// that moves the current word by one must repaint far less than the whole. Opening a test builds
// the view of its whole passage: 10,000 words (some thousand of them different) within 100 ms.
// The program fails over budget.
#include "budget_reporter.h"
#include "features/typing/typing_passage_view.h"
#include "kit/theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace zp;

namespace {

constexpr double kBudgetFrameMs = 4.0;
constexpr double kBudgetBuildMs = 100.0;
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

// `words` words of a long passage: joined pairs and triples of the sentence's words make some
// thousand different ones, taken in a scattered order.
QStringList longPassage(int words)
{
    const QStringList base = QString::fromUtf16(kNepali).split(u' ', Qt::SkipEmptyParts);
    QStringList distinct = base;
    for (const QString &a : base) {
        for (const QString &b : base) {
            distinct << a + b;
            for (const QString &c : base)
                distinct << a + b + c;
        }
    }
    QStringList paragraphs;
    QStringList current;
    for (int i = 0; i < words; ++i) {
        current << distinct.at(int((qint64(i) * 7919) % distinct.size()));
        if (current.size() == 120) {
            paragraphs << current.join(u' ');
            current.clear();
        }
    }
    if (!current.isEmpty())
        paragraphs << current.join(u' ');
    return paragraphs;
}

void BM_PassageBuild(benchmark::State &state)
{
    const QStringList paragraphs = longPassage(int(state.range(0)));
    for (auto _ : state) {
        zp::TypingPassageView view(paragraphs, TypingLanguage::nepali);
        view.layoutFor(kWidth);
        benchmark::DoNotOptimize(view.wordCount());
    }
}
BENCHMARK(BM_PassageBuild)
    ->ArgNames({"words"})
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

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
    const std::string build = "BM_PassageBuild/words:10000/repeats:5_median";
    const double buildMs = reporter.time(build);
    std::printf("%s: %.3f ms median (budget %.0f ms)\n", build.c_str(), buildMs, kBudgetBuildMs);
    return ms > 0.0 && ms < kBudgetFrameMs && share < 0.2 && buildMs > 0.0 &&
                   buildMs <= kBudgetBuildMs
               ? 0
               : 1;
}
