// The whole practical engine against the development backend: real client, real starter-file
// downloads into a temporary profile, a stand-in ffmpeg, the multipart upload and the clean-up.
#include "fake_clock.h"
#include "fake_exam_window.h"
#include "features/practical/exam_controller.h"
#include "recording_launcher.h"

#include "core/async.h"
#include "data/api_client.h"
#include "dev_server.h"
#include "routes_practical.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zp;

using namespace std::chrono_literals;
using zp::test::FakeClock;
using zp::test::FakeExamWindow;
using zp::test::RecordingLauncher;

Q_LOGGING_CATEGORY(lcTest, "zp.test")

namespace {

// Answers "-version", then writes a small recording into its last argument and ends on "q".
QString writeFakeFfmpeg(const QString &path)
{
    // The script's empty for loop leaves $out holding the last argument, the output path. It then
    // reads standard input until a line is exactly "q" or the input ends, so the recording appears
    // only once the recorder is told to stop. printf repeats its format for each number from seq,
    // giving 400 pieces of 18 bytes, 7200 in all. PATH is set inside the script so that seq is
    // found whatever environment it is started with.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // Ends the whole run, since without the program no test here could record.
        qFatal("cannot write the ffmpeg stand-in");
    }
    file.write("#!/bin/sh\nPATH=/usr/bin:/bin\n"
               "if [ \"$1\" = -version ]; then echo 'ffmpeg version 5'; exit 0; fi\n"
               "for out; do :; done\n"
               "while read -r l; do [ \"$l\" = q ] && break; done\n"
               "printf 'mp4-recording-%04d' $(seq 1 400) > \"$out\"\n"
               "exit 0\n");
    // Closing flushes the script to disk; Linux also refuses to execute a file that is still open
    // for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Carries the outcome of fetchSet() to the code that polls for it. While done is false, neither
// set nor error may be relied on.
struct Fetched {
    bool done = false;
    std::optional<SetDetail> set;
    QString error;
};

// The result is held by a shared pointer taken by value, so the coroutine's own copy keeps it
// alive even if the waiting side has given up. The client is a plain pointer and has to outlive
// the request.
QCoro::Task<void> fetchSet(ApiClient *api, qint64 id, std::shared_ptr<Fetched> out)
{
    try {
        // Through fetchJson with a named request: setDetail() hands fetchJson a braced
        // temporary, which GCC 12 destroys twice inside a co_await.
        ApiClient::Request request;
        request.path = QStringLiteral("/sets/%1").arg(id);
        QCoro::Task<Json> fetching = api->fetchJson(std::move(request));
        out->set = SetDetail::fromJson(co_await fetching);
    } catch (const std::exception &e) {
        out->error = QString::fromUtf8(e.what());
    }
    // Set last and outside the try block, so that a caught failure ends the wait just as a success
    // does.
    out->done = true;
}

// Lets a task run on without waiting for it here; a failure shows as a warning, which fails.
void go(QCoro::Task<void> task)
{
    zp::startDetached(std::move(task), lcTest(), "a step of the test");
}

QByteArray expectedRecording()
{
    QByteArray bytes;
    for (int i = 1; i <= 400; ++i) {
        bytes += QStringLiteral("mp4-recording-%1").arg(i, 4, 10, QLatin1Char('0')).toLatin1();
    }
    return bytes;
}

} // namespace

