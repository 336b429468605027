#pragma once

#include "core/clock.h"
#include "core/config.h"
#include "core/lifetime_guard.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace zp {

// A recorder failure, worded for the candidate.
class RecorderException final : public std::exception {
public:
    explicit RecorderException(QString message);
    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Records the whole screen into one video file.
class ScreenRecorder {
public:
    virtual ~ScreenRecorder() = default;

    // None when recording is possible, otherwise why not.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> checkAvailable() = 0;
    // Completes once the capture is running; throws RecorderException.
    [[nodiscard]] virtual QCoro::Task<void> start(QString path) = 0;
    // The finished recording file; throws RecorderException.
    [[nodiscard]] virtual QCoro::Task<QString> stop() = 0;
    // Stops any recording and deletes its file; never throws.
    [[nodiscard]] virtual QCoro::Task<void> abort() = 0;
    [[nodiscard]] virtual bool isRecording() const = 0;
};

struct FfmpegRecorderOptions {
    // An explicit ffmpeg; empty: beside the program, then the search path.
    QString ffmpegPath;
    int framesPerSecond = 3;
    int maxWidth = 1920;
    // Where "beside the program" is; empty: the folder of the running executable.
    QString programFolder;
    std::chrono::milliseconds startCheck{1500};
    std::chrono::milliseconds stopWait{15000};
    std::chrono::milliseconds probeTimeout{10000};

    // The build's ffmpeg path and frame rate; everything else as above.
    [[nodiscard]] static FfmpegRecorderOptions fromConfig(const AppConfig &config);
};

// Runs ffmpeg as a child process: gdigrab of the desktop on Windows, x11grab of DISPLAY elsewhere.
class FfmpegScreenRecorder final : public QObject, public ScreenRecorder {
    Q_OBJECT
public:
    explicit FfmpegScreenRecorder(FfmpegRecorderOptions options = {},
                                  Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~FfmpegScreenRecorder() override;

    [[nodiscard]] QCoro::Task<std::optional<QString>> checkAvailable() override;
    [[nodiscard]] QCoro::Task<void> start(QString path) override;
    [[nodiscard]] QCoro::Task<QString> stop() override;
    [[nodiscard]] QCoro::Task<void> abort() override;
    [[nodiscard]] bool isRecording() const override { return m_run != nullptr; }

    // The command line for a recording into path (no shell, so nothing is quoted).
    [[nodiscard]] QStringList buildArgs(const QString &path) const;
    [[nodiscard]] const std::optional<QString> &resolvedFfmpeg() const { return m_resolvedFfmpeg; }
    // The last lines ffmpeg wrote to its standard error since the last start.
    [[nodiscard]] const QStringList &tail() const { return m_tail; }
    [[nodiscard]] QString notFoundMessage() const;

    static constexpr int kTailLines = 12;
    static constexpr qint64 kMinimumBytes = 1024;

private:
    struct Run;
    enum class Wake { exited, timedOut, gone };

    [[nodiscard]] QCoro::Task<std::optional<QString>> resolveFfmpeg();
    [[nodiscard]] QCoro::Task<bool> probe(QString program);
    std::shared_ptr<Run> launch(const QString &program, const QStringList &args, bool keepOutput);
    [[nodiscard]] QCoro::Task<Wake> waitForExit(std::shared_ptr<Run> run,
                                                std::chrono::milliseconds limit);
    void readStandardError(Run &run);
    void appendTailLine(const QByteArray &line);
    [[nodiscard]] QString joinedTail() const;

    FfmpegRecorderOptions m_options;
    Clock &m_clock;
    // Ended first thing in the destructor: a coroutine it resumes sees the object gone.
    LifetimeGuard m_lifetime;
    std::shared_ptr<Run> m_run;
    std::optional<QString> m_outputPath;
    std::optional<QString> m_resolvedFfmpeg;
    QStringList m_tail;
    QByteArray m_partialLine;
    bool m_starting = false;
    std::vector<std::weak_ptr<Run>> m_runs;
};

} // namespace zp
