// The live room stays smooth: the interview screen's room on a real window, the panel speaking
// for the whole measured minute (its voice from espeak-ng, as the development backend speaks,
// played by the PCM player through the speakers when an audio server is there), and no gap of
// more than 50 ms between two painted frames of the soundwave. Over the same run the heap
// (anonymous memory) is sampled every 5 s: its growth per minute (the least-squares slope),
// extrapolated to a 10-minute room, may be at most 2 MB; --seconds=600 measures the 10 minutes
// themselves. The program fails over budget.
//
//   bench_live_frames [--seconds=N]   or ZP_FRAMES_SECONDS=N; 60 by default
//
// Beside the figures it prints where the window's thread spent its time: for each gap over the
// budget and for the three largest, how much of it the thread ran, how long it stood ready
// without a processor, and how often it was preempted or waited (the rest it slept: for its
// timer or the X server), the long deliveries in it, then the slowest deliveries of the run
// and the receivers that cost most in all. Each delivery shows how much of it the thread ran:
// a repaint that ran little of its time waited, mostly for the X server's reply before the
// backing store is painted over again.
#include "fake_live_source.h"
#include "figures.h"
#include "heap_growth.h"

#include "core/async.h"
#include "data/providers.h"
#include "features/interview/interview_screen.h"
#include "features/live/live_screen_providers.h"
#include "features/live/soundwave.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"
#include "services/pcm_player.h"
#include "state/container.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace zp;
using zp::bench::waitFor;

namespace {

Q_LOGGING_CATEGORY(lcBench, "zp.bench")

constexpr double kBudgetGapMs = 50.0;
constexpr double kHeapBudgetMb = 2.0;
constexpr int kHeapSampleMs = 5000;
constexpr int kDefaultSeconds = 60;
constexpr int kWarmUpMs = 1500;
constexpr int kVoiceRate = 22050; // what espeak-ng speaks

struct Line {
    const char *seat;
    const char *text;
};

// The panel's questions in turn, each member in their own voice.
const Line kLines[] = {
    {"chair", "Welcome. Please tell us a little about yourself and why you applied for this post."},
    {"expert", "How would you handle a complaint from a citizen who waited too long for a "
               "service?"},
    {"psych", "What does good governance mean to you in daily office work?"},
    {"chair", "Describe a time you worked under pressure, and what you learned."},
};

const char *voiceOf(const QString &seat)
{
    if (seat == QLatin1String("expert"))
        return "en-us+m2";
    if (seat == QLatin1String("psych"))
        return "en-us+f4";
    return "en-us+f2";
}

Persona personaOf(const QString &seat)
{
    if (seat == QLatin1String("expert"))
        return {seat, QStringLiteral("Bikash Shrestha"), QStringLiteral("Subject expert")};
    if (seat == QLatin1String("psych"))
        return {seat, QStringLiteral("Mina Joshi"), QStringLiteral("Psychologist")};
    return {seat, QStringLiteral("Dr. Asha Rai"), QStringLiteral("Chair")};
}

// A syllable-like tone as long as the line would take to say: the voice without espeak-ng.
QByteArray toneFor(const QString &line)
{
    const int samples = std::clamp(int(line.size()) * 1200, kVoiceRate, 8 * kVoiceRate);
    QByteArray out;
    out.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / kVoiceRate;
        const double syllable = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4.0 * t);
        const double v = 0.25 * syllable * std::sin(2 * std::numbers::pi * 190.0 * t);
        const auto s = qint16(std::lround(v * 32767));
        out.append(char(s & 0xff));
        out.append(char((s >> 8) & 0xff));
    }
    return out;
}

