/*
 * Lays out one score as label, bar and number in a single row. The outer two have fixed widths and
 * the bar takes the rest, so rows of equal width given the same labelWidth line up as a table. The
 * accessors read back from the child widgets what they hold.
 */
#include "features/live/score_bar_row.h"

#include "core/format.h"
#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>

#include <cmath>

namespace zp {

ScoreBarRow::ScoreBarRow(const QString &label, double value, bool emphasised, int labelWidth,
                         const QColor &colour, QWidget *parent)
    : QWidget(parent), m_colour(colour)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const TextStyle labelStyle =
        emphasised ? TextStyles::title() : TextStyles::body().withWeight(QFont::Normal);
    auto *name = styledText(label, labelStyle, this, QStringLiteral("score-label"));
    name->setWordWrap(false);
    name->setFixedWidth(labelWidth);
    row->addWidget(name, 0, Qt::AlignVCenter);
    // NaN fills nothing; ShareBar clamps the rest.
    m_bar = new ShareBar(std::isnan(value) ? 0.0 : value / 100.0, colour, this, emphasised ? 8 : 6);
    m_bar->setObjectName(QStringLiteral("score-bar"));
    row->addWidget(m_bar, 1, Qt::AlignVCenter);
    const TextStyle valueStyle = emphasised ? TextStyles::title() : TextStyles::label();
    // The text comes from the raw value, not from the bar's share: 120 is still formatted as 120
    // beside a full bar.
    m_value = styledText(formatScore(value), valueStyle.withColour(colour), this,
                         QStringLiteral("score-value"));
    m_value->setWordWrap(false);
    // Right-aligned in a fixed width, so numbers of different lengths end at the same edge.
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setFixedWidth(64);
    row->addWidget(m_value, 0, Qt::AlignVCenter);
}

QString ScoreBarRow::valueText() const
{
    return m_value->text();
}

// The bar's share, not the score: a value of 72 was handed over as 0.72.
double ScoreBarRow::fill() const
{
    return m_bar->share();
}

} // namespace zp
