#pragma once

#include "data/practical_records.h"
#include "kit/widgets/app_card.h"

#include <QList>

#include <functional>

class QBoxLayout;

namespace zp {

// No interviews, or no discussions, or (beside a computer test) no practical sets left.
[[nodiscard]] bool runningLow(const Dashboard &dashboard, const PostPackage &post);

// The credits left, one tile per kind, with the running-low line and "Top up". Compact (below
// 440 of content width): the tiles stacked.
class QuotaBanner final : public AppCard {
    Q_OBJECT
public:
    QuotaBanner(const Dashboard &dashboard, const PostPackage &post, std::function<void()> onTopUp,
                QWidget *parent = nullptr);

    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const { return m_compact; }
    [[nodiscard]] int tileCount() const { return int(m_tiles.size()); }

private:
    QBoxLayout *m_tileLayout;
    QList<QWidget *> m_tiles;
    QList<QWidget *> m_dividers;
    bool m_compact = false;
};

} // namespace zp
