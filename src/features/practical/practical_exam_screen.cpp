/*
 * Shows one exam attempt from the set's details to the page that follows its grading. The
 * controller's changed signal drives it: the page first tries to hand over a submitted attempt,
 * then updates its hold on the window's close, then rebuilds or refreshes the view for the current
 * phase. Finishing, aborting and closing with an unsent recording each go through a question, and
 * the code after the answer checks that the page still exists before touching it. The views and
 * the controller borrow from the page, so teardown runs in a fixed order.
 */
#include "features/practical/practical_exam_screen.h"

#include "core/async.h"
#include "core/text_bounds.h"
#include "data/attempt_tracker.h"
#include "data/providers.h"
#include "features/exam/window_layer.h"
#include "features/practical/attempt_feed.h"
#include "features/practical/exam_providers.h"
#include "features/practical/score_ring.h"
#include "features/practical/timer_panel.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/question_dialog.h"
#include "kit/widgets/selectable_text.h"
#include "kit/widgets/styled_text.h"
#include "state/container.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zp {

PracticalExamScreen *makePracticalExamScreen(QWidget *context, const SetDetail &set)
{
    return new PracticalExamScreen(context, set);
}

PracticalExamScreen::PracticalExamScreen(QWidget *context, SetDetail set, QWidget *parent)
    : Page(parent)
{
    setObjectName(QStringLiteral("practical-exam"));
    Container &container = Container::of(context);
    QWidget *mainWindow = context->window();
    m_outside = readExamOutside(container, mainWindow);
    // The controller keeps references to what m_outside holds, so m_outside must be filled before
    // this line and left unchanged while the controller lives.
    m_controller = std::make_unique<ExamController>(m_outside.deps(), std::move(set));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    ExamController *controller = m_controller.get();
    // Qt calls slots in the order they were connected, so on submission the hand-off runs before
    // onChanged switches to the "Recording sent" view.
    connect(controller, &ExamController::changed, this, [this] { handOffWhenSubmitted(); });
    connect(controller, &ExamController::changed, this, [this] { onChanged(); });
    // The first view is built before prepare() starts, so a change signalled during the
    // preparation finds a view to refresh.
    showPhase();
    zp::startDetached(controller->prepare(), lcPractical(), "preparing the exam");
    connect(m_outside.windowLayer.get(), &WindowLayer::closeRequested, this,
            [this] { onWindowClose(); });
}

PracticalExamScreen::~PracticalExamScreen()
{
    // The window listener, then the hand-off, then the controller.
    disconnect(m_outside.windowLayer.get(), nullptr, this, nullptr);
    // A hold taken by this page must not outlast it; one that it did not take is left alone.
    if (m_holdingClose)
        m_outside.windowLayer->setPreventClose(false);
    disconnect(m_controller.get(), nullptr, this, nullptr);
    // The views borrow the controller: they go before it.
    delete m_stack;
    m_stack = nullptr;
    m_controller->dispose();
}

// False from starting to uploading, while a recording is being made or sent. Failed answers true
// even with an unsent recording: the question about that recording is tied to closing the window,
// not to leaving the page.
bool PracticalExamScreen::canPop() const
{
    switch (m_controller->phase()) {
    case ExamPhase::starting:
    case ExamPhase::recording:
    case ExamPhase::finishing:
    case ExamPhase::uploading:
        return false;
    default:
        return true;
    }
}

QCoro::Task<void> PracticalExamScreen::closeDown()
{
    // The controller outlives this await: the page goes only after its close-down.
    co_await m_controller->closeDown();
}

QString PracticalExamScreen::percentText(double share)
{
    // A share of 0.456 becomes 45.6 and is shown as "46%".
    return QString::number(roundWhole(share * 100.0)) + u'%';
}

void PracticalExamScreen::onChanged()
{
    if (!m_stack)
        return;
    // Runs before the early return below, because the hold can change within a phase too, for
    // instance when the kept file disappears while the phase stays failed.
    guardClose();
    const ExamPhase phase = m_controller->phase();
    // The uploading and failed views are built with fixed values and cannot refresh, so each
    // change rebuilds them. The details and the timer panel refresh in place; the other views show
    // nothing that varies within their phase.
    if (m_shownPhase != phase || phase == ExamPhase::uploading || phase == ExamPhase::failed) {
        showPhase();
        return;
    }
    if (auto *details = qobject_cast<SetDetailsView *>(m_view))
        details->refresh();
    else if (auto *panel = qobject_cast<TimerPanel *>(m_view))
        panel->refresh();
}

void PracticalExamScreen::handOffWhenSubmitted()
{
    const ExamController &c = *m_controller;
    // The flag makes the hand-off happen once, although changed may be signalled again while the
    // phase is still submitted.
    if (c.phase() != ExamPhase::submitted || !c.attempt() || m_handedOff)
        return;
    Navigator *nav = Navigator::of(this);
    // Returns without setting m_handedOff, so a later change can try again.
    if (!nav || !nav->contains(this))
        return; // no longer mounted
    m_handedOff = true;
    const PracticalAttempt attempt = *c.attempt();
    const SetDetail &set = c.set();
    Container::of(this).read(attemptTrackerProvider.notifier()).track(attempt, set.title);
    QWidget *next = makeAttemptScreen(this, attempt.id, set.title, set.timeLimitSeconds);
    // This page by identity, not whatever happens to be on top.
    zp::startDetached(nav->replace(this, next), lcPractical(), "showing the attempt");
}

