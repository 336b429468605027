/*
 * Draws one kind of credit as a count, a label and a bar; quotaRatio feeds both the length of the
 * bar and, through quotaColour, its colour.
 */
#include "features/dashboard/quota_tile.h"

#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

double quotaRatio(const QuotaItem &quota)
{
    // Converting before dividing keeps the fraction: 3 of 40 gives 0.075.
    return quota.total == 0 ? 0.0 : double(quota.remaining) / double(quota.total);
}

// Of 40 credits, 5 left give 0.125 and blue, while 4 give 0.1 and red. A total of 0 has ratio 0,
// so it is red too.
QColor quotaColour(const QuotaItem &quota)
{
    return quotaRatio(quota) > 0.1 ? Palette::blue : Palette::red;
}

QuotaTile::QuotaTile(const QString &key, const QString &label, const QuotaItem &quota,
                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("quota-") + key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    auto *remaining = styledText(QString::number(quota.remaining), TextStyles::headline(), this);
    remaining->setObjectName(QStringLiteral("quota-remaining-") + key);
    remaining->setWordWrap(false);
    line->addWidget(remaining, 0, Qt::AlignBottom);
    auto *total = styledText(QStringLiteral("of ") + QString::number(quota.total),
                             TextStyles::smallText(), this);
    total->setObjectName(QStringLiteral("quota-total-") + key);
    total->setWordWrap(false);
    // The stretch lets this label take the rest of the line, so the count keeps its own width and
    // the two stay side by side.
    line->addWidget(total, 1, Qt::AlignBottom);
    column->addLayout(line);
    auto *name = styledText(label, TextStyles::smallText(), this);
    name->setMaxLines(2);
    column->addWidget(name);
    auto *bar = new ShareBar(quotaRatio(quota), quotaColour(quota), this, 4);
    bar->setObjectName(QStringLiteral("quota-bar-") + key);
    column->addWidget(bar);
    // An ignored width hint stops a long label from claiming more room, so tiles with equal
    // stretch come out equally wide.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

} // namespace zp
