/*
 * Runs the practical exam page inside a real window with a navigator, dialog host and snack host,
 * while the recorder, starter files, upload, native window and clock are fakes. init() resets the
 * fakes and builds a new window, then open() wires a controller and hooks to them and pushes the
 * page. The tests click widgets or call the controller directly, then compare the phase, visible
 * texts and counters. Gates suspend a fake in the middle of its work so that a passing state can
 * be checked, and must be set before the step that reaches them.
 */
#include "features/practical/practical_exam_screen.h"

#include "core/navigation/dialog_host.h"
#include "core/navigation/navigator.h"
#include "core/navigation/snack_host.h"
#include "core/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/plain_label.h"
#include "data/api_exception.h"
#include "fake_clock.h"
#include "features/practical/set_details_view.h"
#include "features/practical/timer_panel.h"
#include "features/practical/window_layer.h"
#include "ui_kit.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using zp::test::findVisible;
using zp::test::textOf;

namespace {

// A signal that suspended fakes wait for. It remembers nothing: an open() that happens before the
// coroutine waits is lost, so a test first waits for the held state to show and then opens the
// gate.
class Gate final : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// Keeps the recorder's state in plain fields and logs start, stop and abort in order, so a test
// can also prove that nothing was called. Only a stop() that succeeds puts a file on disk.
class FakeRecorder final : public ScreenRecorder {
public:
    // Text here means the recorder cannot be used and why; an empty optional means it can.
    std::optional<QString> availability;
    std::optional<QString> stopError;
    Gate *stopGate = nullptr;
    bool recording = false;
    QString path;
    QStringList calls;

