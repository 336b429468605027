/*
 * Runs the practical exam page in a real window and checks what a candidate sees and can press,
 * from the set's details through recording and upload to the hand-off to the attempt page. init()
 * makes new fakes, then a window whose provider container gets them through overrides(); open()
 * pushes the page onto its navigator. The tests click widgets by object name, advance m_clock, and
 * hold or fail steps with gates and scripted server answers. Page and controller work
 * asynchronously, so most checks wait for a state before they read it. The fakes must be in place
 * before the window is built, because the overrides copy their pointers.
 */
#include "features/practical/practical_exam_screen.h"

#include "api_fixture.h"
#include "app/screen_wiring.h"
#include "core/async.h"
#include "data/attempt_tracker.h"
#include "data/providers.h"
#include "fake_clock.h"
#include "fake_exam_window.h"
#include "fake_opener.h"
#include "fake_recorder.h"
#include "fake_starter_files.h"
#include "fake_xdg_open.h"
#include "features/consent/recording_consent.h"
#include "features/practical/attempt_screen.h"
#include "features/practical/exam_providers.h"
#include "features/practical/set_details_view.h"
#include "features/practical/timer_panel.h"
#include "idle.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/plain_label.h"
#include "navigator_window.h"
#include "recording_printer.h"
#include "services/paper_printer_provider.h"
#include "services/path_opener_provider.h"
#include "services/screen_recorder_provider.h"
#include "services/system_opener.h"
#include "state/container.h"
#include "ui_kit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using zp::test::FakeExamWindow;
using zp::test::FakeOpener;
using zp::test::FakeRecorder;
using zp::test::FakeStarterFiles;
using zp::test::FakeWindowLayer;
using zp::test::findVisible;
using zp::test::Gate;
using zp::test::RecordingPrinter;
using zp::test::textOf;

Q_LOGGING_CATEGORY(lcTest, "zp.test")

namespace {

// The tracker keeps it and the attempt page opens without asking the backend: its marking is
// over.
PracticalAttempt acceptedAttempt()
{
    PracticalAttempt attempt;
    attempt.id = 77;
    attempt.status = u"completed"_s;
    attempt.score = 15;
    attempt.maxScore = 20;
    return attempt;
}

// Answers for the attempt fetch whatever id is asked for, and ends without waiting, so the attempt
// page causes no request.
QCoro::Task<PracticalAttempt> noFetch(zp::Ref, qint64)
{
    co_return acceptedAttempt();
}

// Title and instructions get the same text. Without an id the number serves as one, so two tasks
// with the same number would share it.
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

SetDetail sampleSet(bool withAsset = true)
{
    SetDetail set;
    set.id = 9;
    set.postName = u"Computer Operator"_s;
    set.title = u"Set 2"_s;
    set.description = u"Office tasks for the second paper."_s;
    set.timeLimitSeconds = 1800;
    set.maxScore = 20;
    // Listed against the paper's order, with task 2 first, so the page cannot pass by showing them
    // as they come. Both are worth 10 points, which adds up to the maximum of 20.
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

// Lets a task run on without waiting for it here; a failure shows as a warning, which fails.
void go(QCoro::Task<void> task)
{
    zp::startDetached(std::move(task), lcTest(), "a step of the test");
}

} // namespace

// The fakes are held by shared pointers because the providers hand them out that way: a test keeps
// its own pointer to script and read the same object the page uses.
class TestExamScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The providers and the snack host get its plain address, so it has to outlive m_rig, and
    // being declared earlier it does. It is not reset between tests; the tests rely on time
    // passed, not on the time of day.
    zp::test::FakeClock m_clock;
    std::shared_ptr<FakeRecorder> m_recorder;
    std::shared_ptr<FakeStarterFiles> m_files;
    std::shared_ptr<FakeWindowLayer> m_layer;
    std::shared_ptr<FakeExamWindow> m_examWindow;
    std::shared_ptr<FakeOpener> m_opener;
    std::shared_ptr<RecordingPrinter> m_printer;
    // The backend the recordings go to: it accepts each one, unless a test scripts otherwise.
    dev::DevServer m_server;
    std::unique_ptr<zp::test::NavigatorWindow> m_rig;
    // Points into m_rig, so it is valid from init() until cleanup() drops the window.
    Navigator *m_nav = nullptr;
    bool m_consent = true;
    bool m_desktopOpener = false; // the desktop's own opener in place of the fake

