// Ten minutes of a typing test as the candidate's machine feels it: the docked panel shown, its
// controller reading the document every half second while the typed text grows by about 40
// words a minute, and the panel following each reading. The heap (anonymous memory) after the
// ten minutes may be at most 2 MB above its value at the start. The minutes run on a fake clock:
// every read, tick, save and repaint of them happens, without waiting for the wall clock.
#include "fake_clipboard_guard.h"
#include "fake_clock.h"
#include "fake_exam_window.h"
#include "figures.h"
#include "heap_growth.h"

#include "features/typing/typing_controller.h"
#include "features/typing/typing_panel.h"
#include "kit/theme.h"

#include <QApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <cstdio>

using namespace zp;
using namespace std::chrono_literals;

namespace {

constexpr double kBudgetMb = 2.0;
constexpr int kMinutes = 10;
constexpr int kWordsPerMinute = 40;
constexpr int kPassageWords = 600;

const char16_t kNepali[] =
    u"हाम्रो देश नेपाल हो । यहाँ धेरै जातजातिका मानिसहरु मिलेर बस्छन् । सरकारी कार्यालयमा "
    u"सेवा लिन आउने नागरिकलाई समयमै सहयोग गर्नु कर्मचारीको कर्तव्य हो । प्रत्येक निवेदन दर्ता "
    u"गरेर त्यसको जानकारी सम्बन्धित शाखामा पठाइन्छ ।";

QStringList passageWords()
{
    const QStringList all = QString::fromUtf16(kNepali).split(u' ', Qt::SkipEmptyParts);
    QStringList words;
    for (int i = 0; i < kPassageWords; ++i)
        words << all.at(i % all.size());
    return words;
}

TypingSetDetail nepaliSet(const QStringList &words)
{
    TypingSetDetail set;
    set.id = 1;
    set.language = TypingLanguage::nepali;
    set.title = QStringLiteral("Bench");
    set.timeLimitSeconds = 3600;
    set.maxMarks = 10;
    set.wordCount = int(words.size());
    set.bands = {TypingBand{0, 15, 0}, TypingBand{15, std::nullopt, 10}};
    for (qsizetype i = 0; i < words.size(); i += 75)
        set.paragraphs << words.mid(i, 75).join(u' ');
    return set;
}

// The candidate's document: what has been typed so far, nothing kept of the reads.
class TypedDocument final : public WordDocument {
public:
    QString text;
    QCoro::Task<qint64> open(TypingLanguage, QString, NepaliStyle) override { co_return 7; }
    QCoro::Task<qint64> reopen() override { co_return 7; }
    QCoro::Task<qint64> find() override { co_return 7; }
    QCoro::Task<QString> readText() override { co_return QString(text); }
    QCoro::Task<void> save() override { co_return; }
    QCoro::Task<void> focus() override { co_return; }
    QCoro::Task<void> close() override { co_return; }
    [[nodiscard]] bool fontMissing() const override { return false; }
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app);

    const QStringList words = passageWords();
    test::FakeClock clock;
    TypedDocument document;
    test::FakeClipboardGuard guard;
    test::FakeExamWindow examWindow;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Typing"));
    ApiClient api(AppConfig::fromBuild(), {}, {}, {}); // never asked: nothing is handed in
    TypingController controller(
        TypingController::Deps{
            .api = api,
            .word = document,
            .clipboard = guard,
            .window = examWindow,
            .clock = clock,
            .documentsDir = [folder] { return folder; },
        },
        nepaliSet(words));
    TypingPanel panel(controller, [] {});
    panel.resize(400, 900);
    panel.show();
    settle();
    QCoro::waitFor(controller.start());
    if (controller.phase() != TypingPhase::typing) {
        return bench::notMeasured("the typing test did not start");
    }

    // A quarter second at a time, as the panel's own ticker runs.
    int typed = 0;
    const auto run = [&](int seconds) {
        for (int step = 0; step < seconds * 4; ++step) {
            const qint64 ms = clock.monotonicMs() + 250;
            const int wanted = int(ms * kWordsPerMinute / 60000) % (kPassageWords + 1);
            if (wanted != typed) {
                typed = wanted;
                document.text = words.mid(0, typed).join(u' ');
            }
            clock.advance(250ms);
            settle();
        }
    };
    // The first reading, layouts and caches are not growth.
    run(30);
    bench::HeapGrowth heap;
    heap.sample(0);
    for (int minute = 1; minute <= kMinutes; ++minute) {
        run(60);
        heap.sample(minute);
    }
    if (controller.phase() != TypingPhase::typing) {
        return bench::notMeasured("the typing test ended early");
    }
    std::printf("typing panel, %d minutes of reads every %d ms, %d words typed\n", kMinutes,
                TypingController::kPollEveryMs, typed);
    bench::note("typing, heap growth per minute", heap.slope(), "MB",
                bench::format("heap %.1f MB at the start", heap.first()));
    const bool held =
        bench::report({"typing, heap after 10 min", heap.last() - heap.first(), "MB", kBudgetMb,
                       true, bench::format("start %.1f MB", heap.first())});
    return held ? 0 : 1;
}
