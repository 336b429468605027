/*
 * Shows the dashboard section and keeps it in step with the fetched data. DashboardBody watches
 * dashboardProvider and fills its column with an error view, a spinner, the explore page or a
 * scrolled DashboardContent; one already on show is handed the new data instead of being rebuilt.
 * DashboardContent lays out its slots once, and apply then replaces or updates the cards. Width
 * takes its own path, from resizeEvent through arrange to fitCards. DashboardContent needs a
 * dashboard with an active post, which showDashboard checks before making one and setDashboard
 * before accepting new data.
 */
#include "features/dashboard/dashboard_body.h"

#include "core/async.h"
#include "data/attempt_tracker.h"
#include "data/auth_provider.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "features/dashboard/about_post.h"
#include "features/dashboard/card_slot.h"
#include "features/dashboard/dashboard_actions.h"
#include "features/dashboard/dashboard_header.h"
#include "features/dashboard/discussion_status_card.h"
#include "features/dashboard/exam_journey.h"
#include "features/dashboard/hero_row.h"
#include "features/dashboard/mastery_card.h"
#include "features/dashboard/payment_notices.h"
#include "features/dashboard/quota_banner.h"
#include "features/dashboard/readiness.h"
#include "features/dashboard/recent_card.h"
#include "features/dashboard/time_loss_card.h"
#include "features/dashboard/todays_plan.h"
#include "features/dashboard/typing_progress_card.h"
#include "kit/keyboard_scroll.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/clear_layout.h"
#include "state/container.h"
#include "ui/backend_error.h"
#include "ui/how_it_works.h"
#include "ui/notice_strip.h"
#include "ui/screen_providers.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcDashboardBody, "zp.dashboard.body")

QString formatLabel(const PostPackage &post)
{
    if (post.interviewOnly)
        return post.hasDiscussion ? QStringLiteral("Group discussion and interview only")
                                  : QStringLiteral("Interview only");
    return post.hasDiscussion ? QStringLiteral("Computer test, group discussion and interview")
                              : QStringLiteral("Computer test and interview");
}

// The first practical attempt of the recent list: the one the time-loss card reads.
std::optional<RecentActivity> timedEntry(const Dashboard &dashboard)
{
    // Entries are tried in list order. One without an attempt id is passed over, since openRecent
    // could not open it.
    for (const RecentActivity &entry : dashboard.recent)
        if (entry.kind == u"practical" && entry.attemptId)
            return entry;
    return std::nullopt;
}

} // namespace

// Gives level, commission, format and days left, in that order. The format is always there, so the
// list is never empty; the others are left out when the post lacks them. An interviewOnly post
// with no level, commission or discussion and daysLeft 1 gives "Interview only" and "1 day left".
QStringList postFacts(const PostPackage &post)
{
    QStringList facts;
    if (post.level)
        facts.append(*post.level);
    if (const auto commission = post.commissionLabel())
        facts.append(*commission);
    facts.append(formatLabel(post));
    if (post.daysLeft)
        facts.append(QString::number(*post.daysLeft) + (*post.daysLeft == 1
                                                            ? QStringLiteral(" day left")
                                                            : QStringLiteral(" days left")));
    return facts;
}

