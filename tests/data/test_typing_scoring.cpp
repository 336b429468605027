/*
 * Checks the scoring of typed text against a passage, from cleaning up characters and splitting
 * words to aligning them, looking up marks and working out the live speed. Results are flattened
 * into short strings, so one data row can state the passage states, the diff and the word counts
 * side by side. Small invented passages isolate one alignment rule each, and a real passage of 22
 * words then shows the same rules on ordinary mistakes. Each declaration ending in _data fills the
 * table that its namesake runs through row by row.
 */
#include "data/typing_scoring.h"
#include "word_letters.h"

#include <QRegularExpression>
#include <QTest>

using namespace zp;
using zp::test::wordLetters;

namespace {

// "op:typed>expected" per entry, "-" for none, "!" before a hint; `withOk` false leaves out the
// matched words.
QString diffText(const TypingReading &r, bool withOk = true)
{
    QStringList parts;
    for (const TypingDiffWord &w : r.diff) {
        if (!withOk && w.op == QStringLiteral("ok"))
            continue;
        // A missing typed or expected word prints as a dash, so an extra word x reads "wrong:x>-"
        // and a skipped word b reads "missing:->b".
        QString part = w.op + u':' + w.typed.value_or(QStringLiteral("-")) + u'>' +
                       w.expected.value_or(QStringLiteral("-"));
        if (w.hint)
            part += u'!' + *w.hint;
        parts << part;
    }
    return parts.join(u' ');
}

// Typed, correct and wrong words in that order. Skipped passage words are in none of the three, so
// typed equals correct plus wrong, except when an unfinished last word is not yet held against the
// typist.
QString counts(const TypingReading &r)
{
    return QStringLiteral("%1/%2/%3").arg(r.typedWords).arg(r.correctWords).arg(r.wrongWords);
}

// Both ends are included: numbered(0, 11) gives the twelve words p0 to p11. As all are distinct, a
// typed word can match the passage in one place only, which keeps the jump rows unambiguous.
QString numbered(int from, int to)
{
    QStringList words;
    for (int i = from; i <= to; ++i)
        words << QStringLiteral("p%1").arg(i);
    return words.join(u' ');
}

// The first line has 9 words and the second 13, 22 in all. The rows for the real passage depend on
// these numbers, and on the line feed counting as a gap between words.
const QString kEnglish = QStringLiteral(
    "The quick brown fox jumps over the lazy dog.\nEvery citizen should know the rules of the "
    "road before driving a car.");

// Leaves max at its default, as the band rows are decided by min and list order.
TypingBand band(double min, double marks)
{
    TypingBand b;
    b.min = min;
    b.marks = marks;
    return b;
}

} // namespace

class TestTypingScoring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void normalizes_data();
    void normalizes();
    void splitsWords_data();
    void splitsWords();
    void reads_data();
    void reads();
    void readsARealPassage_data();
    void readsARealPassage();
    void countsDrawnApartWords();
    void looksUpBands_data();
    void looksUpBands();
    void liveWordsPerMinute_data();
    void liveWordsPerMinute();
};

void TestTypingScoring::normalizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    // The replacement is one for one: nine different space characters between ten letters give
    // nine plain spaces. Runs are not merged at this stage; that is left to the splitting into
    // words.
    QTest::newRow("spaces of every kind become a space")
        << QStringLiteral("a\tb\u000Bc\u000Cd\re\u00A0f\u2007g\u2028h\u2029i\u202Fj")
        << QStringLiteral("a b c d e f g h i j");
    QTest::newRow("invisible joiners are removed")
        << QStringLiteral("a\u200Bb\u200Cc\u200Dd\u2060e\uFEFFf") << QStringLiteral("abcdef");
    QTest::newRow("curly single quotes become an apostrophe")
        << QStringLiteral("\u2018\u2019\u201A\u201B") << QStringLiteral("''''");
    QTest::newRow("curly double quotes become a straight quote")
        << QStringLiteral("\u201C\u201D\u201E\u201F") << QStringLiteral("\"\"\"\"");
    // The line feed is kept although other line breaks become spaces. The invisible separator
    // U+2063 is kept as well, unlike the joiners above, and the drawn_apart hint in the reading
    // rows depends on it surviving.
    QTest::newRow("line feed and invisible separator stay")
        << QStringLiteral("a\nb\u2063c") << QStringLiteral("a\nb\u2063c");
    QTest::newRow("a supplementary code point stays whole")
        << QStringLiteral("x\U0001F600y") << QStringLiteral("x\U0001F600y");
    // A high surrogate with no partner stands right before a no-break space. The row fails if the
    // two are taken as a pair, because the space would then be swallowed instead of replaced.
    QTest::newRow("a lone surrogate stays")
        << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("\u00A0b"))
        << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral(" b"));
    QTest::newRow("empty") << QString() << QString();
}

