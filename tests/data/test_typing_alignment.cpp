// The live reading against the plain method it replaces: the whole (n+1) x (m+1) table of the
// longest common subsequence. Both must agree on every text a candidate could type.
#include "data/typing_scoring.h"

#include <QRegularExpression>
#include <QTest>

#include <random>
#include <vector>

using namespace zp;

namespace {

// One matched word: t indexes the typed words, e the passage words. An e of -1 marks the closing
// entry that plainReading appends.
struct Pair {
    qsizetype t;
    qsizetype e;
};

// The reading as the whole table gives it, step by step as the method is written.
TypingReading plainReading(const QString &expected, const QString &typed, bool typingInProgress)
{
    const QStringList e = typingWords(expected);
    const QStringList t = typingWords(typed);
    const qsizetype n = t.size();
    const qsizetype m = e.size();
    // The extra row and column stay 0: nothing is left to match once either text has run out. They
    // also keep the table non-empty when both texts are empty.
    std::vector<int> table(std::size_t((n + 1) * (m + 1)), 0);
    const auto at = [&](qsizetype r, qsizetype c) -> int & {
        return table[std::size_t(r * (m + 1) + c)];
    };
    // Cell (r, c) holds the longest match between the typed words from r on and the passage words
    // from c on. It reads the row below and the column to the right, so both loops must run
    // backwards.
    for (qsizetype r = n - 1; r >= 0; --r)
        for (qsizetype c = m - 1; c >= 0; --c)
            at(r, c) = t[r] == e[c] ? 1 + at(r + 1, c + 1) : std::max(at(r + 1, c), at(r, c + 1));
    std::vector<Pair> pairs;
    // On a tie the typed word is dropped. For passage "a b" and typed "b a", both neighbours of
    // the first cell are 1, so "b" is passed over and "a" is matched. A different tie rule would
    // give an equally long match but a different diff.
    for (qsizetype r = 0, c = 0; r < n && c < m;) {
        if (t[r] == e[c])
            pairs.push_back({r++, c++});
        else if (at(r + 1, c) < at(r, c + 1))
            ++c;
        else
            ++r;
    }
    // While typing goes on, a match that skips more than 8 passage words is dropped unless the
    // next two matches follow it directly on both sides. With passage a to m, typed "x j k" would
    // skip nine words to reach "j" and has only one follower, so both matches go; "j k l" keeps
    // all three.
    if (typingInProgress) {
        std::vector<Pair> kept;
        qsizetype reference = -1;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const Pair p = pairs[i];
            if (p.e - reference - 1 > 8 &&
                !(i + 2 < pairs.size() && pairs[i + 1].t == p.t + 1 && pairs[i + 1].e == p.e + 1 &&
                  pairs[i + 2].t == p.t + 2 && pairs[i + 2].e == p.e + 2))
                continue;
            // The reference moves only on a kept match, so a dropped one does not shorten the gap
            // measured for the next.
            kept.push_back(p);
            reference = p.e;
        }
        pairs = kept;
    }
    TypingReading r;
    r.states = QList<WordState>(m, WordState::untouched);
    qsizetype b = 0;
    qsizetype c = 0;
    // The closing entry lets the loop also handle typed words after the last match; for it the
    // passage gap runs to the end of the passage.
    pairs.push_back({n, -1});
    for (const Pair &p : pairs) {
        const qsizetype typedGap = p.t - b;
        const qsizetype passageGap = p.e < 0 ? m - c : p.e - c;
        // Unmatched typed words are paired with the skipped passage words by position. Typed words
        // beyond that gap are still wrong but have no expected word.
        for (qsizetype j = 0; j < typedGap; ++j) {
            TypingDiffWord w{QStringLiteral("wrong"), t[b + j], {}, {}};
            if (j < passageGap) {
                w.expected = e[c + j];
                r.states[c + j] = WordState::wrong;
            }
            if (t[b + j].contains(QChar(0x2063)))
                w.hint = QStringLiteral("drawn_apart");
            r.diff << w;
        }
        // Leaving here keeps passage words beyond the typed ones untouched; the loop below would
        // mark them skipped.
        if (p.e < 0)
            break;
        for (qsizetype j = typedGap; j < passageGap; ++j) {
            r.diff << TypingDiffWord{QStringLiteral("missing"), {}, e[c + j], {}};
            r.states[c + j] = WordState::skipped;
        }
        r.diff << TypingDiffWord{QStringLiteral("ok"), t[p.t], e[p.e], {}};
        r.states[p.e] = WordState::correct;
        b = p.t + 1;
        c = p.e + 1;
    }
    // The closing entry must go before counting, or correctWords would be one too high and
    // pairs.back() would not be the last real match.
    pairs.pop_back();
    r.typedWords = n;
    r.correctWords = qint64(pairs.size());
    qint64 wrong = n - r.correctWords;
    // k is the passage position after the last match, moved on by one for each typed word that
    // follows it. It can exceed m when more was typed than the passage holds, hence the bounds
    // checks below.
    const qsizetype k =
        (pairs.empty() ? 0 : pairs.back().e + 1) + (pairs.empty() ? n : n - pairs.back().t - 1);
    // A last word without a space after it may be unfinished, so it is not counted as wrong. For
    // "hello world" and "hello wor", k is 2, word 1 becomes current and wrong drops from 1 to 0,
    // though the diff still lists "wor" as wrong.
    if (typingInProgress && n > 0 && !r.diff.isEmpty() && !typed.isEmpty() &&
        !typed.back().isSpace() && r.diff.back().op == QStringLiteral("wrong") &&
        r.diff.back().typed) {
        if (k - 1 >= 0 && k - 1 < m)
            r.states[k - 1] = WordState::current;
        wrong -= 1;
    } else if (k < m && r.states[k] == WordState::untouched) {
        // With nothing typed k is 0, so the first passage word is current.
        r.states[k] = WordState::current;
    }
    r.wrongWords = std::max<qint64>(0, wrong);
    return r;
}

