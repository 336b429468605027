#pragma once

#include "data/practical_records.h"
#include "features/practical/exam_controller.h"
#include "features/practical/exam_providers.h"
#include "features/practical/set_details_view.h"
#include "kit/navigation/page.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace zp {

class PracticalExamScreen;
// The page as the program opens it, for the window of `context`.
[[nodiscard]] PracticalExamScreen *makePracticalExamScreen(QWidget *context, const SetDetail &set);

// The page of one practical attempt: the set details, the docked timer panel, the upload, and
// then the hand-off to the attempt tracker and the attempt screen. The recorder, the starter
// files, the upload, the window and its timer panel, the opener, the recordings folder and the
// clock come from the providers of `context`'s container (features/practical/exam_providers.h).
class PracticalExamScreen final : public Page {
    Q_OBJECT
public:
    PracticalExamScreen(QWidget *context, SetDetail set, QWidget *parent = nullptr);
    ~PracticalExamScreen() override;

    [[nodiscard]] bool canPop() const override;
    [[nodiscard]] QCoro::Task<void> closeDown() override;
    [[nodiscard]] ExamController &controller() const { return *m_controller; }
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

    // The controller borrows the outside world, so it is declared after it and goes first.
    ExamOutside m_outside;
    std::unique_ptr<ExamController> m_controller;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_view = nullptr;
    std::optional<ExamPhase> m_shownPhase;
    bool m_handedOff = false;
    bool m_asking = false;
    bool m_holdingClose = false;
};

} // namespace zp
