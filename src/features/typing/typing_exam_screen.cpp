/*
 * Runs one typing test as a page that shows a different view for each phase of its controller. The
 * constructor reads the collaborators from the container, builds the controller on them and shows
 * the first view; from then on each changed() signal leads to onChanged(), which swaps the view
 * when the phase has moved. Hand-in and stop requests pass through a question before they reach
 * the controller, and a shared flag keeps a second question from opening over the first. Teardown
 * has a fixed order: signals cut, views deleted, the window wrapper told that the page is going,
 * then the controller disposed.
 */
#include "features/typing/typing_exam_screen.h"

#include "core/async.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "features/exam/window_providers.h"
#include "features/typing/typing_intro_view.h"
#include "features/typing/typing_panel.h"
#include "features/typing/typing_providers.h"
#include "features/typing/typing_result_view.h"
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

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zp {

namespace {

// A column of at most `width`, centred in the page.
QWidget *centredColumn(const QString &key, int width, QVBoxLayout **column)
{
    auto *page = new QWidget;
    page->setObjectName(key);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(20, 20, 20, 20);
    auto *content = new QWidget(page);
    content->setMaximumWidth(width);
    *column = new QVBoxLayout(content);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(12);
    // The content's stretch of 100 against 1 on each side gives it nearly the whole row until it
    // reaches its maximum width; what is left then goes to the sides. With a width of 460 in a
    // page 1000 wide, 960 remain inside the margins and about 250 fall on each side.
    row->addStretch(1);
    row->addWidget(content, 100, Qt::AlignVCenter);
    row->addStretch(1);
    return page;
}

} // namespace

// The panel as the controller enters and leaves it. A test still running when the page goes is
// left after the current event: the page may be going with its window, whose flags cannot change
// while it is being destroyed; a window that stays is back at its bounds a moment later.
class PageExamWindow final : public ExamWindow {
public:
    PageExamWindow(std::shared_ptr<WindowLayer> layer, std::shared_ptr<ExamWindow> window)
        : m_layer(std::move(layer)), m_window(std::move(window))
    {}

    [[nodiscard]] QCoro::Task<> enterHud() override { return m_window->enterHud(); }
    [[nodiscard]] QCoro::Task<> placeBeside(WId window) override
    {
        return m_window->placeBeside(window);
    }
    [[nodiscard]] QCoro::Task<> exitHud() override
    {
        // While the page lives, the caller gets the real task and can wait until the panel has
        // been left. Once the page is going it gets a finished task at once, and the real exit
        // runs from a timer tied to the application, since one tied to the page would be cancelled
        // with it.
        if (!m_pageGoing)
            return m_window->exitHud();
        // The exam window borrows the layer: both stay until the panel has been left.
        QTimer::singleShot(0, QCoreApplication::instance(), [layer = m_layer, window = m_window] {
            startDetached(window->exitHud(), lcTyping(), "leaving the timer panel");
        });
        return done();
    }

    // One way only: it must be called before the controller is disposed, because exitHud() looks
    // at the flag at the moment it is called.
    void pageGoing() { m_pageGoing = true; }

private:
    [[nodiscard]] static QCoro::Task<> done() { co_return; }

    // Declared before the window so that it is released after it: members are destroyed in reverse
    // order, and the window holds a reference to the layer.
    std::shared_ptr<WindowLayer> m_layer;
    std::shared_ptr<ExamWindow> m_window;
    bool m_pageGoing = false;
};

TypingController::Deps TypingOutside::deps() const
{
    // Deps holds references, so every pointer here must be set and this object must outlive the
    // controller. The page's wrapper is passed instead of the exam window itself, otherwise the
    // delayed exit would be bypassed. The values follow the order of the fields in Deps.
    return {*api, *word, *clipboard, *pageWindow, *clock, documentsDir};
}

// The order of the reads matters: the exam window is built on the layer, the wrapper on both, and
// the clipboard guard on the clock, each by dereferencing what an earlier line stored.
TypingOutside readTypingOutside(Container &container, QWidget *window)
{
    TypingOutside outside;
    outside.clock = container.read(clockProvider);
    outside.windowLayer = container.read(windowLayerProvider)(window);
    outside.examWindow = container.read(examWindowProvider)(*outside.windowLayer, window);
    outside.pageWindow = std::make_shared<PageExamWindow>(outside.windowLayer, outside.examWindow);
    outside.word = container.read(wordDocumentFactoryProvider)();
    outside.clipboard = container.read(clipboardGuardProvider)(*outside.clock);
    outside.api = container.read(apiClientProvider);
    outside.documentsDir = container.read(typingDocumentsDirProvider);
    return outside;
}

TypingExamScreen::TypingExamScreen(QWidget *context, TypingSetDetail set, QWidget *parent)
    : Page(parent)
{
    setObjectName(QStringLiteral("typing-exam"));
    // Filled before the controller is made, which keeps references into it. The container and the
    // window are looked up through context because the new page itself need not be in a window
    // yet.
    m_outside = readTypingOutside(zp::Container::of(context), context->window());
    m_controller = std::make_unique<TypingController>(m_outside.deps(), std::move(set));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    connect(m_controller.get(), &TypingController::changed, this, [this] { onChanged(); });
    connect(m_outside.windowLayer.get(), &WindowLayer::closeRequested, this,
            [this] { onWindowClose(); });
    showPhase();
}

TypingExamScreen::~TypingExamScreen()
{
    // Cut first, so that nothing signalled during the teardown can rebuild a view or open a
    // question on a page that is half gone.
    disconnect(m_outside.windowLayer.get(), nullptr, this, nullptr);
    disconnect(m_controller.get(), nullptr, this, nullptr);
    // The views borrow the controller: they go before it.
    delete m_stack;
    m_stack = nullptr;
    m_outside.pageWindow->pageGoing();
    m_controller->dispose();
}

QCoro::Task<void> TypingExamScreen::closeDown()
{
    // The controller outlives this await: the page goes only after its close-down.
    co_await m_controller->closeDown();
}

// Holds the page in place from the opening of the document until marking has ended. A failed
// hand-in can be left, as can a test not yet started.
bool TypingExamScreen::canPop() const
{
    switch (m_controller->phase()) {
    case TypingPhase::opening:
    case TypingPhase::typing:
    case TypingPhase::finishing:
    case TypingPhase::submitting:
        return false;
    case TypingPhase::ready:
    case TypingPhase::submitted:
    case TypingPhase::failed:
        break;
    }
    return true;
}

void TypingExamScreen::onChanged()
{
    if (!m_stack)
        return;
    // A change within the same phase, such as a new remaining time during typing, keeps the view
    // that is on show; going from typing to finishing replaces it.
    if (m_shownPhase != m_controller->phase())
        showPhase();
    else if (m_controller->phase() == TypingPhase::submitted && m_controller->attempt())
        refreshListsLater();
    // The intro and the panel follow the controller themselves.
}

void TypingExamScreen::refreshListsLater()
{
    // The set's id is copied now and the lists are invalidated on a later turn of the event loop,
    // outside the controller's own notification. With this page as the timer's context, the call
    // is dropped if the page is destroyed first.
    const qint64 setId = m_controller->set().id;
    QTimer::singleShot(0, this, [this, setId] {
        Navigator *nav = Navigator::of(this);
        if (!nav || !nav->contains(this))
            return; // no longer mounted
        zp::Container &container = zp::Container::of(this);
        container.invalidate(typingSetsProvider);
        container.invalidate(typingHistoryProvider(setId));
    });
}

void TypingExamScreen::onWindowClose()
{
    // A close request counts only while typing, and is ignored while either question is open, so
    // repeated clicks cannot stack dialogs.
    if (m_asking || m_controller->phase() != TypingPhase::typing)
        return;
    startDetached(confirmAbort(), lcTyping(), "asking to stop the typing test");
}

void TypingExamScreen::leave()
{
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

void TypingExamScreen::retake()
{
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    // The new page copies the set and builds its own controller and collaborators, so nothing of
    // the finished attempt's state carries over. This page serves only as the context for the
    // lookups.
    auto *next = new TypingExamScreen(this, m_controller->set());
    // This page by identity, not whatever happens to be on top.
    startDetached(nav->replace(this, next), lcTyping(), "retaking the typing test");
}

// The strings are taken by value because the coroutine outlives the caller's expression while the
// dialog is open. Callers check m_asking themselves before they get here.
QCoro::Task<bool> TypingExamScreen::ask(QString title, QString text, QString no, QString yes,
                                        bool danger)
{
    const QPointer<TypingExamScreen> self(this);
    m_asking = true;
    const bool answer = co_await askQuestion(
        DialogHost::of(this), QStringLiteral("typing-question"), title, text, no, yes, danger);
    // The page may have been destroyed during the wait, so no member is touched before this test.
    // A vanished page counts as a no.
    if (!self)
        co_return false;
    m_asking = false;
    co_return answer;
}

QCoro::Task<void> TypingExamScreen::confirmFinish()
{
    if (m_asking)
        co_return;
    const QPointer<TypingExamScreen> self(this);
    const bool yes = co_await ask(QStringLiteral("Hand in now?"),
                                  QStringLiteral("What you have typed so far will be marked."),
                                  QStringLiteral("Keep typing"), QStringLiteral("Hand in"), false);
    if (!self || !yes)
        co_return;
    // Does nothing when the time ran out while the question was open.
    co_await m_controller->finishEarly();
}

QCoro::Task<void> TypingExamScreen::confirmAbort()
{
    const QPointer<TypingExamScreen> self(this);
    const bool yes = co_await ask(
        QStringLiteral("Stop the typing test?"),
        QStringLiteral("What you typed will be discarded and this attempt will not be marked."),
        QStringLiteral("Keep typing"), QStringLiteral("Stop the test"), true);
    if (!self || !yes)
        co_return;
    // The countdown does not stop for the question. As abort() acts only in the typing phase, a
    // late yes does not discard a text that is already being handed in.
    co_await m_controller->abort();
}

void TypingExamScreen::showPhase()
{
    TypingController &c = *m_controller;
    const TypingPhase phase = c.phase();
    // The views' callbacks hold this guarded pointer instead of the bare page, so a call that
    // arrives after the page has gone does nothing.
    const QPointer<TypingExamScreen> self(this);
    QWidget *next = nullptr;
    switch (phase) {
    case TypingPhase::ready:
        next = new TypingIntroView(c, [self] {
            if (self)
                self->leave();
        });
        break;
    case TypingPhase::opening:
        next = buildBusy(QStringLiteral("Opening Word…"),
                         QStringLiteral("The screen is being shared with it."));
        break;
    case TypingPhase::typing:
        next = new TypingPanel(c, [self] {
            if (self)
                startDetached(self->confirmFinish(), lcTyping(), "asking to hand in");
        });
        break;
    case TypingPhase::finishing:
        next = buildBusy(QStringLiteral("Saving your document…"), QString());
        break;
    case TypingPhase::submitting:
        next = buildBusy(QStringLiteral("Marking your typing…"),
                         QStringLiteral("This takes a moment."));
        break;
    case TypingPhase::submitted:
        if (c.attempt()) {
            next = new TypingResultView(
                *c.attempt(),
                [self] {
                    if (self)
                        self->retake();
                },
                [self] {
                    if (self)
                        self->leave();
                });
            refreshListsLater();
        } else {
            next = buildBusy(QStringLiteral("Marking your typing…"), QString());
        }
        break;
    case TypingPhase::failed:
        next = buildFailed();
        break;
    }
    replaceInStack(m_stack, m_view, next);
    // Stored on every path, as onChanged() compares against it to decide whether the view is out
    // of date.
    m_shownPhase = phase;
}

QWidget *TypingExamScreen::buildBusy(const QString &title, const QString &line)
{
    QVBoxLayout *column = nullptr;
    QWidget *page = centredColumn(QStringLiteral("typing-busy"), 460, &column);
    // The layout's parent widget is the width-limited box from centredColumn(), not the outer
    // page, so the children are created inside the box that holds them.
    QWidget *content = column->parentWidget();
    column->addWidget(new BusySpinner(40, content), 0, Qt::AlignHCenter);
    column->addWidget(centredText(title,
                                  TextStyles::title().withSize(20).withWeight(QFont::DemiBold),
                                  content, QStringLiteral("busy-title")));
    // An empty line adds no label, which also avoids an extra 12-pixel gap under the title.
    if (!line.isEmpty())
        column->addWidget(
            centredText(line, TextStyles::mutedBody(), content, QStringLiteral("busy-line")));
    return page;
}

QWidget *TypingExamScreen::buildFailed()
{
    QVBoxLayout *column = nullptr;
    QWidget *page = centredColumn(QStringLiteral("typing-failed"), 560, &column);
    QWidget *content = column->parentWidget();
    column->addWidget(new IconGlyph(QStringLiteral("cloud_off"), Palette::red, 44, content), 0,
                      Qt::AlignHCenter);
    column->addWidget(centredText(QStringLiteral("Your typing could not be sent"),
                                  TextStyles::title().withSize(20).withWeight(QFont::DemiBold),
                                  content, QStringLiteral("failed-title")));
    column->addWidget(centredText(QStringLiteral("What you typed is kept, so nothing is lost."),
                                  TextStyles::body(), content, QStringLiteral("failed-line")));
    // Read once, when the view is built: a later error appears only after the phase has left
    // failed and come back, which builds this view anew.
    QLabel *error =
        selectableText(m_controller->submitError().value_or(QStringLiteral("Unknown error")),
                       TextStyles::mutedBody(), content);
    error->setObjectName(QStringLiteral("typing-send-error"));
    error->setAlignment(Qt::AlignHCenter);
    column->addWidget(error);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    const QPointer<TypingExamScreen> self(this);
    auto *back = new AppButton(QStringLiteral("Back"), content);
    back->setObjectName(QStringLiteral("typing-failed-back"));
    back->setVariant(AppButtonVariant::outline);
    back->setOnPressed([self] {
        if (self)
            self->leave();
    });
    buttons->addWidget(back);
    auto *again = new AppButton(QStringLiteral("Send again"), content);
    again->setObjectName(QStringLiteral("typing-send-again"));
    again->setIconName(QStringLiteral("refresh"));
    again->setOnPressed([self] {
        // The task runs on the controller, not on the button, so it can go on after this view has
        // been replaced by the one for the next phase.
        if (self)
            startDetached(self->m_controller->retry(), lcTyping(), "sending the typing again");
    });
    buttons->addWidget(again);
    buttons->addStretch();
    column->addLayout(buttons);
    return page;
}

} // namespace zp