    // Every collaborator of the page through the providers it reads, as the program wires them.
    std::vector<zp::Override> overrides()
    {
        using zp::Ref;
        // The pointers and m_desktopOpener are read now, while the list is built; changing them
        // later has no effect on a window that exists. m_consent is different: its lambda reads
        // the member when the provider is evaluated, so a test can still change it before the page
        // asks.
        std::vector<zp::Override> wired{
            clockProvider.overrideWithValue(&m_clock),
            screenRecorderFactoryProvider.overrideWithValue(
                [recorder = m_recorder]() -> std::shared_ptr<ScreenRecorder> { return recorder; }),
            starterFilesProvider.overrideWithValue(std::shared_ptr<StarterFiles>(m_files)),
            windowLayerProvider.overrideWithValue(
                [layer = m_layer](QWidget *) -> std::shared_ptr<WindowLayer> { return layer; }),
            examWindowProvider.overrideWithValue(
                [exam = m_examWindow](WindowLayer &, QWidget *) -> std::shared_ptr<ExamWindow> {
                    return exam;
                }),
            pathOpenerProvider.overrideWithValue(
                m_desktopOpener
                    ? std::shared_ptr<PathOpener>(std::make_shared<SystemPathOpener>(
                          systemProcessLauncher(), [this] { return QStringList{m_dir.path()}; }))
                    : std::shared_ptr<PathOpener>(m_opener)),
            paperPrinterProvider.overrideWithValue(std::shared_ptr<PaperPrinter>(m_printer)),
            appConfigProvider.overrideWithValue(zp::test::configFor(m_server.url())),
            recordingsFolderProvider.overrideWithValue(m_dir.filePath(u"recordings"_s)),
            consentGivenProvider.overrideWith([this](Ref &) { return m_consent; }),
            // Signed in for the tracker, without a session read from this computer.
            tokenProvider.overrideWithValue(std::optional<QString>(u"token-1"_s)),
            attemptProvider.overrideWith(&noFetch),
        };
        // The consent is asked through the program's wiring.
        for (zp::Override &o : screenOverrides())
            wired.push_back(std::move(o));
        return wired;
    }

    // Showing the page is started and not awaited, so a test must wait for a widget before it
    // clicks. The pointer returned stops being valid when the navigator replaces the page, as it
    // does after an accepted upload.
    PracticalExamScreen *open(const SetDetail &set)
    {
        auto *screen = makePracticalExamScreen(m_rig->window.get(), set);
        zp::startDetached(m_nav->push(screen), lcTest(), "showing the exam page");
        return screen;
    }

    // The attempts the page handed to the tracker.
    [[nodiscard]] qsizetype tracked() const
    {
        return m_rig->container->read(attemptTrackerProvider).entries().size();
    }

    // After the page fade, so the grab shows the page itself.
    bool shot(const QString &name)
    {
        return zp::test::waitUntil([this] { return !m_nav->isAnimating(); }) &&
               !zp::test::saveScreenshot(m_rig->window.get(), name).isEmpty();
    }

    bool answerDialog(const QString &button)
    {
        // The dialog opens some time after the click that asks for it. False means it did not
        // appear within 5 s; callers wrap this in QVERIFY so that the test stops there.
        if (!zp::test::waitForVisible(button, 5000, m_rig->window.get()))
            return false;
        return zp::test::click(button, m_rig->window.get());
    }

