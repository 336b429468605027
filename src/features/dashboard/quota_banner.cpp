/*
 * Shows the remaining credits as a row of tiles over a foot line with the low-credit hint and the
 * top-up button. The constructor builds everything from one dashboard and post; afterwards only
 * setCompact changes the banner, by turning the same tile layout between row and column.
 */
#include "features/dashboard/quota_banner.h"

#include "features/dashboard/quota_tile.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zp {

namespace {

// A 1-wide, 40-high line between the credit tiles.
class TileDivider final : public QWidget {
public:
    explicit TileDivider(QWidget *parent) : QWidget(parent) { setFixedSize(1, 40); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Palette::border); }
};

} // namespace

// Low means a counted kind has nothing left; one remaining is not low yet. With 3 interviews, 2
// discussions and 0 practicals, a post with a computer test is low, but an interview-only post is
// not.
bool runningLow(const Dashboard &dashboard, const PostPackage &post)
{
    return dashboard.interviews.remaining < 1 || dashboard.discussions.remaining < 1 ||
           (!post.interviewOnly && dashboard.practicals.remaining < 1);
}

QuotaBanner::QuotaBanner(const Dashboard &dashboard, const PostPackage &post,
                         std::function<void()> onTopUp, QWidget *parent)
    : AppCard(parent), m_tileLayout(nullptr)
{
    setObjectName(QStringLiteral("credits"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *tiles = new QWidget(content);
    m_tileLayout = new QBoxLayout(QBoxLayout::LeftToRight, tiles);
    m_tileLayout->setContentsMargins(0, 0, 0, 0);
    m_tileLayout->setSpacing(16);
    // A divider goes in before each tile except the first, so three tiles get two dividers and two
    // tiles get one. The equal stretch of 1 shares the width evenly between tiles.
    const auto add = [&](const char *key, const char *label, const QuotaItem &quota) {
        if (!m_tiles.isEmpty()) {
            auto *divider = new TileDivider(tiles);
            m_tileLayout->addWidget(divider, 0, Qt::AlignVCenter);
            m_dividers.append(divider);
        }
        auto *tile =
            new QuotaTile(QString::fromLatin1(key), QString::fromUtf8(label), quota, tiles);
        m_tileLayout->addWidget(tile, 1);
        m_tiles.append(tile);
    };
    // An interview-only post has no use for practical sets, so it gets two tiles.
    if (!post.interviewOnly)
        add("practical", "Practical sets left", dashboard.practicals);
    add("discussion", "Group discussions left", dashboard.discussions);
    add("interview", "Mock interviews left", dashboard.interviews);
    column->addWidget(tiles);

    auto *foot = new QHBoxLayout;
    foot->setSpacing(8);
    auto *low = styledText(QStringLiteral("Running low? Top up to keep practising."),
                           TextStyles::smallText(), content);
    low->setObjectName(QStringLiteral("credits-running-low"));
    low->setVisible(runningLow(dashboard, post));
    foot->addWidget(low, 1, Qt::AlignVCenter);
    // Takes up the free width when the hint is hidden, which keeps the button at the right edge.
    foot->addStretch(0);
    auto *topUp = new AppButton(QStringLiteral("Top up"), content);
    topUp->setObjectName(QStringLiteral("top-up-credits"));
    topUp->setIconName(QStringLiteral("add"));
    topUp->setVariant(AppButtonVariant::ghost);
    topUp->setOnPressed(std::move(onTopUp));
    foot->addWidget(topUp, 0, Qt::AlignVCenter);
    column->addLayout(foot);
    setChild(content);
}

void QuotaBanner::setCompact(bool compact)
{
    // Skips the relayout when nothing changes. This relies on m_compact starting as false,
    // matching the left-to-right direction and spacing of 16 set in the constructor.
    if (compact == m_compact)
        return;
    m_compact = compact;
    m_tileLayout->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Stacked tiles sit 12 apart and need no lines between them.
    m_tileLayout->setSpacing(compact ? 12 : 16);
    // Dividers are hidden, not deleted, because the banner may return to a row.
    for (QWidget *divider : m_dividers)
        divider->setVisible(!compact);
}

} // namespace zp