void TestTypingScoring::normalizes()
{
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QCOMPARE(normalizeTyping(text), normalized);
}

void TestTypingScoring::splitsWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("runs of whitespace and edges")
        << QStringLiteral("  one \t\n two   three\n")
        << QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    QTest::newRow("no-break space separates")
        << QStringLiteral("one\u00A0two")
        << QStringList{QStringLiteral("one"), QStringLiteral("two")};
    // Unicode White_Space holds NEL; an ECMAScript \s would not split here.
    QTest::newRow("next line separates")
        << QStringLiteral("one\u0085two")
        << QStringList{QStringLiteral("one"), QStringLiteral("two")};
    QTest::newRow("ideographic space separates")
        << QStringLiteral("one\u3000two")
        << QStringList{QStringLiteral("one"), QStringLiteral("two")};
    // The zero-width space is removed before splitting, so the two halves become one word instead
    // of two.
    QTest::newRow("zero-width space joins")
        << QStringLiteral("one\u200Btwo") << QStringList{QStringLiteral("onetwo")};
    QTest::newRow("case and punctuation are kept")
        << QStringLiteral("The dog. the")
        << QStringList{QStringLiteral("The"), QStringLiteral("dog."), QStringLiteral("the")};
    QTest::newRow("only whitespace") << QStringLiteral(" \t\n ") << QStringList{};
}

void TestTypingScoring::splitsWords()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(typingWords(text), words);
}

