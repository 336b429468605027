/*
 * Builds the card's widgets once and then updates them from two sources, the dashboard's credits
 * and the fetched discussion records. The credits drive the bar and the choice between topping up
 * and starting; the records, filtered for the active post, drive the band, the marks and whether
 * the card is seen at all. A new dashboard runs both updates, a new fetch just the second.
 * Starting a discussion invalidates the records afterwards, which brings the result back through
 * the same watch.
 */
#include "features/dashboard/discussion_status_card.h"

#include "core/async.h"
#include "core/format.h"
#include "data/list_providers.h"
#include "features/dashboard/marked_discussions.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"
#include "state/container.h"
#include "ui/screen_providers.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include <algorithm>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcDiscussionCard, "zp.dashboard.discussion")

// The records are fetched again once the lobby's route has ended, whether or not a discussion
// was held; the container outlives every page, the card may not.
[[nodiscard]] QCoro::Task<void> startAndRefresh(DashboardActions actions, zp::Container *container)
{
    // The coroutine keeps its own copy of the actions, so it can finish after the card is gone. An
    // exception here would skip the invalidation below.
    co_await actions.enterDiscussion();
    container->invalidate(discussionHistoryProvider);
}

} // namespace

DiscussionStatusCard::DiscussionStatusCard(Dashboard dashboard, DashboardActions actions,
                                           QWidget *parent)
    : AppCard(parent), m_dashboard(std::move(dashboard)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("discussion-status"));
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new IconGlyph(QStringLiteral("groups"), Palette::blue, 22, content), 0,
                    Qt::AlignVCenter);
    auto *title = styledText(QStringLiteral("Group discussion"), TextStyles::title(), content);
    title->setWordWrap(false);
    head->addWidget(title, 1, Qt::AlignVCenter);
    m_band = new TagBadge(QString(), Palette::muted, QString(), false, content);
    m_band->setObjectName(QStringLiteral("discussion-status-label"));
    head->addWidget(m_band, 0, Qt::AlignVCenter);
    m_column->addLayout(head);

    // Styles that follow the text as it changes.
    m_credits = new PlainLabel(content);
    m_credits->setTextStyle(TextStyles::body());
    m_credits->setObjectName(QStringLiteral("discussion-status-credits"));
    m_column->addWidget(m_credits);

    // Starts at a share of 0; showCredits swaps in another bar if credits have been used.
    m_bar = new ShareBar(0, Palette::blue, content, 6);
    m_column->addWidget(m_bar);

    m_detail = new PlainLabel(content);
    m_detail->setTextStyle(TextStyles::smallText().withColour(Palette::muted));
    m_detail->setObjectName(QStringLiteral("discussion-status-detail"));
    m_column->addWidget(m_detail);

    auto *buttons = new QWidget(content);
    auto *flow = new FlowLayout(buttons, 8, 8);
    flow->setContentsMargins(0, 4, 0, 0);
    m_topUp = new AppButton(QStringLiteral("Top up"), buttons);
    m_topUp->setObjectName(QStringLiteral("discussion-status-topup"));
    m_topUp->setVariant(AppButtonVariant::outline);
    m_topUp->setIconName(QStringLiteral("add"));
    m_topUp->setOnPressed([this] {
        startDetached(m_actions.openPostPage(), lcDiscussionCard(), "Opening the post page");
    });
    flow->addWidget(m_topUp);
    m_start = new AppButton(QStringLiteral("Start discussion"), buttons);
    m_start->setObjectName(QStringLiteral("discussion-status-start"));
    m_start->setIconName(QStringLiteral("groups"));
    m_start->setOnPressed([this] { start(); });
    flow->addWidget(m_start);
    m_last = new AppButton(QStringLiteral("Last result"), buttons);
    m_last->setObjectName(QStringLiteral("discussion-status-last"));
    m_last->setVariant(AppButtonVariant::ghost);
    m_last->setOnPressed([this] {
        // The record is looked up at the press, so the button opens whichever is the latest by
        // then; the check covers a press while there is none.
        if (m_latest)
            startDetached(
                m_actions.push(discussionRecordScreen(zp::Container::of(this), *m_latest)),
                lcDiscussionCard(), "Opening the last discussion");
    });
    flow->addWidget(m_last);
    m_column->addWidget(buttons);
    setChild(content);
    // Must follow the creation of the bar and both buttons, which it uses without a null check.
    showCredits();

    zp::Container::of(parent ? parent : this)
        .watch(discussionHistoryProvider, this,
               [this](const zp::AsyncValue<QList<DiscussionRecord>> &records) {
                   // Loading and failures count as no records; a reload keeps what was shown.
                   if (records.isReloading())
                       return;
                   // An error counts as no records even if it still carries an earlier value.
                   m_records = records.hasValue() && !records.hasError()
                                   ? records.value()
                                   : QList<DiscussionRecord>{};
                   showRecords();
               });
}

