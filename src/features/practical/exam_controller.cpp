/*
 * Runs a timed practical exam: checks the recorder, fetches starter files, records the screen
 * against a countdown and uploads the video. The phase moves from ready through starting,
 * recording, finishing and uploading to submitted or failed; retry goes back to uploading, abort
 * to ready. start, finish, retry and abort check the phase first and return quietly when it does
 * not fit. Coroutines that go on to use members after a wait first check through a QPointer that
 * the controller still exists. m_disposed covers another case: the object lives on after its page
 * has gone, and notify stays silent.
 */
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

// timeLimit() reads m_set, so m_set has to be declared ahead of m_state in the class.
ExamController::ExamController(Deps deps, SetDetail set, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)),
      m_set(std::move(set)), m_state{.remainingSeconds = timeLimit()}
{}

// The window's moves are best effort: a failure must not stop the exam.
QCoro::Task<void> ExamController::enterHud()
{
    return zp::awaitLogged(m_deps.examWindow.enterHud(), lcPractical(), "entering the timer panel");
}

QCoro::Task<void> ExamController::exitHud()
{
    return zp::awaitLogged(m_deps.examWindow.exitHud(), lcPractical(), "leaving the timer panel");
}

ExamController::~ExamController()
{
    // Set first, so that a notify() during the teardown emits nothing.
    m_disposed = true;
    m_ticker.reset();
}

QString ExamController::defaultRecordingsDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("recordings"));
}

// A negative limit counts as 0. With a limit of 0 the first tick already finds less than one
// second left and finishes the exam.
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
    QCoro::Task<std::optional<QString>> checking = m_deps.recorder.checkAvailable();
    const std::optional<QString> problem = co_await checking;
    if (!self) {
        co_return;
    }
    // A problem, once found, is never cleared by a later answer.
    if (problem) {
        // While this is set, examCanStart refuses the start.
        m_state.recorderProblem = problem;
    }
    notify();
}

QCoro::Task<void> ExamController::prepareFiles()
{
    // A set without assets has nothing to fetch and is ready at once, with filesFolder left as it
    // was.
    if (m_set.assets.isEmpty()) {
        m_state.filesPhase = FilesPhase::ready;
        notify();
        co_return;
    }
    if (m_state.filesPhase == FilesPhase::downloading) {
        co_return;
    }
    // Set before the first wait, so a second call during the download meets the guard above.
    m_state.filesPhase = FilesPhase::downloading;
    m_state.filesProgress = 0.0;
    m_state.filesError.reset();
    notify();

    const QPointer<ExamController> self(this);
    // Named, never a temporary inside the co_await: GCC 12 destroys such a closure twice.
    const std::function<void(double)> onProgress = [self](double share) {
        if (self) {
            self->m_state.filesProgress = share;
            self->notify();
        }
    };
    std::optional<QString> error;
    try {
        QCoro::Task<std::optional<QString>> preparing =
            m_deps.starterFiles.prepare(m_set, onProgress);
        const std::optional<QString> folder = co_await preparing;
        if (!self) {
            co_return;
        }
        m_state.filesFolder = folder;
        m_state.filesPhase = FilesPhase::ready;
    } catch (const ApiException &e) {
        // The handlers just keep the text. The state is written after the check below, because the
        // controller may be gone by now.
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
        m_state.filesError = error;
        // A failed phase lets prepareFiles run again, as its guard stops just a download in
        // progress.
        m_state.filesPhase = FilesPhase::failed;
    }
    notify();
}

// Needs no controller, just a set and a state. The starter files hold up the start only if the set
// has assets.
bool examCanStart(const SetDetail &set, const ExamState &state)
{
    return state.phase == ExamPhase::ready && !state.starting && !state.recorderProblem &&
           (set.assets.isEmpty() || state.filesPhase == FilesPhase::ready);
}

bool ExamController::canStart() const
{
    return examCanStart(m_set, m_state);
}

