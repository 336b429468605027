/*
 * Compares a typed text with its passage word by word and turns the result into counts, per-word
 * states and marks. Both texts are normalised and split the same way, the words become integers,
 * and a longest common subsequence yields the matched pairs. readTyping walks those pairs once to
 * fill the diff and the state of each passage word, after settle has thinned them if typing is
 * still going on. The band functions work separately, on a words-per-minute figure and a band
 * list.
 */
#include "features/typing/typing_scoring.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace zp {

namespace {

// Neither space-like nor dropped, so it survives normalisation inside a word. That is how
// readTyping can still find it and set the drawn_apart hint.
constexpr char16_t kInvisibleSeparator = 0x2063;
// A match that jumps over more passage words than this needs two diagonal followers while the
// candidate is still typing, so one stray common word cannot pull the reading far ahead.
constexpr qsizetype kMaxFreeJump = 8;

// One matched word: `t` indexes the typed words, `e` the passage words. In a list of pairs both
// grow strictly, which the gap arithmetic in readTyping relies on.
struct Pair {
    qsizetype t;
    qsizetype e;
};

// The line feed 0x000A is absent here and passes through unchanged; typingWords still splits on it
// because QChar::isSpace accepts it.
bool isSpaceLike(char16_t c)
{
    switch (c) {
    case 0x0009:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x00A0:
    case 0x2007:
    case 0x2028:
    case 0x2029:
    case 0x202F:
        return true;
    default:
        return false;
    }
}

// These vanish without leaving a space, so the text on either side joins: "ab", U+200B, "cd" reads
// as "abcd".
bool isDropped(char16_t c)
{
    return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF;
}

// Words as small integers, so that the alignment compares numbers, not texts.
std::pair<std::vector<int>, std::vector<int>> wordIds(const QStringList &typed,
                                                      const QStringList &passage)
{
    // One table serves both lists, so equal words get equal numbers across them. Passage "the cat
    // the" gives 0 1 0, and typed "cat dog" then gives 1 2.
    QHash<QString, int> ids;
    ids.reserve(passage.size());
    auto idOf = [&ids](const QString &w) {
        const auto it = ids.constFind(w);
        if (it != ids.constEnd())
            return it.value();
        const int id = int(ids.size());
        ids.insert(w, id);
        return id;
    };
    std::vector<int> e;
    e.reserve(std::size_t(passage.size()));
    for (const QString &w : passage)
        e.push_back(idOf(w));
    std::vector<int> t;
    t.reserve(std::size_t(typed.size()));
    for (const QString &w : typed)
        t.push_back(idOf(w));
    return {std::move(t), std::move(e)};
}

std::vector<Pair> align(const std::vector<int> &t, const std::vector<int> &e)
{
    const std::size_t n = t.size();
    const std::size_t m = e.size();
    const std::size_t width = m + 1;
    // Suffix lengths of the longest common subsequence, row t holding T[t..] against E[e..].
    std::vector<int> table((n + 1) * width, 0);
    auto at = [&table, width](std::size_t r, std::size_t c) -> int & {
        return table[r * width + c];
    };
    // Filled from the end because each cell needs its right, lower and diagonal neighbours. The
    // extra last row and column stay 0 and stand for an empty suffix.
    for (std::size_t r = n; r-- > 0;) {
        for (std::size_t c = m; c-- > 0;) {
            at(r, c) = t[r] == e[c] ? 1 + at(r + 1, c + 1) : std::max(at(r + 1, c), at(r, c + 1));
        }
    }
    std::vector<Pair> pairs;
    std::size_t r = 0;
    std::size_t c = 0;
    // Follows the table forward, moving to the side that keeps the longer match. Typed "a b"
    // against passage "b a" ties at 1, so "a" is dropped and the single pair is (1, 0).
    while (r < n && c < m) {
        if (t[r] == e[c]) {
            pairs.push_back({qsizetype(r), qsizetype(c)});
            ++r;
            ++c;
        } else if (at(r + 1, c) < at(r, c + 1)) {
            ++c;
        } else {
            ++r; // ties drop the typed word
        }
    }
    return pairs;
}

std::vector<Pair> settle(const std::vector<Pair> &pairs)
{
    std::vector<Pair> kept;
    qsizetype reference = -1;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Pair p = pairs[i];
        // Counts the passage words jumped since the last kept match. At the start, a match at
        // index 8 jumps 8 and passes, while one at index 9 needs its two followers.
        if (p.e - reference - 1 > kMaxFreeJump) {
            const bool followed = i + 2 < pairs.size() && pairs[i + 1].t == p.t + 1 &&
                                  pairs[i + 1].e == p.e + 1 && pairs[i + 2].t == p.t + 2 &&
                                  pairs[i + 2].e == p.e + 2;
            // A rejected pair leaves `reference` alone, so later pairs are still measured from the
            // last kept match. Its typed word then counts as unmatched.
            if (!followed)
                continue;
        }
        kept.push_back(p);
        reference = p.e;
    }
    return kept;
}

} // namespace

qint64 TypingReading::drawnApartWords() const
{
    return std::count_if(diff.cbegin(), diff.cend(), [](const TypingDiffWord &w) {
        return w.hint == QStringLiteral("drawn_apart");
    });
}

QString normalizeTyping(const QString &text)
{
    QString out;
    // Each input unit yields at most one output unit, so the result never outgrows this.
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A surrogate pair is never one of the mapped characters; it passes whole, as does a lone
        // surrogate.
        if (isSpaceLike(c))
            out.append(QChar(u' '));
        else if (isDropped(c))
            continue;
        else if (c >= 0x2018 && c <= 0x201B)
            out.append(QChar(u'\''));
        else if (c >= 0x201C && c <= 0x201F)
            out.append(QChar(u'"'));
        else
            out.append(QChar(c));
    }
    return out;
}

