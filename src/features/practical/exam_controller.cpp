#include "features/practical/exam_controller.h"

#include "core/async.h"
#include "core/platform.h"
#include "data/api_client.h"
#include "data/api_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace zp {

Q_LOGGING_CATEGORY(lcPractical, "zp.practical")

using namespace std::chrono_literals;

PracticalUpload practicalUploadThrough(ApiClient &api)
{
    ApiClient *client = &api;
    return [client](qint64 setId, qint64 timeTakenSeconds, QString recordingFile,
                    std::function<void(double)> onProgress) {
        return client->evaluatePractical(setId, timeTakenSeconds, std::move(recordingFile),
                                         std::move(onProgress));
    };
}

ExamController::ExamController(PracticalUpload upload, SetDetail set, ScreenRecorder &recorder,
                               StarterFiles &starterFiles, ExamWindow &examWindow,
                               PathOpener &pathOpener, QString recordingsFolder, Clock &clock,
                               QObject *parent)
    : QObject(parent), m_upload(std::move(upload)), m_set(std::move(set)), m_recorder(recorder),
      m_starterFiles(starterFiles), m_examWindow(examWindow), m_pathOpener(pathOpener),
      m_recordingsFolder(std::move(recordingsFolder)), m_clock(clock),
      m_remainingSeconds(timeLimit())
{}

// The window's moves are best effort: a failure must not stop the exam.
QCoro::Task<void> ExamController::enterHud()
{
    return zp::awaitLogged(m_examWindow.enterHud(), lcPractical(), "entering the timer panel");
}

QCoro::Task<void> ExamController::exitHud()
{
    return zp::awaitLogged(m_examWindow.exitHud(), lcPractical(), "leaving the timer panel");
}

ExamController::~ExamController()
{
    m_disposed = true;
    m_ticker.reset();
}

QString ExamController::defaultRecordingsDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("recordings"));
}

int ExamController::timeLimit() const
{
    return static_cast<int>(std::max<qint64>(0, m_set.timeLimitSeconds));
}

void ExamController::notify()
{
    if (!m_disposed) {
        Q_EMIT changed();
    }
}

QCoro::Task<void> ExamController::prepare()
{
    // Both start at once; each lands in its own fields.
    QCoro::Task<void> checks = runChecks();
    QCoro::Task<void> files = prepareFiles();
    co_await checks;
    co_await files;
}

QCoro::Task<void> ExamController::runChecks()
{
    const QPointer<ExamController> self(this);
    QCoro::Task<std::optional<QString>> checking = m_recorder.checkAvailable();
    const std::optional<QString> problem = co_await checking;
    if (!self) {
        co_return;
    }
    // A problem, once found, is never cleared by a later answer.
    if (problem) {
        m_recorderProblem = problem;
    }
    notify();
}

QCoro::Task<void> ExamController::prepareFiles()
{
    if (m_set.assets.isEmpty()) {
        m_filesPhase = FilesPhase::ready;
        notify();
        co_return;
    }
    if (m_filesPhase == FilesPhase::downloading) {
        co_return;
    }
    m_filesPhase = FilesPhase::downloading;
    m_filesProgress = 0.0;
    m_filesError.reset();
    notify();

    const QPointer<ExamController> self(this);
    // Named, never a temporary inside the co_await: GCC 12 destroys such a closure twice.
    const std::function<void(double)> onProgress = [self](double share) {
        if (self) {
            self->m_filesProgress = share;
            self->notify();
        }
    };
    std::optional<QString> error;
    try {
        QCoro::Task<std::optional<QString>> preparing = m_starterFiles.prepare(m_set, onProgress);
        const std::optional<QString> folder = co_await preparing;
        if (!self) {
            co_return;
        }
        m_filesFolder = folder;
        m_filesPhase = FilesPhase::ready;
    } catch (const ApiException &e) {
        error = e.message();
    } catch (const StarterFilesError &e) {
        error =
            QStringLiteral("Could not save the starter files: %1 (%2)").arg(e.message(), e.path());
    } catch (const std::exception &e) {
        error =
            QStringLiteral("Could not save the starter files: %1").arg(QString::fromUtf8(e.what()));
    }
    if (!self) {
        co_return;
    }
    if (error) {
        m_filesError = error;
        m_filesPhase = FilesPhase::failed;
    }
    notify();
}

bool ExamController::canStart() const
{
    return m_phase == ExamPhase::ready && !m_starting && !m_recorderProblem &&
           (m_set.assets.isEmpty() || m_filesPhase == FilesPhase::ready);
}

