#pragma once

#include "core/built_from.h"
#include "data/practical_records.h"
#include "features/dashboard/readiness.h"
#include "state/async_value.h"

#include <QMargins>
#include <QString>
#include <QWidget>

#include <optional>
#include <tuple>

class QBoxLayout;
class QVBoxLayout;

namespace zp {

// The facts under the post's name: level, commission, format and the days left, in that order.
[[nodiscard]] QStringList postFacts(const PostPackage &post);

class CardSlot;
class DashboardHeader;
class HeroRow;
class RecentCard;

// The dashboard of the active post: at most kMaxWidth wide (W) with page margins inside, so that
// the hero row and the cards have V = W - 48. A new dashboard updates the cards in place; a card
// is made again only when the part of the dashboard it shows has changed.
class DashboardContent final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1240;
    static constexpr int kColumnsFrom = 980;
    static constexpr int kCompactCreditsBelow = 440;
    static constexpr QMargins kMargins{24, 24, 24, 32};

    // `width`: the width it will be shown at, so that it is laid out once at that width.
    DashboardContent(Dashboard dashboard, int width, QWidget *parent = nullptr);
    void setDashboard(Dashboard dashboard);
    [[nodiscard]] const Dashboard &dashboard() const { return m_dashboard; }
    // W: the content's width, at most kMaxWidth.
    [[nodiscard]] int contentWidth() const { return m_width; }
    [[nodiscard]] bool columnsSideBySide() const { return m_sideBySide; }
    [[nodiscard]] HeroRow *heroRow() const { return m_hero; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    void arrange(int width);
    void fitCards();
    void topUp();

    Dashboard m_dashboard;
    CardSlot *m_strip;
    CardSlot *m_header;
    HeroRow *m_hero;
    CardSlot *m_credits;
    CardSlot *m_journey;
    CardSlot *m_plan;
    QBoxLayout *m_columns;
    QWidget *m_left;
    QWidget *m_right;
    CardSlot *m_about;
    RecentCard *m_recent;
    CardSlot *m_timeLoss;
    CardSlot *m_discussion;
    CardSlot *m_mastery;
    CardSlot *m_typing;
    int m_width = -1;
    bool m_sideBySide = false;
    // What each card was made from: it is made again only when that changes.
    BuiltFrom<qint64> m_stripFrom;
    BuiltFrom<std::tuple<QString, QStringList, std::optional<UpcomingExam>>> m_headerFrom;
    BuiltFrom<std::tuple<QuotaItem, QuotaItem, QuotaItem, qint64, bool>> m_creditsFrom;
    BuiltFrom<std::tuple<QList<PlanItem>, qint64, qint64, QString>> m_planFrom;
    BuiltFrom<QList<std::pair<QString, QString>>> m_aboutFrom;
    BuiltFrom<std::optional<RecentActivity>> m_timeLossFrom;
    BuiltFrom<QList<MasteryItem>> m_masteryFrom;
};

// The shell's dashboard section: a spinner on the first load and whenever the sign-in or the
// active post changes, the shown dashboard kept while it is fetched again, the backend error
// view on a failure and the explore page when there is no active post.
class DashboardBody final : public QWidget {
    Q_OBJECT
public:
    explicit DashboardBody(QWidget *parent = nullptr);

private:
    void showDashboard(const zp::AsyncValue<Dashboard> &dashboard);
    // `noticesAbove`: the column inside `body` the payment notices move to, so that they scroll
    // with the dashboard; without one they stay above the body.
    void setBody(QWidget *body, QVBoxLayout *noticesAbove = nullptr);
    void track(const Dashboard &dashboard);

    QVBoxLayout *m_column;
    // The payment notices, above whatever the body shows.
    CardSlot *m_notices;
    QWidget *m_body = nullptr;
    DashboardContent *m_content = nullptr;
    // What the shown data was fetched for; another token or post spins instead of keeping it.
    std::optional<QString> m_shownToken;
    std::optional<qint64> m_shownPost;
    bool m_shown = false;
};

} // namespace zp
