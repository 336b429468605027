#pragma once

#include "data/json_readers.h"

namespace zp {

// What a number means, as the closed range it must lie in. A number outside its meaning (a
// negative count or duration, a score or percentage that is not finite or off its scale) reads as
// absent, as a null does: an optional key gives none, a defaulted one its default, and a required
// one fails the parse ("out of range"). So every screen that shows one shows a sane value or none.
struct Range {
    double low;
    double high;

    [[nodiscard]] constexpr bool holds(double value) const
    {
        return value >= low && value <= high; // false for NaN
    }
};

namespace range {
// Counts of things: attempts, credits, tasks, words, days left.
inline constexpr Range count{0, 9.2e18};
// Durations in seconds: nothing here takes a week.
inline constexpr Range seconds{0, 7 * 24 * 3600};
// Scores, marks, points and speeds without a scale of their own: far above any marks scheme or
// typing speed, and short when written.
inline constexpr Range score{0, 1e6};
// Scores out of 100 and percentages.
inline constexpr Range hundred{0, 100};
// A share of a whole.
inline constexpr Range share{0, 1};
[[nodiscard]] constexpr Range upTo(double high)
{
    return {0, high};
}
} // namespace range

// JsonFields' number readers within a meaning.
namespace ranged {

[[nodiscard]] inline std::optional<qint64> optWhole(const JsonFields &f, std::string_view key,
                                                    Range range)
{
    const std::optional<qint64> v = f.optWhole(key);
    return v && range.holds(double(*v)) ? v : std::nullopt;
}
[[nodiscard]] inline qint64 whole(const JsonFields &f, std::string_view key, Range range)
{
    const qint64 v = f.whole(key);
    if (!range.holds(double(v)))
        f.fail(key, "out of range");
    return v;
}
[[nodiscard]] inline qint64 wholeOr(const JsonFields &f, std::string_view key, qint64 fallback,
                                    Range range)
{
    return optWhole(f, key, range).value_or(fallback);
}

[[nodiscard]] inline std::optional<double> optReal(const JsonFields &f, std::string_view key,
                                                   Range range)
{
    const std::optional<double> v = f.optReal(key);
    return v && range.holds(*v) ? v : std::nullopt;
}
[[nodiscard]] inline double real(const JsonFields &f, std::string_view key, Range range)
{
    const double v = f.real(key);
    if (!range.holds(v))
        f.fail(key, "out of range");
    return v;
}
[[nodiscard]] inline double realOr(const JsonFields &f, std::string_view key, double fallback,
                                   Range range)
{
    return optReal(f, key, range).value_or(fallback);
}

} // namespace ranged

} // namespace zp