// Flattens a reading to text so one comparison covers counts, states and diff: the counts, then
// one character per passage word, then a line per diff entry.
QString text(const TypingReading &r)
{
    QStringList out{
        QStringLiteral("%1/%2/%3").arg(r.typedWords).arg(r.correctWords).arg(r.wrongWords)};
    QString states;
    for (WordState s : r.states)
        states += QChar(u'0' + int(s));
    out << states;
    for (const TypingDiffWord &w : r.diff) {
        out << w.op + u':' + w.typed.value_or(QStringLiteral("-")) + u'>' +
                   w.expected.value_or(QStringLiteral("-")) + u'!' + w.hint.value_or(QString());
    }
    return out.join(u'\n');
}

// A passage of `words` words drawn from a vocabulary of `vocabulary` (small: many repeats).
QStringList passageWords(std::mt19937 &random, int words, int vocabulary)
{
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << QStringLiteral("w%1").arg(int(random() % unsigned(vocabulary)));
    return out;
}

// The passage typed with faults: each word has `faultPercent` % chance of one of a misspelling,
// a skip, an extra word, a repeat of the word, or a jump back a few words.
QString typedFrom(std::mt19937 &random, const QStringList &passage, int faultPercent, int upTo)
{
    QStringList out;
    for (int i = 0; i < std::min<int>(upTo, int(passage.size())); ++i) {
        if (int(random() % 100) >= faultPercent) {
            out << passage[i];
            continue;
        }
        switch (random() % 5) {
        case 0:
            // Generated words are "w" and a number, so the added "x" can never produce another
            // passage word.
            out << passage[i] + u'x';
            break;
        case 1:
            break;
        case 2:
            out << passage[i] << QStringLiteral("and");
            break;
        case 3:
            out << passage[i] << passage[i];
            break;
        // Jumping back at word 5 types words 2, 3 and 4 again, then 5.
        default:
            out << passage.mid(std::max(0, i - 3), 3) << passage[i];
            break;
        }
    }
    return out.join(u' ');
}

} // namespace