QCoro::Task<void> ExamController::start()
{
    if (!canStart() || m_disposed) {
        co_return;
    }
    // Guarded from here: a second click during the recorder's start check does nothing.
    m_starting = true;
    notify();

    const QString folder = m_recordingsFolder;
    const QDateTime now = m_clock.now();
    QTimer::singleShot(0, this, [folder, now] { removeOldRecordings(folder, now); });
    const QString path = QDir(folder).filePath(
        QStringLiteral("set%1_%2.mp4").arg(m_set.id).arg(now.toMSecsSinceEpoch()));

    const QPointer<ExamController> self(this);
    ScreenRecorder &recorder = m_recorder;
    std::optional<QString> problem;
    try {
        QCoro::Task<void> starting = recorder.start(path);
        co_await starting;
    } catch (const RecorderException &e) {
        problem = e.message();
    }
    if (!self) {
        co_return;
    }
    if (problem) {
        m_starting = false;
        m_recorderProblem = problem;
        notify();
        co_return;
    }
    if (m_disposed) {
        // The page went away during the start check: no panel, no clock, no recording.
        m_starting = false;
        zp::startDetached(recorder.abort(), lcPractical(), "aborting the recording");
        co_return;
    }
    m_phase = ExamPhase::starting;
    notify();

    QCoro::Task<void> entering = enterHud();
    co_await entering;
    if (!self) {
        co_return;
    }
    m_starting = false;
    if (m_disposed) {
        // dispose() already aborted the recording; give the window back once more.
        zp::startDetached(exitHud(), lcPractical(), "leaving the timer panel");
        co_return;
    }
    m_remainingSeconds = timeLimit();
    m_startedAtMs = m_clock.monotonicMs();
    m_frozenElapsedMs.reset();
    m_phase = ExamPhase::recording;
    m_ticker = m_clock.createTimer();
    connect(m_ticker.get(), &Timer::timeout, this, &ExamController::tick);
    m_ticker->start(250ms);
    notify();
}

qint64 ExamController::elapsedMs() const
{
    if (m_frozenElapsedMs) {
        return *m_frozenElapsedMs;
    }
    if (!m_startedAtMs) {
        return 0;
    }
    return m_clock.monotonicMs() - *m_startedAtMs;
}

int ExamController::elapsedSeconds() const
{
    return static_cast<int>(elapsedMs() / 1000);
}

void ExamController::tick()
{
    const int remaining = timeLimit() - elapsedSeconds();
    if (remaining < 1) {
        m_remainingSeconds = 0;
        zp::startDetached(finish(), lcPractical(), "finishing the exam");
    } else if (remaining != m_remainingSeconds) {
        m_remainingSeconds = remaining;
        notify();
    }
}

void ExamController::stopTicker()
{
    if (!m_ticker) {
        return;
    }
    // This may run inside the ticker's own timeout.
    m_ticker->stop();
    Timer *ticker = m_ticker.release();
    ticker->setParent(this);
    ticker->deleteLater();
}

QCoro::Task<void> ExamController::finishEarly()
{
    co_await finish();
}

QCoro::Task<void> ExamController::finish()
{
    if (m_phase != ExamPhase::recording || m_aborting) {
        co_return;
    }
    stopTicker();
    m_frozenElapsedMs = elapsedMs();
    m_timeTakenSeconds = std::clamp(elapsedSeconds(), 0, timeLimit());
    m_phase = ExamPhase::finishing;
    notify();

    const QPointer<ExamController> self(this);
    std::optional<QString> file;
    std::optional<QString> stopError;
    try {
        QCoro::Task<QString> stopping = m_recorder.stop();
        file = co_await stopping;
    } catch (const RecorderException &e) {
        stopError = e.message();
    }
    if (!self) {
        co_return;
    }
    QCoro::Task<void> leaving = exitHud();
    co_await leaving;
    if (!self) {
        co_return;
    }
    if (stopError) {
        fail(stopError);
        co_return;
    }
    m_recordingFile = file;
    QCoro::Task<void> sending = upload();
    co_await sending;
}