DashboardContent::DashboardContent(Dashboard dashboard, int width, QWidget *parent)
    : QWidget(parent), m_dashboard(std::move(dashboard))
{
    setObjectName(QStringLiteral("dashboard-content"));
    setMaximumWidth(kMaxWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargins);
    // Gaps come from the layout, so a hidden card takes its gap with it.
    column->setSpacing(16);

    // One box for the strip and the header makes them a single item of the column, so the column's
    // gap of 16 does not fall between them.
    auto *top = bareBox(QBoxLayout::TopToBottom, 0, this);
    m_strip = new CardSlot(QStringLiteral("dashboard-notices"), top);
    top->layout()->addWidget(m_strip);
    m_header = new CardSlot(QStringLiteral("dashboard-header-slot"), top);
    top->layout()->addWidget(m_header);
    column->addWidget(top);

    m_hero = new HeroRow(
        [this](const NextAction &action) {
            // The actions are made at the click, from m_dashboard as it is then, so data that
            // arrived after the row was built is taken into account.
            startDetached(DashboardActions(this, m_dashboard).runNext(action), lcDashboardBody(),
                          "Taking the next step");
        },
        this);
    column->addWidget(m_hero);
    m_credits = new CardSlot(QStringLiteral("dashboard-credits"), this);
    column->addWidget(m_credits);
    // Filled by the exam journey.
    m_journey = new CardSlot(QStringLiteral("dashboard-journey"), this);
    column->addWidget(m_journey);
    m_plan = new CardSlot(QStringLiteral("dashboard-plan"), this);
    column->addWidget(m_plan);

    auto *columns = new QWidget(this);
    columns->setObjectName(QStringLiteral("dashboard-columns"));
    m_columns = new QBoxLayout(QBoxLayout::TopToBottom, columns);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(16);
    // The cards of the columns carry their own gaps.
    m_left = bareBox(QBoxLayout::TopToBottom, 0, columns);
    m_left->setObjectName(QStringLiteral("dashboard-left"));
    m_right = bareBox(QBoxLayout::TopToBottom, 0, columns);
    m_right->setObjectName(QStringLiteral("dashboard-right"));
    // Side by side, the factors 3 and 2 share the width: of 1000 left after the gap, about 600 and
    // 400, as far as the minimum widths allow.
    m_columns->addWidget(m_left, 3, Qt::AlignTop);
    m_columns->addWidget(m_right, 2, Qt::AlignTop);
    column->addWidget(columns);
    // Takes the spare height, so the cards stay together at the top of a tall window.
    column->addStretch(1);

    m_about = new CardSlot(QStringLiteral("dashboard-about"), m_left);
    m_left->layout()->addWidget(m_about);
    m_recent = new RecentCard(
        {}, std::nullopt,
        [this](const RecentActivity &entry) {
            startDetached(DashboardActions(this, m_dashboard).openRecent(entry), lcDashboardBody(),
                          "Opening an attempt");
        },
        [this](const DiscussionRecord &record) {
            startDetached(DashboardActions(this, m_dashboard)
                              .push(discussionRecordScreen(zp::Container::of(this), record)),
                          lcDashboardBody(), "Opening a discussion record");
        },
        m_left);
    m_left->layout()->addWidget(m_recent);
    m_timeLoss = new CardSlot(QStringLiteral("dashboard-time-loss"), m_left);
    m_left->layout()->addWidget(m_timeLoss);

    // Filled by the discussion status card, 16 above the mastery card; hidden, it takes the gap.
    m_discussion =
        new CardSlot(QStringLiteral("dashboard-discussion"), m_right, QMargins(0, 0, 0, 16));
    m_right->layout()->addWidget(m_discussion);
    m_mastery = new CardSlot(QStringLiteral("dashboard-mastery"), m_right);
    m_right->layout()->addWidget(m_mastery);
    // Filled by the typing progress card, 16 below the mastery card.
    m_typing = new CardSlot(QStringLiteral("dashboard-typing"), m_right, QMargins(0, 16, 0, 0));
    m_right->layout()->addWidget(m_typing);

    // Arranged for its width before anything is measured, so that the first layout is the last.
    arrange(width);
    apply();
}

void DashboardContent::setDashboard(Dashboard dashboard)
{
    // Equal data would change nothing. A dashboard without an active post is refused and the old
    // one stays, because apply dereferences that post.
    if (dashboard == m_dashboard || !dashboard.activePost())
        return;
    m_dashboard = std::move(dashboard);
    apply();
}

