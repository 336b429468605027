/*
 * Lists the attempts at one typing set and opens a tapped one in full. The constructor lays out
 * the heading and a spinner, then watches the set's history; each value goes to showAttempts,
 * which turns it into an error line, an empty line or a list of cards. showBody swaps that widget
 * in below the heading. A tap runs open as a detached coroutine, which fetches the whole attempt
 * behind a wait dialog and then pushes a result page or shows the failure in a snack. Widgets can
 * go away during that fetch, so the coroutine holds them through QPointer and tests them
 * afterwards.
 */
#include "features/typing/typing_history_screen.h"

#include "core/async.h"
#include "core/format.h"
#include "data/api_exception.h"
#include "data/api_failure.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "features/typing/typing_controller.h"
#include "features/typing/typing_result_view.h"
#include "features/typing/typing_texts.h"
#include "features/typing/typing_wait_dialog.h"
#include "kit/keyboard_scroll.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/scrolling_column.h"
#include "kit/widgets/styled_text.h"
#include "state/container.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace zp {

namespace {

QWidget *attemptRow(const TypingAttemptBrief &attempt, std::function<void()> onOpen,
                    QWidget *parent)
{
    // shareColour is given a percentage: 1.5 of 2.5 marks goes in as 60. A flagged attempt skips
    // the division and is muted, and the same colour serves its icon and its marks.
    const QColor colour =
        attempt.flagged ? Palette::muted : shareColour(attempt.marks / attempt.maxMarks * 100.0);
    auto *card = new AppCard(parent);
    card->setObjectName(QStringLiteral("typing-attempt-") + QString::number(attempt.id));
    card->setOnTap(std::move(onOpen));
    auto *body = new QWidget(card);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *icon = new IconGlyph(attempt.flagged ? QStringLiteral("warning_amber_rounded")
                                               : QStringLiteral("keyboard_alt_outlined"),
                               colour, 18, body);
    icon->setObjectName(QStringLiteral("attempt-icon"));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledText(formatDateTime(attempt.createdAt), TextStyles::body(), body,
                                QStringLiteral("attempt-date")));
    // A flagged row gets "marks withheld" at the end of this line, yet the marks figure on the
    // right is still shown, only muted.
    texts->addWidget(
        styledText(formatScore(attempt.correctWpm) + QStringLiteral(" correct words/min · ") +
                       QString::number(attempt.totalWords) + QStringLiteral(" typed · ") +
                       QString::number(attempt.wrongWords) + QStringLiteral(" wrong") +
                       (attempt.flagged ? QStringLiteral(" · marks withheld") : QString()),
                   TextStyles::smallText().withColour(Palette::muted), body,
                   QStringLiteral("attempt-counts")));
    // The stretch gives the texts the spare width, which keeps the marks and the chevron at the
    // right edge.
    row->addLayout(texts, 1);
    auto *marks = styledText(TypingHistoryScreen::marksText(attempt.marks, attempt.maxMarks),
                             TextStyles::label().withWeight(QFont::DemiBold).withColour(colour),
                             body, QStringLiteral("attempt-marks"));
    marks->setWordWrap(false);
    row->addWidget(marks);
    row->addWidget(new IconGlyph(QStringLiteral("chevron_right"), Palette::muted, 18, body));
    card->setChild(body);
    return card;
}