    QCoro::Task<std::optional<QString>> checkAvailable() override { co_return availability; }
    QCoro::Task<void> start(QString file) override
    {
        calls << u"start"_s;
        path = file;
        recording = true;
        co_return;
    }
    QCoro::Task<QString> stop() override
    {
        calls << u"stop"_s;
        // The member is cleared before the wait, so one gate holds one stop() and a later call
        // runs straight through. The local pointer stays in the coroutine frame for the wait.
        if (Gate *g = std::exchange(stopGate, nullptr))
            co_await qCoro(g, &Gate::opened);
        // Stays true while the gate is closed and turns false even when the stop then fails.
        recording = false;
        // Thrown before the file is written, so a failed stop leaves nothing to upload at this
        // path.
        if (stopError)
            throw RecorderException(*stopError);
        // QFile creates no folders, so the recording's folder has to exist before the open.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(1024, 'v'));
        // The file is a local, so it is closed and flushed before the waiting caller resumes with
        // the path.
        co_return path;
    }
    // Removes whatever lies at the path; if nothing was written yet, remove() just returns false.
    QCoro::Task<void> abort() override
    {
        calls << u"abort"_s;
        recording = false;
        QFile::remove(path);
        co_return;
    }
    bool isRecording() const override { return recording; }
};

// Starter files that arrive when the test opens the gate (or at once without one).
class FakeFiles final : public StarterFiles {
public:
    Gate *gate = nullptr;
    QString folder;
    bool fail = false;
    // Ignores the set and the progress callback. The failure flag is read after the gate, so a
    // test can show the download first and the error afterwards. The error carries the folder
    // along with its message.
    QCoro::Task<std::optional<QString>> prepare(SetDetail, std::function<void(double)>) override
    {
        if (Gate *g = std::exchange(gate, nullptr))
            co_await qCoro(g, &Gate::opened);
        if (fail)
            throw StarterFilesError(u"Could not save a.docx."_s, folder);
        co_return folder;
    }
};

// Each window change finishes at once, so the tests never wait for the window to be moved or
// resized.
class FakeExamWindow final : public ExamWindow {
public:
    QCoro::Task<> enterHud() override { co_return; }
    QCoro::Task<> placeBeside(WId) override { co_return; }
    QCoro::Task<> exitHud() override { co_return; }
};

class FakeOpener final : public PathOpener {
public:
    QCoro::Task<void> openFolder(QString) override { co_return; }
    QCoro::Task<void> openFile(QString) override { co_return; }
};

// Remembers only whether closing is held back; the other setters do nothing and the getters return
// fixed values.
class FakeLayer final : public WindowLayer {
public:
    bool preventClose = false;
    bool isMaximized() const override { return false; }
    bool isMinimized() const override { return false; }
    void unmaximize() override {}
    QRectF bounds() const override { return {}; }
    void setBounds(const QRectF &) override {}
    void setSize(const QSizeF &) override {}
    void alignTopRight() override {}
    void setMinimumSize(const QSizeF &) override {}
    void setTitleBarHidden(bool) override {}
    void setResizable(bool) override {}
    void setMinimizable(bool) override {}
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    void setAlwaysOnTop(bool) override {}
    void focus() override {}
    double devicePixelRatio() const override { return 1.0; }
    // Emits the signal whatever preventClose says and closes nothing itself, so the page's
    // reaction is all a test sees.
    void requestClose() { Q_EMIT closeRequested(); }
};

// Shared by pointer between the test and the upload callback, so a test can change the outcome
// after the page is built.
struct UploadLog {
    int calls = 0;
    QString error; // ApiException when set
    Gate *gate = nullptr;
};

// Reports 0.125 before the gate, so a held upload has a progress value to show. After the gate it
// throws if an error text is set, otherwise it returns attempt 77, the id that the track hook
// checks. The callback is taken by value because the coroutine may outlive the caller's copy.
QCoro::Task<PracticalAttempt> fakeUpload(UploadLog *log, std::function<void(double)> progress)
{
    ++log->calls;
    progress(0.125);
    if (Gate *g = std::exchange(log->gate, nullptr))
        co_await qCoro(g, &Gate::opened);
    if (!log->error.isEmpty())
        throw ApiException(log->error);
    PracticalAttempt attempt;
    attempt.id = 77;
    attempt.status = u"processing"_s;
    co_return attempt;
}

// Without an id the number is used as text, so task 2 gets the id "2". The text serves as both
// title and instructions.
SetTask task(qint64 number, const QString &category, const QString &text, double points,
             const QString &id = {})
{
    SetTask t;
    t.id = id.isEmpty() ? QString::number(number) : id;
    t.number = number;
    t.category = category;
    t.instructions = text;
    t.title = text;
    t.maxPoints = points;
    return t;
}

// The tasks are listed as 2, then 1, so code that shows them in number order has to sort. Their
// points, 10 + 10, match maxScore, and 1800 seconds is the 30:00 that the tests expect.
SetDetail sampleSet(bool withAsset = true)
{
    SetDetail set;
    set.id = 9;
    set.postName = u"Computer Operator"_s;
    set.title = u"Set 2"_s;
    set.description = u"Office tasks for the second paper."_s;
    set.timeLimitSeconds = 1800;
    set.maxScore = 20;
    set.tasks = {task(2, u"excel"_s, u"Open sales.xlsx and total column B."_s, 10),
                 task(1, u"word"_s, u"Open letter.docx and make the heading bold."_s, 10)};
    if (withAsset) {
        SetAsset letter;
        letter.id = 1;
        letter.filename = u"letter.docx"_s;
        SetAsset sales;
        sales.id = 2;
        sales.filename = u"sales.xlsx"_s;
        set.assets = {letter, sales};
    }
    return set;
}

// Wraps a plain value in a finished task, because the consent hook has to return something
// awaitable.
QCoro::Task<bool> answer(bool value)
{
    co_return value;
}

QCoro::Task<void> noPaper(QString, QString)
{
    co_return;
}

} // namespace

