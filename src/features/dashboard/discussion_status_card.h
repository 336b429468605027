#pragma once

#include "data/live_records.h"
#include "data/practical_records.h"
#include "features/dashboard/dashboard_actions.h"
#include "kit/widgets/app_card.h"
#include "state/async_value.h"

#include <QList>

#include <optional>

class QVBoxLayout;

namespace zp {

class AppButton;
class PlainLabel;
class ShareBar;
class TagBadge;

// The dashboard's group-discussion card: the credits used, a band for the latest marked
// discussion, the latest and best marks, and the ways to start one, top up or read the last
// result. Hidden without credits or marks, and for a post without a discussion. Its texts follow
// the candidate's discussion records as they load, in place.
class DiscussionStatusCard final : public AppCard {
    Q_OBJECT
public:
    DiscussionStatusCard(Dashboard dashboard, DashboardActions actions, QWidget *parent = nullptr);
    // A new dashboard: the credits, the bar and the buttons follow in place.
    void setDashboard(Dashboard dashboard, DashboardActions actions);
    // The latest marked record shown; none before the records load or without one.
    [[nodiscard]] const std::optional<DiscussionRecord> &latest() const { return m_latest; }

private:
    void showCredits();
    void showRecords();
    void start();

    Dashboard m_dashboard;
    DashboardActions m_actions;
    QList<DiscussionRecord> m_records; // as last fetched; none while loading or failed
    std::optional<DiscussionRecord> m_latest;
    QVBoxLayout *m_column = nullptr;
    TagBadge *m_band = nullptr;
    PlainLabel *m_credits = nullptr;
    ShareBar *m_bar = nullptr;
    PlainLabel *m_detail = nullptr;
    AppButton *m_topUp = nullptr;
    AppButton *m_start = nullptr;
    AppButton *m_last = nullptr;
};

} // namespace zp