class TestTypingAlignment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void agreesWithTheWholeTable_data()
    {
        QTest::addColumn<QString>("passage");
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty both") << ""
                                    << "";
        QTest::newRow("nothing typed") << "a b c"
                                       << "";
        QTest::newRow("no passage") << ""
                                    << "a b";
        QTest::newRow("ties drop the typed word") << "a b"
                                                  << "b a ";
        QTest::newRow("words of no passage between") << "a b c d"
                                                     << "x a y b z z c q d";
        QTest::newRow("still typing") << "hello world"
                                      << "hello wor";
        QTest::newRow("a jump needs followers") << "a b c d e f g h i j k l m"
                                                << "x j k";
        QTest::newRow("a jump with followers") << "a b c d e f g h i j k l m"
                                               << "j k l";
        QTest::newRow("the passage twice") << "a b c a b c"
                                           << "a b c a b c a b c ";
        QTest::newRow("drawn apart") << "प्र"
                                     << "प्\u2063र ";
        QTest::newRow("one word again and again") << "the cat the dog the end"
                                                  << "the the the the the the the the";
        QTest::newRow("a word of 65 letters")
            << QString(65, u'a') + u' ' + QString(65, u'b') << QString(65, u'b');

        // The fixed seed and the plain remainders of mt19937 output give the same rows on every
        // run.
        std::mt19937 random(20261217);
        // Passage lengths around the 64 bits of a word, and long ones; typing good and poor.
        for (const int words : {1, 63, 64, 65, 128, 300, 700}) {
            for (const int vocabulary : {3, 40, 1000}) {
                for (const int faults : {0, 10, 40}) {
                    const QStringList passage = passageWords(random, words, vocabulary);
                    // The range includes 0 and the full length, so a row may have nothing typed or
                    // the whole passage.
                    const int upTo = int(random() % unsigned(words + 1));
                    QString typed = typedFrom(random, passage, faults, upTo);
                    // The trailing space decides whether the last word counts as finished, so both
                    // forms are generated.
                    if (random() % 2)
                        typed += u' ';
                    QTest::addRow("%d words of %d, %d %% faults", words, vocabulary, faults)
                        << passage.join(u' ') << typed;
                }
            }
        }
        // Typed far past the passage's end: the candidate typed it again.
        const QStringList passage = passageWords(random, 200, 60);
        QTest::newRow("typed three times over")
            << passage.join(u' ') << typedFrom(random, passage + passage + passage, 15, 600);
    }

    void agreesWithTheWholeTable()
    {
        QFETCH(QString, passage);
        QFETCH(QString, typed);
        // Both modes are needed: the jump rule and the allowance for an unfinished word apply only
        // in progress.
        for (const bool inProgress : {true, false})
            QCOMPARE(text(readTyping(passage, typed, inProgress)),
                     text(plainReading(passage, typed, inProgress)));
    }

    // A document longer than anyone types is counted whole but aligned only as far as that.
    void aDocumentBeyondAnyTypingIsCountedNotAligned()
    {
        const QString passage = QStringLiteral("one two three");
        QString typed = QStringLiteral("junk ").repeated(12000) + passage;
        const TypingReading r = readTyping(passage, typed, false);
        QCOMPARE(r.typedWords, 12003);
        QCOMPARE(r.correctWords, 0);
        QCOMPARE(r.wrongWords, 12003);
        // Only the first 10000 typed words are aligned. The passage words come after 12000 junk
        // words, so none is matched, yet all 12003 are counted as wrong.
        QCOMPARE(r.diff.size(), 10000);
        QCOMPARE(r.states.first(), WordState::wrong);

        // Within the bound the same words are found.
        typed = QStringLiteral("junk ").repeated(9000) + passage;
        // 9003 words fit under the bound, so the three at the end are reached.
        QCOMPARE(readTyping(passage, typed, false).correctWords, 3);
    }
};

QTEST_GUILESS_MAIN(TestTypingAlignment)
#include "test_typing_alignment.moc"