bool PracticalExamScreen::keepsUnsentRecording() const
{
    // Looks at the disk on each call instead of remembering an answer. If the file is removed, the
    // next change drops the close hold and rebuilds the failed view without "Send again".
    const ExamController &c = *m_controller;
    return c.phase() == ExamPhase::failed && c.recordingFile() &&
           QFileInfo::exists(*c.recordingFile());
}

void PracticalExamScreen::guardClose()
{
    const ExamPhase phase = m_controller->phase();
    // The exam window holds the close while the panel is up; we hold it while the recording
    // is not sent yet, so a close cannot drop it without a word.
    const bool hold =
        phase == ExamPhase::finishing || phase == ExamPhase::uploading || keepsUnsentRecording();
    if (hold) {
        m_outside.windowLayer->setPreventClose(true);
        m_holdingClose = true;
    } else if (m_holdingClose && phase != ExamPhase::starting && phase != ExamPhase::recording) {
        m_outside.windowLayer->setPreventClose(false);
        m_holdingClose = false;
    }
}

void PracticalExamScreen::onWindowClose()
{
    const ExamPhase phase = m_controller->phase();
    // A question is already open, so another close request must not put a second one on top.
    if (m_asking)
        return;
    if (phase == ExamPhase::recording) {
        zp::startDetached(confirmAbort(), lcPractical(), "asking to abort");
        return;
    }
    // Not sent yet: closing now must be a choice, never an accident. Starting: nothing happens.
    if (m_holdingClose &&
        (phase == ExamPhase::finishing || phase == ExamPhase::uploading || keepsUnsentRecording()))
        zp::startDetached(confirmLeave(), lcPractical(), "asking to leave");
}

QCoro::Task<bool> PracticalExamScreen::ask(QString title, QString text, QString no, QString yes,
                                           bool danger)
{
    // The page can be destroyed while the dialog is open, so no member may be touched after the
    // await until this pointer is checked. A vanished page counts as "no", which is why callers
    // keep a pointer of their own before they use members. The strings are taken by value, so they
    // live in the coroutine's frame for the whole wait.
    const QPointer<PracticalExamScreen> self(this);
    m_asking = true;
    const bool answer = co_await askQuestion(DialogHost::of(this), QStringLiteral("exam-question"),
                                             title, text, no, yes, danger);
    if (!self)
        co_return false;
    m_asking = false;
    co_return answer;
}

QCoro::Task<void> PracticalExamScreen::confirmFinish()
{
    // An abort under way is waiting for the recorder to stop, so finishing must not be offered
    // during it.
    if (m_asking || m_controller->isAborting())
        co_return;
    const QPointer<PracticalExamScreen> self(this);
    const bool yes = co_await ask(QStringLiteral("Submit now?"),
                                  QStringLiteral("Your recording will be uploaded and graded "
                                                 "immediately."),
                                  QStringLiteral("Not yet"), QStringLiteral("Submit"), false);
    // The exam goes on behind the dialog, so the recording may have ended by the time the answer
    // comes; a late "Submit" then does nothing.
    if (!self || !yes || m_controller->phase() != ExamPhase::recording)
        co_return;
    co_await m_controller->finishEarly();
}

QCoro::Task<void> PracticalExamScreen::confirmAbort()
{
    // m_asking is not tested here: onWindowClose, which starts this, has already done so.
    if (m_controller->isAborting())
        co_return;
    const QPointer<PracticalExamScreen> self(this);
    const bool yes = co_await ask(QStringLiteral("Abort the exam?"),
                                  QStringLiteral("The recording will be discarded and this "
                                                 "attempt will not be graded."),
                                  QStringLiteral("Keep going"), QStringLiteral("Abort exam"), true);
    // As with finishing, the answer counts only if the exam is still recording; a late "Abort
    // exam" cannot discard a recording that is already being saved or sent.
    if (!self || !yes || m_controller->phase() != ExamPhase::recording)
        co_return;
    co_await m_controller->abort();
}

QCoro::Task<void> PracticalExamScreen::confirmLeave()
{
    const QPointer<PracticalExamScreen> self(this);
    const bool yes = co_await ask(
        QStringLiteral("Close the app?"),
        QStringLiteral("Your recording has not been sent yet. If you close now, this attempt will "
                       "not be graded."),
        QStringLiteral("Stay"), QStringLiteral("Close anyway"), true);
    if (!self || !yes)
        co_return;
    // The hold goes first, since it is what keeps the window from closing. Clearing the flag as
    // well stops onWindowClose from asking again about the same recording.
    m_outside.windowLayer->setPreventClose(false);
    m_holdingClose = false;
    window()->close();
}