// The page that shows one opened attempt.
class AttemptResultPage final : public Page {
public:
    // Made without a parent: open hands the new page straight to the navigator.
    explicit AttemptResultPage(const TypingAttempt &attempt)
    {
        setObjectName(QStringLiteral("typing-attempt-page"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        const QPointer<AttemptResultPage> self(this);
        // The view calls back later, from a tap, so the page is held weakly and its navigator is
        // looked up only then.
        layout->addWidget(new TypingResultView(attempt, {}, [self] {
            if (self)
                if (Navigator *nav = Navigator::of(self))
                    nav->pop();
        }));
    }
};

} // namespace

QString TypingHistoryScreen::marksText(double marks, double maxMarks)
{
    return twoDecimals(marks) + QStringLiteral(" / ") + formatScore(maxMarks);
}

TypingHistoryScreen::TypingHistoryScreen(QWidget *context, TypingSetSummary set, QWidget *parent)
    : Page(parent), m_set(std::move(set))
{
    setObjectName(QStringLiteral("typing-history"));
    const ScrollingColumn page = addScrollingColumn(this, 900, 10, Qt::AlignTop);
    QWidget *content = page.content;
    m_column = page.column;

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *back = new IconButton(QStringLiteral("arrow_back"), content);
    back->setObjectName(QStringLiteral("history-back"));
    back->setToolTip(QStringLiteral("Back"));
    back->setOnTap([this] {
        if (Navigator *nav = Navigator::of(this))
            nav->pop();
    });
    header->addWidget(back, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        styledText(m_set.title, TextStyles::headline(), content, QStringLiteral("history-title")));
    titles->addWidget(styledText(QStringLiteral("Your attempts, newest first"),
                                 TextStyles::mutedBody(), content,
                                 QStringLiteral("history-subtitle")));
    header->addLayout(titles, 1);
    m_column->addLayout(header);
    // This stretch takes up the height left over, so that a short list stays under the heading. It
    // must be in place before the first showBody, which inserts between the heading and it.
    m_column->addStretch(1);

    auto *spinner = new QWidget(content);
    auto *spinnerColumn = new QVBoxLayout(spinner);
    spinnerColumn->setContentsMargins(0, 32, 0, 32);
    spinnerColumn->addWidget(new BusySpinner(32, spinner), 0, Qt::AlignHCenter);
    // The spinner goes in before the watch begins. A value delivered during the watch call then
    // replaces the spinner instead of being replaced by it.
    showBody(spinner);
    // The container is looked up through `context`, since this page is still being built and may
    // have no parent to search from.
    zp::Container::of(context).watch(
        typingHistoryProvider(m_set.id), this,
        [this](const zp::AsyncValue<QList<TypingAttemptBrief>> &attempts) {
            showAttempts(attempts);
        });
}

// The checks depend on their order: value() is read only once loading and error are ruled out.
// While loading, whatever is on screen stays, be it the spinner or an earlier list.
void TypingHistoryScreen::showAttempts(const zp::AsyncValue<QList<TypingAttemptBrief>> &attempts)
{
    QWidget *content = m_column->parentWidget();
    if (attempts.isLoading())
        return;
    if (attempts.hasError()) {
        showBody(styledText(QStringLiteral("Could not load your attempts. ") +
                                failureMessage(attempts.error()),
                            TextStyles::mutedBody(), content, QStringLiteral("history-error")));
        return;
    }
    if (attempts.value().isEmpty()) {
        showBody(styledText(QStringLiteral("No attempts yet."), TextStyles::mutedBody(), content,
                            QStringLiteral("history-empty")));
        return;
    }
    auto *list = new QWidget(content);
    list->setObjectName(QStringLiteral("history-rows"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    const QPointer<TypingHistoryScreen> self(this);
    for (const TypingAttemptBrief &attempt : attempts.value()) {
        // The id is copied because the tap comes long after the loop's reference to the attempt
        // has ended.
        const qint64 id = attempt.id;
        rows->addWidget(attemptRow(
            attempt,
            [self, id] {
                if (self)
                    startDetached(self->open(id), lcTyping(), "opening a typing attempt");
            },
            list));
    }
    showBody(list);
}

// The old body leaves before the new one enters, so index 1 is again the place right below the
// heading: [heading, stretch] becomes [heading, body, stretch]. On the first call m_body is still
// null.
void TypingHistoryScreen::showBody(QWidget *body)
{
    removeFromLayout(m_column, m_body);
    m_body = body;
    m_column->insertWidget(1, body);
}

QCoro::Task<void> TypingHistoryScreen::open(qint64 attemptId)
{
    // Everything needed after the wait is gathered here, while the page is known to exist; no
    // member is touched once the coroutine has been suspended. The shared pointer keeps the API
    // client alive until the request ends.
    const QPointer<TypingHistoryScreen> self(this);
    const QPointer<Navigator> nav(Navigator::of(this));
    const QPointer<SnackHost> snack(SnackHost::of(this));
    const std::shared_ptr<ApiClient> api = zp::Container::of(this).read(apiClientProvider);
    const QPointer<QWidget> wait = openWaitDialog(this);
    // Still empty after the try block means that the fetch failed, and `problem` then holds the
    // text to show.
    std::optional<TypingAttempt> attempt;
    QString problem;
    try {
        attempt = co_await api->typingAttempt(attemptId);
    } catch (const ApiException &e) {
        problem = e.message();
    } catch (const std::exception &) {
        problem = failureMessage(std::current_exception());
    }
    // Closed ahead of the branches, so that the dialog goes away after a success and a failure
    // alike.
    closeWaitDialog(wait);
    if (!attempt) {
        // A failure needs only the snack host, so it is told even if this page has closed in the
        // meantime.
        if (snack)
            snack->show(problem);
        co_return;
    }
    // An attempt that arrives after the page or its navigator has gone is dropped silently.
    if (!self || !nav)
        co_return;
    // Nothing is fetched again afterwards.
    co_await nav->push(new AttemptResultPage(*attempt));
}

} // namespace zp