    // The next recording sent waits for its answer until release(tag).
    void holdNextUpload(const QString &tag)
    {
        // A scripted answer goes ahead of the standing route set in initTestCase(). With the tag
        // set, the server has the whole request but keeps the answer back, which freezes the page
        // in its uploading phase.
        dev::Response answer = dev::Response::json(zp::test::attemptJson(77, "completed"));
        answer.holdTag = tag;
        m_server.script("POST", u"/evaluate-practical"_s, answer);
    }
    // The next recording sent fails with this status and detail.
    void failNextUpload(int status, const QString &detail)
    {
        m_server.script("POST", u"/evaluate-practical"_s, dev::Response::error(status, detail));
    }

private Q_SLOTS:
    void initTestCase()
    {
        applyTheme(*qApp);
        QVERIFY(m_server.listen());
        // The standing answer: an attempt already marked as completed, so that nothing further has
        // to be asked about it.
        m_server.on("POST", u"/evaluate-practical"_s, [](const dev::Request &) {
            return dev::Response::json(zp::test::attemptJson(77, "completed"));
        });
    }
    void init()
    {
        // Lasts for one test function, so it is set here and not in initTestCase(). A coroutine
        // started by go() that fails logs a warning and thereby fails the test.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        // The fakes come first: overrides() copies these pointers when the window is built below,
        // and a fake replaced afterwards would not reach the page.
        m_recorder = std::make_shared<FakeRecorder>();
        m_files = std::make_shared<FakeStarterFiles>();
        m_files->folder = m_dir.filePath(u"Desktop/Set 2"_s);
        QDir().mkpath(m_files->folder);
        m_layer = std::make_shared<FakeWindowLayer>();
        m_examWindow = std::make_shared<FakeExamWindow>();
        m_opener = std::make_shared<FakeOpener>();
        m_printer = std::make_shared<RecordingPrinter>();
        // Removes answers that an earlier test scripted but did not use up, for instance because
        // it stopped halfway.
        m_server.clearScripts();
        m_consent = true;
        m_rig = std::make_unique<zp::test::NavigatorWindow>(
            overrides(), zp::test::NavigatorHosts{
                             .snackClock = &m_clock, .dialogs = true, .homeText = u"root"_s});
        m_nav = m_rig->nav;
        m_rig->window->resize(1000, 900);
        m_rig->window->show();
        // Widgets are looked up by whether they are visible, which needs the window to be on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_rig->window.get()));
    }
    void cleanup()
    {
        // Takes the page down while the fakes it uses are still the current ones; the next init()
        // replaces them.
        m_rig.reset();
        // Reset here and not in init(), because startersThatDoNotOpenAreTold() sets the flag
        // between the two calls and init() would undo it.
        m_desktopOpener = false;
    }

    // The desktop's own opener, whose xdg-open finds no program (it exits 4): the files card's
    // folder and the panel's starter file say that they did not open.
    void startersThatDoNotOpenAreTold()
    {
        // QtTest has already called init() with the fake opener. The opener is chosen as the
        // window is built, so the window has to be built again once the flag is set.
        cleanup();
        m_desktopOpener = true;
        init();
        // Stays in place until the test returns, so it covers both clicks below.
        const zp::test::FakeXdgOpen fake(4);
        // Puts a real, empty file where the page expects the starter file, so that the failure
        // comes from xdg-open and not from a missing file.
        QFile letter(QDir(m_files->folder).filePath(u"letter.docx"_s));
        QVERIFY(letter.open(QIODevice::WriteOnly));
        letter.close();
        open(sampleSet());
        SnackHost *snacks = SnackHost::of(m_rig->window.get());
        QVERIFY(zp::test::waitForVisible(u"files-ready"_s, 5000, m_rig->window.get()));
        QVERIFY(zp::test::click(u"files-open-folder"_s, m_rig->window.get()));
        QTRY_VERIFY(snacks->isShowing());
        QCOMPARE(snacks->currentText(),
                 u"The folder "_s + m_files->folder + u" could not be opened."_s);
        // Clears the first message, or the next isShowing() would be true at once and the old text
        // would be compared.
        snacks->hideCurrent();
        QVERIFY(zp::test::click(u"start-exam"_s, m_rig->window.get()));
        QVERIFY(zp::test::waitForVisible(u"timer-panel"_s, 5000, m_rig->window.get()));
        QVERIFY(zp::test::click(u"open-file-1-letter.docx"_s, m_rig->window.get()));
        QTRY_VERIFY(snacks->isShowing());
        QCOMPARE(snacks->currentText(), u"The file letter.docx could not be opened."_s);
        // One run for the folder and one for the file: both messages follow a real attempt to open
        // something.
        QCOMPARE(fake.runs().size(), 2);
    }

