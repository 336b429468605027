// FfmpegScreenRecorder against small shell scripts that stand in for ffmpeg.
#include "fake_clock.h"
#include "services/ffmpeg_capture.h"
#include "services/screen_recorder.h"
#include "task_outcome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zp;

using namespace std::chrono_literals;
using zp::test::FakeClock;

namespace {

using zp::test::start;

// The recorder's own message when the call failed with one.
template <class T>
std::optional<QString> recorderError(const std::shared_ptr<zp::test::Outcome<T>> &out)
{
    // The template keyword is needed because the type of out depends on T; without it the < would
    // be parsed as a comparison. The result is empty when the call has not failed with a
    // RecorderException.
    return out->template messageOf<RecorderException>();
}

// How the stand-in behaves once it is past the "-version" probe.
QString recordsUntilQ(int bytes, int exitCode)
{
    // The loop ends on a line that is exactly q, and also when stdin closes, because read then
    // fails. The file is written only after that, so it does not exist while recording. With 0
    // bytes the test before && is false and no file is made, but the exit line still runs. $out
    // comes from the part that Fixture::script() puts in front.
    return QStringLiteral("while read -r l; do [ \"$l\" = q ] && break; done\n"
                          "[ %1 -gt 0 ] && head -c %1 /dev/zero > \"$out\"\n"
                          "exit %2\n")
        .arg(bytes)
        .arg(exitCode);
}

// Writes the numbered lines and a closing text to stderr and exits without reading stdin, so the
// exit comes before the recorder's start check has passed. With 0 lines only "last words" is
// printed.
QString failsAtOnce(int lines, int exitCode)
{
    // printf leaves "last words" without a newline, so the recorder must also keep an unterminated
    // last line of stderr.
    return QStringLiteral("i=1; while [ $i -le %1 ]; do echo \"error $i\" >&2; i=$((i+1)); done\n"
                          "printf 'last words' >&2\n"
                          "exit %2\n")
        .arg(lines)
        .arg(exitCode);
}

// Never reads stdin, so a q has no effect and only a kill ends it early. exec replaces the shell
// with sleep, so the kill hits the sleeping process itself and leaves no child behind.
QString ignoresQ()
{
    return QStringLiteral("head -c 4096 /dev/zero > \"$out\"\nexec sleep 600\n");
}

// The files and the clock of one test. dir must stay the first member: members are initialised in
// order of declaration, and the paths below are built from it. Tests declare the Fixture before
// their recorder, so the recorder is destroyed while the clock and the folder still exist.
struct Fixture {
    QTemporaryDir dir;
    FakeClock clock;
    QString log = dir.filePath(QStringLiteral("probes.log"));
    QString argsFile = dir.filePath(QStringLiteral("args.txt"));
    // The recordings folder is not created here; making it is the recorder's job, and
    // startNeedsTheWholeCheck() looks for it.
    QString output = dir.filePath(QStringLiteral("recordings/set7_1700000000000.mp4"));

    // A stand-in that logs each call, answers "-version" with versionCode and then runs body.
    QString script(const QString &relativePath, int versionCode, const QString &body) const
    {
        const QString path = dir.filePath(relativePath);
        // Callers pass nested paths such as here/bin/ffmpeg, whose folders do not exist yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            // QVERIFY cannot be used here because it returns without a value, so a failed write
            // ends the whole program.
            qFatal("cannot write the stand-in script");
        }
        // The script sets its own PATH since the tests replace the inherited one, and head, mv and
        // sleep must still be found. A probe is logged but exits before the arguments are saved,
        // so the arguments file appears only for a recording call. The file is written as .tmp and
        // then renamed, so a test that waits for it never reads half a list. The last loop leaves
        // the final argument, the output path, in $out. body is added after the arg() calls, so
        // its text is not searched for place markers.
        const QString text = QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\n"
                                            "echo \"$0 $*\" >> '%1'\n"
                                            "if [ \"$1\" = -version ]; then exit %2; fi\n"
                                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                                            "'%3.tmp' && mv '%3.tmp' '%3'\n"
                                            "for out; do :; done\n")
                                 .arg(log)
                                 .arg(versionCode)
                                 .arg(argsFile) +
                             body;
        file.write(text.toUtf8());
        // Closing flushes the text and gives up the write handle; Linux refuses to execute a file
        // that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    [[nodiscard]] QStringList probes() const
    {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        // The log ends in a newline, which would otherwise add an empty last entry.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    [[nodiscard]] QStringList recordedArgs() const
    {
        QFile file(argsFile);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        // Empty parts are kept here, so an empty argument would show up in the comparison. Only
        // the piece after the final newline is dropped: "a\nb\n" splits into a, b and an empty
        // string, and removeLast() leaves a and b.
        QStringList args = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        args.removeLast();
        return args;
    }

    // Points the program folder at a path that does not exist, so a test finds an ffmpeg beside
    // the program only if it sets that folder itself. The other options keep their defaults, which
    // the timing tests rely on.
    FfmpegRecorderOptions options(const QString &ffmpeg) const
    {
        FfmpegRecorderOptions o;
        o.ffmpegPath = ffmpeg;
        o.programFolder = dir.filePath(QStringLiteral("no-program-folder"));
        return o;
    }
};

} // namespace