// The pointer members are built anew by init() for each test, while m_window and m_launcher live
// as long as the class and only have their records cleared. A controller is a local of its test,
// so it is destroyed before cleanup() takes down the objects it was built from.
class TestPracticalFlow : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_profile;
    std::unique_ptr<dev::DevServer> m_server;
    std::unique_ptr<dev::PracticalRoutes> m_routes;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<FfmpegScreenRecorder> m_recorder;
    std::unique_ptr<DesktopStarterFiles> m_files;
    FakeExamWindow m_window;
    RecordingLauncher m_launcher;
    std::unique_ptr<SystemPathOpener> m_opener;
    std::unique_ptr<FakeClock> m_clock;
    QString m_recordings;

    [[nodiscard]] QString profilePath(const QString &relative) const
    {
        return m_profile->filePath(relative);
    }

    // Fetches the set from the running server first, because the controller is built from a real
    // SetDetail. Returns null when that fails, so callers must check the pointer before using it.
    std::unique_ptr<ExamController> makeController()
    {
        auto fetched = std::make_shared<Fetched>();
        fetchSet(m_api.get(), dev::PracticalRoutes::kOpenSet, fetched);
        // QTRY_VERIFY leaves its function with a plain return, which would not compile in one that
        // returns a pointer. The lambda confines that return; after a timeout the code goes on,
        // finds no set and returns null.
        [&] { QTRY_VERIFY(fetched->done); }();
        if (!fetched->set) {
            qWarning("set detail failed: %s", qPrintable(fetched->error));
            return nullptr;
        }
        const QString recordings = m_recordings;
        return std::make_unique<ExamController>(
            ExamController::Deps{
                .api = *m_api,
                .recorder = *m_recorder,
                .starterFiles = *m_files,
                .examWindow = m_window,
                .pathOpener = *m_opener,
                .recordingsFolder = recordings,
                .clock = *m_clock,
            },
            *fetched->set);
    }

    // Creates a small recording whose modification time lies ageSeconds before the fake clock's
    // present, so its age is measured on the clock the controller gets. A failed check in here
    // ends only this helper, though the test is still marked as failed.
    void touch(const QString &name, qint64 ageSeconds)
    {
        QDir().mkpath(m_recordings);
        QFile f(QDir(m_recordings).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.flush(); // a later flush would stamp the file anew
        QVERIFY(
            f.setFileTime(m_clock->now().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }

private Q_SLOTS:
    void init()
    {
        // Has to be set for every test, as Qt Test forgets it when a test function ends. It is
        // also what turns a failed task started by go() into a failed test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_profile = std::make_unique<QTemporaryDir>();
        QVERIFY(m_profile->isValid());
        // Points the profile at the temporary folder, so the Desktop on which the tests expect the
        // starter files is not the user's own.
        qputenv("USERPROFILE", QFile::encodeName(m_profile->path()));
        // The stand-in ignores the display; the recorder only needs one to exist.
        qputenv("DISPLAY", ":97");
        QDir(m_profile->path()).mkpath(QStringLiteral("Desktop"));
        QDir(m_profile->path()).mkpath(QStringLiteral("Documents"));
        m_recordings = profilePath(QStringLiteral("AppData/recordings"));

        m_server = std::make_unique<dev::DevServer>();
        // Listening comes before url() is read for the client's base address below.
        QVERIFY(m_server->listen());
        m_routes = std::make_unique<dev::PracticalRoutes>(*m_server);
        AppConfig config;
        config.appVersion = QStringLiteral("1.0.0");
        config.baseUrl = m_server->url().toString();
        m_api = std::make_unique<ApiClient>(
            config, [] { return std::optional<QString>(QStringLiteral("token-1")); }, [] {},
            [](const OutdatedApp &) {});

        FfmpegRecorderOptions options;
        options.ffmpegPath = writeFakeFfmpeg(profilePath(QStringLiteral("ffmpeg")));
        options.programFolder = profilePath(QStringLiteral("no-program-folder"));
        // The stand-in starts at once; the check only has to see it still running.
        options.startCheck = 300ms;
        m_recorder = std::make_unique<FfmpegScreenRecorder>(options);
        m_files = std::make_unique<DesktopStarterFiles>(*m_api);
        m_launcher.starts.clear();
        m_opener = std::make_unique<SystemPathOpener>(m_launcher);
        m_window.steps.clear();
        m_clock = std::make_unique<FakeClock>(QDateTime::currentDateTime());
    }

    void cleanup()
    {
        // Taken down in reverse order of creation: the starter files were built on the client and
        // the routes on the server, so each goes before what it was given. The profile folder goes
        // last, after everything that may still have files in it.
        m_opener.reset();
        m_files.reset();
        m_recorder.reset();
        m_api.reset();
        m_routes.reset();
        m_server.reset();
        m_profile.reset();
    }

    void recordsUploadsAndCleansUp()
    {
        // The two ages lie on either side of one day: 25 hours is 90000 seconds against 86400, and
        // the other file is one hour old.
        touch(QStringLiteral("set3_1000.mp4"), 25 * 3600);
        touch(QStringLiteral("set3_2000.mp4"), 3600);
        auto c = makeController();
        QVERIFY(c);

        go(c->prepare());
        QTRY_COMPARE(c->filesPhase(), FilesPhase::ready);
        QVERIFY(!c->recorderProblem());
        QCOMPARE(c->filesProgress(), 1.0);
        const QString folder = *c->filesFolder();
        QCOMPARE(QFileInfo(folder).absolutePath(),
                 profilePath(QStringLiteral("Desktop/ExamFiles")));
        QVERIFY(QFileInfo(folder).fileName().startsWith(QStringLiteral("Files and letters - ")));
        for (const auto &[name, id] : {std::pair{QStringLiteral("letter.docx"), 8},
                                       std::pair{QStringLiteral("marks.xlsx"), 9}}) {
            QFile saved(QDir(folder).filePath(name));
            QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(saved.readAll(), dev::PracticalRoutes::assetBytes(id));
        }
        // Compares the complete listing, so a leftover partial download or any extra file would
        // fail too.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{QStringLiteral("letter.docx"), QStringLiteral("marks.xlsx")}));

        // The starter file opens from inside the Desktop's exam folder.
        go(c->openStarterFile(QStringLiteral("letter.docx")));
        // Checked without waiting: no events are processed between the call and this line, so the
        // launch must happen before the task first suspends.
        QCOMPARE(m_launcher.starts.size(), 1);
        QVERIFY(m_launcher.starts.first().arguments.last().endsWith(
            QDir(folder).filePath(QStringLiteral("letter.docx"))));

        QVERIFY(c->canStart());
        go(c->start());
        QTRY_COMPARE(c->phase(), ExamPhase::recording);
        QVERIFY(m_recorder->isRecording());
        QCOMPARE(m_window.steps, QStringList{QStringLiteral("enterHud")});
        // Only recordings older than a day go.
        QTRY_VERIFY(!QFile::exists(QDir(m_recordings).filePath(QStringLiteral("set3_1000.mp4"))));
        QVERIFY(QFile::exists(QDir(m_recordings).filePath(QStringLiteral("set3_2000.mp4"))));

        // Time passes on the fake clock only, so 65 seconds cost no waiting and the remainder is
        // exactly 2700 - 65 = 2635.
        m_clock->advance(65s);
        QCOMPARE(c->remainingSeconds(), 2700 - 65);
        // Leaves only the requests made from finishing onwards in the log.
        m_server->clearLog();
        go(c->finishEarly());
        QTRY_COMPARE_WITH_TIMEOUT(c->phase(), ExamPhase::submitted, 15000);
        QVERIFY(c->attempt());
        QCOMPARE(c->attempt()->status, QStringLiteral("processing"));
        QCOMPARE(c->timeTakenSeconds(), 65);
        QCOMPARE(m_window.steps,
                 (QStringList{QStringLiteral("enterHud"), QStringLiteral("exitHud")}));

        const QList<dev::Request> uploads =
            m_server->log("POST", QStringLiteral("/evaluate-practical"));
        QCOMPARE(uploads.size(), 1);
        const dev::Request &upload = uploads.first();
        QVERIFY(upload.header("Content-Type").startsWith("multipart/form-data; boundary="));
        const QByteArray &body = upload.body;
        // indexOf gives -1 for a missing part. Requiring the first position to be at least 0 and
        // each later one to be greater proves both that all three parts are there and that the
        // file comes last.
        const auto setAt = body.indexOf("name=\"set_id\"");
        const auto timeAt = body.indexOf("name=\"time_taken_seconds\"");
        const auto fileAt = body.indexOf("name=\"file\"; filename=\"set3_");
        QVERIFY(setAt >= 0);
        QVERIFY(timeAt > setAt);
        QVERIFY(fileAt > timeAt);
        QVERIFY(body.indexOf("Content-Type: video/mp4", fileAt) > fileAt);
        const QMap<QString, QByteArray> fields = m_routes->lastUpload();
        QCOMPARE(fields.value(QStringLiteral("set_id")), QByteArray("3"));
        QCOMPARE(fields.value(QStringLiteral("time_taken_seconds")), QByteArray("65"));
        QCOMPARE(fields.value(QStringLiteral("file.type")), QByteArray("video/mp4"));
        // All 7200 bytes must arrive, which shows that the upload began only after the recorder
        // had finished writing.
        QCOMPARE(fields.value(QStringLiteral("file")), expectedRecording());
        const QString name = QString::fromUtf8(fields.value(QStringLiteral("file.name")));
        // The name carries the moment the recording started, in milliseconds. The clock has moved
        // 65 seconds since then, so taking them off again gives that moment.
        QCOMPARE(
            name,
            QStringLiteral("set3_%1.mp4").arg(m_clock->now().addSecs(-65).toMSecsSinceEpoch()));

        // Accepted, so the recording is gone; the younger old one stays.
        QVERIFY(!QFile::exists(QDir(m_recordings).filePath(name)));
        QCOMPARE(QDir(m_recordings).entryList(QDir::Files),
                 QStringList{QStringLiteral("set3_2000.mp4")});
    }

    // A refused upload must leave the file on disk and its path available, and retry() must send
    // that same file rather than record again.
    void refusedUploadKeepsTheRecordingForRetry()
    {
        auto c = makeController();
        QVERIFY(c);
        go(c->prepare());
        QTRY_COMPARE(c->filesPhase(), FilesPhase::ready);
        go(c->start());
        QTRY_COMPARE(c->phase(), ExamPhase::recording);
        // The refusal is meant for the first upload alone; the retry below has to reach the normal
        // route.
        m_server->script("POST", QStringLiteral("/evaluate-practical"),
                         dev::Response::error(503, QStringLiteral("Marking is paused.")));
        go(c->finishEarly());
        QTRY_COMPARE_WITH_TIMEOUT(c->phase(), ExamPhase::failed, 15000);
        QVERIFY(c->failure());
        QVERIFY(c->recordingFile());
        // Copied before the retry, because the path is still needed once the attempt has been
        // submitted.
        const QString file = *c->recordingFile();
        QVERIFY(QFile::exists(file));

        go(c->retry());
        QTRY_COMPARE_WITH_TIMEOUT(c->phase(), ExamPhase::submitted, 15000);
        // One refused upload and one accepted. The log needs no clearing, as the server is new for
        // this test.
        QCOMPARE(m_server->log("POST", QStringLiteral("/evaluate-practical")).size(), 2);
        QCOMPARE(QString::fromUtf8(m_routes->lastUpload().value(QStringLiteral("file.name"))),
                 QFileInfo(file).fileName());
        QVERIFY(!QFile::exists(file));
    }
};

// An event loop without a GUI is enough here, since the exam window is a fake.
QTEST_GUILESS_MAIN(TestPracticalFlow)
#include "test_practical_flow.moc"
