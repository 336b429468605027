/*
 * Merges two sources into one list of recent rows: the entries handed in by the owner and the
 * discussion history it watches. Either source can change by itself, and both paths end in
 * refresh, which filters the history by post, merges, and rebuilds the rows if the result differs.
 * A row's tap goes back to the owner through one of the two callbacks.
 */
#include "features/dashboard/recent_card.h"

#include "data/list_providers.h"
#include "features/dashboard/marked_discussions.h"
#include "kit/theme.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "state/container.h"

#include <QVBoxLayout>

#include <algorithm>

namespace zp {

// Fills either activity or discussionId in an item, and refresh picks the tap handler by which of
// them is set.
QList<RecentItem> recentItems(const QList<RecentActivity> &recent,
                              const QList<DiscussionRecord> &marked, qsizetype limit)
{
    QList<RecentItem> items;
    for (const RecentActivity &entry : recent) {
        RecentItem item;
        item.icon = entry.kind == u"interview" ? QStringLiteral("record_voice_over")
                                               : QStringLiteral("computer");
        item.title = entry.title;
        item.at = entry.at;
        item.score = entry.score;
        item.activity = entry;
        // An entry without an attempt is still listed, but its row takes no taps.
        item.tappable = entry.attemptId.has_value();
        items.append(item);
    }
    for (const DiscussionRecord &record : marked) {
        RecentItem item;
        item.icon = QStringLiteral("groups");
        item.title = record.topicTitle.value_or(QStringLiteral("Group discussion"));
        // A record without an end time is placed by its start time.
        item.at = record.endedAt.value_or(record.startedAt);
        item.score = record.overallScore;
        item.discussionId = record.id;
        item.tappable = true;
        items.append(item);
    }
    // The sort has to be stable, because the append order above is what decides between equal
    // times.
    std::stable_sort(items.begin(), items.end(),
                     [](const RecentItem &a, const RecentItem &b) { return a.at > b.at; });
    // Cut after sorting, as discussions are appended last. With six entries and one newer
    // discussion, the discussion moves to the front and the oldest entry drops out; cutting first
    // would lose the discussion.
    if (items.size() > limit)
        items.resize(limit);
    return items;
}

RecentCard::RecentCard(QList<RecentActivity> recent, std::optional<qint64> postId,
                       std::function<void(const RecentActivity &)> onOpenActivity,
                       std::function<void(const DiscussionRecord &)> onOpenDiscussion,
                       QWidget *parent)
    : AppCard(parent), m_recent(std::move(recent)), m_postId(postId),
      m_onOpenActivity(std::move(onOpenActivity)), m_onOpenDiscussion(std::move(onOpenDiscussion))
{
    setObjectName(QStringLiteral("recent"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = styledText(QStringLiteral("Recent activity"), TextStyles::title(), content);
    title->setObjectName(QStringLiteral("recent-heading"));
    column->addWidget(title);
    m_empty = styledText(QStringLiteral("Nothing yet. Start a set to see results here."),
                         TextStyles::mutedBody(), content);
    m_empty->setObjectName(QStringLiteral("recent-empty"));
    column->addWidget(m_empty);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    setChild(content);
    // Comes last because the callback runs refresh, which needs m_empty, m_rows and the child to
    // be in place.
    zp::Container::of(parent ? parent : this)
        .watch(discussionHistoryProvider, this,
               [this](const zp::AsyncValue<QList<DiscussionRecord>> &history) {
                   // A refetch keeps the list it had; a first load or a failure counts as none.
                   if (history.hasValue() && !history.hasError())
                       m_history = history.value();
                   else
                       m_history.clear();
                   refresh();
               });
}

// The post id matters as much as the entries: refresh filters the stored history again, so a
// change of post needs no new fetch.
void RecentCard::setRecent(QList<RecentActivity> recent, std::optional<qint64> postId)
{
    m_recent = std::move(recent);
    m_postId = postId;
    refresh();
}

void RecentCard::refresh()
{
    // Updated before the early return below, so that rows which are kept still look up their
    // record in the current list.
    m_marked = markedDiscussions(m_history, m_postId);
    QList<RecentItem> items = recentItems(m_recent, m_marked);
    // Without m_shown, a first empty result would equal the initial m_items and return before the
    // visibility of the empty text was set.
    if (m_shown && items == m_items)
        return;
    m_shown = true;
    m_items = std::move(items);
    m_empty->setVisible(m_items.isEmpty());
    zp::clearLayout(m_rows);
    QWidget *content = child();
    for (int i = 0; i < m_items.size(); ++i) {
        const RecentItem &item = m_items.at(i);
        std::function<void()> tap;
        if (item.activity) {
            // Copied into the handler, since item refers into m_items, which a later refresh
            // replaces.
            const RecentActivity activity = *item.activity;
            tap = [this, activity] {
                if (m_onOpenActivity)
                    m_onOpenActivity(activity);
            };
        } else if (item.discussionId) {
            const qint64 id = *item.discussionId;
            // Captures the id rather than the record and searches at tap time, so the callback
            // gets the record as last loaded. If the id is no longer in m_marked, the tap does
            // nothing.
            tap = [this, id] {
                for (const DiscussionRecord &record : m_marked)
                    if (record.id == id && m_onOpenDiscussion) {
                        m_onOpenDiscussion(record);
                        return;
                    }
            };
        }
        auto *row = new RecentRow(item, std::move(tap), content);
        row->setObjectName(QStringLiteral("recent-") + QString::number(i));
        m_rows->addWidget(row);
    }
}

} // namespace zp
