#pragma once

#include "data/live_records.h"
#include "data/practical_records.h"
#include "features/dashboard/recent_row.h"
#include "kit/widgets/app_card.h"

#include <QList>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace zp {

// The dashboard's entries, then the marked discussions; newest first (equal times keep that
// order), at most `limit`.
[[nodiscard]] QList<RecentItem> recentItems(const QList<RecentActivity> &recent,
                                            const QList<DiscussionRecord> &marked,
                                            qsizetype limit = 6);

// "Recent activity": the dashboard's recent entries and the marked discussions of the active
// post (from the discussion history, which it watches; none while it loads or failed). Rows are
// made again only when the items change.
class RecentCard final : public AppCard {
    Q_OBJECT
public:
    RecentCard(QList<RecentActivity> recent, std::optional<qint64> postId,
               std::function<void(const RecentActivity &)> onOpenActivity,
               std::function<void(const DiscussionRecord &)> onOpenDiscussion,
               QWidget *parent = nullptr);

    void setRecent(QList<RecentActivity> recent, std::optional<qint64> postId);
    [[nodiscard]] const QList<RecentItem> &items() const { return m_items; }

private:
    void refresh();

    QList<RecentActivity> m_recent;
    std::optional<qint64> m_postId;
    QList<DiscussionRecord> m_history;
    QList<DiscussionRecord> m_marked;
    std::function<void(const RecentActivity &)> m_onOpenActivity;
    std::function<void(const DiscussionRecord &)> m_onOpenDiscussion;
    QList<RecentItem> m_items;
    bool m_shown = false;
    QWidget *m_empty;
    QVBoxLayout *m_rows;
};

} // namespace zp