QCoro::Task<void> ExamController::start()
{
    if (!canStart() || m_disposed) {
        co_return;
    }
    // Guarded from here: a second click during the recorder's start check does nothing.
    m_state.starting = true;
    notify();

    const QString folder = m_deps.recordingsFolder;
    const QDateTime now = m_deps.clock.now();
    // The cleanup waits for the next turn of the event loop, so folder and now are copied. The
    // recording made below is newer than the cutoff and stays.
    QTimer::singleShot(0, this, [folder, now] { removeOldRecordings(folder, now); });
    // Set 7 started 1000 ms after the epoch gives set7_1000.mp4. removeOldRecordings finds its
    // files by this pattern, so the two must change together.
    const QString path = QDir(folder).filePath(
        QStringLiteral("set%1_%2.mp4").arg(m_set.id).arg(now.toMSecsSinceEpoch()));

    const QPointer<ExamController> self(this);
    ScreenRecorder &recorder = m_deps.recorder;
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
    // The phase is still ready here, so there is no window or clock to undo. Storing the problem
    // also makes canStart false.
    if (problem) {
        m_state.starting = false;
        m_state.recorderProblem = problem;
        notify();
        co_return;
    }
    if (m_disposed) {
        // The page went away during the start check: no panel, no clock, no recording.
        m_state.starting = false;
        zp::startDetached(recorder.abort(), lcPractical(), "aborting the recording");
        co_return;
    }
    // The recorder runs but the countdown does not yet; finish and abort both refuse until the
    // phase is recording.
    m_state.phase = ExamPhase::starting;
    notify();

    QCoro::Task<void> entering = enterHud();
    co_await entering;
    if (!self) {
        co_return;
    }
    m_state.starting = false;
    if (m_disposed) {
        // dispose() already aborted the recording; give the window back once more.
        zp::startDetached(exitHud(), lcPractical(), "leaving the timer panel");
        co_return;
    }
    m_state.remainingSeconds = timeLimit();
    // Taken after the recorder's start and the window's change, so neither uses up exam time. The
    // monotonic clock keeps a change of the system time from moving the countdown.
    m_startedAtMs = m_deps.clock.monotonicMs();
    m_frozenElapsedMs.reset();
    m_state.phase = ExamPhase::recording;
    m_ticker = m_deps.clock.createTimer();
    connect(m_ticker.get(), &Timer::timeout, this, &ExamController::tick);
    // Four ticks a second keep the shown second close to the real one, and tick() notifies just
    // when that second changes.
    m_ticker->start(250ms);
    notify();
}

// Gives the frozen value once finish has set it, 0 before the start, and the running difference in
// between.
qint64 ExamController::elapsedMs() const
{
    if (m_frozenElapsedMs) {
        return *m_frozenElapsedMs;
    }
    if (!m_startedAtMs) {
        return 0;
    }
    return m_deps.clock.monotonicMs() - *m_startedAtMs;
}

// Rounds down: 2999 ms counts as 2 seconds.
int ExamController::elapsedSeconds() const
{
    return static_cast<int>(elapsedMs() / 1000);
}

