/*
 * Shows the day's tasks as tiles in a grid whose column count follows the card's width. The
 * constructor works out the items once from the dashboard and the next action, builds a tile for
 * each and sets the first arrangement; later resizes go through arrange, which moves the same
 * tiles to new cells. A Start button passes its item to start, which opens the matching set, tab
 * or lobby. With no items the constructor stops early, so the grid stays null and arrange returns
 * at once.
 */
#include "features/dashboard/todays_plan.h"

#include "core/async.h"
#include "features/dashboard/dashboard_actions.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/icon_tile.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "state/container.h"
#include "ui/screen_providers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTodaysPlan, "zp.dashboard.plan")

namespace zp {

// The division drops the remainder: 650 px with 4 tiles gives 3 columns, while 150 px gives 0,
// raised to 1. The upper bound is at least 1 even for a count of 0, because std::clamp needs a low
// bound that is not above the high one.
int planColumns(int width, int count)
{
    return std::clamp(width / TodaysPlan::kTileMinWidth, 1, std::max(count, 1));
}

// The items are worked out from m_dashboard, since the parameter has been moved from by then. This
// needs m_dashboard to stay declared before m_items: members are initialised in the order of their
// declaration.
TodaysPlan::TodaysPlan(Dashboard dashboard, std::optional<NextAction> action, QWidget *parent)
    : AppCard(parent), m_dashboard(std::move(dashboard)), m_items(todaysPlan(m_dashboard, action))
{
    setObjectName(QStringLiteral("todays-plan"));
    if (m_items.isEmpty()) {
        // No task: no card and no room kept for it.
        setVisible(false);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        return;
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new IconGlyph(QStringLiteral("event_note"), Palette::blue, 22, content), 0,
                       Qt::AlignVCenter);
    auto *title =
        styledText(QStringLiteral("Today's preparation plan"), TextStyles::title(), content);
    title->setObjectName(QStringLiteral("todays-plan-title"));
    heading->addWidget(title, 0, Qt::AlignVCenter);
    auto *summary = styledText(planSummary(m_items), TextStyles::mutedBody(), content);
    summary->setObjectName(QStringLiteral("todays-plan-summary"));
    heading->addWidget(summary, 1, Qt::AlignVCenter);
    column->addLayout(heading);

    m_grid = new QWidget(content);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setHorizontalSpacing(kGap);
    m_gridLayout->setVerticalSpacing(kGap);
    for (const PlanItem &item : m_items)
        m_tiles.append(buildTile(item, m_grid));
    column->addWidget(m_grid);
    column->addStretch(1);
    setChild(content);
    // Until this call the tiles are children of the grid widget but sit in no layout cell.
    arrange(this->width());
}

void TodaysPlan::resizeEvent(QResizeEvent *event)
{
    AppCard::resizeEvent(event);
    arrange(event->size().width());
}

void TodaysPlan::arrange(int width)
{
    if (!m_grid)
        return;
    // With margins of 20 in all on each side, a card 660 wide leaves 620 for the grid: 3 columns
    // for 4 tiles, the fourth tile starting the second row.
    const QMargins m = contentsMargins() + (layout() ? layout()->contentsMargins() : QMargins());
    const int inner = std::max(0, width - m.left() - m.right());
    const int columns = planColumns(inner, int(m_tiles.size()));
    // m_columns starts at 0 and planColumns gives at least 1, so the first call gets past this
    // test; later ones move tiles only when the count changes.
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (QWidget *tile : m_tiles)
        m_gridLayout->removeWidget(tile);
    // QGridLayout keeps a column it has once had, so after going from 3 columns to 2 the third
    // would hold on to its stretch and leave an empty strip.
    for (int c = 0; c < m_gridLayout->columnCount(); ++c)
        m_gridLayout->setColumnStretch(c, 0);
    for (int i = 0; i < m_tiles.size(); ++i)
        m_gridLayout->addWidget(m_tiles.at(i), i / columns, i % columns);
    for (int c = 0; c < columns; ++c)
        m_gridLayout->setColumnStretch(c, 1);
}

QWidget *TodaysPlan::buildTile(const PlanItem &item, QWidget *parent)
{
    const QString kind = planKindName(item.kind);
    auto *tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("plan-") + kind);
    tile->setMinimumWidth(0);
    // Ignored keeps a long title from widening its column, so that the equal stretches set in
    // arrange share the width evenly.
    tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new IconTile(item.icon, Palette::blue, 32, tile));
    auto *title = styledText(item.title, TextStyles::label(), tile);
    title->setWordWrap(false);
    title->setObjectName(QStringLiteral("plan-title-") + kind);
    head->addWidget(title, 1, Qt::AlignVCenter);
    column->addLayout(head);

    auto *subtitle = styledText(item.subtitle, TextStyles::smallText(), tile);
    subtitle->setWordWrap(true);
    subtitle->setMaxLines(2);
    subtitle->setObjectName(QStringLiteral("plan-subtitle-") + kind);
    column->addWidget(subtitle);
    // Tiles of a row are as tall as the tallest; the minutes and the buttons sit at their feet,
    // in one line each, also beside a subtitle of two lines.
    column->addStretch(1);

    // A task without minutes keeps a line of the same height.
    auto *minutes = new QWidget(tile);
    minutes->setObjectName(QStringLiteral("plan-minutes-") + kind);
    auto *row = new QHBoxLayout(minutes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *timer = new IconGlyph(QStringLiteral("timer"), Palette::muted, 16, minutes);
    row->addWidget(timer);
    auto *text = styledText(item.minutes ? QString::number(*item.minutes) + QStringLiteral(" min")
                                         : QString(),
                            TextStyles::smallText(), minutes);
    text->setObjectName(QStringLiteral("plan-minutes-text-") + kind);
    row->addWidget(text, 1);
    timer->setVisible(item.minutes.has_value());
    // At least the 16 px of the timer icon, so neither a hidden timer nor an empty text changes
    // the height.
    minutes->setFixedHeight(std::max(16, TextStyles::smallText().lineHeightPx()));
    column->addWidget(minutes);

    auto *startButton = new AppButton(QStringLiteral("Start"), tile);
    startButton->setObjectName(QStringLiteral("plan-start-") + kind);
    const PlanItem copy = item;
    startButton->setOnPressed([this, copy] { start(copy); });
    column->addWidget(startButton);
    return tile;
}

void TodaysPlan::start(const PlanItem &item)
{
    const DashboardActions actions(this, m_dashboard);
    switch (item.kind) {
    case PlanKind::practical:
        // The item must carry both a post and a set; if one is absent, the press does nothing.
        if (item.action && item.action->post && item.action->set)
            startDetached(actions.openSet(*item.action->post, *item.action->set), lcTodaysPlan(),
                          "Opening the set");
        break;
    case PlanKind::typing: {
        // An item without typing details opens the English tab.
        const bool nepali = item.typing && item.typing->language == TypingLanguage::nepali;
        openSection(zp::Container::of(this), Section::computer,
                    nepali ? ComputerTab::nepali : ComputerTab::english);
        break;
    }
    case PlanKind::discussion:
        startDetached(actions.enterDiscussion(), lcTodaysPlan(), "Opening the discussion lobby");
        break;
    case PlanKind::interview:
        startDetached(actions.enterInterview(), lcTodaysPlan(), "Opening the interview lobby");
        break;
    }
}

} // namespace zp