// The states column has one letter per passage word. In these rows c stands for a matched word, w
// for one typed wrongly, s for one skipped, > for the word to type next and u for words not
// reached.
void TestTypingScoring::reads_data()
{
    QTest::addColumn<QString>("passage");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("inProgress");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QString>("diff");
    QTest::addColumn<QString>("counts"); // typed/correct/wrong

    const QString abc = QStringLiteral("a b c");
    // With nothing typed the first passage word is already the current one, while the diff is
    // empty and all counts are 0.
    QTest::newRow("nothing typed") << abc << QString() << true << ">uu"
                                   << ""
                                   << "0/0/0";
    QTest::newRow("a wrong word between two right ones")
        << abc << QStringLiteral("a x c ") << true << "cwc"
        << "ok:a>a wrong:x>b ok:c>c"
        << "3/2/1";
    // Either a or b could be matched, but not both. The match on a is the one kept, so the typed b
    // becomes an extra word and the passage word b is still to be typed.
    QTest::newRow("swapped words: the tie drops the typed word")
        << QStringLiteral("a b") << QStringLiteral("b a") << true << "c>"
        << "wrong:b>- ok:a>a"
        << "2/1/1";
    // The unfinished word already shows as wrong in the diff, yet it is left out of the wrong
    // count: 2 typed, 1 correct, 0 wrong. The next row adds a trailing space and the same word
    // then counts as wrong.
    QTest::newRow("the word being typed is current, not wrong")
        << QStringLiteral("hello world") << QStringLiteral("hello wor") << true << "c>"
        << "ok:hello>hello wrong:wor>world"
        << "2/1/0";
    QTest::newRow("a trailing space ends the word")
        << QStringLiteral("hello world") << QStringLiteral("hello wor ") << true << "cw"
        << "ok:hello>hello wrong:wor>world"
        << "2/1/1";
    QTest::newRow("a trailing no-break space ends the word")
        << QStringLiteral("hello world") << QStringLiteral("hello wor\u00A0") << true << "cw"
        << "ok:hello>hello wrong:wor>world"
        << "2/1/1";
    // With inProgress false the last word is judged even without a space after it, so the same
    // text gives one wrong word.
    QTest::newRow("the final reading has no word being typed")
        << QStringLiteral("hello world") << QStringLiteral("hello wor") << false << "cw"
        << "ok:hello>hello wrong:wor>world"
        << "2/1/1";
    // Both c and d are wrong in the diff but the count is 1. The last typed word has no space
    // after it, so it is spared even though the passage has no word left to be current.
    QTest::newRow("extra words past the passage: the count drops though no word is current")
        << QStringLiteral("a b") << QStringLiteral("a b c d") << true << "cc"
        << "ok:a>a ok:b>b wrong:c>- wrong:d>-"
        << "4/2/1";
    // Between the matches a and e lie one typed word and three passage words. They are paired from
    // the left: x goes against b, and c and d are left over as missing. The missing words do not
    // add to the wrong count.
    QTest::newRow("within a gap: wrong, then missing, then the match")
        << QStringLiteral("a b c d e") << QStringLiteral("a x e ") << true << "cwssc"
        << "ok:a>a wrong:x>b missing:->c missing:->d ok:e>e"
        << "3/2/1";
    // Words after the last typed one get no missing entry in the diff, so a candidate is not
    // charged for text still ahead.
    QTest::newRow("passage words past the typed end stay untouched")
        << QStringLiteral("a b c d") << QStringLiteral("a ") << true << "c>uu"
        << "ok:a>a"
        << "1/1/0";
    // The pairing runs out on the passage side here: x goes against b, while y and z have no
    // expected word. All three count as wrong.
    QTest::newRow("more wrong words than passage words in the last gap")
        << QStringLiteral("a b") << QStringLiteral("a x y z ") << true << "cw"
        << "ok:a>a wrong:x>b wrong:y>- wrong:z>-"
        << "4/1/3";
    QTest::newRow("case counts") << QStringLiteral("The end") << QStringLiteral("the end ") << true
                                 << "wc"
                                 << "wrong:the>The ok:end>end"
                                 << "2/1/1";
    QTest::newRow("paragraphs joined by a line feed")
        << QStringLiteral("one two\nthree") << QStringLiteral("one two three") << false << "ccc"
        << "ok:one>one ok:two>two ok:three>three"
        << "3/3/0";
    // The diff holds the cleaned text, so the typed word is shown with a straight apostrophe. Here
    // both sides read alike although the input differed.
    QTest::newRow("a curly apostrophe matches a straight one")
        << QStringLiteral("it's here") << QStringLiteral("it\u2019s ") << true << "c>"
        << "ok:it's>it's"
        << "1/1/0";
    QTest::newRow("a no-break space separates typed words")
        << QStringLiteral("a b") << QStringLiteral("a\u00A0b ") << true << "cc"
        << "ok:a>a ok:b>b"
        << "2/2/0";
    QTest::newRow("a zero-width joiner inside a word is ignored")
        << QStringLiteral("ab c") << QStringLiteral("a\u200Db ") << true << "c>"
        << "ok:ab>ab"
        << "1/1/0";
    // The separator is not stripped, so the word differs from ab although it looks the same on
    // screen. The hint records that as the cause.
    QTest::newRow("a word holding an invisible separator never matches")
        << QStringLiteral("ab c") << QStringLiteral("a\u2063b ") << true << "w>"
        << "wrong:a\u2063b>ab!drawn_apart"
        << "1/0/1";

    // Settling while typing: a match more than 8 passage words ahead needs two diagonal
    // followers.
    const QString twelve = numbered(0, 11);
    // Matching p9 would skip p0 to p8, nine words, which is over the limit of 8. With no followers
    // the match is dropped and p9 is set against p0 as a wrong word.
    QTest::newRow("a lone match 9 words ahead is dropped while typing")
        << twelve << QStringLiteral("p9 ") << true << "w>uuuuuuuuuu"
        << "wrong:p9>p0"
        << "1/0/1";
    // The distance rule applies only while typing. The final reading accepts the same jump and
    // lists the nine skipped words as missing, but p10 and p11 after it stay out of the diff.
    QTest::newRow("the final reading keeps the lone far match")
        << twelve << QStringLiteral("p9 ") << false << "sssssssssc>u"
        << "missing:->p0 missing:->p1 missing:->p2 missing:->p3 missing:->p4 missing:->p5 "
           "missing:->p6 missing:->p7 missing:->p8 ok:p9>p9"
        << "1/1/0";
    // The boundary case: p8 skips p0 to p7, exactly eight words, so it needs no followers.
    QTest::newRow("a match exactly 8 words ahead is kept")
        << twelve << QStringLiteral("p8 ") << true << "ssssssssc>uu"
        << "missing:->p0 missing:->p1 missing:->p2 missing:->p3 missing:->p4 missing:->p5 "
           "missing:->p6 missing:->p7 ok:p8>p8"
        << "1/1/0";
    QTest::newRow("a far match with two diagonal followers is kept")
        << twelve << QStringLiteral("p9 p10 p11 ") << true << "sssssssssccc"
        << "missing:->p0 missing:->p1 missing:->p2 missing:->p3 missing:->p4 missing:->p5 "
           "missing:->p6 missing:->p7 missing:->p8 ok:p9>p9 ok:p10>p10 ok:p11>p11"
        << "3/3/0";
    // p9 has only p10 behind it and is dropped. That leaves p10 skipping ten words with nothing
    // after it, so it is dropped too, and both are set against p0 and p1.
    QTest::newRow("one follower is not enough, and the follower then jumps too")
        << twelve << QStringLiteral("p9 p10 ") << true << "ww>uuuuuuuuu"
        << "wrong:p9>p0 wrong:p10>p1"
        << "2/0/2";
    // After the kept p0, the word p10 skips p1 to p9, nine words, and has no followers. It is
    // therefore set against p1, the first word after that match.
    QTest::newRow("the jump is measured from the last kept match")
        << twelve << QStringLiteral("p0 p10 ") << true << "cw>uuuuuuuuu"
        << "ok:p0>p0 wrong:p10>p1"
        << "2/1/1";
}

