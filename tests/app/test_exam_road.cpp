// One practical test the whole way on this X server: the program's root view against the
// development backend, the real ffmpeg recording the display, the Linux exam window. The set is
// opened from the computer section's package list; then Start, consent, the timer panel on the
// right strip, Finish early, the upload, the paced grading over real polls and the result, and
// back to the list with the set's best score; and an exam aborted from the window's close
// button. After either, the window takes the keys at once. Both run again on a display with a
// window manager. Screenshots of each stage are kept.
#include "app/auth_gate.h"
#include "app_fixture.h"
#include "data/api_client.h"
#include "data/attempt_tracker.h"
#include "exam_keys.h"
#include "features/practical/practical_exam_screen.h"
#include "features/practical/score_ring.h"
#include "kit/navigation/navigator.h"
#include "kit/widgets/tag_badge.h"
#include "multipart.h"
#include "routes_practical.h"
#include "ui_kit.h"
#include "x11_driver.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

using namespace zp;

using namespace zp::test;

class TestExamRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void initTestCase();
    void setToResult();
    void abortFromTheCloseButton();

private:
    // From the computer section's package list to the recording of the open set, which was taken
    // before; screenshots on the way when `shots`. `exam` is the exam's page once it records.
    // The seeded candidate's shell in a window of the program's first size.
    static void showShell(MavrelApp &app);
    static void startRecording(MavrelApp &app, AppBackend &backend, bool shots,
                               PracticalExamScreen **exam);

    QTemporaryDir m_profile;
};

void TestExamRoad::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != u"xcb")
        QSKIP("needs an X server (run under xvfb-run)");
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        QSKIP("needs ffmpeg and ffprobe (apt install ffmpeg)");
    // The run meant for a window manager has one.
    if (qEnvironmentVariableIsSet("ZP_ON_WM_DISPLAY"))
        QVERIFY2(!windowManagerOfTheRun().isEmpty(), "no window manager on its display");
    QVERIFY(m_profile.isValid());
    // Starter files go to this Desktop, recordings under this data folder.
    qputenv("USERPROFILE", m_profile.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_profile.filePath(QStringLiteral("data")).toLocal8Bit());
}

void TestExamRoad::showShell(MavrelApp &app)
{
    app.resize(1280, 800);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QTRY_COMPARE_WITH_TIMEOUT(app.gate()->shown(), AuthGate::Shown::shell, 10000);
}

void TestExamRoad::startRecording(MavrelApp &app, AppBackend &backend, bool shots,
                                  PracticalExamScreen **exam)
{
    const auto shot = [&](const char *name) {
        QVERIFY(waitUntil([&] { return !app.navigator()->isAnimating(); }, 5000));
        QVERIFY(waitUntilLaidOut(&app));
        if (shots)
            QVERIFY(!saveScreenshot(&app, QString::fromLatin1(name)).isEmpty());
    };
    // The computer section opens on the practical sets; the open set has been taken before.
    QVERIFY(click(QStringLiteral("nav-computer"), &app));
    QVERIFY(waitForVisible(QStringLiteral("packages-list"), 10000, &app));
    QVERIFY(waitForVisible(QStringLiteral("set-row-4"), 5000, &app)); // locked, not attempted
    shot("exam-road-0-computer-section");
    QVERIFY(click(QStringLiteral("attempt-tab-attempted"), &app));
    QWidget *retake = waitForVisible(QStringLiteral("set-main-3"), 5000, &app);
    QVERIFY(retake);
    QCOMPARE(textOf(retake), QStringLiteral("Retake"));
    QVERIFY(waitForVisible(QStringLiteral("set-best-3"), 5000, &app));
    shot("exam-road-0-package-list");
    const qsizetype setFetches = backend.requests(QStringLiteral("/sets/3"));
    QVERIFY(click(retake));
    QVERIFY(waitUntil(
        [&] { return qobject_cast<PracticalExamScreen *>(app.navigator()->top()) != nullptr; },
        10000));
    QCOMPARE(backend.requests(QStringLiteral("/sets/3")), setFetches + 1);
    auto *page = qobject_cast<PracticalExamScreen *>(app.navigator()->top());

    // The starter files arrive and ffmpeg is found: Start is offered.
    QVERIFY(waitForVisible(QStringLiteral("files-ready"), 20000, &app));
    QWidget *startButton = waitForVisible(QStringLiteral("start-exam"), 5000, &app);
    QVERIFY(startButton);
    QVERIFY(waitUntil([&] { return startButton->isEnabled(); }, 10000));
    // The page has faded in and its wrapped texts have their heights before the picture.
    shot("exam-road-1-set-details");
    if (QTest::currentTestFailed())
        return;
    QVERIFY(click(startButton));

    // Consent once for this account, then the recording starts.
    if (QWidget *yes = waitForVisible(QStringLiteral("consent-yes"), 3000, &app))
        QVERIFY(click(yes));
    QVERIFY(waitUntil([&] { return page->controller().phase() == ExamPhase::recording; }, 20000));
    *exam = page;
}

