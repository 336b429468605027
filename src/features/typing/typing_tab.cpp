/*
 * Shows the typing sets of one language and starts tests from them. The sets and the active post
 * come from providers, and a change in either throws away the column and builds it again as an
 * error, a spinner or the list. Row buttons launch coroutines that open a test, a post or the
 * history. Tests and posts end in refreshLater, whose invalidation leads back to a rebuild. The
 * tab may be destroyed while a coroutine waits, so it is reached through a QPointer afterwards.
 */
#include "features/typing/typing_tab.h"

#include "core/async.h"
#include "core/format.h"
#include "data/api_exception.h"
#include "data/api_failure.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "features/typing/typing_controller.h"
#include "features/typing/typing_exam_screen.h"
#include "features/typing/typing_history_screen.h"
#include "features/typing/typing_providers.h"
#include "features/typing/typing_texts.h"
#include "features/typing/typing_wait_dialog.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/attempt_tabs.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/divider.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "state/container.h"
#include "ui/backend_error.h"
#include "ui/screen_providers.h"
#include "ui/set_row.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace zp {

namespace {

// The candidate's chosen post; none while the dashboard loads or has failed.
std::optional<qint64> activePostOf(const zp::AsyncValue<Dashboard> &dashboard)
{
    // No value here means no filter: buildData then shows the sets of every post it is given.
    if (dashboard.isLoading() || dashboard.hasError() || !dashboard.hasValue())
        return std::nullopt;
    return dashboard.value().activePostId;
}

// "200 words in 5 minutes, typed in Word. Marked out of 2.5.", the figures brighter.
QWidget *headingOf(TypingLanguage language, QWidget *parent)
{
    // The length depends on the language alone; the minutes and the marks in the heading are fixed
    // text, not read from the sets.
    const QString words = language == TypingLanguage::nepali ? QStringLiteral("150 words")
                                                             : QStringLiteral("200 words");
    const QString strong = Palette::bright.name();
    const QString muted = Palette::muted.name();
    auto *heading = new QLabel(parent);
    heading->setObjectName(QStringLiteral("typing-heading"));
    heading->setTextFormat(Qt::RichText);
    heading->setWordWrap(true);
    const auto piece = [](const QString &text, const QString &colour, bool medium) {
        return QStringLiteral("<span style=\"color:%1;%2\">%3</span>")
            .arg(colour, medium ? QStringLiteral(" font-weight:500;") : QString(),
                 text.toHtmlEscaped());
    };
    heading->setText(piece(words, strong, true) + piece(QStringLiteral(" in "), muted, false) +
                     piece(QStringLiteral("5 minutes"), strong, true) +
                     piece(QStringLiteral(", typed in Word. Marked out of "), muted, false) +
                     piece(QStringLiteral("2.5"), strong, true) +
                     piece(QStringLiteral("."), muted, false));
    return heading;
}

} // namespace

QString typingEmptyText(TypingLanguage language)
{
    return QStringLiteral("No ") + typing_language::label(language) +
           QStringLiteral(" typing tests have been added to this post yet.");
}

QString typingBestLine(const TypingSetSummary &set)
{
    // Missing marks count as 0.0 here, though buildSetRow asks for this line only when a best mark
    // exists. The plural ending is left off for exactly one attempt.
    return QStringLiteral("Best ") + twoDecimals(set.bestMarks.value_or(0.0)) +
           QStringLiteral(" / 2.5 marks · ") + formatScore(set.bestWpm) +
           QStringLiteral(" correct words/min · ") + QString::number(set.attempts) +
           QStringLiteral(" attempt") + (set.attempts == 1 ? QString() : QStringLiteral("s"));
}

// The container is found through `context`, not `parent`, so the tab can be built before it is
// placed in a window.
TypingTab::TypingTab(QWidget *context, TypingLanguage language, QWidget *parent)
    : QWidget(parent), m_container(zp::Container::of(context)), m_language(language)
{
    setObjectName(QStringLiteral("typing-tab-") + typing_language::name(language));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    zp::Container &container = m_container;
    const auto activePost = dashboardProvider.select(&activePostOf);
    m_activePostId = container.read(activePost);
    // The new post must be stored before rebuild, since buildData filters by the member and does
    // not read the provider itself.
    container.listen(activePost, this, [this](const auto &, const std::optional<qint64> &next) {
        m_activePostId = next;
        rebuild();
    });
    container.watch(typingSetsProvider(language), this, [this](const auto &) { rebuild(); });
    rebuild();
}

bool TypingTab::stillShown() const
{
    // False as well when a parent is hidden, for example after the user moved elsewhere while a
    // request ran.
    return isVisible();
}

