// The program's way out, in a process of its own for test_orderly_quit: a window with a practical
// test recording and a typing test open over it, wired to the program's orderly quit. It writes
// "ready <recording file>" once both run, quits on SIGTERM, SIGINT or a line "quit" on its input
// (as the last window closing asks), and writes what its recorder and word processor were asked
// before it ends.
#include "app/orderly_quit.h"
#include "core/async.h"
#include "data/providers.h"
#include "fake_clipboard_guard.h"
#include "fake_exam_window.h"
#include "fake_opener.h"
#include "fake_recorder.h"
#include "fake_starter_files.h"
#include "fake_word_document.h"
#include "features/consent/recording_consent.h"
#include "features/practical/exam_providers.h"
#include "features/practical/practical_exam_screen.h"
#include "features/typing/typing_exam_screen.h"
#include "features/typing/typing_providers.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "navigator_window.h"
#include "recording_printer.h"
#include "services/paper_printer_provider.h"
#include "services/path_opener_provider.h"
#include "services/screen_recorder_provider.h"
#include "state/container.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcChild, "zp.test.quit")

SetDetail practicalSet()
{
    SetDetail set;
    set.id = 9;
    set.title = u"Set 2"_s;
    // Half an hour on the system clock, so the exam does not run out by itself while the quit is
    // being tested.
    set.timeLimitSeconds = 1800;
    return set;
}

TypingSetDetail typingSet()
{
    TypingSetDetail set;
    set.id = 12;
    set.title = u"Office letter"_s;
    set.timeLimitSeconds = 300;
    set.paragraphs = {u"The quick brown fox jumps over the lazy dog."_s};
    return set;
}

void say(const QString &line)
{
    // Flushed line by line: stdout into a pipe is buffered in blocks, and whoever waits for
    // "ready" would otherwise not see it while the program runs.
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    // Both the recordings and the typing documents go into subfolders of this folder.
    const QString folder = QString::fromLocal8Bit(argv[1]);

    OrderlyQuit quit;
    quit.install();
    QuitSignals quitSignals;
    // Connected before any exam starts, so a signal that comes early also ends in request().
    QObject::connect(&quitSignals, &QuitSignals::received, &quit, &OrderlyQuit::request);

    // Held here and shared with the overrides below, whose factories hand out the same object at
    // each call. That puts all calls into one log, which main can still read after the event loop
    // has ended.
    auto recorder = std::make_shared<FakeRecorder>();
    auto files = std::make_shared<FakeStarterFiles>();
    auto layer = std::make_shared<FakeWindowLayer>();
    auto examWindow = std::make_shared<FakeExamWindow>();
    auto word = std::make_shared<FakeWordDocument>();
    auto guard = std::make_shared<FakeClipboardGuard>();
    std::vector<Override> overrides{
        clockProvider.overrideWithValue(&Clock::system()),
        screenRecorderFactoryProvider.overrideWithValue(
            [recorder]() -> std::shared_ptr<ScreenRecorder> { return recorder; }),
        starterFilesProvider.overrideWithValue(std::shared_ptr<StarterFiles>(files)),
        windowLayerProvider.overrideWithValue(
            [layer](QWidget *) -> std::shared_ptr<WindowLayer> { return layer; }),
        examWindowProvider.overrideWithValue(
            [examWindow](WindowLayer &, QWidget *) -> std::shared_ptr<ExamWindow> {
                return examWindow;
            }),
        pathOpenerProvider.overrideWithValue(
            std::shared_ptr<PathOpener>(std::make_shared<FakeOpener>())),
        paperPrinterProvider.overrideWithValue(
            std::shared_ptr<PaperPrinter>(std::make_shared<RecordingPrinter>())),
        recordingsFolderProvider.overrideWithValue(QDir(folder).filePath(u"recordings"_s)),
        consentGivenProvider.overrideWith([](Ref &) { return true; }),
        tokenProvider.overrideWithValue(std::optional<QString>(u"token-1"_s)),
        wordDocumentFactoryProvider.overrideWithValue(
            WordDocumentFactory([word]() -> std::shared_ptr<WordDocument> { return word; })),
        clipboardGuardProvider.overrideWithValue(ClipboardGuardFactory(
            [guard](Clock &) -> std::shared_ptr<ClipboardGuard> { return guard; })),
        typingDocumentsDirProvider.overrideWithValue(
            std::function<QString()>([folder] { return QDir(folder).filePath(u"Typing"_s); })),
    };
    // On the heap so that it can be destroyed at a chosen point, before main returns.
    auto rig = std::make_unique<test::NavigatorWindow>(
        std::move(overrides), test::NavigatorHosts{.snackClock = &Clock::system(),
                                                   .dialogs = true,
                                                   .homeText = u"root"_s});
    QWidget *window = rig->window.get();
    Navigator *nav = rig->nav;
    quit.setNavigator(nav);
    window->resize(1000, 800);
    window->show();

    // The practical test first; once it records, the typing test over it.
    PracticalExamScreen *exam = makePracticalExamScreen(window, practicalSet());
    // Started without waiting, since main has to go on to app.exec() for the page to come alive.
    startDetached(nav->push(exam), lcChild(), "showing the exam page");
    ExamController &controller = exam->controller();
    // Each flag lets its step happen once, though step runs at every change of the controller.
    // They are set before the calls they guard, because starting an exam can emit changed and
    // enter step again.
    bool started = false;
    bool typing = false;
    bool ready = false;
    const auto step = [&] {
        if (!started && controller.canStart()) {
            started = true;
            startDetached(controller.start(), lcChild(), "starting the exam");
        }
        // Until the exam records, each call ends here. If start() reaches that phase at once, the
        // same call goes on to open the typing test.
        if (controller.phase() != ExamPhase::recording || typing)
            return;
        typing = true;
        // What ffmpeg leaves the moment it starts: a file too short to play.
        QDir().mkpath(QFileInfo(recorder->path).absolutePath());
        // Opening a file for writing creates no folders, hence the mkpath above.
        QFile file(recorder->path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(48, 'v'));
        auto *test = new TypingExamScreen(window, typingSet());
        startDetached(nav->push(test), lcChild(), "showing the typing page");
        // Connected before start(), so the change to the typing phase cannot be missed. The screen
        // is the context object, so the connection ends with it; the other captures refer to
        // locals of main.
        QObject::connect(&test->controller(), &TypingController::changed, test, [&, test] {
            if (test->controller().phase() == TypingPhase::typing && !ready) {
                // Later changes in the same phase must not write a second "ready" line.
                ready = true;
                say(u"ready "_s + recorder->path);
            }
        });
        startDetached(test->controller().start(), lcChild(), "starting the typing test");
    };
    // The checks may have ended inside the page's constructor already.
    QObject::connect(&controller, &ExamController::changed, exam, step);
    step();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // A closed input stays readable, so the notifier would fire without end. Losing the
            // input does not quit the program; the signals still can.
            input.setEnabled(false);
            return;
        }
        // Looks for the word anywhere in what was read, since the line end comes with it. This
        // asks the application itself to quit, while the signals call request() directly.
        if (QByteArray(buffer, int(n)).contains("quit"))
            QCoreApplication::quit();
    });

    const int code = app.exec();
    // Written after the event loop, so the calls made during the quit are in, and before the
    // window is destroyed, so calls from that teardown are not.
    say(u"recorder: "_s + recorder->calls.join(u", "_s));
    say(u"word: "_s + word->calls.join(u", "_s));
    // Left to the end of main, the window would outlive the flags declared after it, and a change
    // signalled during its teardown could make step use them when they are gone.
    rig.reset();
    return code;
}