void TestExamRoad::setToResult()
{
    // Real time throughout: the 250 ms panel clock, the 3 s polls, the paced grading.
    AppBackend backend({clockProvider.overrideWithValue(&Clock::system())});
    // Graded over the polls, not the backend's minute of paced stages.
    backend.store.instantGrading = true;
    backend.storeSessionOf(dev::SeedStore::kCandidateId);
    MavrelApp app(backend.c());
    showShell(app);
    if (QTest::currentTestFailed())
        return;
    const QRect normalBounds = app.geometry();
    const WId native = app.winId();

    PracticalExamScreen *exam = nullptr;
    startRecording(app, backend, true, &exam);
    QVERIFY(exam);
    QPointer<PracticalExamScreen> examPage(exam);

    // The panel: a strip at the right edge of the work area, on top of everything.
    QWidget *panel = waitForVisible(QStringLiteral("timer-panel"), 5000, &app);
    QVERIFY(panel);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(waitUntil([&] { return app.geometry().right() == work.right(); }, 5000));
    QVERIFY(app.width() < work.width() / 2);
    QVERIFY(app.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(app.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(app.winId(), native);
    // A few seconds of screen in the recording.
    QVERIFY(waitUntil([&] { return exam->controller().elapsedSeconds() >= 3; }, 10000));
    QVERIFY(!saveImage(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                       QStringLiteral("exam-road-2-timer-panel"))
                 .isEmpty());

    // The table task's sheet opens from the panel in the desktop's spreadsheet program.
    X11Driver sheet;
    QVERIFY(sheet.isOpen());
    QVERIFY(click(QStringLiteral("open-file-3-marks.xlsx"), &app));
    const QString sheetTitle = QStringLiteral("marks.xlsx - LibreOffice Calc");
    QVERIFY2(waitUntil([&] { return sheet.findWindow(sheetTitle); }, 90000),
             qPrintable(textOf(QStringLiteral("snack-text"), &app)));
    QVERIFY(!textOf(QStringLiteral("snack-text"), &app).contains(u"could not be opened"));
    // Mapped at once, drawn a little later: the picture once the sheet is more than one colour.
    QVERIFY(waitUntil(
        [&] {
            const QImage drawn = sheet.grab();
            if (drawn.isNull())
                return false;
            const QRgb first = drawn.pixel(0, 0);
            for (int y = 0; y < drawn.height(); y += 7)
                for (int x = 0; x < drawn.width(); x += 7)
                    if (drawn.pixel(x, y) != first)
                        return true;
            return false;
        },
        30000));
    QVERIFY(!saveImage(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                       QStringLiteral("exam-road-2-sheet-opened"))
                 .isEmpty());
    sheet.close();
    QVERIFY(waitUntil([&] { return !sheet.findWindow(sheetTitle); }, 30000));

    QVERIFY(click(QStringLiteral("finish-early"), &app));
    QWidget *submit = waitForVisible(QStringLiteral("question-yes"), 5000, &app);
    QVERIFY(submit);
    QCOMPARE(textOf(submit), QStringLiteral("Submit"));
    QVERIFY(click(submit));

    // The upload reaches the backend with the fields the marking needs and a playable MP4.
    QVERIFY(waitUntil(
        [&] {
            return !backend.server.log("POST", QStringLiteral("/evaluate-practical")).isEmpty();
        },
        30000));
    const dev::Request upload =
        backend.server.log("POST", QStringLiteral("/evaluate-practical")).constFirst();
    QMap<QByteArray, dev::FormPart> fields;
    for (const dev::FormPart &part : dev::parseMultipart(upload))
        fields.insert(part.name, part);
    QCOMPARE(fields.value("set_id").body, QByteArray::number(dev::PracticalRoutes::kOpenSet));
    bool secondsOk = false;
    const qint64 seconds = fields.value("time_taken_seconds").body.toLongLong(&secondsOk);
    QVERIFY(secondsOk);
    QVERIFY2(seconds >= 2 && seconds < 120, qPrintable(QString::number(seconds)));
    const dev::FormPart file = fields.value("file");
    QCOMPARE(file.contentType, QByteArray("video/mp4"));
    QVERIFY2(QRegularExpression(QStringLiteral("^set3_\\d+\\.mp4$"))
                 .match(QString::fromUtf8(file.filename))
                 .hasMatch(),
             file.filename.constData());
    const QString copy = m_profile.filePath(QStringLiteral("uploaded.mp4"));
    {
        QFile out(copy);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(file.body), file.body.size());
    }
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,width,height:format=duration"),
                 QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), copy});
    QVERIFY(probe.waitForFinished(30000));
    const QString probed = QString::fromUtf8(probe.readAllStandardOutput());
    QCOMPARE(probe.exitCode(), 0);
    QVERIFY2(probed.contains(u"codec_name=h264"), qPrintable(probed));
    const QRegularExpressionMatch duration =
        QRegularExpression(QStringLiteral("duration=([0-9.]+)")).match(probed);
    QVERIFY2(duration.hasMatch() && duration.captured(1).toDouble() >= 1.0, qPrintable(probed));

    // Handed off once: the attempt screen in the exam page's place, the window back as it was.
    QVERIFY(waitUntil([&] { return examPage.isNull(); }, 20000));
    QVERIFY(waitForVisible(QStringLiteral("attempt-screen"), 5000, &app));
    QVERIFY(waitUntil([&] { return app.geometry() == normalBounds; }, 5000));
    QVERIFY(!app.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The dashboard, kept alive behind the exam, follows the new attempt too; their polls
    // together may have graded it already, so the progress is checked only while it shows.
    QVERIFY(waitUntil(
        [&] {
            return findVisible(QStringLiteral("grading-headline"), &app) ||
                   findVisible(QStringLiteral("practical-result"), &app);
        },
        10000));
    if (findVisible(QStringLiteral("grading-headline"), &app)) {
        // Held weakly: the result may take the progress's place meanwhile.
        QPointer<ScoreRing> ring = findVisibleAs<ScoreRing>(QStringLiteral("grading-ring"), &app);
        QVERIFY(ring);
        // The ring shows its first share once the page has faded in.
        QVERIFY(waitUntil(
            [&] { return !app.navigator()->isAnimating() && (!ring || ring->value() > 0); }, 5000));
        QVERIFY(waitUntilLaidOut(&app));
        QVERIFY(!saveScreenshot(&app, QStringLiteral("exam-road-3-grading")).isEmpty());
    }

    // Graded over the backend's polls; the result replaces the progress on the same screen.
    QVERIFY(waitForVisible(QStringLiteral("practical-result"), 30000, &app));
    qsizetype polls = 0;
    for (const dev::Request &r : backend.server.log())
        polls += r.method == "GET" && r.path.startsWith(u"/practical-attempts/");
    QVERIFY2(polls >= 2, qPrintable(QString::number(polls)));
    auto *pill = findVisibleAs<TagBadge>(QStringLiteral("status-pill"), &app);
    QVERIFY(pill);
    QCOMPARE(pill->label(), QStringLiteral("Graded"));
    QVERIFY(findVisible(QStringLiteral("score-ring"), &app));
    QVERIFY(waitUntilLaidOut(&app));
    QVERIFY(!saveScreenshot(&app, QStringLiteral("exam-road-4-result")).isEmpty());
    // The keys work on the result at once, without the focus leaving the window first. A short
    // attempt's result fits the window whole, so the window is made lower for it to scroll.
    app.resize(1280, 560);
    pageKeysScroll(app);
    if (QTest::currentTestFailed())
        return;

    // Back to the list: the dashboard came again once grading ended, the new attempt counted.
    QVERIFY(click(QStringLiteral("attempt-back"), &app));
    QVERIFY(waitUntil([&] { return app.navigator()->depth() == 1; }, 5000));
    QVERIFY(waitUntil(
        [&] {
            return findVisible(QStringLiteral("set-best-3"), &app) &&
                   textOf(QStringLiteral("set-best-text-3"), &app).endsWith(u"2 attempts");
        },
        10000));
    QCOMPARE(textOf(QStringLiteral("set-best-text-3"), &app),
             QStringLiteral("Best 36.5 / 50 · 2 attempts"));
    QVERIFY(waitUntil([&] { return !app.navigator()->isAnimating(); }, 5000));
    QVERIFY(waitUntilLaidOut(&app));
    QVERIFY(!saveScreenshot(&app, QStringLiteral("exam-road-5-back-to-list")).isEmpty());
    typingReachesTheSearch(app);
    if (QTest::currentTestFailed())
        return;

    // Nothing is left behind once the backend has the recording.
    const QDir recordings(m_profile.filePath(QStringLiteral("data")));

    QVERIFY(waitUntil(
        [&] {
            QDirIterator it(recordings.path(), {QStringLiteral("*.mp4")}, QDir::Files,
                            QDirIterator::Subdirectories);
            return !it.hasNext();
        },
        5000));
}