void ExamController::tick()
{
    const int remaining = timeLimit() - elapsedSeconds();
    // With a limit of 60, 59 elapsed seconds leave 1 and the exam goes on; 60 leave 0 and it ends.
    // finish() stops the ticker before its first wait, so no further tick starts it again.
    if (remaining < 1) {
        m_state.remainingSeconds = 0;
        zp::startDetached(finish(), lcPractical(), "finishing the exam");
    } else if (remaining != m_state.remainingSeconds) {
        m_state.remainingSeconds = remaining;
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
    // Ownership passes from the unique_ptr to this object and deleteLater, so the timer outlives
    // the signal it may be sending. m_ticker is null afterwards and a second call returns at once.
    Timer *ticker = m_ticker.release();
    ticker->setParent(this);
    ticker->deleteLater();
}

// Takes the same path as the time running out; whichever comes second finds the phase changed and
// does nothing.
QCoro::Task<void> ExamController::finishEarly()
{
    co_await finish();
}

QCoro::Task<void> ExamController::finish()
{
    if (m_state.phase != ExamPhase::recording || m_state.aborting) {
        co_return;
    }
    stopTicker();
    // Frozen before the time taken is read below, so the time the recorder needs to stop is not
    // counted.
    m_frozenElapsedMs = elapsedMs();
    // A late tick can measure past the limit: 3601 seconds of a 3600-second exam are sent as 3600.
    m_state.timeTakenSeconds = std::clamp(elapsedSeconds(), 0, timeLimit());
    m_state.phase = ExamPhase::finishing;
    notify();

    const QPointer<ExamController> self(this);
    std::optional<QString> file;
    std::optional<QString> stopError;
    try {
        QCoro::Task<QString> stopping = m_deps.recorder.stop();
        file = co_await stopping;
    } catch (const RecorderException &e) {
        stopError = e.message();
    }
    if (!self) {
        co_return;
    }
    // The window is given back whether or not the recorder stopped cleanly, and a stop error is
    // reported after that.
    QCoro::Task<void> leaving = exitHud();
    co_await leaving;
    if (!self) {
        co_return;
    }
    if (stopError) {
        // recordingFile stays empty on this path, so retry() has nothing to send and returns.
        fail(stopError);
        co_return;
    }
    m_state.recordingFile = file;
    QCoro::Task<void> sending = upload();
    co_await sending;
}

// Called by finish and retry, hence the reset of the progress and the failure text from an earlier
// try. recordingFile must be set, which both callers see to.
QCoro::Task<void> ExamController::upload()
{
    m_state.phase = ExamPhase::uploading;
    m_state.uploadProgress = 0.0;
    m_state.failure.reset();
    notify();

    const QPointer<ExamController> self(this);
    const ApiClient::UploadProgress onProgress = [self](double share) {
        if (self) {
            self->m_state.uploadProgress = share;
            self->notify();
        }
    };
    std::optional<PracticalAttempt> attempt;
    std::optional<QString> failure;
    // A flag apart from the text, because an exception other than ApiException fails the upload
    // without giving a message.
    bool failed = false;
    try {
        QCoro::Task<PracticalAttempt> sending = m_deps.api.evaluatePractical(
            m_set.id, m_state.timeTakenSeconds, *m_state.recordingFile, onProgress);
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
    m_state.attempt = attempt;
    m_state.phase = ExamPhase::submitted;
    notify();
    // Reached after a successful upload alone; a failed one has returned above with its file kept.
    deleteRecording();
}

void ExamController::fail(std::optional<QString> text)
{
    m_state.failure = std::move(text);
    m_state.phase = ExamPhase::failed;
    notify();
}

void ExamController::deleteRecording()
{
    // The field is emptied before the file is removed, so a second call finds nothing to delete.
    const std::optional<QString> file = std::exchange(m_state.recordingFile, std::nullopt);
    if (file && QFile::exists(*file)) {
        QFile::remove(*file);
    }
}

QCoro::Task<void> ExamController::retry()
{
    if (m_state.phase != ExamPhase::failed || !m_state.recordingFile) {
        co_return;
    }
    QCoro::Task<void> sending = upload();
    co_await sending;
}

QCoro::Task<void> ExamController::abort()
{
    if (m_state.phase != ExamPhase::recording || m_state.aborting) {
        co_return;
    }
    // Until ffmpeg has stopped, nothing may finish or leave.
    m_state.aborting = true;
    stopTicker();
    notify();

    const QPointer<ExamController> self(this);
    QCoro::Task<void> discarding = discardRecording();
    co_await discarding;
    if (!self) {
        co_return;
    }
    // Back to the state before start(), with the full time on the clock. With both time fields
    // cleared, elapsedMs() gives 0 again.
    m_state.aborting = false;
    m_state.phase = ExamPhase::ready;
    m_state.remainingSeconds = timeLimit();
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
        // Name and age must both fit: set7_1000.mp4 last changed 25 hours ago is removed,
        // notes.mp4 of the same age stays. The age comes from the file's last change and not from
        // the number in its name.
        if (kRecordingName.match(info.fileName()).hasMatch() && info.lastModified() < cutoff) {
            QFile::remove(info.absoluteFilePath());
        }
    }
}

std::optional<QString> ExamController::starterFilePath(const QString &name) const
{
    if (!m_state.filesFolder) {
        return std::nullopt;
    }
    // The name the download gave that asset: a later one of the same name was numbered.
    QString saved = safeFolderName(name);
    try {
        const QStringList names = starterFileNames(m_set);
        for (qsizetype i = 0; i < m_set.assets.size(); ++i) {
            if (m_set.assets.at(i).filename == name) {
                // The two lists run in parallel, so the asset's index picks its saved name. The
                // first asset with that name wins; with no match, the cleaned name from above is
                // used.
                saved = names.at(i);
                break;
            }
        }
    } catch (const StarterFilesError &) {
        // No folder is made for such a set, so none is open here.
    }
    return QDir(*m_state.filesFolder).filePath(saved);
}

QCoro::Task<void> ExamController::openLocation(PlaceKind kind)
{
    QString path;
    switch (kind) {
    case PlaceKind::examFolder:
        // Before a folder has been prepared, the desktop opens instead.
        path = m_state.filesFolder.value_or(DesktopPaths::desktop());
        break;
    case PlaceKind::desktop:
        path = DesktopPaths::desktop();
        break;
    case PlaceKind::documents:
        path = DesktopPaths::documents();
        break;
    }
    QCoro::Task<void> opening = m_deps.pathOpener.openFolder(path);
    co_await opening;
}

// The name is taken by value, because the caller's string may be gone while the coroutine still
// waits.
QCoro::Task<void> ExamController::openStarterFile(QString name)
{
    const std::optional<QString> path = starterFilePath(name);
    if (!path) {
        co_return;
    }
    QCoro::Task<void> opening = m_deps.pathOpener.openFile(*path);
    co_await opening;
}

// The counterpart of dispose() for a caller that can wait until the recording is thrown away and
// the window is back. Whichever of the two runs first sets m_disposed, and the other then returns
// at once.
QCoro::Task<void> ExamController::closeDown()
{
    if (m_disposed) {
        co_return;
    }
    m_disposed = true;
    stopTicker();
    if (!m_deps.recorder.isRecording()) {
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
        zp::awaitLogged(m_deps.recorder.abort(), lcPractical(), "aborting the recording");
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
    // Nobody waits here, so both tasks are just started, the abort first. A start() still under
    // way sees m_disposed after its own wait and cleans up for itself.
    if (m_deps.recorder.isRecording()) {
        zp::startDetached(m_deps.recorder.abort(), lcPractical(), "aborting the recording");
        zp::startDetached(exitHud(), lcPractical(), "leaving the timer panel");
    }
}

} // namespace zp
