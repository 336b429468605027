#include "services/screen_recorder.h"

#include "services/ffmpeg_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <coroutine>
#include <utility>

namespace zp {

namespace {

// ffmpeg in a folder of the search path, as an absolute path: started by its bare name, Windows
// would look in the current folder first (and an empty or relative entry would on Linux).
QString onSearchPath(const QString &name)
{
    QStringList folders;
    const QStringList entries =
        qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (QString entry : entries) {
        if (entry.size() > 1 && entry.startsWith(u'"') && entry.endsWith(u'"'))
            entry = entry.mid(1, entry.size() - 2);
        if (QDir::isAbsolutePath(entry))
            folders << entry;
    }
    return folders.isEmpty() ? QString() : QStandardPaths::findExecutable(name, folders);
}

// Something a coroutine waits for once; the first fire() decides the result and resumes it.
template <typename T> class Wakeup {
public:
    void fire(T value)
    {
        if (m_value) {
            return;
        }
        m_value = value;
        if (auto waiter = std::exchange(m_waiter, {})) {
            waiter.resume();
        }
    }

    auto wait()
    {
        struct Awaiter {
            Wakeup *self;
            bool await_ready() const noexcept { return self->m_value.has_value(); }
            void await_suspend(std::coroutine_handle<> h) noexcept { self->m_waiter = h; }
            T await_resume() const noexcept { return *self->m_value; }
        };
        return Awaiter{this};
    }

private:
    std::optional<T> m_value;
    std::coroutine_handle<> m_waiter;
};

const QString kGoneMessage = QStringLiteral("The screen recorder was closed.");

} // namespace

FfmpegRecorderOptions FfmpegRecorderOptions::fromConfig(const AppConfig &config)
{
    FfmpegRecorderOptions options;
    options.ffmpegPath = config.ffmpegPath;
    // A nonsense rate from the build would make ffmpeg refuse to start; keep the default then.
    if (config.recordingFrameRate > 0) {
        options.framesPerSecond = config.recordingFrameRate;
    }
    return options;
}

RecorderException::RecorderException(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{}

struct FfmpegScreenRecorder::Run {
    QPointer<QProcess> process;
    bool keepOutput = false;
    bool done = false;
    bool failedToStart = false;
    int exitCode = -1;
    QString error;
    std::shared_ptr<Wakeup<Wake>> waiter;

    void finish()
    {
        done = true;
        if (waiter) {
            waiter->fire(Wake::exited);
        }
    }
};

FfmpegScreenRecorder::FfmpegScreenRecorder(FfmpegRecorderOptions options, Clock &clock,
                                           QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_clock(clock)
{}

FfmpegScreenRecorder::~FfmpegScreenRecorder()
{
    m_lifetime.end();
    // Waiting coroutines resume, see that the recorder is gone and end without touching it.
    for (const auto &weak : m_runs) {
        if (auto run = weak.lock(); run && run->waiter) {
            run->waiter->fire(Wake::gone);
        }
    }
    // A recording never outlives its recorder.
    for (const auto &weak : m_runs) {
        if (auto run = weak.lock(); run && run->process) {
            disconnect(run->process, nullptr, this, nullptr);
            if (run->process->state() != QProcess::NotRunning) {
                run->process->kill();
                run->process->waitForFinished(2000);
            }
        }
    }
}

QString FfmpegScreenRecorder::notFoundMessage() const
{
    QString message = platformFfmpegCapture().installAdvice;
    if (!m_options.ffmpegPath.isEmpty()) {
        message += QStringLiteral(" The configured ffmpeg (%1) did not run; check that it is "
                                  "there and works.")
                       .arg(m_options.ffmpegPath);
    }
    return message;
}

QStringList FfmpegScreenRecorder::buildArgs(const QString &path) const
{
    return ffmpegCaptureArgs(platformFfmpegCapture(), m_options.framesPerSecond, m_options.maxWidth,
                             path);
}

QCoro::Task<std::optional<QString>> FfmpegScreenRecorder::checkAvailable()
{
    if (m_resolvedFfmpeg) {
        co_return std::nullopt;
    }
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    std::optional<QString> found = co_await resolveFfmpeg();
    if (watch.gone()) {
        co_return kGoneMessage;
    }
    if (!found) {
        co_return notFoundMessage();
    }
    m_resolvedFfmpeg = found;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> FfmpegScreenRecorder::resolveFfmpeg()
{
    const QString folder = m_options.programFolder.isEmpty()
                               ? QCoreApplication::applicationDirPath()
                               : m_options.programFolder;
    const QString exe = platformFfmpegCapture().executable;
    QStringList candidates;
    if (!m_options.ffmpegPath.isEmpty()) {
        candidates << m_options.ffmpegPath;
    }
    candidates << QDir(folder).filePath(exe);
    if (const QString found = onSearchPath(QStringLiteral("ffmpeg")); !found.isEmpty()) {
        candidates << found;
    }

    const LifetimeGuard::Watch watch = m_lifetime.watch();
    for (const QString &candidate : std::as_const(candidates)) {
        const bool works = co_await probe(candidate);
        if (watch.gone()) {
            co_return std::nullopt;
        }
        if (works) {
            co_return candidate;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<bool> FfmpegScreenRecorder::probe(QString program)
{
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    auto run = launch(program, {QStringLiteral("-version")}, false);
    const Wake wake = co_await waitForExit(run, m_options.probeTimeout);
    if (watch.gone()) {
        co_return false;
    }
    if (wake == Wake::timedOut) {
        if (run->process) {
            run->process->kill();
        }
        co_return false;
    }
    co_return wake == Wake::exited && !run->failedToStart && run->exitCode == 0;
}

std::shared_ptr<FfmpegScreenRecorder::Run>
FfmpegScreenRecorder::launch(const QString &program, const QStringList &args, bool keepOutput)
{
    auto run = std::make_shared<Run>();
    run->keepOutput = keepOutput;
    auto *process = new QProcess(this);
    run->process = process;
    process->setProgram(program);
    process->setArguments(args);
    process->setStandardOutputFile(QProcess::nullDevice());
    if (!keepOutput) {
        process->setStandardErrorFile(QProcess::nullDevice());
    }
    tieChildToClient(*process);
    connect(process, &QProcess::readyReadStandardError, this,
            [this, run] { readStandardError(*run); });
    connect(process, &QProcess::finished, this, [this, run](int code, QProcess::ExitStatus) {
        readStandardError(*run);
        if (run->keepOutput && !m_partialLine.isEmpty()) {
            appendTailLine(std::exchange(m_partialLine, {}));
        }
        run->exitCode = code;
        if (run->process) {
            run->process->deleteLater();
        }
        run->finish();
    });
    connect(process, &QProcess::errorOccurred, this, [run](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || run->done) {
            return;
        }
        run->failedToStart = true;
        if (run->process) {
            run->error = run->process->errorString();
            run->process->deleteLater();
        }
        run->finish();
    });
    std::erase_if(m_runs, [](const std::weak_ptr<Run> &weak) { return weak.expired(); });
    m_runs.push_back(run);
    process->start(QIODevice::ReadWrite);
    return run;
}

QCoro::Task<FfmpegScreenRecorder::Wake>
FfmpegScreenRecorder::waitForExit(std::shared_ptr<Run> run, std::chrono::milliseconds limit)
{
    if (run->done) {
        co_return Wake::exited;
    }
    auto wakeup = std::make_shared<Wakeup<Wake>>();
    run->waiter = wakeup;
    // The timer may be the one that resumes us, so it is released with deleteLater.
    Timer *timer = m_clock.createTimer().release();
    timer->setParent(this);
    timer->setSingleShot(true);
    connect(timer, &Timer::timeout, this, [wakeup] { wakeup->fire(Wake::timedOut); });
    timer->start(limit);
    const Wake wake = co_await wakeup->wait();
    timer->stop();
    timer->deleteLater();
    run->waiter.reset();
    co_return wake;
}

void FfmpegScreenRecorder::readStandardError(Run &run)
{
    if (!run.keepOutput || !run.process) {
        return;
    }
    m_partialLine += run.process->readAllStandardError();
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_partialLine.size(); ++i) {
        const char c = m_partialLine.at(i);
        if (c == '\n' || c == '\r') {
            appendTailLine(m_partialLine.mid(start, i - start));
            start = i + 1;
        }
    }
    m_partialLine.remove(0, start);
}

void FfmpegScreenRecorder::appendTailLine(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty()) {
        return;
    }
    m_tail.append(text);
    while (m_tail.size() > kTailLines) {
        m_tail.removeFirst();
    }
}

QString FfmpegScreenRecorder::joinedTail() const
{
    return m_tail.join(QStringLiteral(" | "));
}

QCoro::Task<void> FfmpegScreenRecorder::start(QString path)
{
    if (m_run || m_starting) {
        throw RecorderException(QStringLiteral("A recording is already running."));
    }
    m_starting = true;
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    const auto fail = [&](const QString &message) {
        m_starting = false;
        return RecorderException(message);
    };

    const std::optional<QString> problem = co_await checkAvailable();
    if (watch.gone()) {
        throw RecorderException(kGoneMessage);
    }
    if (problem) {
        throw fail(*problem);
    }
    if (const std::optional<QString> unavailable = platformFfmpegCapture().unavailable) {
        throw fail(*unavailable);
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw fail(QStringLiteral("Screen capture could not be started: the folder %1 could not "
                                  "be created.")
                       .arg(QDir::toNativeSeparators(folder)));
    }

    const QStringList args = buildArgs(path);
    m_tail.clear();
    m_partialLine.clear();
    auto run = launch(*m_resolvedFfmpeg, args, true);
    const Wake wake = co_await waitForExit(run, m_options.startCheck);
    if (watch.gone()) {
        throw RecorderException(kGoneMessage);
    }
    if (wake == Wake::exited) {
        if (run->failedToStart) {
            throw fail(QStringLiteral("Screen capture could not be started: %1").arg(run->error));
        }
        throw fail(QStringLiteral("Screen capture failed to start (ffmpeg exit %1): %2")
                       .arg(run->exitCode)
                       .arg(joinedTail()));
    }
    m_starting = false;
    m_run = std::move(run);
    m_outputPath = path;
}

QCoro::Task<QString> FfmpegScreenRecorder::stop()
{
    if (!m_run || !m_outputPath) {
        throw RecorderException(QStringLiteral("No recording is running."));
    }
    auto run = std::exchange(m_run, nullptr);
    const QString path = *std::exchange(m_outputPath, std::nullopt);
    const LifetimeGuard::Watch watch = m_lifetime.watch();

    if (!run->done && run->process) {
        // "q" asks ffmpeg to finish the file; a failure here shows up as a late exit below.
        run->process->write("q\n");
        run->process->closeWriteChannel();
    }
    Wake wake = co_await waitForExit(run, m_options.stopWait);
    if (watch.gone()) {
        throw RecorderException(kGoneMessage);
    }
    if (wake == Wake::timedOut) {
        if (run->process) {
            run->process->kill();
        }
        // Let the killed process be reaped before going on.
        wake = co_await waitForExit(run, std::chrono::seconds(5));
        if (watch.gone()) {
            throw RecorderException(kGoneMessage);
        }
        // Killed, ffmpeg never wrote the index: the file would fail to play, so it is no result.
        throw RecorderException(
            QStringLiteral("The recording could not be finished: ffmpeg did not stop within %1 "
                           "seconds and was ended (ffmpeg exit -1): %2. The unfinished file is "
                           "kept at %3.")
                .arg(m_options.stopWait.count() / 1000)
                .arg(joinedTail(), QDir::toNativeSeparators(path)));
    }
    const QFileInfo file(path);
    if (file.exists() && file.size() >= kMinimumBytes) {
        co_return path;
    }
    throw RecorderException(QStringLiteral("The recording is empty (ffmpeg exit %1): %2")
                                .arg(run->exitCode)
                                .arg(joinedTail()));
}

QCoro::Task<void> FfmpegScreenRecorder::abort()
{
    const std::optional<QString> remembered = m_outputPath;
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    if (m_run) {
        try {
            co_await stop();
        } catch (...) {
            // The file is deleted below whatever happened.
        }
        if (watch.gone()) {
            co_return;
        }
    }
    if (remembered) {
        QFile::remove(*remembered);
    }
}

} // namespace zp