// The close button during the recording, answered with "Abort exam": the set details come back
// in the normal window, which takes the keys at once.
void TestExamRoad::abortFromTheCloseButton()
{
    AppBackend backend({clockProvider.overrideWithValue(&Clock::system())});
    backend.storeSessionOf(dev::SeedStore::kCandidateId);
    MavrelApp app(backend.c());
    showShell(app);
    if (QTest::currentTestFailed())
        return;
    const QRect normalBounds = app.geometry();
    const WId native = app.winId();
    PracticalExamScreen *exam = nullptr;
    startRecording(app, backend, false, &exam);
    QVERIFY(exam);
    QVERIFY(waitForVisible(QStringLiteral("timer-panel"), 5000, &app));
    QVERIFY(waitUntil([&] { return exam->controller().elapsedSeconds() >= 1; }, 10000));

    QVERIFY(!app.close());
    QWidget *abort = waitForVisible(QStringLiteral("question-yes"), 5000, &app);
    QVERIFY(abort);
    QCOMPARE(textOf(abort), QStringLiteral("Abort exam"));
    QVERIFY(click(abort));
    QVERIFY(waitUntil([&] { return exam->controller().phase() == ExamPhase::ready; }, 20000));
    QVERIFY(waitForVisible(QStringLiteral("start-exam"), 5000, &app));
    QVERIFY(waitUntil([&] { return app.geometry() == normalBounds; }, 5000));
    QVERIFY(backend.server.log("POST", QStringLiteral("/evaluate-practical")).isEmpty());
    QVERIFY(waitUntil([&] { return !app.navigator()->isAnimating(); }, 5000));
    QVERIFY(waitUntilLaidOut(&app));
    QVERIFY(!saveScreenshot(&app, QStringLiteral("exam-road-6-aborted")).isEmpty());

    pageKeysScroll(app);
    if (QTest::currentTestFailed())
        return;
    // One native window the whole way: the one the window manager and Qt know as active.
    QCOMPARE(app.winId(), native);
    QVERIFY(click(QStringLiteral("details-back"), &app));
    QVERIFY(waitUntil([&] { return app.navigator()->depth() == 1; }, 5000));
    typingReachesTheSearch(app);
}

QTEST_MAIN(TestExamRoad)
#include "test_exam_road.moc"