// Each test pairs a Fixture with a recorder and drives it on two kinds of time: real time for the
// child process, awaited with the QTRY macros, and the fake clock for the recorder's own waits,
// moved by hand. Since the fake clock stands still otherwise, a test can stop one millisecond
// before a limit and look.
class TestScreenRecorder : public QObject {
    Q_OBJECT
    QByteArray m_path;
    // Like m_path, the value from before the first test; cleanup() writes it back after each one.
    QByteArray m_display;

    // Starts a recording with the stand-in and lets the 1.5 s check pass on the fake clock.
    static void startRecording(Fixture &f, FfmpegScreenRecorder &recorder)
    {
        auto started = start(recorder.start(f.output));
        // The arguments file shows that the probe is over and the recording call is running; only
        // then may the clock move.
        QTRY_VERIFY(QFile::exists(f.argsFile));
        f.clock.advance(1500ms);
        QTRY_VERIFY(started->done);
        QVERIFY2(!started->failed(), qPrintable(recorderError(started).value_or(QString())));
        QVERIFY(recorder.isRecording());
    }

private Q_SLOTS:
    // Runs once and before the first init(), so the values saved are the real ones and not those
    // set for the tests.
    void initTestCase()
    {
        m_path = qgetenv("PATH");
        m_display = qgetenv("DISPLAY");
    }
    void init()
    {
        // Qt drops this pattern at the end of each test function, so it is set again here and not
        // once in initTestCase().
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // The real ffmpeg must never be found by these tests.
        qputenv("PATH", "/nonexistent-zp-bin");
        qputenv("DISPLAY", ":77");
    }
    // Also runs after a failed test, so a changed PATH or a removed DISPLAY does not reach the
    // next one.
    void cleanup()
    {
        qputenv("PATH", m_path);
        qputenv("DISPLAY", m_display);
    }

