// One long turn streamed in 100 000 pieces, on the window's thread: the interview's panel text,
// a discussion seat's text and the candidate's own line, each joined by its controller while
// the room's captions keep what they show (as the screens do after every piece). The whole
// turn must take under 100 ms; the program fails over budget.
#include "budget_reporter.h"
#include "fake_live_source.h"

#include "core/clock.h"
#include "features/discussion/discussion_controller.h"
#include "features/interview/interview_controller.h"
#include "features/live/live_room_screen.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string>

using namespace zp;

namespace {

constexpr int kPieces = 100000;
constexpr double kBudgetMs = 100.0;

enum class Turn { panel, seat, candidate };

// The pieces of one turn: short words, as a speech service streams them.
const QList<QString> &pieces()
{
    static const QList<QString> words = [] {
        QList<QString> out;
        out.reserve(kPieces);
        for (int i = 0; i < kPieces; ++i)
            out << QStringLiteral("word%1").arg(i % 97);
        return out;
    }();
    return words;
}

SessionStarted started()
{
    SessionStarted e;
    e.inputSampleRate = 16000;
    e.outputSampleRate = 24000;
    e.panel = {
        Persona{QStringLiteral("chair"), QStringLiteral("Dr. Asha Rai"), QStringLiteral("Chair")}};
    e.maxTurns = 6;
    e.raw = Json{{"type", "session_started"}};
    return e;
}

// Feeds the whole turn and keeps, after every piece, the caption the screen would show.
template <class Controller, class Shown>
void streamTurn(Turn turn, const Shown &shown, benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto script = std::make_shared<test::LiveSourceScript>();
        auto *source = new test::FakeLiveSource(script);
        auto controller = std::make_unique<Controller>(
            typename Controller::Deps{.source = source, .clock = Clock::system()});
        // The fake source connects at once, so the start is over when it returns.
        QCoro::Task<void> starting = controller->start();
        source->deliver(started());
        QString caption;
        state.ResumeTiming();
        for (const QString &piece : pieces()) {
            if (turn == Turn::candidate)
                source->deliver(UserFinal{piece});
            else
                source->deliver(InterviewerText{piece, QStringLiteral("chair")});
            caption = captionText(shown(*controller));
        }
        benchmark::DoNotOptimize(caption);
        if (shown(*controller).size() < kPieces)
            state.SkipWithError("the pieces did not reach the controller");
        state.PauseTiming();
        controller->dispose();
        controller.reset();
        delete source;
        state.ResumeTiming();
    }
}

void BM_InterviewPanelTurn(benchmark::State &state)
{
    streamTurn<InterviewController>(
        Turn::panel, [](const InterviewController &c) { return c.panelText(); }, state);
}

void BM_DiscussionSeatTurn(benchmark::State &state)
{
    streamTurn<DiscussionController>(
        Turn::seat, [](const DiscussionController &c) { return c.speakerText(); }, state);
}

void BM_DiscussionCandidateTurn(benchmark::State &state)
{
    streamTurn<DiscussionController>(
        Turn::candidate, [](const DiscussionController &c) { return c.lines().last().text; },
        state);
}

BENCHMARK(BM_InterviewPanelTurn)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DiscussionSeatTurn)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DiscussionCandidateTurn)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    (void)pieces();
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    bool ok = true;
    for (const char *name :
         {"BM_InterviewPanelTurn", "BM_DiscussionSeatTurn", "BM_DiscussionCandidateTurn"}) {
        const std::string median = std::string(name) + "/repeats:5_median";
        const double ms = reporter.time(median);
        std::printf("%s: %d pieces of one turn in %.1f ms median (budget < %.0f ms)\n", name,
                    kPieces, ms, kBudgetMs);
        ok = ok && ms > 0.0 && ms < kBudgetMs;
    }
    return ok ? 0 : 1;
}