QCoro::Task<void> ExamController::upload()
{
    m_phase = ExamPhase::uploading;
    m_uploadProgress = 0.0;
    m_failure.reset();
    notify();

    const QPointer<ExamController> self(this);
    const PracticalUpload send = m_upload;
    const std::function<void(double)> onProgress = [self](double share) {
        if (self) {
            self->m_uploadProgress = share;
            self->notify();
        }
    };
    std::optional<PracticalAttempt> attempt;
    std::optional<QString> failure;
    bool failed = false;
    try {
        QCoro::Task<PracticalAttempt> sending =
            send(m_set.id, m_timeTakenSeconds, *m_recordingFile, onProgress);
        attempt = co_await sending;
    } catch (const ApiException &e) {
        failed = true;
        failure = e.message();
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    if (failed) {
        // The recording stays for retry().
        fail(failure);
        co_return;
    }
    m_attempt = attempt;
    m_phase = ExamPhase::submitted;
    notify();
    deleteRecording();
}

void ExamController::fail(std::optional<QString> text)
{
    m_failure = std::move(text);
    m_phase = ExamPhase::failed;
    notify();
}

void ExamController::deleteRecording()
{
    const std::optional<QString> file = std::exchange(m_recordingFile, std::nullopt);
    if (file && QFile::exists(*file)) {
        QFile::remove(*file);
    }
}

QCoro::Task<void> ExamController::retry()
{
    if (m_phase != ExamPhase::failed || !m_recordingFile) {
        co_return;
    }
    QCoro::Task<void> sending = upload();
    co_await sending;
}

QCoro::Task<void> ExamController::abort()
{
    if (m_phase != ExamPhase::recording || m_aborting) {
        co_return;
    }
    // Until ffmpeg has stopped, nothing may finish or leave.
    m_aborting = true;
    stopTicker();
    notify();

    const QPointer<ExamController> self(this);
    QCoro::Task<void> discarding = discardRecording();
    co_await discarding;
    if (!self) {
        co_return;
    }
    m_aborting = false;
    m_phase = ExamPhase::ready;
    m_remainingSeconds = timeLimit();
    m_startedAtMs.reset();
    m_frozenElapsedMs.reset();
    notify();
}

void ExamController::removeOldRecordings(const QString &folder, const QDateTime &now)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        return;
    }
    // Case-sensitive, and \d without Unicode properties: ASCII digits only.
    static const QRegularExpression kRecordingName(QStringLiteral("^set\\d+_\\d+\\.mp4$"));
    const QDateTime cutoff = now.addSecs(-24 * 3600);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo &info : entries) {
        if (kRecordingName.match(info.fileName()).hasMatch() && info.lastModified() < cutoff) {
            QFile::remove(info.absoluteFilePath());
        }
    }
}

std::optional<QString> ExamController::starterFilePath(const QString &name) const
{
    if (!m_filesFolder) {
        return std::nullopt;
    }
    return QDir(*m_filesFolder).filePath(safeFolderName(name));
}

QCoro::Task<void> ExamController::openLocation(PlaceKind kind)
{
    QString path;
    switch (kind) {
    case PlaceKind::examFolder:
        path = m_filesFolder.value_or(DesktopPaths::desktop());
        break;
    case PlaceKind::desktop:
        path = DesktopPaths::desktop();
        break;
    case PlaceKind::documents:
        path = DesktopPaths::documents();
        break;
    }
    QCoro::Task<void> opening = m_pathOpener.openFolder(path);
    co_await opening;
}

QCoro::Task<void> ExamController::openStarterFile(QString name)
{
    const std::optional<QString> path = starterFilePath(name);
    if (!path) {
        co_return;
    }
    QCoro::Task<void> opening = m_pathOpener.openFile(*path);
    co_await opening;
}

QCoro::Task<void> ExamController::closeDown()
{
    if (m_disposed) {
        co_return;
    }
    m_disposed = true;
    stopTicker();
    if (!m_recorder.isRecording()) {
        co_return;
    }
    QCoro::Task<void> discarding = discardRecording();
    co_await discarding;
}

// An abort and a quit end alike: the recording thrown away, then the window given back.
QCoro::Task<void> ExamController::discardRecording()
{
    const QPointer<ExamController> self(this);
    QCoro::Task<void> stopping =
        zp::awaitLogged(m_recorder.abort(), lcPractical(), "aborting the recording");
    co_await stopping;
    if (!self) {
        co_return;
    }
    QCoro::Task<void> leaving = exitHud();
    co_await leaving;
}

void ExamController::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    stopTicker();
    if (m_recorder.isRecording()) {
        zp::startDetached(m_recorder.abort(), lcPractical(), "aborting the recording");
        zp::startDetached(exitHud(), lcPractical(), "leaving the timer panel");
    }
}

} // namespace zp
