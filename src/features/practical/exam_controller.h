#pragma once

#include "core/clock.h"
#include "data/practical_records.h"
#include "features/exam/exam_window.h"
#include "features/practical/starter_files.h"
#include "features/practical/task_actions.h"
#include "services/path_opener.h"
#include "services/screen_recorder.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zp {

// The practical road's log: the engine, its screens and their fire-and-forget steps.
Q_DECLARE_LOGGING_CATEGORY(lcPractical)

enum class ExamPhase { ready, starting, recording, finishing, uploading, submitted, failed };
enum class FilesPhase { idle, downloading, ready, failed };

class ApiClient;

// What one attempt knows between two of its steps; the page is drawn from it and the set alone.
struct ExamState {
    ExamPhase phase = ExamPhase::ready;
    int remainingSeconds = 0;
    double uploadProgress = 0.0;
    std::optional<QString> recorderProblem;
    std::optional<QString> failure;
    std::optional<PracticalAttempt> attempt;
    FilesPhase filesPhase = FilesPhase::idle;
    double filesProgress = 0.0;
    std::optional<QString> filesFolder;
    std::optional<QString> filesError;
    std::optional<QString> recordingFile; // kept until the backend has it
    int timeTakenSeconds = 0;
    bool starting = false; // the recorder's start check and the panel are under way
    bool aborting = false; // an abort waits for ffmpeg
};

// Ready, nothing starting, the recorder found, and the starter files (if any) saved.
[[nodiscard]] bool examCanStart(const SetDetail &set, const ExamState &state);

// One attempt at one practical set: checks, starter files, recording, clock, upload.
class ExamController final : public QObject {
    Q_OBJECT
public:
    // The collaborators, borrowed: they must outlive the controller. The recording is sent for
    // marking through the client; recordings go into recordingsFolder; the Desktop and
    // Documents are the candidate's (DesktopPaths).
    struct Deps {
        ApiClient &api;
        ScreenRecorder &recorder;
        StarterFiles &starterFiles;
        ExamWindow &examWindow;
        PathOpener &pathOpener;
        QString recordingsFolder;
        Clock &clock;
    };

    ExamController(Deps deps, SetDetail set, QObject *parent = nullptr);
    ~ExamController() override;

    [[nodiscard]] static QString defaultRecordingsDir();

    [[nodiscard]] QCoro::Task<void> prepare();
    [[nodiscard]] QCoro::Task<void> runChecks();
    [[nodiscard]] QCoro::Task<void> prepareFiles();
    [[nodiscard]] bool canStart() const;
    [[nodiscard]] QCoro::Task<void> start();
    [[nodiscard]] QCoro::Task<void> finishEarly();
    [[nodiscard]] QCoro::Task<void> abort();
    [[nodiscard]] QCoro::Task<void> retry();
    [[nodiscard]] int elapsedSeconds() const;
    [[nodiscard]] QCoro::Task<void> openLocation(PlaceKind kind);
    [[nodiscard]] QCoro::Task<void> openStarterFile(QString name);
    [[nodiscard]] std::optional<QString> starterFilePath(const QString &name) const;
    void dispose();
    // dispose() for a program that quits: ends once a running recording is stopped and its file
    // removed, as an abort does, and the window given back.
    [[nodiscard]] QCoro::Task<void> closeDown();

    [[nodiscard]] const SetDetail &set() const { return m_set; }
    [[nodiscard]] const ExamState &state() const { return m_state; }
    [[nodiscard]] ExamPhase phase() const { return m_state.phase; }
    [[nodiscard]] int remainingSeconds() const { return m_state.remainingSeconds; }
    [[nodiscard]] double uploadProgress() const { return m_state.uploadProgress; }
    [[nodiscard]] const std::optional<QString> &recorderProblem() const
    {
        return m_state.recorderProblem;
    }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_state.failure; }
    [[nodiscard]] const std::optional<PracticalAttempt> &attempt() const { return m_state.attempt; }
    [[nodiscard]] FilesPhase filesPhase() const { return m_state.filesPhase; }
    [[nodiscard]] double filesProgress() const { return m_state.filesProgress; }
    [[nodiscard]] const std::optional<QString> &filesFolder() const { return m_state.filesFolder; }
    [[nodiscard]] const std::optional<QString> &filesError() const { return m_state.filesError; }
    [[nodiscard]] const std::optional<QString> &recordingFile() const
    {
        return m_state.recordingFile;
    }
    [[nodiscard]] int timeTakenSeconds() const { return m_state.timeTakenSeconds; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    // True while an abort waits for ffmpeg: finishing and leaving must wait too.
    [[nodiscard]] bool isAborting() const { return m_state.aborting; }

Q_SIGNALS:
    void changed();

private:
    void notify();
    void tick();
    void stopTicker();
    [[nodiscard]] qint64 elapsedMs() const;
    [[nodiscard]] QCoro::Task<void> finish();
    [[nodiscard]] QCoro::Task<void> upload();
    void fail(std::optional<QString> text);
    void deleteRecording();
    [[nodiscard]] QCoro::Task<void> enterHud();
    [[nodiscard]] QCoro::Task<void> exitHud();
    [[nodiscard]] QCoro::Task<void> discardRecording();
    static void removeOldRecordings(const QString &folder, const QDateTime &now);
    [[nodiscard]] int timeLimit() const;

    Deps m_deps;
    SetDetail m_set;

    ExamState m_state;
    std::optional<qint64> m_startedAtMs; // monotonic: a clock change never moves the exam
    std::optional<qint64> m_frozenElapsedMs;
    std::unique_ptr<Timer> m_ticker;
    bool m_disposed = false;
};

} // namespace zp