void TypingTab::rebuild()
{
    // Must come before the layout is cleared, which takes the switcher away. The kept view is
    // written only while a switcher exists, so the choice also survives a spinner or error in
    // between.
    if (m_tabs)
        m_keptView = m_tabs->view();
    zp::clearLayout(m_column);
    zp::Container &container = m_container;
    const auto sets = container.read(typingSetsProvider(m_language));
    // Tested before the value, so an error is shown even if the state still holds older sets.
    if (sets.hasError()) {
        const TypingLanguage language = m_language;
        const QPointer<TypingTab> self(this);
        m_column->addWidget(new BackendError(
            sets.error(), m_container,
            [self, language] {
                if (self)
                    self->m_container.invalidate(typingSetsProvider(language));
            },
            this));
        return;
    }
    // Only a state with neither error nor value gets the spinner. Whether it is loading is not
    // asked, so sets already held stay on screen.
    if (!sets.hasValue()) {
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("typing-loading"));
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 48, 0, 48);
        boxColumn->addWidget(new BusySpinner(32, box), 0, Qt::AlignHCenter);
        m_column->addWidget(box);
        return;
    }
    m_column->addWidget(buildData(sets.value()));
}

QWidget *TypingTab::buildData(const QList<TypingPostGroup> &all)
{
    auto *view = new QWidget(this);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QList<TypingPostGroup> groups;
    // Without an active post each group passes; otherwise only the group of that post remains.
    for (const TypingPostGroup &group : all)
        if (!m_activePostId || group.postId == *m_activePostId)
            groups << group;
    column->addWidget(headingOf(m_language, view));

    int notAttempted = 0;
    int attempted = 0;
    for (const TypingPostGroup &group : groups)
        for (const TypingSetSummary &set : group.sets)
            ++(set.attempts > 0 ? attempted : notAttempted);
    // Covers both no groups and groups without sets. No switcher is made here, so the kept view
    // waits for the next list.
    if (notAttempted + attempted == 0) {
        auto *card = new AppCard(view);
        card->setObjectName(QStringLiteral("typing-empty"));
        card->setChild(styledText(typingEmptyText(m_language), TextStyles::mutedBody(), card));
        column->addWidget(card);
        return view;
    }

    // The tabs are inside this tab, so the tab outlives every call of the builder.
    auto *tabs = new AttemptTabs(
        notAttempted, attempted,
        [this, groups](AttemptTabs &owner, AttemptView shown) {
            // The builder holds its own copy of `groups`, because the local list ends with
            // buildData while the switcher can ask for a list later.
            return buildList(groups, shown == AttemptView::attempted, &owner);
        },
        view);
    tabs->setObjectName(QStringLiteral("typing-attempt-tabs-") + typing_language::name(m_language));
    // Goes back to the earlier view only if it has sets now. If the user was on the attempted view
    // and the new post has no attempts, the switcher keeps its own choice.
    if (m_keptView && *m_keptView != tabs->view() &&
        (*m_keptView == AttemptView::attempted ? attempted : notAttempted) > 0)
        tabs->showView(*m_keptView);
    m_tabs = tabs;
    column->addWidget(tabs);
    return view;
}

QWidget *TypingTab::buildList(const QList<TypingPostGroup> &groups, bool attempted, QWidget *parent)
{
    auto *list = new QWidget(parent);
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(12);
    for (const TypingPostGroup &group : groups) {
        QList<TypingSetSummary> sets;
        for (const TypingSetSummary &set : group.sets)
            if ((set.attempts > 0) == attempted)
                sets << set;
        // A post whose sets all belong to the other view gets no card, so no empty card appears.
        if (!sets.isEmpty())
            listColumn->addWidget(buildPostCard(group.postId, sets, list));
    }
    return list;
}

QWidget *TypingTab::buildPostCard(qint64 postId, const QList<TypingSetSummary> &sets,
                                  QWidget *parent)
{
    auto *card = new AppCard(parent);
    card->setObjectName(QStringLiteral("typing-post-") + QString::number(postId));
    auto *rows = new QWidget(card);
    auto *rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(10);
    for (qsizetype i = 0; i < sets.size(); ++i) {
        // Dividers go between rows only: three sets get two.
        if (i > 0)
            rowsColumn->addWidget(new Divider(rows));
        rowsColumn->addWidget(buildSetRow(sets[i], postId, rows));
    }
    card->setChild(rows);
    return card;
}

