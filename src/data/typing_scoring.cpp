#include "data/typing_scoring.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace zp {

namespace {

constexpr char16_t kInvisibleSeparator = 0x2063;
// A match that jumps over more passage words than this needs two diagonal followers while the
// candidate is still typing, so one stray common word cannot pull the reading far ahead.
constexpr qsizetype kMaxFreeJump = 8;
// Typed words beyond this many count as typed and wrong but are not aligned or listed: more than
// anyone types in a test, and a document may hold anything.
constexpr qsizetype kMostWordsRead = 10000;

struct Pair {
    qsizetype t;
    qsizetype e;
};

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

bool isDropped(char16_t c)
{
    return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF;
}

// Where a word lies in the normalised text.
struct Span {
    qsizetype from;
    qsizetype size;
};

// The words of a normalised text, at most `most` of them; `total` gets the count of all.
std::vector<Span> wordSpans(QStringView text, qsizetype most, qsizetype *total)
{
    std::vector<Span> spans;
    qsizetype count = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // QChar::isSpace is Unicode's White_Space set; every member is in the BMP.
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            if (count < most)
                spans.push_back({start, i - start});
            ++count;
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    *total = count;
    return spans;
}

// Lengths of the longest common subsequence of the typed words' and the passage words'
// suffixes, by bit vectors over the passage (the bit-parallel method: one row a typed word, one
// bit a passage word, set where the length does not grow). Only every k-th row is kept and a
// block of rows is computed again when the walk reaches it, so memory stays near (n/k + k) rows
// whatever the lengths; the passage is held as the positions of each word, not a mask each.
class SuffixLcs {
public:
    SuffixLcs(const std::vector<int> &typed, const std::vector<int> &passage, int symbols)
        : m_typed(typed), m_n(typed.size()), m_m(passage.size()), m_words((m_m + 63) / 64),
          m_match(m_words, 0)
    {
        // Bit j stands for passage word m - 1 - j, so that rows count suffixes.
        m_starts.assign(std::size_t(symbols) + 1, 0);
        for (const int symbol : passage)
            ++m_starts[std::size_t(symbol) + 1];
        for (std::size_t s = 1; s < m_starts.size(); ++s)
            m_starts[s] += m_starts[s - 1];
        m_positions.resize(m_m);
        std::vector<std::size_t> next(m_starts.begin(), m_starts.end() - 1);
        for (std::size_t j = 0; j < m_m; ++j)
            m_positions[next[std::size_t(passage[m_m - 1 - j])]++] = j;

        m_every = std::max<std::size_t>(1, std::size_t(std::sqrt(double(m_n + 1))));
        std::vector<std::uint64_t> row(m_words, ~std::uint64_t(0));
        m_checkpoints.reserve((m_n / m_every + 1) * m_words);
        for (std::size_t i = 0; i <= m_n; ++i) {
            if (i % m_every == 0)
                m_checkpoints.insert(m_checkpoints.end(), row.begin(), row.end());
            if (i < m_n)
                step(row.data(), i);
        }
    }

    // At typed word r and passage word c: whether dropping the passage word keeps more of the
    // subsequence than dropping the typed word.
    bool dropsPassageWord(std::size_t r, std::size_t c)
    {
        // Rows count typed words from the end: r + 1 is row i, r is row i + 1.
        const std::size_t i = m_n - r - 1;
        const std::uint64_t *rows = block(i);
        return zeros(rows, m_m - c) < zeros(rows + m_words, m_m - c - 1);
    }

private:
    // The length for the passage suffix of `bits` words: the unset bits below it.
    [[nodiscard]] static int zeros(const std::uint64_t *v, std::size_t bits)
    {
        int count = int(bits);
        for (std::size_t w = 0; w * 64 < bits; ++w) {
            const std::size_t left = bits - w * 64;
            const std::uint64_t mask =
                left >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << left) - 1;
            count -= std::popcount(v[w] & mask);
        }
        return count;
    }

