// A real recording of the X display with the system's ffmpeg, checked with ffprobe.
#include "services/screen_recorder.h"
#include "task_outcome.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zp;

using zp::test::start;

class TestFfmpegRecording : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void recordsThreeSecondsOfTheScreen()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            QSKIP("No X display (DISPLAY is not set): start Xvfb to run this test.");
        }
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) {
            QSKIP("ffmpeg or ffprobe is not installed.");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("recordings/set3_1700000000000.mp4"));
        FfmpegScreenRecorder recorder;

        QElapsedTimer clock;
        clock.start();
        auto started = start(recorder.start(path));
        QTRY_VERIFY_WITH_TIMEOUT(started->done, 30000);
        QVERIFY2(!started->failed(),
                 qPrintable(started->messageOf<RecorderException>().value_or(QString())));
        QVERIFY(clock.elapsed() >= 1500);
        QVERIFY(recorder.isRecording());

        // Let about three seconds of screen be captured.
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= 3000, 10000);
        auto stopped = start(recorder.stop());
        QTRY_VERIFY_WITH_TIMEOUT(stopped->done, 20000);
        const double wallSeconds = clock.elapsed() / 1000.0;
        QVERIFY2(!stopped->failed(),
                 qPrintable(stopped->messageOf<RecorderException>().value_or(QString())));
        QCOMPARE(stopped->value, std::optional<QString>(path));
        QVERIFY(QFileInfo(path).size() >= FfmpegScreenRecorder::kMinimumBytes);

        QProcess probe;
        probe.start(
            QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
             QStringLiteral("-select_streams"), QStringLiteral("v:0"),
             QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_name,width,pix_fmt,nb_read_frames:format=duration"),
             QStringLiteral("-of"), QStringLiteral("json"), path});
        QTRY_VERIFY_WITH_TIMEOUT(probe.state() == QProcess::NotRunning, 20000);
        QCOMPARE(probe.exitCode(), 0);
        const QJsonObject info = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
        const QJsonObject stream =
            info.value(QStringLiteral("streams")).toArray().first().toObject();
        QCOMPARE(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
        QCOMPARE(stream.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
        const int width = stream.value(QStringLiteral("width")).toInt();
        QVERIFY(width > 0 && width <= 1920 && width % 2 == 0);
        const int frames = stream.value(QStringLiteral("nb_read_frames")).toString().toInt();
        QVERIFY2(frames >= 4, qPrintable(QString::number(frames)));
        const double duration = info.value(QStringLiteral("format"))
                                    .toObject()
                                    .value(QStringLiteral("duration"))
                                    .toString()
                                    .toDouble();
        // ffmpeg's own start-up eats into the first seconds on a loaded machine, so only a clearly
        // short video fails, and a video cannot be longer than the time it was recording.
        QVERIFY2(duration >= 1.0 && duration <= wallSeconds,
                 qPrintable(QStringLiteral("%1 s of %2 s").arg(duration).arg(wallSeconds)));
    }
};

QTEST_GUILESS_MAIN(TestFfmpegRecording)
#include "test_ffmpeg_recording.moc"