QWidget *TypingTab::buildSetRow(const TypingSetSummary &set, qint64 postId, QWidget *parent)
{
    static const SetRowStyle style{QMargins(0, 0, 0, 0), 12, 2, QStringLiteral("lock_outline")};
    auto *row = new SetRow(
        style, set.locked ? QStringLiteral("lock_outline") : QStringLiteral("description_outlined"),
        set.attempts > 0 ? Palette::green : Palette::blue, parent);
    row->setObjectName(QStringLiteral("typing-set-") + QString::number(set.id));
    QVBoxLayout *texts = row->texts();
    texts->addWidget(styledText(set.title, TextStyles::label(), row, QStringLiteral("set-title")));
    texts->addWidget(styledText(QString::number(set.wordCount) + QStringLiteral(" words · ") +
                                    typingMinutes(set.timeLimitSeconds) + QStringLiteral(" min"),
                                TextStyles::smallText().withColour(Palette::muted), row,
                                QStringLiteral("set-facts")));
    if (!set.description.isEmpty())
        texts->addWidget(styledText(set.description, TextStyles::mutedBody(), row,
                                    QStringLiteral("set-description")));
    // The line is coloured by the share of full marks: 2.0 of 2.5 gives 80.
    if (set.bestMarks)
        texts->addWidget(styledText(
            typingBestLine(set),
            TextStyles::smallText().withColour(shareColour(*set.bestMarks / 2.5 * 100.0)), row,
            QStringLiteral("typing-best-") + QString::number(set.id)));

    const QPointer<TypingTab> self(this);
    const QString id = QString::number(set.id);
    // Captures the id by value, since `set` is a reference that need not outlive this call while
    // the button does.
    const auto onStart = [self, setId = set.id, postId] {
        if (self)
            startDetached(self->start(setId, postId), lcTyping(), "starting a typing set");
    };
    // The lock is tested first, so a locked set offers only the unlock button, even when it
    // already has attempts.
    if (set.locked) {
        row->addLocked(QStringLiteral("typing-unlock-") + id, [self, postId] {
            if (self)
                startDetached(self->unlock(postId), lcTyping(), "opening the post");
        });
    } else if (set.attempts > 0) {
        row->addButton(QStringLiteral("Results"), QStringLiteral("typing-history-") + id,
                       [self, set] {
                           if (self)
                               startDetached(self->openHistory(set), lcTyping(),
                                             "opening the history");
                       })
            ->setVariant(AppButtonVariant::ghost);
        row->addRetake(QStringLiteral("typing-start-") + id, onStart);
    } else {
        row->addStart(QStringLiteral("typing-start-") + id, onStart);
    }
    return row;
}

QCoro::Task<void> TypingTab::start(qint64 setId, qint64 postId)
{
    // Everything needed after the first wait is taken now, while `this` is certain to exist. The
    // shared pointer also keeps the client alive during the request, even if the tab goes.
    const QPointer<TypingTab> self(this);
    const QPointer<Navigator> nav(Navigator::of(this));
    const QPointer<SnackHost> snack(SnackHost::of(this));
    const std::shared_ptr<ApiClient> api = m_container.read(apiClientProvider);
    const QPointer<QWidget> wait = openWaitDialog(this);
    std::optional<TypingSetDetail> set;
    QString problem;
    bool notSubscribed = false;
    try {
        // On failure `set` stays empty, and that is what the code below tests.
        set = co_await api->typingSet(setId);
    } catch (const ApiException &e) {
        // C++ forbids co_await inside a catch block, so the outcome is carried out in variables
        // and acted on afterwards.
        notSubscribed = e.notSubscribed();
        problem = e.message();
    } catch (const std::exception &) {
        problem = failureMessage(std::current_exception());
    }
    // Placed after the try block so that the dialog closes on success and on failure alike.
    closeWaitDialog(wait);
    if (!set) {
        // A missing subscription leads to the post's page, but only if the tab is still in view.
        // Otherwise the message is shown, provided the snack host still exists.
        if (notSubscribed && self && self->stillShown()) {
            co_await self->unlock(postId);
        } else if (snack) {
            snack->show(problem);
        }
        co_return;
    }
    // The set arrived, but the user has left the tab or the navigator is gone, so no test opens on
    // top of another page.
    if (!self || !self->stillShown() || !nav)
        co_return;
    co_await nav->push(new TypingExamScreen(self, *set));
    // The tab may have been destroyed while the test was open. If it lives, only the sets are
    // fetched again, which updates the attempts and best marks.
    if (self)
        self->refreshLater(false);
}

QCoro::Task<void> TypingTab::unlock(qint64 postId)
{
    const QPointer<TypingTab> self(this);
    // Kept in a local so that the callable lives in the coroutine frame for the whole wait.
    const PostPageOpener openPost = m_container.read(postPageOpenerProvider);
    // The opener may be empty; then no page opens, but the refresh below still runs.
    if (openPost)
        co_await openPost(this, postId);
    if (self)
        self->refreshLater(true);
}

void TypingTab::refreshLater(bool dashboardToo)
{
    // A page also closes when its whole window goes: rebuilding this tab inside a window that is
    // being destroyed would crash, and the tab goes with that window before this runs.
    QTimer::singleShot(0, this, [this, dashboardToo] {
        // Needed after a post page, since the active post that filters this tab comes from the
        // dashboard.
        if (dashboardToo)
            m_container.invalidate(dashboardProvider);
        m_container.invalidate(typingSetsProvider);
    });
}

// The set is taken by value so that it lives in the coroutine itself and can be moved into the
// page.
QCoro::Task<void> TypingTab::openHistory(TypingSetSummary set)
{
    const QPointer<Navigator> nav(Navigator::of(this));
    if (!nav)
        co_return;
    co_await nav->push(new TypingHistoryScreen(this, std::move(set)));
}

} // namespace zp