// s16le mono at 22050 Hz; espeak-ng's WAV header is 44 bytes.
QByteArray speech(const Line &line, bool &voiced)
{
    const QString text = QString::fromUtf8(line.text);
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), QString::fromLatin1(voiceOf(QString::fromUtf8(line.seat))),
                  QStringLiteral("-s"), QStringLiteral("165"), QStringLiteral("--stdout"),
                  QStringLiteral("--"), text});
    if (espeak.waitForFinished(20000) && espeak.exitStatus() == QProcess::NormalExit &&
        espeak.exitCode() == 0) {
        QByteArray wav = espeak.readAllStandardOutput();
        if (wav.size() > 44) {
            voiced = true;
            wav.remove(0, 44);
            if (wav.size() % 2)
                wav.chop(1);
            return wav;
        }
    }
    voiced = false;
    return toneFor(text);
}

class NullOutput final : public PcmOutput {
public:
    int init(int, int, int, int) override { return 0; }
    void push(std::span<const float>) override {}
    void uninit() override {}
};

// Every delivery of an event on the window's thread, outermost only: the slowest ones, and the
// total per kind of receiver.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    struct Delivery {
        double ms = 0;
        double atMs = 0; // since the recording began
        std::string what;
        double ranMs = 0; // of ms, the thread's processor time: the rest it waited
    };
    struct Total {
        double ms = 0;
        double maxMs = 0;
        long count = 0;
    };

    bool notify(QObject *receiver, QEvent *event) override
    {
        // The soundwave's own share of the window's repaint, which delivers it nested.
        if (m_recording && m_depth > 0 && event->type() == QEvent::Paint &&
            qobject_cast<SoundwaveVisualizer *>(receiver)) {
            const qint64 start = m_clock.nsecsElapsed();
            const bool result = QApplication::notify(receiver, event);
            m_wavePaintMs += double(m_clock.nsecsElapsed() - start) / 1e6;
            ++m_wavePaints;
            return result;
        }
        if (!m_recording || m_depth > 0)
            return QApplication::notify(receiver, event);
        // Named before delivery: a delivery may delete its receiver (and its parent).
        const Who who(receiver, event->type());
        ++m_depth;
        const qint64 start = m_clock.nsecsElapsed();
        const qint64 startCpu = threadCpuNs();
        const bool result = QApplication::notify(receiver, event);
        const double ms = double(m_clock.nsecsElapsed() - start) / 1e6;
        const double ranMs = double(threadCpuNs() - startCpu) / 1e6;
        --m_depth;
        if (ms >= 0.05) {
            const std::string what = who.describe();
            Total &total = m_totals[what];
            total.ms += ms;
            total.maxMs = std::max(total.maxMs, ms);
            ++total.count;
            m_slowest.push_back({ms, double(start) / 1e6, what, ranMs});
            if (ms >= kLongMs)
                m_long.push_back({ms, double(start) / 1e6, what, ranMs});
            if (m_slowest.size() > 64) {
                std::sort(m_slowest.begin(), m_slowest.end(),
                          [](const Delivery &a, const Delivery &b) { return a.ms > b.ms; });
                m_slowest.resize(16);
            }
        }
        return result;
    }

    static constexpr double kLongMs = 2.0;

    // The deliveries of kLongMs or more that overlap [fromMs, toMs].
    [[nodiscard]] std::vector<Delivery> longWithin(double fromMs, double toMs) const
    {
        std::vector<Delivery> out;
        for (const Delivery &d : m_long)
            if (d.atMs + d.ms >= fromMs && d.atMs <= toMs)
                out.push_back(d);
        return out;
    }

    void record()
    {
        m_clock.start();
        m_recording = true;
    }
    void stop() { m_recording = false; }

    void print() const
    {
        std::vector<Delivery> slowest = m_slowest;
        std::sort(slowest.begin(), slowest.end(),
                  [](const Delivery &a, const Delivery &b) { return a.ms > b.ms; });
        std::printf("the soundwave's own paint: %.2f ms a frame over %ld frames\n",
                    m_wavePaints ? m_wavePaintMs / double(m_wavePaints) : 0.0, m_wavePaints);
        std::printf("slowest event deliveries on the window's thread:\n");
        for (std::size_t i = 0; i < std::min<std::size_t>(8, slowest.size()); ++i)
            std::printf("  %7.2f ms at %8.0f ms (ran %5.2f)  %s\n", slowest[i].ms, slowest[i].atMs,
                        slowest[i].ranMs, slowest[i].what.c_str());
        std::vector<std::pair<std::string, Total>> totals(m_totals.begin(), m_totals.end());
        std::sort(totals.begin(), totals.end(),
                  [](const auto &a, const auto &b) { return a.second.ms > b.second.ms; });
        std::printf("most time in all (deliveries of 0.05 ms or more):\n");
        for (std::size_t i = 0; i < std::min<std::size_t>(8, totals.size()); ++i)
            std::printf("  %8.1f ms  %6ld x  max %6.2f ms  %s\n", totals[i].second.ms,
                        totals[i].second.count, totals[i].second.maxMs, totals[i].first.c_str());
        std::fflush(stdout);
    }