// The fakes are members, so they outlive every page that refers to them, and init() puts them back
// to a known state before each test.
class TestExamScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Not reset between tests: time moved forward in one test stays, so tests should count from
    // the moment the exam starts and not from a fixed time.
    zp::test::FakeClock m_clock;
    FakeRecorder m_recorder;
    FakeFiles m_files;
    UploadLog m_upload;
    FakeLayer m_layer;
    std::unique_ptr<QWidget> m_window;
    Navigator *m_nav = nullptr;
    bool m_consent = true;
    int m_consentAsked = 0;
    int m_tracked = 0;
    int m_screensMade = 0;

    // Collaborators owned by the test; the page owns only the controller.
    ExamParts parts(const SetDetail &set)
    {
        ExamParts p;
        // The callback holds the log's address, which stays valid because init() assigns into the
        // same object and does not replace it.
        UploadLog *log = &m_upload;
        const QString recordings = m_dir.filePath(u"recordings"_s);
        p.controller = std::make_unique<ExamController>(
            [log](qint64, qint64, QString, std::function<void(double)> progress) {
                return fakeUpload(log, std::move(progress));
            },
            set, m_recorder, m_files, m_examWindow, m_opener, [recordings] { return recordings; },
            m_clock);
        return p;
    }

    // Pushes a page for the set and returns a plain pointer that does not own it. The pointer must
    // not be used once the page has been replaced; finishEarlyHandsOffOnce uses a QPointer to
    // watch for that.
    PracticalExamScreen *open(const SetDetail &set)
    {
        ExamScreenHooks hooks;
        hooks.window = &m_layer;
        // Counts the questions and answers with m_consent as it is when asked, so a test can set
        // it before the click.
        hooks.consent = [this] {
            ++m_consentAsked;
            return answer(m_consent);
        };
        hooks.showPaper = noPaper;
        hooks.track = [this](const PracticalAttempt &a, const QString &title) {
            // Counted before the compares, because a failing QCOMPARE returns from this lambda and
            // not from the test that is running.
            ++m_tracked;
            QCOMPARE(a.id, 77);
            QCOMPARE(title, u"Set 2"_s);
        };
        // Packs the arguments into one label, such as "attempt 77 Set 2 1800", so a single text
        // compare checks all three. The limit is dereferenced, so the page has to pass one.
        hooks.attemptScreen = [this](qint64 id, QString title, std::optional<qint64> limit) {
            ++m_screensMade;
            auto *page =
                new QLabel(QStringLiteral("attempt %1 %2 %3").arg(id).arg(title).arg(*limit));
            page->setObjectName(u"next-page"_s);
            return page;
        };
        auto *screen = new PracticalExamScreen(parts(set), std::move(hooks));
        // A QCoro task starts when it is called, so the push runs on without being awaited.
        // Callers wait for a widget or a state instead.
        QCoro::Task<QVariant> pushed = m_nav->push(screen);
        Q_UNUSED(pushed);
        return screen;
    }

    // After the page fade, so the grab shows the page itself.
    bool shot(const QString &name)
    {
        return zp::test::waitUntil([this] { return !m_nav->isAnimating(); }) &&
               !zp::test::saveScreenshot(m_window.get(), name).isEmpty();
    }

    // Waits up to 5 seconds because the dialog opens some time after the action that asks for it.
    // Returns false if the button never shows, so the caller's QVERIFY fails there.
    bool answerDialog(const QString &button)
    {
        if (!zp::test::waitForVisible(button, 5000, m_window.get()))
            return false;
        return zp::test::click(button, m_window.get());
    }

    FakeExamWindow m_examWindow;
    FakeOpener m_opener;

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        // Turns any Qt warning into a failure. The setting lasts for one test function only, so it
        // is made here and not in initTestCase().
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        m_recorder = FakeRecorder{};
        // Gates are locals of the test that set them. If a test ended before its gate was used,
        // this pointer would still refer to the destroyed object.
        m_files.gate = nullptr;
        m_files.fail = false;
        m_files.folder = m_dir.filePath(u"Desktop/Set 2"_s);
        QDir().mkpath(m_files.folder);
        m_upload = UploadLog{};
        m_layer.preventClose = false;
        m_consent = true;
        m_consentAsked = m_tracked = m_screensMade = 0;
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_nav = new Navigator(m_window.get());
        layout->addWidget(m_nav);
        // Both hosts belong to the window through their parent; tests reach the dialog host with
        // DialogHost::of().
        new DialogHost(m_window.get());
        new SnackHost(m_window.get(), m_clock);
        // A page below the exam gives pop() somewhere to go, so a refused pop shows the exam's own
        // guard and not an empty stack.
        auto *root = new QLabel(u"root"_s);
        QCoro::Task<QVariant> pushed = m_nav->push(root);
        Q_UNUSED(pushed);
        m_window->resize(1000, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Destroys the page and its controller while all the fakes still live. m_examWindow and
    // m_opener are declared after m_window, so at destruction of the test object they would go
    // first.
    void cleanup() { m_window.reset(); }

    // The first row shows the fixed order of known categories, with access last and under its raw
    // name. In the second row the two zeta tasks share one group, and interview has a label of its
    // own yet follows zeta, which appears before it.
    void groups_data()
    {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("known first, others by appearance")
            << QStringList{u"windows"_s, u"access"_s, u"word"_s, u"excel"_s}
            << QStringList{u"MS Word"_s, u"MS Excel"_s, u"Windows & Browser"_s, u"access"_s};
        QTest::newRow("others keep their order")
            << QStringList{u"zeta"_s, u"interview"_s, u"powerpoint"_s, u"zeta"_s}
            << QStringList{u"MS PowerPoint"_s, u"zeta"_s, u"Interview Skills"_s};
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }
    void groups()
    {
        QFETCH(QStringList, categories);
        QFETCH(QStringList, labels);
        QList<SetTask> tasks;
        // Numbers count down so that the input is in reverse order. With four tasks the two zeta
        // entries get 4 and 1 and have to come out as 1, 4.
        qint64 n = qint64(categories.size());
        for (const QString &c : categories)
            tasks << task(n--, c, u"x"_s, 1);
        QStringList got;
        for (const auto &[category, group] : groupTasks(tasks)) {
            got << categoryLabel(category);
            // Compares neighbours, so a group of one passes without a check.
            for (qsizetype i = 1; i < group.size(); ++i)
                QVERIFY(group[i - 1].number < group[i].number);
        }
        QCOMPARE(got, labels);
    }

    // Pins both sides of each limit: 121 is normal, 120 and 31 are amber, 30 is red. The share is
    // the used part, so 121 left of 242 gives 0.5 and 31 left of 31 gives 0. A limit of 0 must not
    // divide and counts as fully used; 500 left of 100 would give -4 and is held at 0.
    void timeColours_data()
    {
        QTest::addColumn<int>("remaining");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<double>("share");
        // Each value must have exactly its column's type, hence the qint64 casts.
        QTest::newRow("121 s normal") << 121 << qint64(242) << Palette::bright << 0.5;
        QTest::newRow("120 s amber") << 120 << qint64(240) << Palette::amber << 0.5;
        QTest::newRow("45 s amber") << 45 << qint64(90) << Palette::amber << 0.5;
        QTest::newRow("31 s amber") << 31 << qint64(31) << Palette::amber << 0.0;
        QTest::newRow("30 s red") << 30 << qint64(60) << Palette::red << 0.5;
        QTest::newRow("limit 0: full bar") << 0 << qint64(0) << Palette::red << 1.0;
        QTest::newRow("more left than the limit") << 500 << qint64(100) << Palette::bright << 0.0;
    }
    void timeColours()
    {
        QFETCH(int, remaining);
        QFETCH(qint64, limit);
        QFETCH(QColor, colour);
        QFETCH(double, share);
        QCOMPARE(remainingTimeColour(remaining), colour);
        QCOMPARE(timeUsedShare(remaining, limit), share);
    }

    // 0.125 has an exact binary form, so 12.5 is a true tie and shows that halves round up. The
    // others, 0.4 and 99.6, reach 0% and 100% by plain rounding.
    void percents_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.004") << 0.004 << u"0%"_s;
        QTest::newRow("0.125 rounds up") << 0.125 << u"13%"_s;
        QTest::newRow("0.996") << 0.996 << u"100%"_s;
    }
    void percents()
    {
        QFETCH(double, share);
        QFETCH(QString, text);
        QCOMPARE(PracticalExamScreen::percentText(share), text);
    }

    // Both rows expect 20 points although the single task is worth 10: the total comes from the
    // set's maxScore and not from its tasks.
    void detailsCounts_data()
    {
        QTest::addColumn<bool>("oneOfEach");
        QTest::addColumn<QStringList>("facts");
        QTest::addColumn<QString>("summary");
        QTest::newRow("one task, one file")
            << true
            << QStringList{u"1 task"_s, u"20 points"_s, u"30:00 time limit"_s, u"1 starter file"_s}
            << u"1 tasks · 20 points"_s;
        QTest::newRow("two tasks, two files")
            << false
            << QStringList{u"2 tasks"_s, u"20 points"_s, u"30:00 time limit"_s,
                           u"2 starter files"_s}
            << u"2 tasks · 20 points"_s;
    }
    void detailsCounts()
    {
        QFETCH(bool, oneOfEach);
        QFETCH(QStringList, facts);
        QFETCH(QString, summary);
        SetDetail set = sampleSet();
        // The list starts with the excel task, so this leaves the word task and letter.docx, which
        // belong together.
        if (oneOfEach) {
            set.tasks.removeFirst();
            set.assets.removeLast();
        }
        open(set);
        QVERIFY(zp::test::waitForVisible(u"set-details"_s, 5000, m_window.get()));
        QStringList got;
        // Compared in the order findChildren returns them, so moving a fact in the view changes
        // the result too.
        for (auto *l :
             m_window->findChild<QWidget *>(u"facts"_s)->findChildren<PlainLabel *>(u"fact-text"_s))
            got << l->text();
        QCOMPARE(got, facts);
        QCOMPARE(textOf(u"tasks-summary"_s, m_window.get()), summary);
    }

    // The section adds up its own tasks, 2.5 + 2.5 = 5, while maxScore is still 20. Whole sums
    // show no decimals, but a single 2.5 keeps its fraction.
    void sectionPoints()
    {
        SetDetail set = sampleSet(false);
        set.tasks = {task(1, u"word"_s, u"a"_s, 2.5), task(2, u"word"_s, u"b"_s, 2.5)};
        open(set);
        QVERIFY(zp::test::waitForVisible(u"set-details"_s, 5000, m_window.get()));
        QCOMPARE(textOf(u"section-summary"_s, m_window.get()), u"2 tasks · 5 pts"_s);
        const auto rows = m_window->findChildren<PlainLabel *>(u"task-points"_s);
        // Also guards the index below, since a failed QCOMPARE leaves the function.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->text(), u"2.5 pts"_s);
        // No assets: the card says so and the bar waits for nothing.
        QVERIFY(findVisible(u"files-none"_s, m_window.get()));
        QVERIFY(findVisible(u"set-description"_s, m_window.get()));
        QVERIFY(zp::test::findVisibleAs<AppButton>(u"start-exam"_s, m_window.get())->hasAction());
    }

    // Has two obstacles at once, a held download and a missing recorder. Once the files arrive the
    // button must still have no action, because the recorder's problem remains.
    void waitsForFilesAndRecorder()
    {
        Gate gate;
        m_files.gate = &gate;
        m_recorder.availability = u"The screen recorder (ffmpeg) was not found."_s;
        open(sampleSet());
        QVERIFY(zp::test::waitForVisible(u"files-downloading"_s, 5000, m_window.get()));
        QVERIFY(shot(u"set_details_downloading"_s));
        // The recorder's problem comes first.
        QTRY_COMPARE(textOf(u"start-waiting"_s, m_window.get()),
                     u"Fix the problem above to start."_s);
        QCOMPARE(textOf(u"problem-text"_s, m_window.get()),
                 u"The screen recorder (ffmpeg) was not found."_s);
        gate.open();
        QVERIFY(zp::test::waitForVisible(u"files-ready"_s, 5000, m_window.get()));
        QVERIFY(!zp::test::findVisibleAs<AppButton>(u"start-exam"_s, m_window.get())->hasAction());
    }

    // Follows the waiting text from downloading to failed and then through a retry. The failure is
    // set from the start but shows only after the gate opens.
    void waitingTexts()
    {
        Gate gate;
        m_files.gate = &gate;
        m_files.fail = true;
        open(sampleSet());
        QTRY_COMPARE(textOf(u"start-waiting"_s, m_window.get()),
                     u"Downloading the starter files…"_s);
        QVERIFY(!zp::test::findVisibleAs<AppButton>(u"start-exam"_s, m_window.get())->hasAction());
        gate.open();
        QTRY_COMPARE(textOf(u"start-waiting"_s, m_window.get()),
                     u"The starter files are needed before you can start."_s);
        QVERIFY(zp::test::waitForVisible(u"files-retry"_s, 5000, m_window.get()));
        // The first prepare() already took the gate, so the retry finishes without waiting.
        m_files.fail = false;
        QVERIFY(zp::test::click(u"files-retry"_s, m_window.get()));
        QVERIFY(zp::test::waitForVisible(u"files-ready"_s, 5000, m_window.get()));
        QTRY_VERIFY(
            zp::test::findVisibleAs<AppButton>(u"start-exam"_s, m_window.get())->hasAction());
        QVERIFY(shot(u"set_details"_s));
    }

    void declinedConsentRecordsNothing()
    {
        m_consent = false;
        PracticalExamScreen *screen = open(sampleSet());
        QVERIFY(zp::test::waitForVisible(u"files-ready"_s, 5000, m_window.get()));
        QVERIFY(zp::test::click(u"start-exam"_s, m_window.get()));
        QTRY_COMPARE(m_consentAsked, 1);
        // Gives a recording started by mistake the chance to show up before the checks that
        // nothing happened.
        QCoreApplication::processEvents();
        QCOMPARE(screen->controller().phase(), ExamPhase::ready);
        QVERIFY(m_recorder.calls.isEmpty());
        QTRY_VERIFY(
            zp::test::findVisibleAs<AppButton>(u"start-exam"_s, m_window.get())->hasAction());
    }

    void recordingPanelAndGuards()
    {
        PracticalExamScreen *screen = open(sampleSet());
        QVERIFY(zp::test::waitForVisible(u"files-ready"_s, 5000, m_window.get()));
        QVERIFY(zp::test::click(u"start-exam"_s, m_window.get()));
        QVERIFY(zp::test::waitForVisible(u"timer-panel"_s, 5000, m_window.get()));
        QVERIFY(!screen->canPop());
        QVERIFY(!m_nav->pop());
        auto *panel = zp::test::findVisibleAs<TimerPanel>(u"timer-panel"_s, m_window.get());
        QCOMPARE(panel->timeText(), u"30:00"_s);
        QVERIFY(findVisible(u"open-file-1-letter.docx"_s, m_window.get()));
        QVERIFY(findVisible(u"open-file-2-sales.xlsx"_s, m_window.get()));
        QCOMPARE(textOf(u"open-file-1-letter.docx"_s, m_window.get()), u"Open letter.docx"_s);
        QVERIFY(findVisible(u"open-exam-folder"_s, m_window.get()));
        QVERIFY(findVisible(u"exam-task-list"_s, m_window.get()));
        // Moves 1755 seconds of the 1800, which leaves 45: inside the amber range of 31 to 120.
        m_clock.advance(std::chrono::seconds(1800 - 45));
        QCOMPARE(panel->timeText(), u"00:45"_s);
        QCOMPARE(panel->timeColour(), Palette::amber);
        QCOMPARE(panel->barColour(), Palette::amber);
        m_window->resize(380, 900);
        QVERIFY(shot(u"timer_panel"_s));

        // Close: "Keep going" leaves the recording running.
        m_layer.requestClose();
        QVERIFY(answerDialog(u"question-no"_s));
        // Lets the answer reach the page first, otherwise the phase would be compared before "no"
        // could have any effect.
        QCoreApplication::processEvents();
        QCOMPARE(screen->controller().phase(), ExamPhase::recording);
        // Close again: "Abort exam" brings the details back with the full time.
        m_layer.requestClose();
        m_layer.requestClose(); // a second click while asking opens nothing more
        QVERIFY(answerDialog(u"question-yes"_s));
        QVERIFY(zp::test::waitForVisible(u"set-details"_s, 5000, m_window.get()));
        QCOMPARE(screen->controller().remainingSeconds(), 1800);
        QVERIFY(m_recorder.calls.contains(u"abort"_s));
        QVERIFY(screen->canPop());
        // An aborted exam hands over no attempt.
        QCOMPARE(m_tracked, 0);
    }

    void finishEarlyHandsOffOnce()
    {
        Gate uploadGate;
        m_upload.gate = &uploadGate;
        PracticalExamScreen *screen = open(sampleSet());
        // Turns null when the page is destroyed, which a plain pointer could not show.
        QPointer<PracticalExamScreen> alive(screen);
        QVERIFY(zp::test::waitForVisible(u"files-ready"_s, 5000, m_window.get()));
        QVERIFY(zp::test::click(u"start-exam"_s, m_window.get()));
        QVERIFY(zp::test::waitForVisible(u"finish-early"_s, 5000, m_window.get()));
        // Dismissing the question counts as no.
        QVERIFY(zp::test::click(u"finish-early"_s, m_window.get()));
        // The question opens after the click, so it has to be there before closeTop() can dismiss
        // it without an answer.
        QTRY_VERIFY(DialogHost::of(m_window.get())->count() == 1);
        DialogHost::of(m_window.get())->closeTop();
        QCoreApplication::processEvents();
        QCOMPARE(screen->controller().phase(), ExamPhase::recording);

        QVERIFY(zp::test::click(u"finish-early"_s, m_window.get()));
        QVERIFY(answerDialog(u"question-yes"_s));
        QTRY_COMPARE(screen->controller().phase(), ExamPhase::uploading);
        QVERIFY(!screen->canPop());
        // The fake reported 0.125 before stopping at its gate, which percentText() rounds to 13%.
        QTRY_COMPARE(textOf(u"busy-detail"_s, m_window.get()), u"13%"_s);
        QCOMPARE(textOf(u"busy-title"_s, m_window.get()), u"Uploading your recording…"_s);
        QVERIFY(m_layer.preventClose); // the upload holds the window's close
        m_layer.requestClose();
        QVERIFY(answerDialog(u"question-no"_s)); // "Stay"
        QVERIFY(m_window->isVisible());

        uploadGate.open();
        QVERIFY(zp::test::waitForVisible(u"next-page"_s, 5000, m_window.get()));
        QCOMPARE(textOf(u"next-page"_s, m_window.get()), u"attempt 77 Set 2 1800"_s);
        QCOMPARE(m_tracked, 1);
        QCOMPARE(m_screensMade, 1);
        QTRY_VERIFY(!alive); // replaced, so gone
        QVERIFY(!m_layer.preventClose);
    }

    // Sends the controller's change signal again after the hand-off; a page that reacted to the
    // finished state each time would track the attempt twice.
    void repeatedNotificationsHandOffOnce()
    {
        PracticalExamScreen *screen = open(sampleSet(false));
        QVERIFY(zp::test::waitForVisible(u"set-details"_s, 5000, m_window.get()));
        QTRY_VERIFY(screen->controller().canStart());
        // Calling the controller directly skips the consent question, which is a hook of the page
        // and not of the controller.
        QCoro::Task<void> started = screen->controller().start();
        Q_UNUSED(started);
        QTRY_COMPARE(screen->controller().phase(), ExamPhase::recording);
        QCoro::Task<void> finished = screen->controller().finishEarly();
        Q_UNUSED(finished);
        QTRY_COMPARE(m_tracked, 1);
        Q_EMIT screen->controller().changed();
        Q_EMIT screen->controller().changed();
        // Compared without waiting, so a second hand-off made while the signal is being handled is
        // caught.
        QCOMPARE(m_tracked, 1);
        QCOMPARE(m_screensMade, 1);
    }

    // After a failed upload the page may be left, but the window's close is still held back as
    // long as the recording exists.
    void failedUploadKeepsRecording()
    {
        m_upload.error = u"Server is busy."_s;
        PracticalExamScreen *screen = open(sampleSet(false));
        QTRY_VERIFY(screen->controller().canStart());
        QCoro::Task<void> started = screen->controller().start();
        Q_UNUSED(started);
        QTRY_COMPARE(screen->controller().phase(), ExamPhase::recording);
        QCoro::Task<void> finished = screen->controller().finishEarly();
        Q_UNUSED(finished);
        QVERIFY(zp::test::waitForVisible(u"exam-failed"_s, 5000, m_window.get()));
        QCOMPARE(textOf(u"exam-failure"_s, m_window.get()), u"Server is busy."_s);
        QVERIFY(findVisible(u"exam-send-again"_s, m_window.get()));
        QVERIFY(screen->canPop());
        QVERIFY(m_layer.preventClose);
        QVERIFY(shot(u"exam_failed"_s));

        // The recording disappears: the view says so and offers no "Send again".
        QFile::remove(*screen->controller().recordingFile());
        m_upload.error.clear();
        Q_EMIT screen->controller().changed();
        QTRY_VERIFY(!findVisible(u"exam-send-again"_s, m_window.get()));
        QVERIFY(!m_layer.preventClose);
    }

    // The gate inside stop() keeps the controller in the finishing phase, before any upload, so
    // the saving text and its close question can be checked.
    void closeWhileSavingAsksFirst()
    {
        Gate stopGate;
        m_recorder.stopGate = &stopGate;
        PracticalExamScreen *screen = open(sampleSet(false));
        QTRY_VERIFY(screen->controller().canStart());
        QCoro::Task<void> started = screen->controller().start();
        Q_UNUSED(started);
        QTRY_COMPARE(screen->controller().phase(), ExamPhase::recording);
        QCoro::Task<void> finished = screen->controller().finishEarly();
        Q_UNUSED(finished);
        QTRY_COMPARE(screen->controller().phase(), ExamPhase::finishing);
        QVERIFY(zp::test::waitForVisible(u"busy-title"_s, 5000, m_window.get()));
        QCOMPARE(textOf(u"busy-title"_s, m_window.get()), u"Saving your recording…"_s);
        QVERIFY(!screen->canPop());
        m_layer.requestClose();
        QVERIFY(answerDialog(u"question-no"_s));
        QVERIFY(m_window->isVisible());
        // Lets the stop, the upload and the hand-off run to their end before the local gate is
        // destroyed.
        stopGate.open();
        QTRY_COMPARE(m_tracked, 1);
    }

    // The error comes before the fake writes its file, so there is no recording and the failure
    // view must offer only the way back.
    void failedStopOffersNoResend()
    {
        m_recorder.stopError = u"ffmpeg did not finish the file."_s;
        PracticalExamScreen *screen = open(sampleSet(false));
        QTRY_VERIFY(screen->controller().canStart());
        QCoro::Task<void> started = screen->controller().start();
        Q_UNUSED(started);
        QTRY_COMPARE(screen->controller().phase(), ExamPhase::recording);
        QCoro::Task<void> finished = screen->controller().finishEarly();
        Q_UNUSED(finished);
        QVERIFY(zp::test::waitForVisible(u"exam-failed"_s, 5000, m_window.get()));
        QVERIFY(!findVisible(u"exam-send-again"_s, m_window.get()));
        QVERIFY(zp::test::click(u"exam-failed-back"_s, m_window.get()));
        QTRY_VERIFY(!findVisible(u"exam-failed"_s, m_window.get()));
    }
};

// Creates the QApplication and runs the private slots as tests. The moc file has to be included
// after it because the Q_OBJECT classes are declared in this source file and not in a header.
QTEST_MAIN(TestExamScreen)
#include "test_exam_screen.moc"
