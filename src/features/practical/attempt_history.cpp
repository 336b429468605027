/*
 * Shows one set's attempts as a column of tappable cards and opens the attempt screen for a tapped
 * one. The constructor builds a fixed header and watches the attempts provider; each answer goes
 * through showAttempts to showBody, which swaps the single widget below the header. A refresh just
 * invalidates the provider, so its answer comes back by the same watch. Opening goes through a
 * replaceable callback, which the factory fills in after construction because it needs the
 * finished screen.
 */
#include "features/practical/attempt_history.h"

#include "core/async.h"
#include "core/format.h"
#include "data/api_failure.h"
#include "data/providers.h"
#include "features/practical/attempt_feed.h"
#include "features/practical/screen_frame.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"
#include "state/container.h"
#include "ui/score_color.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zp {

Q_LOGGING_CATEGORY(lcAttemptHistory, "zp.practical.history")

namespace {

QWidget *spinner(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("history-spinner"));
    // An equal minimum and maximum turn the bar into an endless busy indicator, as the length of
    // the load is unknown.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 4);
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 40, 0, 40);
    // The layout moves the bar from parent to box, so removing box later takes the bar with it.
    layout->addWidget(bar, 0, Qt::AlignCenter);
    return box;
}

} // namespace

AttemptHistoryScreen *makeAttemptHistoryScreen(const QWidget *context, SetSummary summary)
{
    // Starts with an empty opener, since the real one needs a pointer to this screen. Until
    // setOpener has run, a tap on a row does nothing.
    auto *screen = new AttemptHistoryScreen(context, std::move(summary), {});
    // The opener is stored inside the screen it points to, and a guarded pointer reads as null
    // once that screen is destroyed.
    QPointer<AttemptHistoryScreen> self(screen);
    screen->setOpener([self](qint64 id, QString title, std::optional<qint64> limit) {
        if (!self)
            return;
        // Looked up at the tap and not at creation, when the screen has no parent widget yet.
        Navigator *nav = Navigator::of(self);
        if (!nav)
            return;
        zp::startDetached(nav->push(makeAttemptScreen(self.data(), id, std::move(title), limit)),
                          lcAttemptHistory(), "The attempt screen");
    });
    return screen;
}

AttemptHistoryScreen::AttemptHistoryScreen(const QWidget *context, SetSummary summary,
                                           AttemptOpener open, QWidget *parent)
    : Page(parent), m_container(Container::of(context)), m_summary(std::move(summary)),
      m_open(std::move(open))
{
    const ScreenFrame frame = makeScreenFrame(this);
    m_column = frame.column;

    auto *header = new QWidget(frame.content);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto *back = new IconButton(QStringLiteral("arrow_back"), header);
    back->setObjectName(QStringLiteral("history-back"));
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->pop();
    });
    headerLayout->addWidget(back);
    auto *title = styledText(m_summary.title + QStringLiteral(" · Your attempts"),
                             TextStyles::pageTitle(), header);
    title->setObjectName(QStringLiteral("history-title"));
    headerLayout->addWidget(title, 1);
    auto *refreshButton = new IconButton(QStringLiteral("refresh"), header);
    refreshButton->setObjectName(QStringLiteral("history-refresh"));
    refreshButton->setToolTip(QStringLiteral("Refresh"));
    connect(refreshButton, &QAbstractButton::clicked, this, [this] { refresh(); });
    headerLayout->addWidget(refreshButton);
    m_column->addWidget(header);
    // The stretch takes the spare height, so a short list stays at the top. The header has to go
    // in first, because showBody inserts at index 1, between header and stretch.
    m_column->addStretch(1);

    // Put up before the watch starts, so that an answer delivered at once would replace the
    // spinner and not be covered by it.
    showBody(spinner(frame.content)); // only the first load spins
    m_container.watch(
        attemptHistoryProvider(m_summary.id), this,
        [this](const AsyncValue<QList<PracticalAttempt>> &attempts) { showAttempts(attempts); });
}

// The comparison is exact and looks at one attempt at a time: if two completed attempts both
// scored the best 85, both get the badge. A missing score or a missing best score gives false.
bool AttemptHistoryScreen::isBest(const PracticalAttempt &attempt, std::optional<double> bestScore)
{
    return attempt.isCompleted() && attempt.score && bestScore && *attempt.score == *bestScore;
}

void AttemptHistoryScreen::refresh()
{
    m_container.invalidate(attemptHistoryProvider(m_summary.id));
}

