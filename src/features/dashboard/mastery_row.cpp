/*
 * Lays out one skill as a text line over a bar. A single readinessBand result supplies the status
 * text and the colour of the status, percentage and bar, so the three cannot disagree.
 */
#include "features/dashboard/mastery_row.h"

#include "features/dashboard/readiness.h"
#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace zp {

MasteryRow::MasteryRow(const MasteryItem &item, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mastery-row-") + item.category);
    const ReadinessBand band = readinessBand(item.attempts > 0, item.percent);
    auto *column = new QVBoxLayout(this);
    // The bottom margin is what separates the rows, as the card's column has no spacing.
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(4);
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    auto *label = styledText(item.label, TextStyles::body(), this);
    label->setWordWrap(false);
    // The stretch gives the label the spare width and pushes status and percentage to the right
    // edge.
    line->addWidget(label, 1, Qt::AlignVCenter);
    auto *status = styledText(band.label, TextStyles::smallText().withColour(band.colour), this);
    status->setObjectName(QStringLiteral("mastery-status-") + item.category);
    status->setWordWrap(false);
    line->addWidget(status, 0, Qt::AlignVCenter);
    line->addSpacing(10);
    auto *percent =
        styledText(percentLabel(item.percent), TextStyles::label().withColour(band.colour), this);
    percent->setObjectName(QStringLiteral("mastery-percent-") + item.category);
    percent->setWordWrap(false);
    line->addWidget(percent, 0, Qt::AlignVCenter);
    column->addLayout(line);
    // The bar takes a fraction, so 65 becomes 0.65; a NaN or infinite percentage gives an empty
    // bar.
    const double share = std::isfinite(item.percent) ? item.percent / 100.0 : 0.0;
    auto *bar = new ShareBar(share, band.colour, this, 6);
    bar->setObjectName(QStringLiteral("mastery-") + item.category);
    column->addWidget(bar);
}

} // namespace zp
