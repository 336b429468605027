#pragma once

#include "data/practical_records.h"
#include "features/dashboard/readiness.h"
#include "kit/widgets/app_card.h"

#include <QList>
#include <QWidget>

#include <optional>

class QGridLayout;

namespace zp {

class PlainLabel;

// Columns for `count` tiles in `width`: floor(width / 200) within 1..count.
[[nodiscard]] int planColumns(int width, int count);

// The dashboard card of today's tasks, each with its Start. Takes no space without a task.
class TodaysPlan final : public AppCard {
    Q_OBJECT
public:
    static constexpr int kTileMinWidth = 200;
    static constexpr int kGap = 12;

    TodaysPlan(Dashboard dashboard, std::optional<NextAction> action, QWidget *parent = nullptr);
    [[nodiscard]] const QList<PlanItem> &items() const { return m_items; }
    [[nodiscard]] int columns() const { return m_columns; }
    // Sets the columns for the card's `width`; the dashboard tells it before the card is laid out.
    void arrange(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void start(const PlanItem &item);
    [[nodiscard]] QWidget *buildTile(const PlanItem &item, QWidget *parent);

    Dashboard m_dashboard;
    QList<PlanItem> m_items;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QList<QWidget *> m_tiles;
    int m_columns = 0;
};

} // namespace zp
