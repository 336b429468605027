#pragma once

#include <QString>

namespace zp {

// Bounds on what is shown of values from outside: a hostile answer costs no more to lay out or
// write than a sane one.

// Texts from outside are shown at most this long: a label's whole text a few screens of prose,
// one line far more than the widest screen holds. Nothing the backend means to show comes near.
inline constexpr qsizetype kShownTextLimit = 10'000;
inline constexpr qsizetype kShownLineLimit = 1'000;

// `text` as it may be laid out: a longer one is cut at a character boundary (never inside a
// Devanagari cluster or a surrogate pair) and ends in "…".
[[nodiscard]] QString shownText(const QString &text, qsizetype limit = kShownTextLimit);

// `value` rounded to a whole number, halves away from zero, held within what a double counts
// exactly; 0 for a value that is not finite.
[[nodiscard]] qint64 roundWhole(double value);

} // namespace zp
