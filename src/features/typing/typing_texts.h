#pragma once

// Texts and colours that the typing screens share: the marking table, the next step, the
// colour of a share of the marks.

#include "data/typing_records.h"

#include <QColor>
#include <QString>

#include <optional>

namespace zp {

// "under 20", "40 or more", "25 to under 30"; numbers by formatScore.
[[nodiscard]] QString bandRangeText(const TypingBand &band);
// Exactly two decimals: "2.50".
[[nodiscard]] QString twoDecimals(double value);
// The time limit in minutes by formatScore: 150 s give "2.5".
[[nodiscard]] QString typingMinutes(qint64 timeLimitSeconds);
// Correct words still needed to reach `next` in the same time, clamped to 1..100000.
[[nodiscard]] qint64 wordsNeeded(const TypingBand &next, qint64 timeLimitSeconds,
                                 qint64 correctWords);
// "Next step: 30 more correct words in the same time reaches 30 a minute and 2.50 marks."
[[nodiscard]] QString nextStepText(const TypingBand &next, qint64 wordsNeeded);
// A share in percent: 75 or more green, 40 or more amber, otherwise red (not a number too).
[[nodiscard]] QColor shareColour(double percent);
// marks / max × 100 coloured 75 green, 40 amber, else red; a max of 0 counts as a share of 0.
[[nodiscard]] QColor marksColour(double marks, double maxMarks);

} // namespace zp
