/*
 * Small helpers for showing scores: threshold colours, text for figures and counts, and a bulleted
 * line. The two colour functions share colourFrom and differ only in where amber starts, so a
 * change to the green limit reaches both.
 */
#include "features/live/score_parts.h"

#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QWidget>

namespace zp {

namespace {

// Both limits are inclusive, and NaN fails both comparisons and so ends at red. A score of 42 is
// amber through markColour but red through summaryScoreColour.
QColor colourFrom(double score, double amberFrom)
{
    if (score >= 75.0)
        return Palette::green;
    if (score >= amberFrom)
        return Palette::amber;
    return Palette::red;
}

} // namespace

QColor markColour(double score)
{
    return colourFrom(score, 40.0);
}

QColor summaryScoreColour(double score)
{
    return colourFrom(score, 45.0);
}

QString jsonValueText(const Json &value)
{
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    // Strings are taken out before the dump, which would put quotes around them and escape
    // characters.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // A real's dump is its shortest round-trip form, with ".0" when it is whole.
    return QString::fromStdString(value.dump());
}

QString countOf(qint64 count, const QString &word)
{
    // Zero and negative counts take the "s" too: 0 and "answer" give "0 answers".
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

QWidget *bulletRow(const QString &text, QWidget *parent, const QColor &bulletColour,
                   const TextStyle &style)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bullet = styledText(QStringLiteral("\u2022  "), style.withColour(bulletColour), row);
    bullet->setWordWrap(false);
    // Held at the top, so the bullet stays beside the first line when the text runs over several.
    layout->addWidget(bullet, 0, Qt::AlignTop);
    layout->addWidget(styledText(text, style, row, QStringLiteral("bullet-text")), 1);
    return row;
}

} // namespace zp