    // Row i + 1 from row i: typed word n - 1 - i against the whole passage.
    void step(std::uint64_t *v, std::size_t i)
    {
        const std::size_t symbol = std::size_t(m_typed[m_n - 1 - i]);
        for (std::size_t k = m_starts[symbol]; k < m_starts[symbol + 1]; ++k)
            m_match[m_positions[k] / 64] |= std::uint64_t(1) << (m_positions[k] % 64);
        std::uint64_t carry = 0;
        for (std::size_t w = 0; w < m_words; ++w) {
            const std::uint64_t kept = v[w] & m_match[w];
            const std::uint64_t sum = v[w] + kept;
            const std::uint64_t total = sum + carry;
            carry = (sum < v[w] || total < sum) ? 1 : 0;
            v[w] = total | (v[w] & ~m_match[w]);
        }
        for (std::size_t k = m_starts[symbol]; k < m_starts[symbol + 1]; ++k)
            m_match[m_positions[k] / 64] = 0;
    }

    // Rows i and i + 1, computed again from their checkpoint when the block changes.
    const std::uint64_t *block(std::size_t i)
    {
        const std::size_t start = i / m_every * m_every;
        if (start != m_blockStart) {
            m_blockStart = start;
            const std::size_t rows = std::min(m_every + 1, m_n + 1 - start);
            m_block.resize(rows * m_words);
            std::copy_n(m_checkpoints.begin() + std::ptrdiff_t(start / m_every * m_words), m_words,
                        m_block.begin());
            for (std::size_t k = 1; k < rows; ++k) {
                std::copy_n(m_block.begin() + std::ptrdiff_t((k - 1) * m_words), m_words,
                            m_block.begin() + std::ptrdiff_t(k * m_words));
                step(m_block.data() + k * m_words, start + k - 1);
            }
        }
        return m_block.data() + (i - start) * m_words;
    }

    const std::vector<int> &m_typed;
    std::size_t m_n;
    std::size_t m_m;
    std::size_t m_words;
    std::vector<std::uint64_t> m_match;
    std::vector<std::size_t> m_starts;
    std::vector<std::size_t> m_positions;
    std::size_t m_every = 1;
    std::vector<std::uint64_t> m_checkpoints;
    std::vector<std::uint64_t> m_block;
    std::size_t m_blockStart = std::size_t(-1);
};

