// The docked typing panel beside Word, painted whole: header and timer, the stats, the notices
// and the passage's visible part, for a 300-word Nepali passage half read (all five word looks).
// The panel repaints on the UI thread while the candidate types, so a whole frame must take
// under 4 ms (median), and the repaint after a reading that moves the current word by one (the
// only part the passage asks for) far less. The program fails over budget.
#include "budget_reporter.h"
#include "features/typing/typing_controller.h"
#include "features/typing/typing_panel.h"
#include "kit/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace zp;

namespace {

constexpr double kBudgetFrameMs = 4.0;
constexpr QSize kPanel(400, 900);

const char16_t kNepali[] =
    u"हाम्रो देश नेपाल हो । यहाँ धेरै जातजातिका मानिसहरु मिलेर बस्छन् । सरकारी कार्यालयमा "
    u"सेवा लिन आउने नागरिकलाई समयमै सहयोग गर्नु कर्मचारीको कर्तव्य हो । प्रत्येक निवेदन दर्ता "
    u"गरेर त्यसको जानकारी सम्बन्धित शाखामा पठाइन्छ ।";

TypingSetDetail nepaliSet(int words)
{
    const QStringList all = QString::fromUtf16(kNepali).split(u' ', Qt::SkipEmptyParts);
    TypingSetDetail set;
    set.id = 1;
    set.language = TypingLanguage::nepali;
    set.title = QStringLiteral("Bench");
    set.timeLimitSeconds = 600;
    set.maxMarks = 10;
    set.wordCount = words;
    set.bands = {TypingBand{0, 15, 0}, TypingBand{15, std::nullopt, 10}};
    QStringList paragraph;
    for (int i = 0; i < words; ++i) {
        paragraph << all.at(i % all.size());
        if (paragraph.size() == 75) {
            set.paragraphs << paragraph.join(u' ');
            paragraph.clear();
        }
    }
    if (!paragraph.isEmpty())
        set.paragraphs << paragraph.join(u' ');
    return set;
}

QList<WordState> halfRead(int words, int current)
{
    QList<WordState> out;
    for (int i = 0; i < words; ++i) {
        if (i < current)
            out << (i % 17 == 16   ? WordState::wrong
                    : i % 29 == 28 ? WordState::skipped
                                   : WordState::correct);
        else
            out << (i == current ? WordState::current : WordState::untouched);
    }
    return out;
}

// The panel only reads its controller: these collaborators are never called before a start.
class IdleWord final : public WordDocument {
public:
    QCoro::Task<qint64> open(TypingLanguage, QString, NepaliStyle) override { co_return 0; }
    QCoro::Task<qint64> reopen() override { co_return 0; }
    QCoro::Task<qint64> find() override { co_return 0; }
    QCoro::Task<QString> readText() override { co_return QString(); }
    QCoro::Task<void> save() override { co_return; }
    QCoro::Task<void> focus() override { co_return; }
    QCoro::Task<void> close() override { co_return; }
    [[nodiscard]] bool fontMissing() const override { return false; }
};

class IdleGuard final : public ClipboardGuard {
public:
    void start() override {}
    void stop() override {}
    [[nodiscard]] int wipes() const override { return 0; }
};

class IdleWindow final : public ExamWindow {
public:
    QCoro::Task<> enterHud() override { co_return; }
    QCoro::Task<> placeBeside(WId) override { co_return; }
    QCoro::Task<> exitHud() override { co_return; }
};

struct Rig {
    IdleWord word;
    IdleGuard guard;
    IdleWindow window;
    ApiClient api{AppConfig::fromBuild(), {}, {}, {}}; // never asked: nothing is handed in
    TypingController controller{TypingController::Deps{
                                    .api = api,
                                    .word = word,
                                    .clipboard = guard,
                                    .window = window,
                                    .clock = Clock::system(),
                                },
                                nepaliSet(300)};
    TypingPanel panel{controller, [] {}};

    Rig()
    {
        panel.resize(kPanel);
        panel.show();
        QCoreApplication::processEvents();
        panel.passage()->setStates(halfRead(300, 150));
        // The first frame lays the passage out at its width, as the window's first paint does.
        QImage first(kPanel, QImage::Format_ARGB32_Premultiplied);
        panel.render(&first);
    }
};

Rig *rig = nullptr;

void BM_PanelFrame(benchmark::State &state)
{
    QImage image(kPanel, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Palette::ink);
        rig->panel.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PanelFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The region a reading one word further asks for, painted alone (the window paints no more).
void BM_PanelReadingStep(benchmark::State &state)
{
    QImage image(kPanel, QImage::Format_ARGB32_Premultiplied);
    TypingPassageView *passage = rig->panel.passage();
    int current = 150;
    for (auto _ : state) {
        passage->setStates(halfRead(300, current));
        current = current == 150 ? 151 : 150;
        const QRegion dirty(passage->lastDirty().translated(passage->mapTo(&rig->panel, QPoint())));
        rig->panel.render(&image, QPoint(), dirty);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PanelReadingStep)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app);
    Rig panel;
    rig = &panel;

    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double frame = reporter.time("BM_PanelFrame/repeats:9_median");
    const double step = reporter.time("BM_PanelReadingStep/repeats:9_median");
    std::printf("whole panel frame, 300 Nepali words: %.3f ms median (budget < %.0f ms)\n", frame,
                kBudgetFrameMs);
    std::printf("one reading step's repaint: %.3f ms median (budget < half a frame)\n", step);
    rig = nullptr;
    return frame > 0.0 && frame < kBudgetFrameMs && step > 0.0 && step < frame / 2 ? 0 : 1;
}