QStringList typingWords(const QString &text)
{
    const QString normalized = normalizeTyping(text);
    QStringList words;
    qsizetype start = -1;
    // Runs one step past the end so that a word touching the end is closed too; the size test
    // comes first and keeps at() within range.
    for (qsizetype i = 0; i <= normalized.size(); ++i) {
        // QChar::isSpace is Unicode's White_Space set; every member is in the BMP.
        const bool space = i == normalized.size() || normalized.at(i).isSpace();
        if (space && start >= 0) {
            words.append(normalized.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

TypingReading readTyping(const QString &expected, const QString &typed, bool typingInProgress)
{
    const QStringList passage = typingWords(expected);
    const QStringList words = typingWords(typed);
    const qsizetype n = words.size();
    const qsizetype m = passage.size();

    const auto [tIds, eIds] = wordIds(words, passage);
    std::vector<Pair> pairs = align(tIds, eIds);
    if (typingInProgress)
        pairs = settle(pairs);

    TypingReading reading;
    reading.states = QList<WordState>(m, WordState::untouched);
    qsizetype b = 0;
    qsizetype c = 0;
    std::vector<Pair> walk = pairs;
    // A closing entry that flushes the typed words after the last match. It goes into a copy
    // because `pairs` is still counted below.
    walk.push_back({n, -1});
    for (const Pair &p : walk) {
        const bool closing = p.e < 0;
        const qsizetype typedGap = p.t - b;
        const qsizetype passageGap = closing ? m - c : p.e - c;
        // Unmatched typed words are set against the passage words of the same gap in order.
        // Passage "a b c d" typed as "a x d" marks x wrong for b, and the next loop marks c
        // missing.
        for (qsizetype j = 0; j < typedGap; ++j) {
            TypingDiffWord w;
            w.op = QStringLiteral("wrong");
            w.typed = words.at(b + j);
            if (j < passageGap) {
                w.expected = passage.at(c + j);
                reading.states[c + j] = WordState::wrong;
            }
            if (words.at(b + j).contains(QChar(kInvisibleSeparator)))
                w.hint = QStringLiteral("drawn_apart");
            reading.diff.append(std::move(w));
        }
        // Passage words beyond the last typed one stay untouched instead of becoming skipped.
        if (closing)
            break;
        for (qsizetype j = typedGap; j < passageGap; ++j) {
            TypingDiffWord w;
            w.op = QStringLiteral("missing");
            w.expected = passage.at(c + j);
            reading.states[c + j] = WordState::skipped;
            reading.diff.append(std::move(w));
        }
        TypingDiffWord ok;
        ok.op = QStringLiteral("ok");
        ok.typed = words.at(p.t);
        ok.expected = passage.at(p.e);
        reading.states[p.e] = WordState::correct;
        reading.diff.append(std::move(ok));
        b = p.t + 1;
        c = p.e + 1;
    }

    reading.typedWords = n;
    reading.correctWords = qint64(pairs.size());
    qint64 wrong = n - qint64(pairs.size());

    const qsizetype afterLast = pairs.empty() ? 0 : pairs.back().e + 1;
    const qsizetype typedAfterLast = pairs.empty() ? n : n - (pairs.back().t + 1);
    // The passage position after the last typed word, counting unmatched trailing words one for
    // one. Passage "a b c d" typed as "a x" gives 1 + 1 = 2.
    const qsizetype k = afterLast + typedAfterLast;
    // The raw text decides: a word still being typed has no whitespace after it yet.
    const bool stillTyping = typingInProgress && n > 0 && !reading.diff.isEmpty() &&
                             !typed.isEmpty() && !typed.back().isSpace() &&
                             reading.diff.back().op == QStringLiteral("wrong") &&
                             reading.diff.back().typed.has_value();
    // An unfinished last word is not yet an error: its passage word turns current and it leaves
    // the wrong count. In "a x" without a trailing space, b becomes current; with the space, b
    // stays wrong and c becomes current.
    if (stillTyping) {
        if (k - 1 >= 0 && k - 1 < m)
            reading.states[k - 1] = WordState::current;
        wrong -= 1;
    } else if (k < m && reading.states[k] == WordState::untouched) {
        reading.states[k] = WordState::current;
    }
    reading.wrongWords = std::max<qint64>(0, wrong);
    return reading;
}

namespace {

// The index of the last band reached, in list order; none when no band is.
std::optional<qsizetype> lastReached(const QList<TypingBand> &bands, double cwpm)
{
    std::optional<qsizetype> index;
    for (qsizetype i = 0; i < bands.size(); ++i) {
        if (bands.at(i).min <= cwpm)
            index = i;
    }
    return index;
}

} // namespace

double marksFor(const QList<TypingBand> &bands, double cwpm)
{
    const auto index = lastReached(bands, cwpm);
    return index ? bands.at(*index).marks : 0.0;
}

std::optional<TypingBand> nextBand(const QList<TypingBand> &bands, double cwpm)
{
    const qsizetype next = lastReached(bands, cwpm).value_or(0) + 1;
    // With minimums 0, 20 and 30, a figure of 25 reaches index 1 and gets the band at index 2; at
    // 30 nothing follows.
    if (next >= bands.size())
        return std::nullopt;
    return bands.at(next);
}

double liveCwpm(qint64 correctWords, qint64 elapsedMs)
{
    // The time is held at a quarter minute or more, which avoids division by zero and wild early
    // figures: 3 words after 3 seconds give 12, not 60.
    return double(correctWords) / std::max(double(elapsedMs) / 60000.0, 0.25);
}

} // namespace zp