void PracticalExamScreen::showPhase()
{
    ExamController &c = *m_controller;
    const ExamPhase phase = c.phase();
    QWidget *next = nullptr;
    switch (phase) {
    case ExamPhase::ready: {
        QPointer<PracticalExamScreen> self(this);
        next = new SetDetailsView(c, [self] {
            if (self)
                if (Navigator *nav = Navigator::of(self))
                    nav->pop();
        });
        break;
    }
    case ExamPhase::starting:
        next = buildBusy(QStringLiteral("Starting the exam…"), std::nullopt, std::nullopt);
        break;
    case ExamPhase::recording:
        // The panel's finish action leads to the question, not straight to finishEarly(), so a
        // single press cannot submit the attempt.
        next = new TimerPanel(
            c, [this] { zp::startDetached(confirmFinish(), lcPractical(), "asking to finish"); });
        break;
    case ExamPhase::finishing:
        next = buildBusy(QStringLiteral("Saving your recording…"), std::nullopt, std::nullopt);
        break;
    case ExamPhase::uploading:
        next = buildBusy(QStringLiteral("Uploading your recording…"),
                         percentText(c.uploadProgress()), c.uploadProgress());
        break;
    case ExamPhase::submitted:
        next = buildBusy(QStringLiteral("Recording sent"),
                         QStringLiteral("Opening your grading progress…"), std::nullopt);
        break;
    case ExamPhase::failed:
        next = buildFailed();
        break;
    }
    replaceInStack(m_stack, m_view, next);
    // Remembered so that onChanged can tell a new phase, which needs another view, from a change
    // within the same one.
    m_shownPhase = phase;
}

QWidget *PracticalExamScreen::buildBusy(const QString &title, const std::optional<QString> &detail,
                                        std::optional<double> value)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("exam-busy"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addStretch();
    // Tests whether a value was given, not its size: an upload at 0.0 gets an empty ring, while
    // phases without a measurable share get the spinner.
    if (value) {
        auto *ring = new ScoreRing(44, box);
        ring->setObjectName(QStringLiteral("busy-ring"));
        ring->setValue(*value);
        layout->addWidget(ring, 0, Qt::AlignHCenter);
    } else {
        layout->addWidget(new BusySpinner(40, box), 0, Qt::AlignHCenter);
    }
    auto *titleLabel = centredText(title, TextStyles::title(), box);
    titleLabel->setObjectName(QStringLiteral("busy-title"));
    layout->addWidget(titleLabel);
    if (detail) {
        auto *detailLabel = centredText(*detail, TextStyles::mutedBody(), box);
        detailLabel->setObjectName(QStringLiteral("busy-detail"));
        layout->addWidget(detailLabel);
    }
    layout->addStretch();
    return box;
}

QWidget *PracticalExamScreen::buildFailed()
{
    const ExamController &c = *m_controller;
    // Read once, so the reassuring sentence, the failure text and the "Send again" button agree
    // with each other even if the file vanishes while the view is being built.
    const bool kept = keepsUnsentRecording();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("exam-failed"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addStretch();
    layout->addWidget(new IconGlyph(QStringLiteral("cloud_off"), Palette::red, 44, box), 0,
                      Qt::AlignHCenter);
    layout->addWidget(
        centredText(QStringLiteral("Your recording could not be sent"), TextStyles::title(), box));
    // Only true while the file is still there to send again.
    if (kept)
        layout->addWidget(
            centredText(QStringLiteral("It is saved on this computer, so nothing is lost."),
                        TextStyles::mutedBody(), box));
    QString failure = c.failure().value_or(QString());
    if (failure.isEmpty()) {
        // Reached when the controller gave no text or an empty one. The phase is failed here, so a
        // known path that is not kept can only mean the file is gone; without a path there is
        // nothing more exact to say.
        failure = c.recordingFile() && !kept
                      ? QStringLiteral("The recording file is missing: ") + *c.recordingFile()
                      : QStringLiteral("Unknown error");
    }
    QLabel *text = selectableText(failure, TextStyles::body(), box);
    text->setObjectName(QStringLiteral("exam-failure"));
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *back = new AppButton(QStringLiteral("Back"), box);
    back->setObjectName(QStringLiteral("exam-failed-back"));
    back->setVariant(AppButtonVariant::outline);
    back->setOnPressed([this] {
        if (Navigator *nav = Navigator::of(this))
            nav->pop();
    });
    buttons->addWidget(back);
    // Without the file there is nothing to send again, so "Back" is then the only button.
    if (kept) {
        auto *again = new AppButton(QStringLiteral("Send again"), box);
        again->setObjectName(QStringLiteral("exam-send-again"));
        again->setIconName(QStringLiteral("refresh"));
        // The button reaches the controller through a guarded pointer, so a press after the
        // controller is gone does nothing.
        QPointer<ExamController> guard(m_controller.get());
        again->setOnPressed([guard] {
            if (guard)
                zp::startDetached(guard->retry(), lcPractical(), "sending the recording again");
        });
        buttons->addWidget(again);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    return box;
}

} // namespace zp