private:
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    struct Who {
        Who(QObject *receiver, QEvent::Type type)
            : type(type), className(receiver->metaObject()->className()),
              name(receiver->objectName())
        {
            if (QObject *parent = receiver->parent()) {
                parentClassName = parent->metaObject()->className();
                parentName = parent->objectName();
            }
        }

        [[nodiscard]] std::string describe() const
        {
            std::string out = std::to_string(int(type));
            if (type == QEvent::Timer)
                out = "Timer";
            else if (type == QEvent::MetaCall)
                out = "MetaCall";
            else if (type == QEvent::Paint)
                out = "Paint";
            else if (type == QEvent::UpdateRequest)
                out = "UpdateRequest";
            else if (type == QEvent::LayoutRequest)
                out = "LayoutRequest";
            else if (type == QEvent::SockAct)
                out = "SockAct";
            out += " -> ";
            out += className;
            if (!name.isEmpty())
                out += " " + name.toStdString();
            if (parentClassName) {
                out += " in ";
                out += parentClassName;
                if (!parentName.isEmpty())
                    out += " " + parentName.toStdString();
            }
            return out;
        }

        QEvent::Type type;
        const char *className;
        QString name;
        const char *parentClassName = nullptr;
        QString parentName;
    };

    QElapsedTimer m_clock;
    bool m_recording = false;
    int m_depth = 0;
    double m_wavePaintMs = 0;
    long m_wavePaints = 0;
    std::vector<Delivery> m_slowest;
    std::vector<Delivery> m_long;
    std::map<std::string, Total> m_totals;
};

// The painted frames of one widget, by the moment each paint began, with what the window's
// thread had of the processor by then: a gap in which it ran little was spent waiting for it.
class FrameClock final : public QObject {
public:
    struct Frame {
        qint64 atNs;
        qint64 cpuNs;    // the thread's processor time
        qint64 queuedNs; // its time ready to run without a processor; -1 unknown
        long preempted;  // involuntary context switches
        long waited;     // voluntary ones
    };

