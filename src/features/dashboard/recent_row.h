#pragma once

#include "data/practical_records.h"
#include "kit/widgets/tap_button.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace zp {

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

// One entry; a tappable one opens with a click, Space, Return or Enter.
class RecentRow final : public TapButton {
    Q_OBJECT
public:
    RecentRow(const RecentItem &item, std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace zp