    void groups_data()
    {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("labels");
        // Word, Excel and Windows have fixed places, so they move ahead whatever their order in
        // the list; access has none and comes last, under its raw name.
        QTest::newRow("known first, others by appearance")
            << QStringList{u"windows"_s, u"access"_s, u"word"_s, u"excel"_s}
            << QStringList{u"MS Word"_s, u"MS Excel"_s, u"Windows & Browser"_s, u"access"_s};
        // PowerPoint has a fixed place and comes first. zeta and interview keep the order of their
        // first appearance, although interview has a label of its own, and the second zeta joins
        // the first one's group.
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
        // Numbers run down from the list's length, so tasks arrive in the wrong order. In the
        // second row the zeta tasks get 4 and 1, and their group must hold them as 1, 4.
        qint64 n = qint64(categories.size());
        for (const QString &c : categories)
            tasks << task(n--, c, u"x"_s, 1);
        QStringList got;
        for (const auto &[category, group] : groupTasks(tasks)) {
            got << categoryLabel(category);
            // Compares each task with the one before it, starting at the second, so a group of one
            // passes without a check.
            for (qsizetype i = 1; i < group.size(); ++i)
                QVERIFY(group[i - 1].number < group[i].number);
        }
        QCOMPARE(got, labels);
    }

    void timeColours_data()
    {
        QTest::addColumn<int>("remaining");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<double>("share");
        // The colour depends on the seconds left alone: above 120 bright, from 120 down to 31
        // amber, from 30 down red. The share is the part already used: 121 left of 242 gives 1 -
        // 121/242 = 0.5.
        QTest::newRow("121 s normal") << 121 << qint64(242) << Palette::bright << 0.5;
        QTest::newRow("120 s amber") << 120 << qint64(240) << Palette::amber << 0.5;
        QTest::newRow("45 s amber") << 45 << qint64(90) << Palette::amber << 0.5;
        QTest::newRow("31 s amber") << 31 << qint64(31) << Palette::amber << 0.0;
        QTest::newRow("30 s red") << 30 << qint64(60) << Palette::red << 0.5;
        // With a limit of 0 there is nothing to divide by, so the bar counts as full.
        QTest::newRow("limit 0: full bar") << 0 << qint64(0) << Palette::red << 1.0;
        // 500 left of 100 would work out as 1 - 5 = -4; the share is held at 0 instead.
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

    void percents_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.004") << 0.004 << u"0%"_s;
        // 0.125 is exact in binary, so this is a true half: 12.5 must become 13, where rounding
        // halves to the even number would give 12.
        QTest::newRow("0.125 rounds up") << 0.125 << u"13%"_s;
        QTest::newRow("0.996") << 0.996 << u"100%"_s;
    }
    void percents()
    {
        QFETCH(double, share);
        QFETCH(QString, text);
        QCOMPARE(PracticalExamScreen::percentText(share), text);
    }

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
        // Leaves the Word task and letter.docx. The facts still say 20 points although the one
        // task left is worth 10, because the total comes from the set's maxScore and not from
        // adding up the tasks.
        if (oneOfEach) {
            set.tasks.removeFirst();
            set.assets.removeLast();
        }
        open(set);
        QVERIFY(zp::test::waitForVisible(u"set-details"_s, 5000, m_rig->window.get()));
        QStringList got;
        // The labels come back in the order they were added under the facts widget, so this checks
        // their order as well as their texts.
        for (auto *l : m_rig->window->findChild<QWidget *>(u"facts"_s)
                           ->findChildren<PlainLabel *>(u"fact-text"_s))
            got << l->text();
        QCOMPARE(got, facts);
        QCOMPARE(textOf(u"tasks-summary"_s, m_rig->window.get()), summary);
    }

    void sectionPoints()
    {
        SetDetail set = sampleSet(false);
        // Halves test both forms of a number: 2.5 + 2.5 is shown as 5 without a decimal, while a
        // single task keeps its 2.5.
        set.tasks = {task(1, u"word"_s, u"a"_s, 2.5), task(2, u"word"_s, u"b"_s, 2.5)};
        open(set);
        QVERIFY(zp::test::waitForVisible(u"set-details"_s, 5000, m_rig->window.get()));
        QCOMPARE(textOf(u"section-summary"_s, m_rig->window.get()), u"2 tasks · 5 pts"_s);
        const auto rows = m_rig->window->findChildren<PlainLabel *>(u"task-points"_s);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->text(), u"2.5 pts"_s);
        // No assets: the card says so and the bar waits for nothing.
        QVERIFY(findVisible(u"files-none"_s, m_rig->window.get()));
        QVERIFY(findVisible(u"set-description"_s, m_rig->window.get()));
        // A button without an action is how the page holds the start back, so the tests ask for
        // hasAction() and not merely whether the button is visible.
        QVERIFY(
            zp::test::findVisibleAs<AppButton>(u"start-exam"_s, m_rig->window.get())->hasAction());
    }

    void printsAndOpensThroughTheProviders()
    {
        open(sampleSet());
        QVERIFY(zp::test::waitForVisible(u"files-ready"_s, 5000, m_rig->window.get()));
        QVERIFY(zp::test::click(u"print-paper"_s, m_rig->window.get()));
        // One print leaves two entries: first the name, made of the post name and the title with
        // an underscore between them, then the contents of the paper.
        QTRY_COMPARE(m_printer->shown.size(), 2);
        QCOMPARE(m_printer->shown[0], u"Computer Operator_Set 2"_s);
        QVERIFY(m_printer->shown[1].contains(u"Open sales.xlsx and total column B."_s));
        QVERIFY(zp::test::click(u"files-open-folder"_s, m_rig->window.get()));
        QTRY_COMPARE(m_opener->opened, QStringList{u"folder "_s + m_files->folder});
    }

    void waitsForFilesAndRecorder()
    {
        Gate gate;
        // Set before open(), because the page begins to fetch the files on its own as soon as it
        // is shown.
        m_files->gate = &gate;
        m_recorder->availability = u"The screen recorder (ffmpeg) was not found."_s;
        open(sampleSet());
        QVERIFY(zp::test::waitForVisible(u"files-downloading"_s, 5000, m_rig->window.get()));
        QVERIFY(shot(u"set_details_downloading"_s));
        // The recorder's problem comes first.
        QTRY_COMPARE(textOf(u"start-waiting"_s, m_rig->window.get()),
                     u"Fix the problem above to start."_s);
        QCOMPARE(textOf(u"problem-text"_s, m_rig->window.get()),
                 u"The screen recorder (ffmpeg) was not found."_s);
        gate.open();
        QVERIFY(zp::test::waitForVisible(u"files-ready"_s, 5000, m_rig->window.get()));
        // The files are saved by now, so the recorder's problem alone must be enough to keep the
        // button without its action.
        QVERIFY(
            !zp::test::findVisibleAs<AppButton>(u"start-exam"_s, m_rig->window.get())->hasAction());
    }

    void waitingTexts()
    {
        Gate gate;
        // The gate holds the save while the first text is checked; once it opens, the same save
        // ends with the error set below.
        m_files->gate = &gate;
        m_files->error = u"Could not save a.docx."_s;
        open(sampleSet());
        QTRY_COMPARE(textOf(u"start-waiting"_s, m_rig->window.get()),
                     u"Downloading the starter files…"_s);
        QVERIFY(
            !zp::test::findVisibleAs<AppButton>(u"start-exam"_s, m_rig->window.get())->hasAction());
        gate.open();
        QTRY_COMPARE(textOf(u"start-waiting"_s, m_rig->window.get()),
                     u"The starter files are needed before you can start."_s);
        QVERIFY(zp::test::waitForVisible(u"files-retry"_s, 5000, m_rig->window.get()));
        // Cleared before the click so that the second try succeeds. The gate is already open, so
        // this try does not wait at it.
        m_files->error.reset();
        QVERIFY(zp::test::click(u"files-retry"_s, m_rig->window.get()));
        QVERIFY(zp::test::waitForVisible(u"files-ready"_s, 5000, m_rig->window.get()));
        QTRY_VERIFY(
            zp::test::findVisibleAs<AppButton>(u"start-exam"_s, m_rig->window.get())->hasAction());
        QVERIFY(shot(u"set_details"_s));
    }

    void declinedConsentRecordsNothing()
    {
        // The window exists already, but the consent provider reads this member when it is asked,
        // which happens no earlier than the click on start.
        m_consent = false;
        PracticalExamScreen *screen = open(sampleSet());
        QVERIFY(zp::test::waitForVisible(u"files-ready"_s, 5000, m_rig->window.get()));
        QVERIFY(zp::test::click(u"start-exam"_s, m_rig->window.get()));
        QVERIFY(zp::test::waitForVisible(u"consent-dialog"_s, 5000, m_rig->window.get()));
        QVERIFY(zp::test::click(u"consent-no"_s, m_rig->window.get()));
        QTRY_VERIFY(!findVisible(u"consent-dialog"_s, m_rig->window.get()));
        // Checked after the dialog has gone, when the refusal has been dealt with; before that the
        // phase would be ready in any case.
        QCOMPARE(screen->controller().phase(), ExamPhase::ready);
        QVERIFY(!m_recorder->startedAny());
        // Start must be possible again after a refusal. It is waited for because the action may
        // come back a little later than the dialog goes.
        QTRY_VERIFY(
            zp::test::findVisibleAs<AppButton>(u"start-exam"_s, m_rig->window.get())->hasAction());
    }

    void recordingPanelAndGuards()
    {
        PracticalExamScreen *screen = open(sampleSet());
        QVERIFY(zp::test::waitForVisible(u"files-ready"_s, 5000, m_rig->window.get()));
        QVERIFY(zp::test::click(u"start-exam"_s, m_rig->window.get()));
        QVERIFY(zp::test::waitForVisible(u"timer-panel"_s, 5000, m_rig->window.get()));
        // Two sides of one guard: the page says it cannot be left, and the navigator asks it and
        // refuses to pop.
        QVERIFY(!screen->canPop());
        QVERIFY(!m_nav->pop());
        auto *panel = zp::test::findVisibleAs<TimerPanel>(u"timer-panel"_s, m_rig->window.get());
        QCOMPARE(panel->timeText(), u"30:00"_s);
        QVERIFY(findVisible(u"open-file-1-letter.docx"_s, m_rig->window.get()));
        QVERIFY(findVisible(u"open-file-2-sales.xlsx"_s, m_rig->window.get()));
        QCOMPARE(textOf(u"open-file-1-letter.docx"_s, m_rig->window.get()), u"Open letter.docx"_s);
        QVERIFY(findVisible(u"open-exam-folder"_s, m_rig->window.get()));
        QVERIFY(findVisible(u"exam-task-list"_s, m_rig->window.get()));
        // The whole folder path shows, its time stamp at the end included, at the panel's width.
        QVERIFY(zp::test::waitUntilLaidOut(m_rig->window.get()));
        auto *folderText =
            zp::test::findVisibleAs<PlainLabel>(u"open-exam-folder-text"_s, m_rig->window.get());
        QVERIFY(folderText && folderText->text().startsWith(u"Files: "_s));
        QVERIFY(!folderText->isElided());
        // The label is exactly as high as its text needs when wrapped at this width, so no row of
        // the path is cut off.
        QCOMPARE(folderText->height(), folderText->heightForWidth(folderText->width()));
        // 1800 - 45 = 1755 seconds go by in one step, which leaves 45: shown as 00:45 and amber,
        // since it lies between 31 and 120.
        m_clock.advance(std::chrono::seconds(1800 - 45));
        QCOMPARE(panel->timeText(), u"00:45"_s);
        QCOMPARE(panel->timeColour(), Palette::amber);
        QCOMPARE(panel->barColour(), Palette::amber);
        // Takes the picture at a narrow width, close to how the panel stands beside other programs
        // during an exam.
        m_rig->window->resize(380, 900);
        QVERIFY(shot(u"timer_panel"_s));

        // Close: "Keep going" leaves the recording running.
        m_layer->requestClose();
        QVERIFY(answerDialog(u"question-no"_s));
        // Lets everything that follows from the answer run to its end. Without this the phase
        // would still be recording simply because nothing had happened yet.
        QVERIFY(zp::test::runUntilIdle());
        QCOMPARE(screen->controller().phase(), ExamPhase::recording);
        // Close again: "Abort exam" brings the details back with the full time.
        m_layer->requestClose();
        m_layer->requestClose(); // a second click while asking opens nothing more
        QVERIFY(answerDialog(u"question-yes"_s));
        QVERIFY(zp::test::waitForVisible(u"set-details"_s, 5000, m_rig->window.get()));
        // The clock has moved by 1755 s, so the full 1800 shows that the abort reset the
        // countdown.
        QCOMPARE(screen->controller().remainingSeconds(), 1800);
        QVERIFY(m_recorder->calls.contains(u"abort"_s));
        QVERIFY(screen->canPop());
        // An aborted exam has no attempt, so nothing may reach the tracker.
        QCOMPARE(tracked(), 0);
    }

    void finishEarlyHandsOffOnce()
    {
        // Scripted before the exam starts, so that the upload is certain to meet it and the
        // uploading page can be examined at leisure.
        holdNextUpload(u"upload"_s);
        PracticalExamScreen *screen = open(sampleSet());
        // Turns null when the page is destroyed, which lets the end of the test check that without
        // touching a dead pointer.
        QPointer<PracticalExamScreen> alive(screen);
        QVERIFY(zp::test::waitForVisible(u"files-ready"_s, 5000, m_rig->window.get()));
        QVERIFY(zp::test::click(u"start-exam"_s, m_rig->window.get()));
        QVERIFY(zp::test::waitForVisible(u"finish-early"_s, 5000, m_rig->window.get()));
        // Dismissing the question counts as no.
        QVERIFY(zp::test::click(u"finish-early"_s, m_rig->window.get()));
        QTRY_VERIFY(DialogHost::of(m_rig->window.get())->count() == 1);
        // Closes the question without pressing either button; an exam must not end because a
        // dialog was dismissed.
        DialogHost::of(m_rig->window.get())->closeTop();
        QVERIFY(zp::test::runUntilIdle());
        QCOMPARE(screen->controller().phase(), ExamPhase::recording);

        QVERIFY(zp::test::click(u"finish-early"_s, m_rig->window.get()));
        QVERIFY(answerDialog(u"question-yes"_s));
        QTRY_COMPARE(screen->controller().phase(), ExamPhase::uploading);
        QVERIFY(!screen->canPop());
        // The whole recording is sent; the backend has not answered yet.
        QTRY_COMPARE(m_server.heldCount(u"upload"_s), 1);
        // The progress covers the sending only: it reads 100% while the answer is still held, so a
        // full bar does not mean that the recording was accepted.
        QTRY_COMPARE(textOf(u"busy-detail"_s, m_rig->window.get()), u"100%"_s);
        QCOMPARE(textOf(u"busy-title"_s, m_rig->window.get()), u"Uploading your recording…"_s);
        QVERIFY(m_layer->preventClose); // the upload holds the window's close
        m_layer->requestClose();
        QVERIFY(answerDialog(u"question-no"_s)); // "Stay"
        QVERIFY(m_rig->window->isVisible());

        m_server.release(u"upload"_s);
        // The wait gives a plain QWidget, or null after 5 s; the cast turns both a missing and a
        // wrong widget into null, which the next check catches.
        auto *next = qobject_cast<AttemptScreen *>(
            zp::test::waitForVisible(u"attempt-screen"_s, 5000, m_rig->window.get()));
        QVERIFY(next);
        QCOMPARE(next->attemptId(), 77);
        QCOMPARE(tracked(), 1);
        // The title comes from the set, not from the backend's answer, so the page has to pass it
        // on together with the attempt.
        const TrackedAttempt *entry = m_rig->container->read(attemptTrackerProvider).find(77);
        QVERIFY(entry);
        QCOMPARE(entry->title, u"Set 2"_s);
        QCOMPARE(entry->attempt.status, u"completed"_s);
        QCOMPARE(m_rig->window->findChildren<AttemptScreen *>().size(), 1);
        QTRY_VERIFY(!alive); // replaced, so gone
        QVERIFY(!m_layer->preventClose);
    }

    void repeatedNotificationsHandOffOnce()
    {
        PracticalExamScreen *screen = open(sampleSet(false));
        QVERIFY(zp::test::waitForVisible(u"set-details"_s, 5000, m_rig->window.get()));
        // The page checks the recorder by itself after it opens, so start may not be possible at
        // once; a call made too early would be ignored.
        QTRY_VERIFY(screen->controller().canStart());
        go(screen->controller().start());
        QTRY_COMPARE(screen->controller().phase(), ExamPhase::recording);
        go(screen->controller().finishEarly());
        QTRY_COMPARE(tracked(), 1);
        // Both signals come when the phase is already submitted. A page that acted on the phase
        // alone would hand off again at each of them, so it has to remember that it has done so.
        Q_EMIT screen->controller().changed();
        Q_EMIT screen->controller().changed();
        QCOMPARE(tracked(), 1);
        QCOMPARE(m_rig->window->findChildren<AttemptScreen *>().size(), 1);
    }

    void failedUploadKeepsRecording()
    {
        // Fails the first send alone. The detail text must reach the candidate unchanged.
        failNextUpload(503, u"Server is busy."_s);
        PracticalExamScreen *screen = open(sampleSet(false));
        QTRY_VERIFY(screen->controller().canStart());
        go(screen->controller().start());
        QTRY_COMPARE(screen->controller().phase(), ExamPhase::recording);
        go(screen->controller().finishEarly());
        QVERIFY(zp::test::waitForVisible(u"exam-failed"_s, 5000, m_rig->window.get()));
        QCOMPARE(textOf(u"exam-failure"_s, m_rig->window.get()), u"Server is busy."_s);
        QVERIFY(findVisible(u"exam-send-again"_s, m_rig->window.get()));
        // Back inside the program is allowed here, but closing the window is still held up,
        // because an unsent recording exists.
        QVERIFY(screen->canPop());
        QVERIFY(m_layer->preventClose);
        QVERIFY(shot(u"exam_failed"_s));

        // The recording disappears: the view says so and offers no "Send again".
        QFile::remove(*screen->controller().recordingFile());
        // Removing the file sends no signal, so one is emitted by hand to make the page look at
        // the disk again.
        Q_EMIT screen->controller().changed();
        QTRY_VERIFY(!findVisible(u"exam-send-again"_s, m_rig->window.get()));
        // Nothing is left that closing could lose, so the window no longer holds the close.
        QVERIFY(!m_layer->preventClose);
    }

    void closeWhileSavingAsksFirst()
    {
        // Keeps the recorder's stop waiting, so the short finishing phase lasts long enough to be
        // examined. It must be set before finishEarly().
        Gate stopGate;
        m_recorder->stopGate = &stopGate;
        PracticalExamScreen *screen = open(sampleSet(false));
        QTRY_VERIFY(screen->controller().canStart());
        go(screen->controller().start());
        QTRY_COMPARE(screen->controller().phase(), ExamPhase::recording);
        go(screen->controller().finishEarly());
        QTRY_COMPARE(screen->controller().phase(), ExamPhase::finishing);
        QVERIFY(zp::test::waitForVisible(u"busy-title"_s, 5000, m_rig->window.get()));
        QCOMPARE(textOf(u"busy-title"_s, m_rig->window.get()), u"Saving your recording…"_s);
        QVERIFY(!screen->canPop());
        m_layer->requestClose();
        QVERIFY(answerDialog(u"question-no"_s));
        QVERIFY(m_rig->window->isVisible());
        stopGate.open();
        // Choosing to stay must not disturb the work under way: once the stop completes, the
        // upload and the hand-off follow without another click.
        QTRY_COMPARE(tracked(), 1);
    }

    void failedStopOffersNoResend()
    {
        // A failed stop leaves no recording, unlike a failed upload. The same failure view
        // appears, but sending again would have nothing to send, so going back is what remains.
        m_recorder->stopError = u"ffmpeg did not finish the file."_s;
        PracticalExamScreen *screen = open(sampleSet(false));
        QTRY_VERIFY(screen->controller().canStart());
        go(screen->controller().start());
        QTRY_COMPARE(screen->controller().phase(), ExamPhase::recording);
        go(screen->controller().finishEarly());
        QVERIFY(zp::test::waitForVisible(u"exam-failed"_s, 5000, m_rig->window.get()));
        QVERIFY(!findVisible(u"exam-send-again"_s, m_rig->window.get()));
        QVERIFY(zp::test::click(u"exam-failed-back"_s, m_rig->window.get()));
        QTRY_VERIFY(!findVisible(u"exam-failed"_s, m_rig->window.get()));
    }
};

// Creates a QApplication, which widgets need, so a display platform must be available, even an
// offscreen one. The moc include has to follow the class, whose Q_OBJECT code it contains.
QTEST_MAIN(TestExamScreen)
#include "test_exam_screen.moc"