void AttemptHistoryScreen::showAttempts(const AsyncValue<QList<PracticalAttempt>> &attempts)
{
    if (attempts.isLoading())
        return; // what is on screen stays until the answer
    // A failed refresh also lands here, so its message takes the place of rows that were on
    // screen.
    if (attempts.hasError())
        showBody(centredText(failureMessage(attempts.error()), TextStyles::mutedBody(),
                             m_column->parentWidget(), QStringLiteral("history-message")));
    else
        showList(attempts.value());
}

// Keeps one body at a time: the old one leaves the column before the new one takes index 1. Bodies
// are built on the column's parent widget, so they already have an owner when they arrive.
void AttemptHistoryScreen::showBody(QWidget *body)
{
    removeFromLayout(m_column, m_body);
    m_body = body;
    m_column->insertWidget(1, body);
}

// Builds all rows anew for each answer and updates none in place. The old body stays in the column
// until the finished list is handed to showBody at the end.
void AttemptHistoryScreen::showList(const QList<PracticalAttempt> &attempts)
{
    QWidget *parent = m_column->parentWidget();
    if (attempts.isEmpty()) {
        showBody(centredText(QStringLiteral("No attempts yet."), TextStyles::mutedBody(), parent,
                             QStringLiteral("history-message")));
        return;
    }
    auto *list = new QWidget(parent);
    list->setObjectName(QStringLiteral("history-list"));
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (const PracticalAttempt &attempt : attempts) {
        auto *card = new AppCard(list);
        card->setObjectName(QStringLiteral("attempt-row-%1").arg(attempt.id));
        auto *rowWidget = new QWidget(card);
        auto *rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(12);
        // The defaults stand for an attempt that is neither completed nor failed, which counts as
        // still being graded. The outcome text further down follows the same three cases, so a new
        // case needs both places.
        QString icon = QStringLiteral("hourglass_empty");
        QColor iconColour = Palette::blue;
        if (attempt.isCompleted()) {
            icon = QStringLiteral("check_circle_outline");
            iconColour = Palette::green;
        } else if (attempt.isFailed()) {
            icon = QStringLiteral("error_outline");
            iconColour = Palette::red;
        }
        rowLayout->addWidget(new IconGlyph(icon, iconColour, 22, rowWidget));
        auto *texts = new QWidget(rowWidget);
        auto *textLayout = new QVBoxLayout(texts);
        textLayout->setContentsMargins(0, 0, 0, 0);
        textLayout->setSpacing(2);
        // An attempt without a creation time gets an empty label.
        textLayout->addWidget(
            styledText(attempt.createdAt ? formatDateTime(*attempt.createdAt) : QString(),
                       TextStyles::label(), texts));
        textLayout->addWidget(
            styledText(QStringLiteral("Time used ") + formatMmSs(attempt.timeTakenSeconds),
                       TextStyles::smallText().withColour(Palette::muted), texts));
        // The texts take the spare width, which pushes the badge, outcome and chevron to the right
        // edge.
        rowLayout->addWidget(texts, 1);
        if (isBest(attempt, m_summary.bestScore)) {
            auto *best = new TagBadge(QStringLiteral("Best"), Palette::green, {}, false, rowWidget);
            best->setObjectName(QStringLiteral("best-badge"));
            rowLayout->addWidget(best);
        }
        QString outcome;
        QColor outcomeColour;
        if (attempt.isCompleted()) {
            // Used for the colour alone: 42 of 60 gives 0.7. A maximum of 0 or a missing score
            // gives 0.0, which avoids a division by zero.
            const double share = attempt.maxScore != 0 && attempt.score
                                     ? *attempt.score / double(attempt.maxScore)
                                     : 0.0;
            outcome = formatScore(attempt.score) + QStringLiteral(" / ") +
                      QString::number(attempt.maxScore);
            outcomeColour = scoreColor(share);
        } else if (attempt.isFailed()) {
            outcome = QStringLiteral("Grading failed");
            outcomeColour = Palette::red;
        } else {
            outcome = QStringLiteral("Grading…");
            outcomeColour = Palette::blue;
        }
        auto *outcomeLabel =
            styledText(outcome, TextStyles::label().withColour(outcomeColour), rowWidget);
        outcomeLabel->setObjectName(QStringLiteral("attempt-outcome"));
        rowLayout->addWidget(outcomeLabel);
        rowLayout->addWidget(
            new IconGlyph(QStringLiteral("chevron_right"), Palette::muted, 20, rowWidget));
        card->setChild(rowWidget);
        // The tap handler copies the id, because attempt refers into a list that may be gone by
        // the time of a tap.
        const qint64 id = attempt.id;
        card->setOnTap([this, id] {
            if (m_open)
                m_open(id, m_summary.title, m_summary.timeLimitSeconds);
        });
        layout->addWidget(card);
    }
    showBody(list);
}

} // namespace zp