    // Built on the window's thread, which it then watches.
    explicit FrameClock(QWidget *watched)
        : m_schedstat(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
    {
        watched->installEventFilter(this);
    }
    ~FrameClock() override
    {
        if (m_schedstat >= 0)
            ::close(m_schedstat);
    }
    FrameClock(const FrameClock &) = delete;
    FrameClock &operator=(const FrameClock &) = delete;

    void start()
    {
        m_clock.start();
        m_frames.clear();
        m_on = true;
    }
    void stop() { m_on = false; }
    [[nodiscard]] const std::vector<Frame> &frames() const { return m_frames; }
    [[nodiscard]] qint64 elapsedNs() const { return m_clock.nsecsElapsed(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_on && event->type() == QEvent::Paint) {
            rusage usage{};
            getrusage(RUSAGE_THREAD, &usage);
            const auto ns = [](const timeval &t) {
                return qint64(t.tv_sec) * 1000000000 + qint64(t.tv_usec) * 1000;
            };
            m_frames.push_back({m_clock.nsecsElapsed(), ns(usage.ru_utime) + ns(usage.ru_stime),
                                queuedNs(), usage.ru_nivcsw, usage.ru_nvcsw});
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The second figure of the thread's schedstat: nanoseconds spent on a run queue.
    [[nodiscard]] qint64 queuedNs() const
    {
        char text[96];
        const ssize_t n = m_schedstat < 0 ? -1 : ::pread(m_schedstat, text, sizeof text - 1, 0);
        if (n <= 0)
            return -1;
        text[n] = '\0';
        long long ran = 0;
        long long queued = 0;
        return std::sscanf(text, "%lld %lld", &ran, &queued) == 2 ? qint64(queued) : -1;
    }

    int m_schedstat;
    QElapsedTimer m_clock;
    std::vector<Frame> m_frames;
    bool m_on = false;
};

// The panel, one member after another, each line as the development backend sends it: a new
// turn, the member, the words in three pieces, then the voice in 100 ms frames at once. The
// next line starts when this one has played, so the panel never stops speaking.
class Panel final : public QObject {
public:
    Panel(test::FakeLiveSource &source, PcmStreamPlayer &player, std::vector<QByteArray> voices)
        : m_source(source), m_player(player), m_voices(std::move(voices))
    {
        m_next.setSingleShot(true);
        m_next.setTimerType(Qt::PreciseTimer);
        connect(&m_next, &QTimer::timeout, this, [this] { speak(); });
    }

    void speak()
    {
        const Line &line = kLines[m_line % std::size(kLines)];
        const QByteArray &pcm = m_voices[m_line % m_voices.size()];
        ++m_line;
        const QString seat = QString::fromUtf8(line.seat);
        m_source.post(StateChanged{QStringLiteral("thinking")});
        m_source.post(StateChanged{QStringLiteral("speaking")});
        m_source.post(PersonaChanged{personaOf(seat)});
        const QStringList words = QString::fromUtf8(line.text).split(QLatin1Char(' '));
        const qsizetype third = std::max<qsizetype>(1, (words.size() + 2) / 3);
        // Without spaces at their ends: the client joins them with one.
        for (qsizetype i = 0; i < words.size(); i += third)
            m_source.post(InterviewerText{words.mid(i, third).join(QLatin1Char(' ')), seat});
        constexpr qsizetype kFrame = 2 * kVoiceRate / 10;
        for (qsizetype at = 0; at < pcm.size(); at += kFrame)
            m_player.enqueue(pcm.mid(at, kFrame));
        m_next.start(int(qint64(pcm.size() / 2) * 1000 / kVoiceRate));
    }
    [[nodiscard]] int lines() const { return m_line; }

private:
    test::FakeLiveSource &m_source;
    PcmStreamPlayer &m_player;
    std::vector<QByteArray> m_voices;
    QTimer m_next;
    int m_line = 0;
};

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

int secondsWanted(int argc, char **argv)
{
    int seconds = qEnvironmentVariableIntValue("ZP_FRAMES_SECONDS");
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--seconds="))
            seconds = arg.mid(10).toInt();
    }
    return seconds > 0 ? seconds : kDefaultSeconds;
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = secondsWanted(argc, argv);
    TimedApplication app(argc, argv);
    applyTheme(app);

    bool voiced = true;
    std::vector<QByteArray> voices;
    for (const Line &line : kLines) {
        bool ok = false;
        voices.push_back(speech(line, ok));
        voiced = voiced && ok;
    }

    // The speakers when an audio server is there; else the same player into nothing.
    PcmPlayerOptions options;
    auto player = std::make_unique<PcmStreamPlayer>(kVoiceRate, options);
    bool speakers = true;
    try {
        player->start();
    } catch (const AudioOutputError &) {
        speakers = false;
        options.output = [] { return std::make_unique<NullOutput>(); };
        player = std::make_unique<PcmStreamPlayer>(kVoiceRate, options);
        player->start();
    }
    std::printf("panel voice: %s; played %s\n", voiced ? "espeak-ng" : "a tone (no espeak-ng)",
                speakers ? "through the speakers" : "into a null output (no audio server)");

    auto script = std::make_shared<test::LiveSourceScript>();
    script->player = player.get();
    QPointer<test::FakeLiveSource> source;
    AppConfig config = AppConfig::fromBuild();
    config.baseUrl = QStringLiteral("http://127.0.0.1:9");
    zp::Container container({
        appConfigProvider.overrideWithValue(config),
        tokenProvider.overrideWithValue(std::optional<QString>(QStringLiteral("bench"))),
        interviewSourceProvider.overrideWithValue(
            LiveSourceFactory([&](const QUrl &, const std::optional<QString> &) {
                source = new test::FakeLiveSource(script);
                return source.data();
            })),
    });

    auto window = std::make_unique<QWidget>();
    container.attach(window.get());
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *nav = new Navigator(window.get());
    layout->addWidget(nav);
    new DialogHost(window.get());
    startDetached(nav->push(new QLabel(QStringLiteral("root"))), lcBench(), "the root page");
    window->resize(1280, 800);
    window->show();

    auto *screen = new InterviewScreen(window.get(), 12, InterviewLanguage::english);
    startDetached(nav->push(screen), lcBench(), "showing the interview");
    if (!waitFor([&] { return !source.isNull() && script->count(QStringLiteral("connect")); },
                 10000)) {
        return bench::notMeasured("the interview did not connect");
    }
    SessionStarted started;
    started.inputSampleRate = 16000;
    started.outputSampleRate = kVoiceRate;
    started.panel = {personaOf(QStringLiteral("chair")), personaOf(QStringLiteral("expert")),
                     personaOf(QStringLiteral("psych"))};
    started.maxTurns = 6;
    started.targetMinutes = 20;
    started.raw = Json{{"type", "session_started"}};
    source->post(started);

    SoundwaveVisualizer *wave = nullptr;
    if (!waitFor(
            [&] {
                wave = window->findChild<SoundwaveVisualizer *>(QStringLiteral("interview-wave"));
                return wave && wave->isVisible() && wave->ticking();
            },
            10000)) {
        return bench::notMeasured("the live room did not show");
    }
    FrameClock frames(wave);
    Panel panel(*source, *player, voices);
    panel.speak();
    runFor(kWarmUpMs);
    if (wave->mode() != WaveMode::speaking) {
        return bench::notMeasured("the panel is not speaking");
    }

    app.record();
    frames.start();
    bench::HeapGrowth heap;
    heap.sample(0);
    for (int ms = 0; ms < seconds * 1000; ms += kHeapSampleMs) {
        const int chunk = std::min(kHeapSampleMs, seconds * 1000 - ms);
        runFor(chunk);
        heap.sample(double(ms + chunk) / 60000.0);
    }
    frames.stop();
    app.stop();
    const double measuredS = double(frames.elapsedNs()) / 1e9;
    const bool speaking = wave->mode() == WaveMode::speaking;

    const std::vector<FrameClock::Frame> &at = frames.frames();
    struct Gap {
        double ms;
        double fromMs;
        const FrameClock::Frame *before; // none for the gap before the first frame
        const FrameClock::Frame *after;  // none for the gap after the last
    };
    std::vector<Gap> gaps;
    for (std::size_t i = 1; i < at.size(); ++i)
        gaps.push_back({double(at[i].atNs - at[i - 1].atNs) / 1e6, double(at[i - 1].atNs) / 1e6,
                        &at[i - 1], &at[i]});
    // The first frame's distance from the start, and the last's from the end, are gaps too.
    if (!at.empty()) {
        gaps.push_back({double(at.front().atNs) / 1e6, 0.0, nullptr, &at.front()});
        gaps.push_back({double(frames.elapsedNs() - at.back().atNs) / 1e6,
                        double(at.back().atNs) / 1e6, &at.back(), nullptr});
    } else {
        gaps.push_back({measuredS * 1000, 0.0, nullptr, nullptr});
    }
    std::vector<double> sorted;
    for (const Gap &g : gaps)
        sorted.push_back(g.ms);
    std::sort(sorted.begin(), sorted.end());
    const double maxGap = sorted.back();
    const double p99 =
        sorted[std::min(sorted.size() - 1, std::size_t(0.99 * double(sorted.size())))];
    const double mean = measuredS * 1000 / double(std::max<std::size_t>(1, at.size()));
    const auto over =
        std::count_if(gaps.begin(), gaps.end(), [](const Gap &g) { return g.ms > kBudgetGapMs; });

    std::printf("live room, panel speaking for %.1f s (%d lines), window 1280x800, wave %dx%d\n",
                measuredS, panel.lines(), wave->width(), wave->height());
    bench::note("frames painted", double(at.size()), "", "the ticker asks for one every 16 ms");
    bench::note("mean interval between frames", mean, "ms", "the ticker's 16 ms");
    bench::note("p99 interval between frames", p99, "ms", "");
    bench::note("gaps over 50 ms", double(over), "", "budget 0");
    const bool framesHeld = bench::report(
        {"largest gap between frames", maxGap, "ms", kBudgetGapMs, true, "the ticker's 16 ms"});
    bench::note("live room, heap growth per minute", heap.slope(), "MB",
                bench::format("%.1f MB at the start", heap.first()) +
                    bench::format(", %.1f MB at the end", heap.last()));
    const double tenMinutes = heap.slope() * 10.0;
    const bool heapHeld = bench::report(
        {"live room, heap after 10 min", tenMinutes, "MB", kHeapBudgetMb, true,
         heap.minutes() >= 10.0 ? std::string("measured")
                                : bench::format("extrapolated from %.1f min", heap.minutes())});
    const bool held = framesHeld && heapHeld;
    // Every gap over the budget and the three largest, in their order in time.
    std::vector<const Gap *> shown;
    for (const Gap &g : gaps)
        shown.push_back(&g);
    std::sort(shown.begin(), shown.end(), [](const Gap *a, const Gap *b) { return a->ms > b->ms; });
    const auto within = std::find_if(shown.begin(), shown.end(),
                                     [](const Gap *g) { return g->ms <= kBudgetGapMs; });
    shown.erase(std::min(shown.end(), std::max(within, shown.begin() + 3)), shown.end());
    std::sort(shown.begin(), shown.end(),
              [](const Gap *a, const Gap *b) { return a->fromMs < b->fromMs; });
    for (const Gap *g : shown) {
        std::printf("gap of %.1f ms at %.0f ms%s", g->ms, g->fromMs,
                    g->ms > kBudgetGapMs ? "" : " (within budget)");
        if (g->before && g->after) {
            const double ran = double(g->after->cpuNs - g->before->cpuNs) / 1e6;
            std::printf(": the thread ran %.1f ms of it", ran);
            if (g->before->queuedNs >= 0 && g->after->queuedNs >= 0)
                std::printf(", stood ready without a processor %.1f ms",
                            double(g->after->queuedNs - g->before->queuedNs) / 1e6);
            std::printf(", %ld times preempted, %ld times waiting",
                        g->after->preempted - g->before->preempted,
                        g->after->waited - g->before->waited);
        }
        std::printf("\n");
        for (const auto &d : app.longWithin(g->fromMs, g->fromMs + g->ms))
            std::printf("    %7.2f ms at %8.0f ms (ran %5.2f)  %s\n", d.ms, d.atMs, d.ranMs,
                        d.what.c_str());
    }
    app.print();

    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!speaking)
        std::printf("the panel stopped speaking during the measurement\n");
    return held && speaking && !at.empty() ? 0 : 1;
}
