/*
 * Builds the whole card once in its constructor: a title, a row for each item and a wrapping
 * legend, stacked in one content widget that is handed to the card at the end.
 */
#include "features/dashboard/mastery_card.h"

#include "features/dashboard/legend_dot.h"
#include "features/dashboard/mastery_row.h"
#include "kit/theme.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QVBoxLayout>

namespace zp {

MasteryCard::MasteryCard(QList<MasteryItem> items, QWidget *parent)
    : AppCard(parent), m_items(std::move(items))
{
    setObjectName(QStringLiteral("mastery"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = styledText(QStringLiteral("Syllabus mastery"), TextStyles::title(), content);
    title->setObjectName(QStringLiteral("mastery-title"));
    column->addWidget(title);
    column->addSpacing(12);
    // Reads the member, because the parameter was moved from in the initialiser list.
    for (const MasteryItem &item : m_items)
        column->addWidget(new MasteryRow(item, content));
    auto *legend = new QWidget(content);
    legend->setObjectName(QStringLiteral("mastery-legend"));
    auto *flow = new FlowLayout(legend, 16, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    // These limits are plain text; the rows take their colours from readinessBand, so a change to
    // the bands has to be made in both places.
    flow->addWidget(new LegendDot(Palette::red, QStringLiteral("under 40%"), legend));
    flow->addWidget(new LegendDot(Palette::amber, QStringLiteral("40 – 74%"), legend));
    flow->addWidget(new LegendDot(Palette::green, QStringLiteral("75% and up"), legend));
    column->addWidget(legend);
    setChild(content);
}

} // namespace zp
