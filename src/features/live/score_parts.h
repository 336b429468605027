#pragma once

#include "data/json_readers.h"
#include "kit/theme.h"

#include <QColor>
#include <QString>

class QWidget;

namespace zp {

// Marks of reviews, marking bars, record rows and contribution tiles: green from 75, amber from
// 40, red below (and for a value that is not a number).
[[nodiscard]] QColor markColour(double score);
// The score rows of a session's summary and of the discussion result: amber starts at 45.
[[nodiscard]] QColor summaryScoreColour(double score);

// A figure as the backend sent it: an integer as its digits, a real with its decimals (a real 120
// reads "120.0"), a text as it is; anything else in its JSON form.
[[nodiscard]] QString jsonValueText(const Json &value);

// "<count> <word>" with an "s" unless the count is exactly 1.
[[nodiscard]] QString countOf(qint64 count, const QString &word);

// A muted "•  " and the text.
[[nodiscard]] QWidget *bulletRow(const QString &text, QWidget *parent,
                                 const QColor &bulletColour = Palette::muted,
                                 const TextStyle &style = TextStyles::mutedBody());

} // namespace zp
