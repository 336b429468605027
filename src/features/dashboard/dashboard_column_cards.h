#pragma once

// The dashboard's own cards of its two columns: syllabus mastery, recent activity and the
// about-post facts.

#include "core/widgets/app_card.h"
#include "core/widgets/tap_button.h"
#include "data/live_records.h"
#include "data/practical_records.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace zp {

// A dot in a colour beside a small grey text.
class LegendDot final : public QWidget {
    Q_OBJECT
public:
    LegendDot(const QColor &colour, const QString &text, QWidget *parent = nullptr);
    [[nodiscard]] QColor colour() const { return m_colour; }

private:
    QColor m_colour;
};

// One skill: its label, band and percentage over a bar in the band's colour.
class MasteryRow final : public QWidget {
    Q_OBJECT
public:
    explicit MasteryRow(const MasteryItem &item, QWidget *parent = nullptr);
};

// "Syllabus mastery": one row per item in the given order, then the legend of the bands.
class MasteryCard final : public AppCard {
    Q_OBJECT
public:
    explicit MasteryCard(QList<MasteryItem> items, QWidget *parent = nullptr);
    [[nodiscard]] const QList<MasteryItem> &items() const { return m_items; }

private:
    QList<MasteryItem> m_items;
};

// One line of the recent-activity card. A practical or interview entry of the dashboard, or a
// marked group discussion; only entries with something to open take taps.
struct RecentItem {
    QString icon;
    QString title;
    QDateTime at;
    std::optional<double> score;
    std::optional<RecentActivity> activity; // opens through openRecent when it has an attempt
    std::optional<qint64> discussionId;     // opens the discussion's record
    bool tappable = false;

    friend bool operator==(const RecentItem &, const RecentItem &) = default;
};

// The dashboard's entries, then the marked discussions; newest first (equal times keep that
// order), at most `limit`.
[[nodiscard]] QList<RecentItem> recentItems(const QList<RecentActivity> &recent,
                                            const QList<DiscussionRecord> &marked,
                                            qsizetype limit = 6);

// One entry; a tappable one opens with a click, Space, Return or Enter.
class RecentRow final : public TapButton {
    Q_OBJECT
public:
    RecentRow(const RecentItem &item, std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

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

// The facts of the active post, as (label, value).
[[nodiscard]] QList<std::pair<QString, QString>> aboutFacts(const PostPackage &post);

// "About this post": the minimum qualification and the job; takes no space without either.
class AboutPost final : public QWidget {
    Q_OBJECT
public:
    explicit AboutPost(const PostPackage &post, QWidget *parent = nullptr);
};

} // namespace zp
