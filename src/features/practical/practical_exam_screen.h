#pragma once

#include "core/navigation/page.h"
#include "core/widgets/print_button.h"
#include "data/models.h"
#include "features/practical/exam_controller.h"
#include "features/practical/set_details_view.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class ApiClient;
class NativeWindows;
class QStackedWidget;
class WindowLayer;
struct AppConfig;

// The controller of one attempt with the collaborators it borrows; the controller goes first.
struct ExamParts {
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<WindowLayer> windowLayer;
    std::unique_ptr<NativeWindows> natives;
    std::unique_ptr<ScreenRecorder> recorder;
    std::unique_ptr<StarterFiles> starterFiles;
    std::unique_ptr<ExamWindow> examWindow;
    std::unique_ptr<PathOpener> pathOpener;
    std::unique_ptr<ExamController> controller;
};

// ffmpeg (the configured frame rate, at most 1920 wide), the window-manager panel, the Desktop
// starter files and the controller.
[[nodiscard]] ExamParts buildExamParts(ApiClient &api, const SetDetail &set,
                                       const AppConfig &config, WindowLayer &window,
                                       NativeWindows &natives);

class PracticalExamScreen;
// The page as the program opens it: real collaborators, the recording consent, the browser
// paper, the attempt tracker and the attempt screen, all found through `context`'s window.
[[nodiscard]] PracticalExamScreen *makePracticalExamScreen(QWidget *context, const SetDetail &set);

// What the page needs from the rest of the program.
struct ExamScreenHooks {
    // The app window: its close requests arrive here while it is held.
    QPointer<WindowLayer> window;
    RecordingConsent consent;
    PrintButton::ShowPaper showPaper;
    // Hands an accepted attempt to the attempt tracker.
    std::function<void(const PracticalAttempt &attempt, const QString &title)> track;
    // The attempt screen for (attempt id, set title, time limit).
    std::function<QWidget *(qint64 attemptId, QString title, std::optional<qint64> timeLimit)>
        attemptScreen;
};

// The page of one practical attempt: the set details, the docked timer panel, the upload, and
// then the hand-off to the attempt screen.
class PracticalExamScreen final : public Page {
    Q_OBJECT
public:
    PracticalExamScreen(ExamParts parts, ExamScreenHooks hooks, QWidget *parent = nullptr);
    ~PracticalExamScreen() override;

    [[nodiscard]] bool canPop() const override;
    [[nodiscard]] ExamController &controller() const { return *m_parts.controller; }
    [[nodiscard]] bool handedOff() const { return m_handedOff; }
    // "0%", "13%", "100%".
    [[nodiscard]] static QString percentText(double share);

    // The window's close button, held by the exam window (or by this page during the upload).
    void onWindowClose();

private:
    void onChanged();
    void handOffWhenSubmitted();
    void showPhase();
    void guardClose();
    [[nodiscard]] bool keepsUnsentRecording() const;
    [[nodiscard]] QCoro::Task<void> confirmFinish();
    [[nodiscard]] QCoro::Task<void> confirmAbort();
    [[nodiscard]] QCoro::Task<void> confirmLeave();
    [[nodiscard]] QCoro::Task<bool> ask(QString title, QString text, QString no, QString yes,
                                        bool danger);
    [[nodiscard]] QWidget *buildBusy(const QString &title, const std::optional<QString> &detail,
                                     std::optional<double> value);
    [[nodiscard]] QWidget *buildFailed();

    ExamParts m_parts;
    ExamScreenHooks m_hooks;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_view = nullptr;
    std::optional<ExamPhase> m_shownPhase;
    bool m_handedOff = false;
    bool m_asking = false;
    bool m_holdingClose = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