void TestTypingScoring::reads()
{
    QFETCH(QString, passage);
    QFETCH(QString, typed);
    QFETCH(bool, inProgress);
    QFETCH(QString, states);
    QFETCH(QString, diff);
    QFETCH(QString, counts);

    const TypingReading r = readTyping(passage, typed, inProgress);
    QCOMPARE(wordLetters(r.states), states);
    QCOMPARE(diffText(r), diff);
    // The leading :: is needed because the fetched string named counts hides the helper of the
    // same name.
    QCOMPARE(::counts(r), counts);
}

void TestTypingScoring::readsARealPassage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("inProgress");
    QTest::addColumn<QString>("faults"); // the diff without its matched words
    QTest::addColumn<QString>("counts");

    QTest::newRow("typed exactly") << kEnglish << false << ""
                                   << "22/22/0";
    // QString::replace changes the string it is called on, so each row edits a fresh copy and
    // leaves kEnglish whole for the others.
    QTest::newRow("a word skipped")
        << QString(kEnglish).replace(QStringLiteral("brown "), QString()) << false
        << "missing:->brown"
        << "21/21/0";
    QTest::newRow("an extra word")
        << QString(kEnglish).replace(QStringLiteral("lazy"), QStringLiteral("very lazy")) << false
        << "wrong:very>-"
        << "23/22/1";
    // As with the swapped pair in the short rows, one of the two words is given up: quick matches,
    // the typed brown before it is extra, and the passage word brown is missing. That costs one
    // wrong word, not two.
    QTest::newRow("two words swapped")
        << QString(kEnglish).replace(QStringLiteral("quick brown"), QStringLiteral("brown quick"))
        << false << "wrong:brown>- missing:->brown"
        << "22/21/1";
    QTest::newRow("a misspelt word")
        << QString(kEnglish).replace(QStringLiteral("citizen"), QStringLiteral("citizn")) << false
        << "wrong:citizn>citizen"
        << "22/21/1";
    QTest::newRow("a missing full stop counts the word wrong")
        << QString(kEnglish).replace(QStringLiteral("dog."), QStringLiteral("dog")) << false
        << "wrong:dog>dog."
        << "22/21/1";
    QTest::newRow("half way, mid-word")
        << QStringLiteral("The quick brown fox jum") << true << "wrong:jum>jumps"
        << "5/4/0";
    // Every skips the nine words of the first line, one over the limit, but citizen and should
    // follow it directly, so the jump is accepted. The four typed words all count as correct.
    QTest::newRow("the first line skipped, caught up by three words in a row")
        << QStringLiteral("Every citizen should know ") << true
        << "missing:->The missing:->quick missing:->brown missing:->fox missing:->jumps "
           "missing:->over missing:->the missing:->lazy missing:->dog."
        << "4/4/0";
    QTest::newRow("the first line skipped, two words typed: not caught up yet")
        << QStringLiteral("Every citizen ") << true << "wrong:Every>The wrong:citizen>quick"
        << "2/0/2";
}

void TestTypingScoring::readsARealPassage()
{
    QFETCH(QString, typed);
    QFETCH(bool, inProgress);
    QFETCH(QString, faults);
    QFETCH(QString, counts);

    const TypingReading r = readTyping(kEnglish, typed, inProgress);
    QCOMPARE(diffText(r, false), faults);
    QCOMPARE(::counts(r), counts);
    // There is one state per passage word however much was typed, so the size stays 22 even for
    // the rows that stop early.
    QCOMPARE(r.states.size(), 22);
}