// The pairs of the alignment. Typed words that are no passage word (-1) can never match and the
// walk always drops them, so only the others take part; `at` maps them back.
std::vector<Pair> align(const std::vector<int> &typedIds, const std::vector<int> &passageIds,
                        int symbols)
{
    std::vector<int> t;
    std::vector<qsizetype> at;
    for (std::size_t i = 0; i < typedIds.size(); ++i) {
        if (typedIds[i] >= 0) {
            t.push_back(typedIds[i]);
            at.push_back(qsizetype(i));
        }
    }
    const std::vector<int> &e = passageIds;
    const std::size_t n = t.size();
    const std::size_t m = e.size();
    std::vector<Pair> pairs;
    if (n == 0 || m == 0)
        return pairs;
    SuffixLcs lcs(t, e, symbols);
    std::size_t r = 0;
    std::size_t c = 0;
    while (r < n && c < m) {
        if (t[r] == e[c]) {
            pairs.push_back({at[r], qsizetype(c)});
            ++r;
            ++c;
        } else if (lcs.dropsPassageWord(r, c)) {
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
        if (p.e - reference - 1 > kMaxFreeJump) {
            const bool followed = i + 2 < pairs.size() && pairs[i + 1].t == p.t + 1 &&
                                  pairs[i + 1].e == p.e + 1 && pairs[i + 2].t == p.t + 2 &&
                                  pairs[i + 2].e == p.e + 2;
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
    // A surrogate pair is never one of the mapped characters; it passes whole, as does a lone
    // surrogate.
    const auto changes = [](char16_t c) {
        return isSpaceLike(c) || isDropped(c) || (c >= 0x2018 && c <= 0x201F);
    };
    const QChar *in = text.constData();
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && !changes(in[first].unicode()))
        ++first;
    // Most texts need nothing: they are shared, not copied.
    if (first == size)
        return text;
    QString out(size, Qt::Uninitialized);
    QChar *to = out.data();
    std::copy(in, in + first, to);
    qsizetype written = first;
    for (qsizetype i = first; i < size; ++i) {
        const char16_t c = in[i].unicode();
        if (isSpaceLike(c))
            to[written++] = QChar(u' ');
        else if (isDropped(c))
            continue;
        else if (c >= 0x2018 && c <= 0x201B)
            to[written++] = QChar(u'\'');
        else if (c >= 0x201C && c <= 0x201F)
            to[written++] = QChar(u'"');
        else
            to[written++] = in[i];
    }
    out.truncate(written);
    return out;
}

QStringList typingWords(const QString &text)
{
    const QString normalized = normalizeTyping(text);
    QStringList words;
    qsizetype start = -1;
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
    const qsizetype m = passage.size();
    // Only the words of the passage get an id; any other typed word is -1.
    QHash<QStringView, int> ids;
    ids.reserve(m);
    std::vector<int> eIds;
    eIds.reserve(std::size_t(m));
    for (const QString &w : passage) {
        const auto found = ids.constFind(QStringView(w));
        if (found != ids.constEnd()) {
            eIds.push_back(found.value());
        } else {
            eIds.push_back(int(ids.size()));
            ids.insert(QStringView(w), eIds.back());
        }
    }

    const QString text = normalizeTyping(typed);
    qsizetype n = 0;
    const std::vector<Span> spans = wordSpans(text, kMostWordsRead, &n);
    const auto wordAt = [&text, &spans](qsizetype i) {
        return text.mid(spans[std::size_t(i)].from, spans[std::size_t(i)].size);
    };
    std::vector<int> tIds;
    tIds.reserve(spans.size());
    for (const Span &span : spans)
        tIds.push_back(ids.value(QStringView(text).mid(span.from, span.size), -1));
    std::vector<Pair> pairs = align(tIds, eIds, int(ids.size()));
    if (typingInProgress)
        pairs = settle(pairs);
    const qsizetype read = qsizetype(spans.size());

    TypingReading reading;
    reading.states = QList<WordState>(m, WordState::untouched);
    // Each typed word gives one entry, each passage word at most one more.
    reading.diff.reserve(read + m);
    qsizetype b = 0;
    qsizetype c = 0;
    std::vector<Pair> walk = pairs;
    walk.push_back({read, -1});
    for (const Pair &p : walk) {
        const bool closing = p.e < 0;
        const qsizetype typedGap = p.t - b;
        const qsizetype passageGap = closing ? m - c : p.e - c;
        for (qsizetype j = 0; j < typedGap; ++j) {
            TypingDiffWord w;
            w.op = QStringLiteral("wrong");
            w.typed = wordAt(b + j);
            if (j < passageGap) {
                w.expected = passage.at(c + j);
                reading.states[c + j] = WordState::wrong;
            }
            if (w.typed->contains(QChar(kInvisibleSeparator)))
                w.hint = QStringLiteral("drawn_apart");
            reading.diff.append(std::move(w));
        }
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
        ok.typed = wordAt(p.t);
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
    const qsizetype typedAfterLast = pairs.empty() ? read : read - (pairs.back().t + 1);
    const qsizetype k = afterLast + typedAfterLast;
    // The raw text decides: a word still being typed has no whitespace after it yet.
    const bool stillTyping = typingInProgress && n > 0 && read == n && !reading.diff.isEmpty() &&
                             !typed.isEmpty() && !typed.back().isSpace() &&
                             reading.diff.back().op == QStringLiteral("wrong") &&
                             reading.diff.back().typed.has_value();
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
    if (next >= bands.size())
        return std::nullopt;
    return bands.at(next);
}

double liveCwpm(qint64 correctWords, qint64 elapsedMs)
{
    return double(correctWords) / std::max(double(elapsedMs) / 60000.0, 0.25);
}

} // namespace zp
