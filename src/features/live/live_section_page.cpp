/*
 * Fills a live section's page from the dashboard: notices, header, start card, upcoming exams and
 * the history of past sessions. bindDashboard() watches the dashboard and passes each result to
 * showDashboard(), which replaces only the parts whose inputs changed and asks for the history
 * again when the active post changes. Pressing the start card enters the lobby, and once that has
 * ended the history is invalidated. The showHistory functions for loading, failure and rows all
 * swap the one body below the history heading.
 */
#include "features/live/live_section_page.h"

#include "core/async.h"
#include "data/api_failure.h"
#include "data/providers.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/section_column.h"
#include "kit/widgets/styled_text.h"
#include "state/container.h"
#include "ui/notice_strip.h"
#include "ui/page_header.h"
#include "ui/upcoming_exams.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcLiveSection, "zp.live.section")

namespace zp {

namespace {

// The slot keeps its place in the column while its content is removed and made again.
QWidget *slotIn(QWidget *parent)
{
    auto *box = new QWidget(parent);
    (new QVBoxLayout(box))->setContentsMargins(0, 0, 0, 0);
    return box;
}

} // namespace

void setLiveCredits(PracticeHeroContent &card, const QString &plural,
                    std::optional<qint64> remaining, std::optional<qint64> total,
                    std::function<void()> start, const QString &startLabel,
                    const QString &spentLabel)
{
    // An absent total is written as 0. With 3 remaining of 5 the subtitle starts "3 of 5"; with 0
    // remaining it says that all 5 are used.
    const QString totalText = QString::number(total.value_or(0));
    if (!remaining)
        card.subtitle = QStringLiteral("Your microphone and speakers are checked first.");
    else if (*remaining != 0)
        card.subtitle = QString::number(*remaining) + QStringLiteral(" of ") + totalText + u' ' +
                        plural + QStringLiteral(" left.");
    else
        card.subtitle = QStringLiteral("All ") + totalText + u' ' + plural +
                        QStringLiteral(" are used. Top up to take more.");
    card.remaining = remaining;
    card.total = total;
    // An empty `remaining` also differs from 0, so an unknown count keeps the start label. The
    // spent label needs both no handler and a count of exactly 0. `start` has to be tested here,
    // before the next line moves it away.
    card.buttonLabel = start || remaining != 0 ? startLabel : spentLabel;
    card.onPressed = std::move(start);
}

bool LiveSectionPage::listed(std::optional<qint64> recordPost, std::optional<qint64> activePost)
{
    // A record is hidden only when both posts are known and differ: post 7 is left out while post
    // 9 is active, but a record without a post is listed under every post.
    return !recordPost || !activePost || *recordPost == *activePost;
}

LiveSectionPage::LiveSectionPage(LiveSectionSpec spec, QWidget *parent)
    : QWidget(parent), m_spec(std::move(spec))
{
    setObjectName(m_spec.key);
    const SectionColumn section =
        addSectionColumn(this, m_spec.key + QStringLiteral("-scroll"), kMaxWidth);
    QWidget *columnBox = section.box;
    m_column = section.column;

    m_noticeSlot = slotIn(columnBox);
    m_column->addWidget(m_noticeSlot);
    m_headerSlot = slotIn(columnBox);
    m_column->addWidget(m_headerSlot);
    m_heroSlot = slotIn(columnBox);
    m_column->addWidget(m_heroSlot);
    m_exams = new UpcomingExams({}, m_spec.examKind, m_spec.examsTitle, columnBox);
    m_exams->setObjectName(m_spec.screen + QStringLiteral("-exams"));
    m_column->addWidget(m_exams);
    QWidget *steps = m_spec.howItWorks(columnBox);
    steps->setObjectName(QStringLiteral("how-it-works"));
    m_column->addWidget(steps);
    m_column->addSpacing(4);
    m_column->addWidget(styledText(m_spec.historyHeading, TextStyles::title(), columnBox,
                                   QStringLiteral("history-heading")));
    // The stretch must stay the last item, because setHistoryBody() finds its place by counting
    // back from the end.
    m_column->addStretch(1);
}

void LiveSectionPage::bindDashboard()
{
    zp::Container &c = zp::Container::of(parentWidget() ? parentWidget() : this);
    c.watch(dashboardProvider, this, [this](const zp::AsyncValue<Dashboard> &d) {
        std::optional<Dashboard> loaded;
        // A value that comes along with an error is treated as no dashboard at all.
        if (d.hasValue() && !d.hasError())
            loaded = d.value();
        // The lambda owns a copy because the step may run after this callback has returned and `d`
        // is gone; the pointer passed on is to that copy.
        whenIdle([this, loaded] { showDashboard(loaded ? &*loaded : nullptr); });
    });
    // Queued, so the flag turns true only when the event loop next runs. Results delivered before
    // that are shown at once by whenIdle().
    QMetaObject::invokeMethod(
        this, [this] { m_made = true; }, Qt::QueuedConnection);
}

void LiveSectionPage::whenIdle(std::function<void()> step)
{
    if (!m_made) {
        step();
        return;
    }
    // Later steps wait for the event loop, so widgets are not replaced beneath the code that sent
    // the change. Queued steps keep their order, and those still pending when the page is
    // destroyed are dropped.
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void LiveSectionPage::showDashboard(const Dashboard *dashboard)
{
    m_dashboard = dashboard ? std::optional(*dashboard) : std::nullopt;
    const PostPackage *post = dashboard ? dashboard->activePost() : nullptr;
    const std::optional<qint64> postId = post ? std::optional(post->id) : std::nullopt;
    const bool postChanged = m_activePostId != postId;
    m_activePostId = postId;
    // An unset m_noticePost forces the first strip to be built even when there is no active post.
    if (!m_noticePost || *m_noticePost != postId) {
        m_noticePost = postId;
        removeFromLayout(m_noticeSlot->layout(), m_notices);
        m_notices = makeNoticeStrip(m_spec.screen, postId, m_noticeSlot);
        m_noticeSlot->layout()->addWidget(m_notices);
    }

    const QList<UpcomingExam> upcoming = dashboard ? dashboard->upcoming : QList<UpcomingExam>{};
    const std::optional<PostPackage> shownPost = post ? std::optional(*post) : std::nullopt;
    // Called ahead of the condition below, because `||` would skip it while there is no header,
    // and m_headerFrom is given its inputs nowhere else here.
    const bool headerChanged = m_headerFrom.changes({shownPost, upcoming});
    if (!m_header || headerChanged) {
        removeFromLayout(m_headerSlot->layout(), m_header);
        m_header = new PageHeader(m_spec.title, shownPost, upcoming, m_headerSlot);
        m_header->setObjectName(m_spec.screen + QStringLiteral("-header"));
        m_headerSlot->layout()->addWidget(m_header);
    }

    std::optional<qint64> remaining;
    std::optional<qint64> total;
    if (dashboard) {
        const QuotaItem credits = m_spec.credits(*dashboard);
        remaining = credits.remaining;
        total = credits.total;
    }
    const std::optional<QString> postName = post ? std::optional(post->name) : std::nullopt;
    const bool heroChanged = m_heroFrom.changes({postName, remaining, total});
    if (!m_hero || heroChanged) {
        // Withheld only when the count is known to be spent; without a dashboard it does
        // nothing.
        std::function<void()> handler;
        if (!remaining || *remaining >= 1)
            handler = [this] { start(); };
        removeFromLayout(m_heroSlot->layout(), m_hero);
        m_hero = new PracticeHero(m_spec.startCard(postName, remaining, total, std::move(handler)),
                                  m_heroSlot);
        m_hero->setObjectName(m_spec.screen + QStringLiteral("-start-card"));
        m_hero->button()->setObjectName(m_spec.screen + QStringLiteral("-start"));
        m_heroSlot->layout()->addWidget(m_hero);
    }
    m_exams->setExams(upcoming);
    // A refreshed dashboard with the same active post leaves the history as it is.
    if (postChanged)
        showHistory();
}

void LiveSectionPage::start()
{
    // A second press while the lobby fades in would open a second lobby.
    if (!m_dashboard || m_entering)
        return;
    // Set before the coroutine starts and cleared by enterAndRefresh(). The dashboard is passed as
    // a copy, so a refresh meanwhile does not alter what the lobby was given.
    m_entering = true;
    startDetached(enterAndRefresh(QPointer<LiveSectionPage>(this), *m_dashboard), lcLiveSection(),
                  "entering the lobby");
}

QCoro::Task<void> LiveSectionPage::enterAndRefresh(QPointer<LiveSectionPage> page,
                                                   Dashboard dashboard)
{
    if (!page)
        co_return;
    // With no lobby entry the wait is skipped, and the flag is still cleared below, so the button
    // works again.
    if (const LobbyEntry enter = Container::of(page).read(lobbyEntryProvider))
        co_await enter(page, std::move(dashboard), page->lobbyRoom());
    // The lobby's route has ended, closed or replaced by the session.
    if (page) {
        page->m_entering = false;
        // Makes the history stale, so that a session just taken can show up in it.
        if (page->m_historyProvider)
            Container::of(page).invalidate(*page->m_historyProvider);
    }
}

void LiveSectionPage::showHistoryLoading()
{
    // The object name doubles as the state: a spinner already shown is kept instead of being
    // started afresh.
    if (m_historyBody && m_historyBody->objectName() == u"history-loading")
        return;
    auto *box = new QWidget(historyParent());
    box->setObjectName(QStringLiteral("history-loading"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 32, 0, 32);
    layout->addWidget(new BusySpinner(32, box), 0, Qt::AlignHCenter);
    setHistoryBody(box);
}

void LiveSectionPage::showHistoryFailure(const std::exception_ptr &error)
{
    setHistoryBody(styledText(m_spec.failurePrefix + failureMessage(error), TextStyles::mutedBody(),
                              historyParent(), QStringLiteral("history-error")));
}

void LiveSectionPage::showHistoryRows(const QList<QWidget *> &rows)
{
    if (rows.isEmpty()) {
        auto *card = new AppCard(styledText(m_spec.emptyText, TextStyles::mutedBody(), nullptr,
                                            QStringLiteral("history-empty-text")),
                                 historyParent());
        card->setObjectName(QStringLiteral("history-empty"));
        card->setProminent(true);
        card->setPadding(QMargins(20, 20, 20, 20));
        setHistoryBody(card);
        return;
    }
    auto *list = new QWidget(historyParent());
    list->setObjectName(QStringLiteral("history-rows"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (QWidget *row : rows) {
        // The list takes ownership of the rows, which then go when it is deleted.
        row->setParent(list);
        column->addWidget(row);
    }
    setHistoryBody(list);
}

QWidget *LiveSectionPage::historyParent() const
{
    return m_column->parentWidget();
}

void LiveSectionPage::setHistoryBody(QWidget *body)
{
    // The old body leaves first, so the count below covers just the fixed items and the new body.
    // With 8 fixed items the stretch is at index 7; the body is inserted at 7 and moves the
    // stretch to 8.
    removeFromLayout(m_column, m_historyBody);
    m_historyBody = body;
    // Before the stretch.
    m_column->insertWidget(m_column->count() - 1, body);
}

} // namespace zp