// The text has four typed words, three of them holding U+2063. The last, x, lies past the end of
// the passage and is counted all the same, while the plain cd matches and carries no hint.
void TestTypingScoring::countsDrawnApartWords()
{
    const TypingReading r =
        readTyping(QStringLiteral("ab cd ef"), QStringLiteral("a\u2063b cd e\u2063f x\u2063 "));
    QCOMPARE(r.drawnApartWords(), 3);
    QCOMPARE(r.diff.first().hint, QStringLiteral("drawn_apart"));
    QCOMPARE(r.diff.at(1).hint, std::nullopt);
}

// The marks come from the last band in the list whose min is at or below the speed, and the next
// band is the one listed after it. At 25 the band from 20 applies, giving 1 mark with 30 as the
// next min.
void TestTypingScoring::looksUpBands_data()
{
    QTest::addColumn<QList<TypingBand>>("bands");
    QTest::addColumn<double>("cwpm");
    QTest::addColumn<double>("marks");
    QTest::addColumn<double>("nextMin"); // -1: none

    const QList<TypingBand> table{band(0, 0), band(20, 1), band(30, 2)};
    QTest::newRow("between two bands") << table << 25.0 << 1.0 << 30.0;
    QTest::newRow("exactly on a band's min") << table << 30.0 << 2.0 << -1.0;
    QTest::newRow("above the last band") << table << 35.0 << 2.0 << -1.0;
    QTest::newRow("at zero") << table << 0.0 << 0.0 << 20.0;
    const QList<TypingBand> fromTen{band(10, 1), band(20, 2), band(30, 3)};
    // With no band reached the marks are 0, and the next band is still the second in the list, not
    // the first.
    QTest::newRow("no band reached: no marks, the second band next")
        << fromTen << 5.0 << 0.0 << 20.0;
    // List order decides, not the highest min.
    const QList<TypingBand> unsorted{band(30, 3), band(10, 1), band(20, 2)};
    // At 35 all three bands qualify, and the one from 20 wins because it stands last. Nothing
    // follows it, so there is no next band although 30 has a higher min.
    QTest::newRow("unsorted: the last qualifying band in list order")
        << unsorted << 35.0 << 2.0 << -1.0;
    QTest::newRow("unsorted: only an early band qualifies") << unsorted << 15.0 << 1.0 << 20.0;
    QTest::newRow("no bands") << QList<TypingBand>{} << 40.0 << 0.0 << -1.0;
    QTest::newRow("one band, reached") << QList<TypingBand>{band(0, 5)} << 1.0 << 5.0 << -1.0;
    QTest::newRow("one band, not reached") << QList<TypingBand>{band(10, 5)} << 1.0 << 0.0 << -1.0;
}

void TestTypingScoring::looksUpBands()
{
    QFETCH(QList<TypingBand>, bands);
    QFETCH(double, cwpm);
    QFETCH(double, marks);
    QFETCH(double, nextMin);

    QCOMPARE(marksFor(bands, cwpm), marks);
    const std::optional<TypingBand> next = nextBand(bands, cwpm);
    // No band in the table has a negative min, so -1 can stand for no next band.
    QCOMPARE(next ? next->min : -1.0, nextMin);
}

// Speed is correct words divided by minutes, with the time taken as at least a quarter minute.
// Five words after 10 seconds thus give 5 / 0.25 = 20, the same as after 15 seconds, and a start
// at 0 ms does not divide by zero.
void TestTypingScoring::liveWordsPerMinute_data()
{
    QTest::addColumn<qint64>("correct");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<double>("cwpm");
    QTest::newRow("the first quarter minute counts whole") << qint64(5) << qint64(10000) << 20.0;
    QTest::newRow("before the start") << qint64(0) << qint64(0) << 0.0;
    QTest::newRow("exactly a quarter minute") << qint64(5) << qint64(15000) << 20.0;
    QTest::newRow("two minutes") << qint64(90) << qint64(120000) << 45.0;
    // One extra millisecond must show in the result, about 29.9995 instead of 30, so the time may
    // not be rounded to seconds first.
    QTest::newRow("whole milliseconds") << qint64(30) << qint64(60001) << 30.0 * 60000.0 / 60001.0;
}

void TestTypingScoring::liveWordsPerMinute()
{
    QFETCH(qint64, correct);
    QFETCH(qint64, elapsedMs);
    QFETCH(double, cwpm);
    QCOMPARE(liveCwpm(correct, elapsedMs), cwpm);
}

QTEST_GUILESS_MAIN(TestTypingScoring)
#include "test_typing_scoring.moc"
