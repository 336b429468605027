// One live reading of a typing test (the Preeti conversion when the text is in Preeti keys, then
// the word alignment) runs on the UI thread every half second, so it must stay far below the
// 250 ms tick: at most 1 ms (median) for 300 words typed against a 300-word passage and 10 ms for
// 1000 against 1000, and under 8 MB for one reading. A candidate's document can hold anything:
// a whole 1 MiB of it (the passage's words again and again, and words of no passage) read against
// 300 words must stay within 20 ms and 8 MB. The program fails over budget.
#include "budget_reporter.h"
#include "data/preeti.h"
#include "data/typing_scoring.h"
#include "proc_status.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr double kBudgetMs300 = 1.0;
constexpr double kBudgetMs1000 = 10.0;
constexpr double kBudgetMb = 8.0;
constexpr double kBudgetMsHuge = 20.0;
constexpr qsizetype kHugeChars = qsizetype(1) << 20;

// A Nepali sentence of 11 words and the same typed on the Preeti layout.
const char16_t kNepali[] = u"हाम्रो देश नेपाल हो । यहाँ धेरै जातजातिका मानिसहरु बस्छन् ।";
const char16_t kPreeti[] = u"xfd|f] b]z g]kfn xf] . oxfF w]/} hfthfltsf dflg;x? a:5g\\ .";
const char16_t kEnglish[] =
    u"The office opens at ten in the morning and every visitor must bring a card, sign the "
    u"register at the desk and wait for a call before going up to the second floor.";

// `words` words cycled from `source`.
QStringList cycled(const QString &source, int words)
{
    const QStringList all = source.split(u' ', Qt::SkipEmptyParts);
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << all.at(i % all.size());
    return out;
}

// The candidate's usual faults: every 25th word misspelt, one word in 50 skipped, one extra in
// 60, and the last word still being typed.
QString typedFrom(QStringList words)
{
    QStringList out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i % 50 == 49)
            continue;
        out << (i % 25 == 24 ? words.at(i) + u'x' : words.at(i));
        if (i % 60 == 59)
            out << QStringLiteral("and");
    }
    QString text = out.join(u' ');
    text.chop(2);
    return text;
}

struct Case {
    QString passage;
    QString typed;
    bool preeti;
};

Case makeCase(bool preeti, int words)
{
    if (preeti) {
        return {cycled(QString::fromUtf16(kNepali), words).join(u' '),
                typedFrom(cycled(QString::fromUtf16(kPreeti), words)), true};
    }
    const QStringList passage = cycled(QString::fromUtf16(kEnglish), words);
    return {passage.join(u' '), typedFrom(passage), false};
}

// A 1 MiB document: the passage's words over and over with faults, or words of no passage.
Case hugeCase(bool passageWords)
{
    const QStringList passage = cycled(QString::fromUtf16(kEnglish), 300);
    QString document;
    document.reserve(kHugeChars + 64);
    for (qsizetype i = 0; document.size() < kHugeChars; ++i) {
        if (passageWords) {
            document += passage.at(i % passage.size());
            if (i % 25 == 24)
                document += u'x';
        } else {
            document += QStringLiteral("w%1").arg(i % 100000);
        }
        document += u' ';
    }
    document.truncate(kHugeChars);
    return {passage.join(u' '), document, false};
}

zp::TypingReading liveReading(const Case &c)
{
    const QString unicode =
        c.preeti && zp::looksLikePreeti(c.typed) ? zp::preetiToUnicode(c.typed) : c.typed;
    return zp::readTyping(c.passage, unicode);
}

void BM_LiveReading(benchmark::State &state)
{
    const Case c = makeCase(state.range(0) != 0, int(state.range(1)));
    for (auto _ : state) {
        zp::TypingReading r = liveReading(c);
        benchmark::DoNotOptimize(r);
    }
}
void BM_HugeDocument(benchmark::State &state)
{
    const Case c = hugeCase(state.range(0) != 0);
    for (auto _ : state) {
        zp::TypingReading r = liveReading(c);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_HugeDocument)
    ->ArgNames({"passagewords"})
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_LiveReading)
    ->ArgNames({"preeti", "words"})
    ->Args({0, 300})
    ->Args({1, 300})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The peak resident memory one reading adds, in a process that has done nothing heavy yet.
double readingMb(const Case &c)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const double before = procStatusMb(pid, "VmHWM");
    zp::TypingReading r = liveReading(c);
    benchmark::DoNotOptimize(r);
    return procStatusMb(pid, "VmHWM") - before;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Warm up once so that the first reading's figure is the reading, not the libraries.
    (void)liveReading(makeCase(true, 20));
    // The huge documents first: their figures are above anything freed before them.
    const double hugeMb = std::max(readingMb(hugeCase(true)), readingMb(hugeCase(false)));
    const double mb = std::max(readingMb(makeCase(false, 1000)), readingMb(makeCase(true, 1000)));

    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    bool ok = mb < kBudgetMb && hugeMb <= kBudgetMb;
    std::printf("memory of one 1000-word reading: %.2f MB (budget < %.0f)\n", mb, kBudgetMb);
    std::printf("memory of one 1 MiB document's reading: %.2f MB (budget %.0f)\n", hugeMb,
                kBudgetMb);
    for (const char *passageWords : {"1", "0"}) {
        const std::string name =
            std::string("BM_HugeDocument/passagewords:") + passageWords + "/repeats:5_median";
        const double ms = reporter.time(name);
        std::printf("%s: %.3f ms median (budget %.0f ms)\n", name.c_str(), ms, kBudgetMsHuge);
        ok = ok && ms > 0.0 && ms <= kBudgetMsHuge;
    }
    for (const char *preeti : {"0", "1"}) {
        for (const auto &[words, budget] :
             {std::pair{"300", kBudgetMs300}, {"1000", kBudgetMs1000}}) {
            const std::string name = std::string("BM_LiveReading/preeti:") + preeti +
                                     "/words:" + words + "/repeats:9_median";
            const double ms = reporter.time(name);
            std::printf("%s: %.3f ms median (budget %.0f ms)\n", name.c_str(), ms, budget);
            ok = ok && ms > 0.0 && ms <= budget;
        }
    }
    return ok ? 0 : 1;
}
