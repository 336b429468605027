#pragma once

#include "data/typing_records.h"
#include "features/exam/exam_window.h"
#include "features/exam/window_layer.h"
#include "features/typing/typing_controller.h"
#include "kit/navigation/page.h"
#include "services/clipboard_guard.h"
#include "services/word_document.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace zp {

class Container;
class PageExamWindow;

// What one typing page holds of the outside world, read from its container in one place. The
// page keeps it for as long as it lives; its controller borrows it.
struct TypingOutside {
    // Declared in the order they are made; each may borrow the ones above it.
    Clock *clock = nullptr;
    std::shared_ptr<WindowLayer> windowLayer;
    std::shared_ptr<ExamWindow> examWindow;
    // The timer panel as the controller enters and leaves it.
    std::shared_ptr<PageExamWindow> pageWindow;
    std::shared_ptr<WordDocument> word;
    std::shared_ptr<ClipboardGuard> clipboard;
    std::shared_ptr<ApiClient> api; // the typed text goes to the backend through it
    std::function<QString()> documentsDir;

    [[nodiscard]] TypingController::Deps deps() const;
};

// For the program's window `window`.
[[nodiscard]] TypingOutside readTypingOutside(Container &container, QWidget *window);

// The page of one typing test: the intro, the docked panel beside the word processor, the
// marked result or the failed send, by the controller's phase. It asks before handing in early
// and before stopping on the window's close, refuses to be left while Word is open or the
// typing is being marked, and has the typing lists fetched again once an attempt is marked.
// The document, the clipboard guard, the window, the submission and the clock come from the
// providers of `context`'s container (features/typing/typing_providers.h).
class TypingExamScreen final : public Page {
    Q_OBJECT
public:
    TypingExamScreen(QWidget *context, TypingSetDetail set, QWidget *parent = nullptr);
    ~TypingExamScreen() override;

    [[nodiscard]] bool canPop() const override;
    [[nodiscard]] QCoro::Task<void> closeDown() override;
    [[nodiscard]] TypingController &controller() const { return *m_controller; }

    // The window was asked to close; acted on only while typing.
    void onWindowClose();

private:
    void onChanged();
    void showPhase();
    void refreshListsLater();
    void leave();
    void retake();
    [[nodiscard]] QCoro::Task<void> confirmFinish();
    [[nodiscard]] QCoro::Task<void> confirmAbort();
    [[nodiscard]] QCoro::Task<bool> ask(QString title, QString text, QString no, QString yes,
                                        bool danger);
    [[nodiscard]] QWidget *buildBusy(const QString &title, const QString &line);
    [[nodiscard]] QWidget *buildFailed();

    // The controller borrows the outside world, so it is declared after it and goes first.
    TypingOutside m_outside;
    std::unique_ptr<TypingController> m_controller;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_view = nullptr;
    std::optional<TypingPhase> m_shownPhase;
    bool m_asking = false;
};

} // namespace zp