    void buildsTheCommandLine_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<QString>("scale");
        // The expression caps the width and rounds it down to an even number: a 2560 wide screen
        // gives 1920, and 1367 gives trunc(683.5)*2 = 1366. The -2 lets ffmpeg choose an even
        // height that keeps the proportions; yuv420p needs both to be even. The backslash escapes
        // the comma, which would otherwise separate two filters.
        QTest::newRow("in use") << 3 << 1920
                                << QStringLiteral("scale=trunc(min(1920\\,iw)/2)*2:-2");
        QTest::newRow("other settings")
            << 5 << 1280 << QStringLiteral("scale=trunc(min(1280\\,iw)/2)*2:-2");
    }
    void buildsTheCommandLine()
    {
        QFETCH(int, fps);
        QFETCH(int, maxWidth);
        QFETCH(QString, scale);
        Fixture f;
        // 2048 bytes are enough for stop() to accept the file at the end; stopResults() shows the
        // limit.
        FfmpegRecorderOptions options =
            f.options(f.script(QStringLiteral("ffmpeg"), 0, recordsUntilQ(2048, 0)));
        options.framesPerSecond = fps;
        options.maxWidth = maxWidth;
        FfmpegScreenRecorder recorder(options, f.clock);
        startRecording(f, recorder);
        // Order matters to ffmpeg: the options before -i describe the grabbed input, those after
        // it the encoding, and the output path comes last. Fixture::script() relies on that last
        // place too.
        const QStringList expected{QStringLiteral("-hide_banner"),
                                   QStringLiteral("-loglevel"),
                                   QStringLiteral("warning"),
                                   QStringLiteral("-y"),
                                   QStringLiteral("-f"),
                                   QStringLiteral("x11grab"),
                                   QStringLiteral("-framerate"),
                                   QString::number(fps),
                                   QStringLiteral("-draw_mouse"),
                                   QStringLiteral("1"),
                                   QStringLiteral("-i"),
                                   QStringLiteral(":77"),
                                   QStringLiteral("-vf"),
                                   scale,
                                   QStringLiteral("-c:v"),
                                   QStringLiteral("libx264"),
                                   QStringLiteral("-preset"),
                                   QStringLiteral("veryfast"),
                                   QStringLiteral("-crf"),
                                   QStringLiteral("22"),
                                   QStringLiteral("-pix_fmt"),
                                   QStringLiteral("yuv420p"),
                                   QStringLiteral("-movflags"),
                                   QStringLiteral("+faststart"),
                                   f.output};
        // Two single flags, eleven option and value pairs and the output path: 2 + 22 + 1 = 25.
        QCOMPARE(expected.size(), 25);
        QCOMPARE(recorder.buildArgs(f.output), expected);
        // What the child really received: no shell, so nothing was split or quoted.
        QCOMPARE(f.recordedArgs(), expected);
        // stop() gives the path of the finished file as its value, the same path that start() was
        // given.
        auto stopped = start(recorder.stop());
        QTRY_VERIFY(stopped->done);
        QCOMPARE(stopped->value, std::optional<QString>(f.output));
    }

    void optionsComeFromTheConfig_data()
    {
        QTest::addColumn<QString>("ffmpegPath");
        QTest::addColumn<int>("configuredRate");
        QTest::addColumn<int>("fps");
        QTest::newRow("build settings") << QStringLiteral("/opt/ff/ffmpeg") << 5 << 5;
        QTest::newRow("no path, default rate") << QString() << 3 << 3;
        // A rate of 0 does not reach ffmpeg; the default of 3 frames per second stays in force.
        QTest::newRow("rate 0 keeps the default") << QString() << 0 << 3;
    }
    void optionsComeFromTheConfig()
    {
        QFETCH(QString, ffmpegPath);
        QFETCH(int, configuredRate);
        QFETCH(int, fps);
        AppConfig config;
        config.ffmpegPath = ffmpegPath;
        config.recordingFrameRate = configuredRate;
        const FfmpegRecorderOptions options = FfmpegRecorderOptions::fromConfig(config);
        QCOMPARE(options.ffmpegPath, ffmpegPath);
        QCOMPARE(options.framesPerSecond, fps);
        // The width and the two waits have no counterpart among the settings changed here, so
        // every row expects the defaults. The clock steps of 1500 ms and 15000 ms in the other
        // tests depend on them.
        QCOMPARE(options.maxWidth, 1920);
        QCOMPARE(options.startCheck, 1500ms);
        QCOMPARE(options.stopWait, 15000ms);
    }

    void findsFfmpeg_data()
    {
        // An exit code of 0 makes a candidate usable; with any other code used here the search
        // goes on to the next one.
        QTest::addColumn<int>("configured"); // -1: none configured, else its -version exit code
        QTest::addColumn<int>("beside");     // -1: none beside the program
        QTest::addColumn<bool>("onPath");
        QTest::addColumn<QString>("resolved"); // configured, beside, path or none
        QTest::addColumn<QStringList>("probed");
        QTest::newRow("configured works") << 0 << 0 << true << QStringLiteral("configured")
                                          << QStringList{QStringLiteral("configured")};
        QTest::newRow("configured broken, beside works")
            << 1 << 0 << true << QStringLiteral("beside")
            << QStringList{QStringLiteral("configured"), QStringLiteral("beside")};
        QTest::newRow("only on the search path")
            << -1 << -1 << true << QStringLiteral("path") << QStringList{QStringLiteral("path")};
        // The copy beside the program exists but answers with 3, so being present is not enough
        // and the search path is tried after it.
        QTest::newRow("beside fails, search path works")
            << -1 << 3 << true << QStringLiteral("path")
            << QStringList{QStringLiteral("beside"), QStringLiteral("path")};
        // Both copies exist and both fail with 2, and the bin folder is never made, so the search
        // ends with nothing.
        QTest::newRow("nowhere") << 2 << 2 << false << QStringLiteral("none")
                                 << QStringList{QStringLiteral("configured"),
                                                QStringLiteral("beside")};
    }
    void findsFfmpeg()
    {
        QFETCH(int, configured);
        QFETCH(int, beside);
        QFETCH(bool, onPath);
        QFETCH(QString, resolved);
        QFETCH(QStringList, probed);
        Fixture f;
        const QString body = recordsUntilQ(2048, 0);
        QMap<QString, QString> paths;
        paths[QStringLiteral("configured")] =
            configured >= 0 ? f.script(QStringLiteral("conf/ffmpeg"), configured, body) : QString();
        paths[QStringLiteral("beside")] =
            beside >= 0 ? f.script(QStringLiteral("program/ffmpeg"), beside, body) : QString();
        paths[QStringLiteral("path")] =
            onPath ? f.script(QStringLiteral("bin/ffmpeg"), 0, body) : QString();
        // Set for every row, even when no script was put there; the folder is then missing and
        // gives no candidate.
        qputenv("PATH", QFile::encodeName(f.dir.filePath(QStringLiteral("bin"))));

        FfmpegRecorderOptions options = f.options(paths[QStringLiteral("configured")]);
        options.programFolder = f.dir.filePath(QStringLiteral("program"));
        FfmpegScreenRecorder recorder(options, f.clock);
        auto first = start(recorder.checkAvailable());
        QTRY_VERIFY(first->done);

        QStringList expectedProbes;
        for (const QString &which : std::as_const(probed)) {
            // The script logs "$0 $*", so each entry also proves the full path by which the
            // candidate was started.
            expectedProbes << paths[which] + QStringLiteral(" -version");
        }
        QCOMPARE(f.probes(), expectedProbes);
        if (resolved == QStringLiteral("none")) {
            // The value has two layers: the outer optional is set once the call has returned a
            // result, the inner one holds a message when there is no usable ffmpeg.
            QVERIFY(first->value && *first->value);
            QVERIFY(first->value->value().startsWith(QStringLiteral("ffmpeg was not found.")));
            QCOMPARE(recorder.resolvedFfmpeg(), std::nullopt);
            // A failed search is not remembered: the next check probes again.
            auto second = start(recorder.checkAvailable());
            QTRY_VERIFY(second->done);
            QCOMPARE(f.probes(), expectedProbes + expectedProbes);
            return;
        }
        QVERIFY(first->value);
        // An empty inner optional means that ffmpeg is available.
        QCOMPARE(*first->value, std::nullopt);
        const QString expected = paths[resolved];
        QCOMPARE(recorder.resolvedFfmpeg(), std::optional<QString>(expected));
        // A found ffmpeg is kept: no further probes.
        auto second = start(recorder.checkAvailable());
        // Checked without waiting: a remembered ffmpeg must be answered at once, with no process
        // in between.
        QVERIFY(second->done);
        QCOMPARE(f.probes(), expectedProbes);
    }

    // The search path's ffmpeg is taken by its absolute path from absolute folders only: neither
    // the current folder nor an empty or relative entry of the path is searched.
    void searchPathSkipsTheCurrentFolder()
    {
        Fixture f;
        const QString body = recordsUntilQ(2048, 0);
        // The two scripts are the bait: here/ffmpeg would be found through the empty entry of the
        // path, here/bin/ffmpeg through the relative entry "bin".
        const QString here = f.script(QStringLiteral("here/ffmpeg"), 0, body);
        f.script(QStringLiteral("here/bin/ffmpeg"), 0, body);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(f.dir.filePath(QStringLiteral("here"))));
        // Restores the folder even when a check returns early. The guard is declared after f and
        // so runs first, which means the process has left the temporary folder before it is
        // deleted.
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        qputenv("PATH", ":bin:/nonexistent-zp-bin");

        FfmpegScreenRecorder recorder(f.options(QString()), f.clock);
        auto check = start(recorder.checkAvailable());
        QTRY_VERIFY(check->done);
        QVERIFY(check->value && *check->value);
        QVERIFY(check->value->value().startsWith(QStringLiteral("ffmpeg was not found.")));
        // An empty log shows that neither script was even asked for its version.
        QCOMPARE(f.probes(), QStringList());
        QCOMPARE(recorder.resolvedFfmpeg(), std::nullopt);
        // Makes sure the result did not come from a missing script.
        QVERIFY(QFileInfo::exists(here));
    }

    // Both desktops' captures, the Windows one included: its values are only Qt, so they are
    // checked here although this build records through x11grab.
    void captureOfEachDesktop_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("installHint");
        QTest::addColumn<bool>("recordable");
        QTest::newRow("windows") << true << QString() << QStringLiteral("gdigrab")
                                 << QStringLiteral("desktop") << QStringLiteral("ffmpeg.exe")
                                 << QStringLiteral("winget install ffmpeg") << true;
        QTest::newRow("x11") << false << QStringLiteral(":1") << QStringLiteral("x11grab")
                             << QStringLiteral(":1") << QStringLiteral("ffmpeg")
                             << QStringLiteral("apt install ffmpeg") << true;
        // With an empty display the capture is still returned, with an empty input, and the reason
        // is put in unavailable instead.
        QTest::newRow("no x11 display")
            << false << QString() << QStringLiteral("x11grab") << QString()
            << QStringLiteral("ffmpeg") << QStringLiteral("apt install ffmpeg") << false;
    }
    void captureOfEachDesktop()
    {
        QFETCH(bool, windows);
        QFETCH(QString, display);
        QFETCH(QString, device);
        QFETCH(QString, input);
        QFETCH(QString, executable);
        QFETCH(QString, installHint);
        QFETCH(bool, recordable);
        const FfmpegCapture capture = windows ? windowsFfmpegCapture() : x11FfmpegCapture(display);
        QCOMPARE(capture.device, device);
        QCOMPARE(capture.input, input);
        QCOMPARE(capture.executable, executable);
        QVERIFY(capture.installAdvice.startsWith(QStringLiteral("ffmpeg was not found. ")));
        QVERIFY(capture.installAdvice.contains(installHint));
        QVERIFY(
            capture.installAdvice.contains(executable + QStringLiteral(" next to this program")));
        // unavailable holds the reason why recording is impossible, so a recordable capture must
        // leave it empty.
        QCOMPARE(!capture.unavailable.has_value(), recordable);
        if (!recordable)
            QVERIFY(capture.unavailable->startsWith(
                QStringLiteral("Screen capture needs an X11 desktop")));

        // The grabber and its input are the only words that differ from the recorded line.
        const QStringList args =
            ffmpegCaptureArgs(capture, 3, 1920, QStringLiteral("/tmp/set1_1.mp4"));
        // The reference line uses display :9, which no row uses, so a match cannot come from equal
        // inputs.
        QStringList x11 = ffmpegCaptureArgs(x11FfmpegCapture(QStringLiteral(":9")), 3, 1920,
                                            QStringLiteral("/tmp/set1_1.mp4"));
        QCOMPARE(args.size(), x11.size());
        // Fixes the places that are overwritten below: 5 is the word after -f and 11 the word
        // after -i.
        QCOMPARE(args.at(4), QStringLiteral("-f"));
        QCOMPARE(args.at(5), device);
        QCOMPARE(args.at(10), QStringLiteral("-i"));
        QCOMPARE(args.at(11), input);
        // Once these two words are replaced the lists must be equal in full, so any other
        // difference between the desktops fails the test.
        x11[5] = device;
        x11[11] = input;
        QCOMPARE(args, x11);
    }
    // This build's recorder uses the X11 capture of the display it finds.
    void platformCaptureIsX11OfTheDisplay()
    {
        const FfmpegCapture capture = platformFfmpegCapture();
        QCOMPARE(capture.device, QStringLiteral("x11grab"));
        QCOMPARE(capture.input, QStringLiteral(":77"));
        // The display is read on each call and not remembered, so the second capture already
        // reports the missing one.
        qunsetenv("DISPLAY");
        QVERIFY(platformFfmpegCapture().unavailable);
    }

    void notFoundMessageOffersTheRemedies()
    {
        // Needs no Fixture: the message is built from the options alone and nothing is started.
        FfmpegRecorderOptions none;
        const QString plain = FfmpegScreenRecorder(none).notFoundMessage();
        QVERIFY(plain.startsWith(QStringLiteral("ffmpeg was not found. ")));
        QVERIFY(plain.contains(QStringLiteral("package manager")));
        QVERIFY(plain.contains(QStringLiteral("next to this program")));
        QVERIFY(plain.contains(QStringLiteral("FFMPEG_PATH")));
        FfmpegRecorderOptions configured;
        // A configured path that did not work is named in the message, so the user can see which
        // setting to correct.
        configured.ffmpegPath = QStringLiteral("/opt/tools/ffmpeg");
        QVERIFY(FfmpegScreenRecorder(configured)
                    .notFoundMessage()
                    .contains(QStringLiteral("/opt/tools/ffmpeg")));
    }

    void startNeedsTheWholeCheck()
    {
        Fixture f;
        FfmpegScreenRecorder recorder(
            f.options(f.script(QStringLiteral("ffmpeg"), 0, recordsUntilQ(2048, 0))), f.clock);
        auto started = start(recorder.start(f.output));
        // From here on the child runs, but the recorder's check is still waiting on the fake
        // clock.
        QTRY_VERIFY(QFile::exists(f.argsFile));
        // Started but not yet through the check: a second start is refused, not a second ffmpeg.
        auto again = start(recorder.start(f.output));
        // The refusal must come at once, without waiting for the first start to finish.
        QVERIFY(again->done);
        QCOMPARE(recorderError(again),
                 std::optional<QString>(QStringLiteral("A recording is already running.")));
        // 1499 ms and then 1 ms more enclose the 1500 ms of startCheck: a check that ends early
        // fails here, one that ends late fails below.
        f.clock.advance(1499ms);
        QVERIFY(!started->done);
        QVERIFY(!recorder.isRecording());
        f.clock.advance(1ms);
        QTRY_VERIFY(started->done);
        QVERIFY(!started->failed());
        QVERIFY(recorder.isRecording());
        // The Fixture only names this folder, so the recorder must have made it.
        QVERIFY(QFileInfo(f.output).dir().exists());
        auto third = start(recorder.start(f.output));
        QCOMPARE(recorderError(third),
                 std::optional<QString>(QStringLiteral("A recording is already running.")));
        // The two refused starts have added nothing to the log.
        QCOMPARE(f.probes().size(), 2); // one probe, one recording
        auto aborted = start(recorder.abort());
        QTRY_VERIFY(aborted->done);
    }

    void startFailsWhenFfmpegExitsEarly_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // The stderr lines are joined with " | " into a single message, the unterminated last one
        // included.
        QTest::newRow("device cannot open")
            << 2 << 1
            << QStringLiteral("Screen capture failed to start (ffmpeg exit 1): error 1 | error 2 | "
                              "last words");
        // An exit during the start check counts as a failure whatever the code, because a
        // recording ffmpeg must still be running then.
        QTest::newRow("exit 0 is a failure too")
            << 0 << 0
            << QStringLiteral("Screen capture failed to start (ffmpeg exit 0): last words");
        QStringList kept;
        // 14 error lines and "last words" make 15; keeping 12 drops errors 1 to 3 and leaves
        // errors 4 to 14, which are 11 lines, plus the last words.
        for (int i = 4; i <= 14; ++i) {
            kept << QStringLiteral("error %1").arg(i);
        }
        kept << QStringLiteral("last words");
        QTest::newRow("only the last 12 lines")
            << 14 << 8
            << QStringLiteral("Screen capture failed to start (ffmpeg exit 8): ") +
                   kept.join(QStringLiteral(" | "));
    }
    void startFailsWhenFfmpegExitsEarly()
    {
        QFETCH(int, lines);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        Fixture f;
        FfmpegScreenRecorder recorder(
            f.options(f.script(QStringLiteral("ffmpeg"), 0, failsAtOnce(lines, exitCode))),
            f.clock);
        auto started = start(recorder.start(f.output));
        // start() therefore waits for whichever comes first, the end of the process or the end of
        // the check.
        QTRY_VERIFY(started->done); // without the fake clock moving: the exit came first
        QCOMPARE(recorderError(started), std::optional<QString>(message));
        QVERIFY(!recorder.isRecording());
        QVERIFY(recorder.tail().size() <= FfmpegScreenRecorder::kTailLines);
        // Idle again: stopping has nothing to stop, and a new start is allowed.
        auto stopped = start(recorder.stop());
        QCOMPARE(recorderError(stopped),
                 std::optional<QString>(QStringLiteral("No recording is running.")));
        QFile::remove(f.argsFile);
        // Getting the same ffmpeg message again, and not "A recording is already running.", shows
        // that the failed start has left no state behind.
        auto retried = start(recorder.start(f.output));
        QTRY_VERIFY(retried->done);
        QCOMPARE(recorderError(retried), std::optional<QString>(message));
    }

    // Each kind breaks one thing that start() needs, and the message tells which step refused.
    void startRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("no display")
            << QStringLiteral("display") << QStringLiteral("Screen capture needs an X11 desktop");
        QTest::newRow("folder cannot be made")
            << QStringLiteral("folder") << QStringLiteral("Screen capture could not be started: ");
        QTest::newRow("ffmpeg vanished after the check")
            << QStringLiteral("vanished")
            << QStringLiteral("Screen capture could not be started: ");
        QTest::newRow("no ffmpeg")
            << QStringLiteral("missing") << QStringLiteral("ffmpeg was not found.");
    }
    void startRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, messageStart);
        Fixture f;
        const QString ffmpeg = f.script(QStringLiteral("ffmpeg"), 0, recordsUntilQ(2048, 0));
        // For "missing" the configured path names no file, and init() has already emptied the
        // search path of any ffmpeg.
        FfmpegScreenRecorder recorder(f.options(kind == QStringLiteral("missing")
                                                    ? f.dir.filePath(QStringLiteral("none"))
                                                    : ffmpeg),
                                      f.clock);
        QString output = f.output;
        if (kind == QStringLiteral("display")) {
            qunsetenv("DISPLAY");
        } else if (kind == QStringLiteral("folder")) {
            // The log is a plain file, so no folder can be made below it.
            output = f.log + QStringLiteral("/inside-a-file/set1_1.mp4");
            // The log has to exist before start() runs; opening it for writing creates it empty.
            QFile(f.log).open(QIODevice::WriteOnly);
        } else if (kind == QStringLiteral("vanished")) {
            // The check makes the recorder remember this ffmpeg. Deleting it afterwards means the
            // search is not repeated, and the failure shows only when the process is to be
            // started.
            auto checked = start(recorder.checkAvailable());
            QTRY_VERIFY(checked->done);
            QVERIFY(QFile::remove(ffmpeg));
        }
        auto started = start(recorder.start(output));
        QTRY_VERIFY(started->done);
        QVERIFY(recorderError(started));
        QVERIFY2(recorderError(started)->startsWith(messageStart),
                 qPrintable(*recorderError(started)));
        QVERIFY(!QFile::exists(f.argsFile));
        QVERIFY(!recorder.isRecording());
    }

    void stopResults_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        // 1024 bytes is the smallest file that counts as a recording; 1023 is reported as empty
        // even though ffmpeg exited with 0.
        QTest::newRow("finished file") << 1024 << 0 << QString();
        QTest::newRow("one byte short")
            << 1023 << 0 << QStringLiteral("The recording is empty (ffmpeg exit 0): ");
        QTest::newRow("no file") << 0 << 3
                                 << QStringLiteral("The recording is empty (ffmpeg exit 3): ");
    }
    void stopResults()
    {
        QFETCH(int, bytes);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        Fixture f;
        FfmpegScreenRecorder recorder(
            f.options(f.script(QStringLiteral("ffmpeg"), 0, recordsUntilQ(bytes, exitCode))),
            f.clock);
        startRecording(f, recorder);
        auto stopped = start(recorder.stop());
        // The state changes before the first wait inside stop(), while the child may still be
        // writing its file.
        QVERIFY(!recorder.isRecording()); // idle from the first step
        QTRY_VERIFY(stopped->done);
        if (error.isEmpty()) {
            QCOMPARE(stopped->value, std::optional<QString>(f.output));
            QCOMPARE(QFileInfo(f.output).size(), bytes);
        } else {
            QCOMPARE(recorderError(stopped), std::optional<QString>(error));
        }
        // The first stop has already ended the recording, so the second has none to wait for and
        // is refused at once.
        auto second = start(recorder.stop());
        QCOMPARE(recorderError(second),
                 std::optional<QString>(QStringLiteral("No recording is running.")));
    }

    void stopKillsAnFfmpegThatIgnoresQ()
    {
        Fixture f;
        FfmpegScreenRecorder recorder(f.options(f.script(QStringLiteral("ffmpeg"), 0, ignoresQ())),
                                      f.clock);
        startRecording(f, recorder);
        // The stand-in writes its file after it has started; on a loaded machine it may not have.
        QTRY_VERIFY(QFile::exists(f.output));
        auto stopped = start(recorder.stop());
        // One millisecond before the 15000 ms of stopWait the recorder still has to be patient;
        // the next step reaches the limit and the kill follows.
        f.clock.advance(14999ms);
        QVERIFY(!stopped->done);
        f.clock.advance(1ms);
        QTRY_VERIFY(stopped->done);
        // The file has 4096 bytes, well above the 1024 limit, so size alone does not make a
        // result: an ffmpeg that had to be killed is an error.
        QVERIFY(recorderError(stopped));
        // A killed process has no exit code of its own and is reported as -1.
        QVERIFY2(recorderError(stopped)->contains(QStringLiteral("(ffmpeg exit -1)")),
                 qPrintable(*recorderError(stopped)));
        // The message names the file that was left, written with the separators of the platform.
        QVERIFY(recorderError(stopped)->contains(QDir::toNativeSeparators(f.output)));
        // An unfinished file is no result, but it is kept.
        QVERIFY(QFile::exists(f.output));
    }

    void abortDeletesTheRecording()
    {
        Fixture f;
        FfmpegScreenRecorder recorder(
            f.options(f.script(QStringLiteral("ffmpeg"), 0, recordsUntilQ(4096, 0))), f.clock);
        // Aborting an idle recorder is no error and finishes at once, unlike stop(), which then
        // fails.
        auto idle = start(recorder.abort());
        QVERIFY(idle->done);
        startRecording(f, recorder);
        auto aborted = start(recorder.abort());
        QTRY_VERIFY(aborted->done);
        QVERIFY(!recorder.isRecording());
        QVERIFY(!QFile::exists(f.output));
        // The same recorder may record again.
        QFile::remove(f.argsFile);
        // startRecording() waits for the arguments file. The old one had to go first, or the clock
        // would move before the second ffmpeg had started.
        startRecording(f, recorder);
        auto stopped = start(recorder.stop());
        QTRY_VERIFY(stopped->done);
        QVERIFY(stopped->value);
    }

    void destroyedRecorderEndsItsCallsAndItsFfmpeg()
    {
        Fixture f;
        auto recorder = std::make_unique<FfmpegScreenRecorder>(
            f.options(f.script(QStringLiteral("ffmpeg"), 0, recordsUntilQ(2048, 0))), f.clock);
        // The call is left hanging in its start check: the clock is never moved, so only the
        // destructor can end it.
        auto started = start(recorder->start(f.output));
        QTRY_VERIFY(QFile::exists(f.argsFile));
        recorder.reset();
        // Checked without waiting: the destructor itself finishes the open call, with a
        // RecorderException, so no caller waits forever.
        QVERIFY(started->done);
        QVERIFY(recorderError(started));
        // The clock outlives the recorder, so a timer left on it could fire into a destroyed
        // object.
        QCOMPARE(f.clock.activeTimers(), 0);
    }
};

// Runs on a QCoreApplication, which gives QProcess its event loop without needing a real display.
QTEST_GUILESS_MAIN(TestScreenRecorder)
#include "test_screen_recorder.moc"