// Runs at the end of construction and again for each accepted dashboard. Most cards are rebuilt
// only when the values they are made from differ from those of the last run, so the others keep
// their widgets and whatever state these hold.
void DashboardContent::apply()
{
    const Dashboard &d = m_dashboard;
    const PostPackage &post = *d.activePost();

    if (m_stripFrom.changes(post.id))
        m_strip->setCard(makeNoticeStrip(QStringLiteral("dashboard"), post.id, m_strip));
    const auto firstExam =
        d.upcoming.isEmpty() ? std::nullopt : std::optional(d.upcoming.constFirst());
    if (m_headerFrom.changes({post.name, postFacts(post), firstExam}))
        m_header->setCard(new DashboardHeader(post, d.upcoming, m_header));

    const QList<MasteryItem> mastery = masteryFor(d, post);
    // Worked out once and given to both the hero row and the plan, so the two start from the same
    // next step.
    const std::optional<NextAction> action = recommendNext(d);
    m_hero->setData(mastery, d.typing, action, d.upcoming);

    if (m_creditsFrom.changes(
            {d.practicals, d.discussions, d.interviews, post.id, post.interviewOnly})) {
        auto *banner = new QuotaBanner(
            d, post, [this] { topUp(); }, m_credits);
        // A new banner has to be told here, because arrange returns early while the width is
        // unchanged.
        banner->setCompact(m_width >= 0 && m_width < kCompactCreditsBelow);
        m_credits->setCard(banner);
    }
    // Its Start buttons act on the dashboard it was made with: what they read must be the same.
    if (m_planFrom.changes({todaysPlan(d, action), d.practicals.remaining, post.id, post.name}))
        m_plan->setCard(new TodaysPlan(d, action, m_plan));

    // Compared by the facts alone, so moving to another post with the same facts keeps the card.
    if (m_aboutFrom.changes(aboutFacts(post)))
        m_about->setCard(new AboutPost(post, m_about));
    m_recent->setRecent(d.recent, post.id);
    const std::optional<RecentActivity> timed = timedEntry(d);
    // Without a timed entry the slot is emptied, which hides it. The callback takes its own copy
    // of the entry, since timed is gone when this method returns.
    if (m_timeLossFrom.changes(timed)) {
        if (timed) {
            m_timeLoss->setCard(new TimeLossCard(
                *timed,
                [this, entry = *timed] {
                    startDetached(DashboardActions(this, m_dashboard).openRecent(entry),
                                  lcDashboardBody(), "Opening an attempt");
                },
                m_timeLoss));
        } else {
            m_timeLoss->setCard(nullptr);
        }
    }
    if (m_masteryFrom.changes(mastery))
        m_mastery->setCard(new MasteryCard(mastery, m_mastery));

    // These three take a new dashboard in place and rebuild only what changed.
    if (auto *journey = qobject_cast<ExamJourney *>(m_journey->card()))
        journey->setDashboard(d);
    else
        m_journey->setCard(new ExamJourney(d, m_journey));
    // DashboardActions holds a copy of the dashboard, so the card is given new actions together
    // with the new data.
    if (auto *discussion = qobject_cast<DiscussionStatusCard *>(m_discussion->card()))
        discussion->setDashboard(d, DashboardActions(this, d));
    else
        m_discussion->setCard(new DiscussionStatusCard(d, DashboardActions(this, d), m_discussion));
    if (auto *typing = qobject_cast<TypingProgressCard *>(m_typing->card()))
        typing->setProgress(d.typing);
    else
        m_typing->setCard(new TypingProgressCard(d.typing, m_typing));
    // Without typing data the card stays in its slot and only the slot closes, taking its margin
    // of 16 with it.
    m_typing->setWanted(!d.typing.isEmpty());
    // A header or plan made above has not been given its width yet, and arrange will not do it
    // while the width stays the same.
    fitCards();
}

void DashboardContent::topUp()
{
    // Straight to the post page: the checkout refreshes the dashboard after a paid order.
    zp::Container &c = zp::Container::of(this);
    const PostPageFactory make = c.read(postPageProvider);
    Navigator *nav = Navigator::of(this);
    // Without a page factory or a navigator to push on, the explore section opens instead, much as
    // openPostPage does.
    if (!make || !nav) {
        openSection(c, Section::explore);
        return;
    }
    // The active post can be dereferenced because m_dashboard is only ever replaced by a dashboard
    // that has one.
    startDetached(nav->push(make(this, m_dashboard.activePost()->id)), lcDashboardBody(),
                  "opening the post page");
}

void DashboardContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void DashboardContent::arrange(int width)
{
    // Capped before the comparison, so a section growing beyond kMaxWidth causes no new
    // arrangement.
    const int w = std::min(width, kMaxWidth);
    if (w == m_width)
        return;
    m_width = w;
    // A width of exactly kColumnsFrom already gets two columns.
    m_sideBySide = w >= kColumnsFrom;
    m_columns->setDirection(m_sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (auto *banner = qobject_cast<QuotaBanner *>(m_credits->card()))
        banner->setCompact(w < kCompactCreditsBelow);
    fitCards();
}

void DashboardContent::fitCards()
{
    // Below zero means that no width has been given yet.
    if (m_width < 0)
        return;
    // The top cards span the content inside its margins: told that width before they are laid
    // out, they are laid out once.
    const int inner = m_width - kMargins.left() - kMargins.right();
    m_hero->arrange(inner);
    // The cast gives null for an empty slot. That is the case on the first call, from the
    // constructor's arrange, before apply has made any cards.
    if (auto *header = qobject_cast<DashboardHeader *>(m_header->card()))
        header->arrange(inner);
    if (auto *plan = qobject_cast<TodaysPlan *>(m_plan->card()))
        plan->arrange(inner);
}

DashboardBody::DashboardBody(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page-dashboard"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Above whatever the section shows, the error view included.
    m_notices = new CardSlot(QStringLiteral("dashboard-payment-notices"), this);
    m_notices->setCard(new PaymentNotices(m_notices));
    m_column->addWidget(m_notices);
    zp::Container &c = zp::Container::of(parent ? parent : this);
    // Watched last, because showDashboard and setBody use the column and the notices slot made
    // above.
    c.watch(dashboardProvider, this,
            [this](const zp::AsyncValue<Dashboard> &d) { showDashboard(d); });
}

// Swaps what fills the section. With noticesAbove, the payment notices move to the top of that
// layout inside the new body and scroll with it; without it they stay in the section's own column,
// above the body.
void DashboardBody::setBody(QWidget *body, QVBoxLayout *noticesAbove)
{
    // Out of the body going away first, so the notices and their state live on.
    if (m_notices->parentWidget() != this)
        m_column->insertWidget(0, m_notices);
    removeFromLayout(m_column, m_body);
    // The content lived in the body that was just removed, so the pointer is cleared on each swap.
    // For the same reason showDashboard sets m_content after calling setBody, not before.
    m_content = nullptr;
    m_body = body;
    m_column->addWidget(body, 1);
    // Any number of notices leaves the dashboard reachable at the smallest window.
    if (noticesAbove)
        noticesAbove->insertWidget(0, m_notices);
    // Shown at once: a layout by itself shows a widget added to a visible parent only when the
    // event loop runs again.
    body->show();
}

// Handles an error first, then loading, then data. The token and the active post remembered from
// the last data decide whether the view may stay during a refetch: after a change of either, the
// old dashboard makes way for the spinner.
void DashboardBody::showDashboard(const zp::AsyncValue<Dashboard> &d)
{
    zp::Container &c = zp::Container::of(this);
    const std::optional<QString> token = c.read(tokenProvider);
    const std::optional<qint64> post = c.read(activePostIdProvider);
    const bool sameAsShown = m_shown && token == m_shownToken && post == m_shownPost;
    if (d.hasError()) {
        // Cleared so that the loading after a retry replaces the error view with the spinner.
        m_shown = false;
        setBody(new BackendError(
            d.error(), c,
            [&c] {
                c.invalidate(dashboardProvider);
                c.invalidate(paymentNoticesProvider);
            },
            this));
        m_body->setObjectName(QStringLiteral("dashboard-error"));
        return;
    }
    if (d.isLoading()) {
        // A refetch of what is shown keeps it; anything else spins.
        if (sameAsShown || (m_body && m_body->objectName() == u"dashboard-loading"))
            return;
        m_shown = false;
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("dashboard-loading"));
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 48, 0, 48);
        layout->addWidget(new BusySpinner(32, box), 0, Qt::AlignHCenter);
        layout->addStretch(1);
        setBody(box);
        return;
    }
    const Dashboard &dashboard = d.value();
    // Done before the check for an active post, so attempts being graded are followed even when
    // the explore page is what shows.
    track(dashboard);
    m_shown = true;
    m_shownToken = token;
    m_shownPost = post;
    if (!dashboard.activePost()) {
        // The body's object name tells what is on show. An explore page already there is kept as
        // it is, and when no page can be had the present body stays.
        if (!m_body || m_body->objectName() != u"page-explore")
            if (QWidget *explore = sectionPageOf(zp::Container::of(this), Section::explore, this))
                setBody(explore);
        return;
    }
    if (m_content) {
        // The scroll area and the content widget stay in place, and apply works out which cards
        // have to change.
        m_content->setDashboard(dashboard);
        return;
    }
    auto *scroll = new KeyboardScrollArea(this);
    scroll->setObjectName(QStringLiteral("dashboard-scroll"));
    auto *page = new QWidget(scroll);
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto *centre = new QHBoxLayout;
    centre->setContentsMargins(0, 0, 0, 0);
    // Into the scroll area before the cards: put in with them, the page would be measured,
    // and every card styled again under its new parent, before any of it is shown.
    scroll->setChild(page);
    // As wide as it will be shown: the section less the scroll bar, which is always there.
    const int pageWidth = width() - scroll->verticalScrollBar()->sizeHint().width();
    auto *content = new DashboardContent(dashboard, pageWidth, page);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // As wide as the section allows up to the maximum, centred at the top.
    centre->addStretch(0);
    centre->addWidget(content, 1, Qt::AlignTop);
    centre->addStretch(0);
    stack->addLayout(centre, 1);
    setBody(scroll, stack);
    m_content = content;
}

// Goes through the sets of all posts, not just the active one, and follows each latest attempt
// that is still being processed. The tracking runs detached, so showing the dashboard does not
// wait for it.
void DashboardBody::track(const Dashboard &dashboard)
{
    AttemptTracker &tracker = zp::Container::of(this).read(attemptTrackerProvider.notifier());
    for (const PostPackage &post : dashboard.posts)
        for (const SetSummary &set : post.sets)
            if (set.latestAttempt && set.latestAttempt->isProcessing())
                startDetached(tracker.trackId(set.latestAttempt->id, set.title), lcDashboardBody(),
                              "Following an attempt being graded");
}

} // namespace zp