void DiscussionStatusCard::setDashboard(Dashboard dashboard, DashboardActions actions)
{
    m_dashboard = std::move(dashboard);
    m_actions = std::move(actions);
    showCredits();
    // Needed although no records were fetched: the active post and the credit total also decide
    // which records count, what the texts say and whether the card is hidden.
    showRecords();
}

void DiscussionStatusCard::showCredits()
{
    const QuotaItem &credits = m_dashboard.discussions;
    // A total of 0 gives an empty bar instead of a division by zero, and the clamp keeps the share
    // within the bar: 2 of 5 gives 0.4, 6 of 5 gives 1.
    const double used = credits.total == 0
                            ? 0.0
                            : std::clamp(double(credits.used) / double(credits.total), 0.0, 1.0);
    if (m_bar->share() != used) {
        // The bar keeps its share for life; a new one takes the old one's place.
        auto *bar = new ShareBar(used, Palette::blue, m_bar->parentWidget(), 6);
        // The new bar goes in while the old one still marks the place. With the old one removed
        // first, indexOf would give -1 and the bar would land below the buttons.
        m_column->insertWidget(m_column->indexOf(m_bar), bar);
        removeFromLayout(m_column, m_bar);
        m_bar = bar;
        bar->show();
    }
    // Set on each call, since the bar may have just been replaced.
    m_bar->setObjectName(QStringLiteral("discussion-status-bar"));
    // Exactly one of the two buttons is on offer. With 5 of 5 used and none remaining it is the
    // top-up; with a total of 0 it stays the start button, as no credits are counted then.
    const bool topUp = credits.remaining < 1 && credits.total != 0;
    m_topUp->setVisible(topUp);
    m_start->setVisible(!topUp);
}

void DiscussionStatusCard::showRecords()
{
    const QList<DiscussionRecord> &records = m_records;
    const PostPackage *post = m_dashboard.activePost();
    const QuotaItem &credits = m_dashboard.discussions;
    // Without an active post the filter gets no post id.
    const QList<DiscussionRecord> marked =
        markedDiscussions(records, post ? std::optional<qint64>(post->id) : std::nullopt);
    // The first record is taken as the latest, so this relies on the order markedDiscussions
    // returns.
    m_latest = marked.isEmpty() ? std::nullopt : std::optional(marked.constFirst());

    // Without an active post just the first condition can hide the card. One marked discussion is
    // enough to keep it when the total is 0.
    const bool hidden = (credits.total == 0 && marked.isEmpty()) || (post && !post->hasDiscussion);
    // Hidden explicitly, so that showing the page does not bring it up; shown again only inside
    // a page, since alone it would open as a window of its own.
    if (hidden) {
        hide();
        // The texts are left as they were; the next call that shows the card sets them all again.
        return;
    }
    if (parentWidget())
        show();

    // The 0.0 merely fills the argument when there is no record; the first argument tells the two
    // cases apart. The score is read unchecked, so each marked record must have one.
    const ReadinessBand band =
        readinessBand(m_latest.has_value(), m_latest ? *m_latest->overallScore : 0.0);
    m_band->setLabel(band.label);
    m_band->setColour(band.colour);

    // With credits the line reads "2 of 5 group discussions done"; with a total of 0 it counts the
    // marked records instead, as in "1 marked discussion".
    if (credits.total != 0)
        m_credits->setText(QString::number(credits.used) + QStringLiteral(" of ") +
                           QString::number(credits.total) +
                           QStringLiteral(" group discussions done"));
    else
        m_credits->setText(QString::number(marked.size()) +
                           (marked.size() == 1 ? QStringLiteral(" marked discussion")
                                               : QStringLiteral(" marked discussions")));

    if (!m_latest) {
        m_detail->setText(QStringLiteral("Your marks appear here after your first discussion."));
    } else {
        double best = 0;
        for (const DiscussionRecord &r : marked)
            best = std::max(best, *r.overallScore);
        // The clock is read once per call, so the "ago" text stays as it is until the records or
        // the dashboard change.
        const QDateTime now = zp::Container::of(this).read(clockProvider)->now();
        QString detail = QStringLiteral("Last: ") + formatScore(m_latest->overallScore) +
                         QStringLiteral(" / 100 · ") + timeAgo(m_latest->startedAt, now);
        // With a single record the best would just repeat the last.
        if (marked.size() >= 2)
            detail += QStringLiteral(" · Best ") + formatScore(best) + QStringLiteral(" / 100");
        m_detail->setText(detail);
    }
    m_last->setVisible(m_latest.has_value());
}

void DiscussionStatusCard::start()
{
    // Passes the container and not the card, because the card may be destroyed while the lobby is
    // open.
    startDetached(startAndRefresh(m_actions, &zp::Container::of(this)), lcDiscussionCard(),
                  "Opening the discussion lobby");
}

} // namespace zp
