#pragma once

// The live word-by-word reading of a typing test: what the candidate typed against the passage,
// and the marks a speed would earn. Feedback only; the backend marks the attempt itself.

#include "data/typing_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zp {

enum class WordState { untouched, current, correct, wrong, skipped };

struct TypingReading {
    qint64 typedWords = 0;
    qint64 correctWords = 0;
    qint64 wrongWords = 0;
    // One per passage word, in passage order.
    QList<WordState> states;
    QList<TypingDiffWord> diff;

    [[nodiscard]] qint64 drawnApartWords() const;
};

// Spaces of every kind become a plain space, invisible joiners go, curly quotes become straight.
[[nodiscard]] QString normalizeTyping(const QString &text);
[[nodiscard]] QStringList typingWords(const QString &text);

// `expected` is the passage, `typed` the text read from the editor (already in Unicode).
[[nodiscard]] TypingReading readTyping(const QString &expected, const QString &typed,
                                       bool typingInProgress = true);

// The marks of the last band, in list order, whose min is reached; 0 when none is.
[[nodiscard]] double marksFor(const QList<TypingBand> &bands, double cwpm);
// The band after the last one reached (after the first when none is reached).
[[nodiscard]] std::optional<TypingBand> nextBand(const QList<TypingBand> &bands, double cwpm);

// Correct words per minute; the first quarter minute counts as a whole quarter.
[[nodiscard]] double liveCwpm(qint64 correctWords, qint64 elapsedMs);

} // namespace zp
