/*
 * Turns marking bands, time limits and shares of the marks into the wording and colours shown on
 * screen. The functions keep no state and work only on their arguments; nextStepText prints the
 * count that its caller got from wordsNeeded, and marksColour turns marks into a percentage for
 * shareColour.
 */
#include "features/typing/typing_texts.h"

#include "core/format.h"
#include "kit/theme.h"

#include <algorithm>
#include <cmath>

namespace zp {

QString bandRangeText(const TypingBand &band)
{
    if (band.min == 0.0)
        return QStringLiteral("under ") + formatScore(band.max);
    if (!band.max)
        return formatScore(band.min) + QStringLiteral(" or more");
    return formatScore(band.min) + QStringLiteral(" to under ") + formatScore(band.max);
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

QString typingMinutes(qint64 timeLimitSeconds)
{
    return formatScore(double(timeLimitSeconds) / 60.0);
}

qint64 wordsNeeded(const TypingBand &next, qint64 timeLimitSeconds, qint64 correctWords)
{
    // Rounded up because a part of a word cannot be typed: 25 a minute for 150 s with 40 correct
    // is 62.5 - 40 = 22.5, so 23.
    const double need =
        std::ceil(next.min * (double(timeLimitSeconds) / 60.0) - double(correctWords));
    // std::clamp passes NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(need))
        return 1;
    return qint64(std::clamp(need, 1.0, 100000.0));
}

QString nextStepText(const TypingBand &next, qint64 wordsNeeded)
{
    return QStringLiteral("Next step: ") + QString::number(wordsNeeded) +
           QStringLiteral(" more correct word") +
           (wordsNeeded == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" in the same time reaches ") + formatScore(next.min) +
           QStringLiteral(" a minute and ") + twoDecimals(next.marks) + QStringLiteral(" marks.");
}

QColor marksColour(double marks, double maxMarks)
{
    return shareColour(maxMarks == 0.0 ? 0.0 : marks / maxMarks * 100.0);
}

QColor shareColour(double share)
{
    if (share >= 75.0)
        return Palette::green;
    if (share >= 40.0)
        return Palette::amber;
    return Palette::red; // NaN lands here too
}

} // namespace zp
