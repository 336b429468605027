/*
 * Checks the conversion from Preeti keys to Unicode, and the test for whether a text looks like
 * Preeti at all. The tests are table-driven: a slot ending in `_data` fills rows, and QtTest runs
 * the slot of the same name once for each row. They build on one another, from single keys,
 * through the rules that join, move and separate signs, to whole words. The last test converts a
 * passage and hands it to `readTyping`, so it also covers how a converted text is scored. A
 * warning logged during a row fails that row.
 */
#include "data/preeti.h"
#include "data/typing_scoring.h"

#include <QRegularExpression>
#include <QTest>

using namespace zp;

namespace {

// "U+0923 U+094D": the code points of a text, as the layout's table writes them.
QString codePoints(const QString &text)
{
    // Collects one entry per code point, so that a converted text can be compared as readable
    // numbers instead of combining marks that are hard to tell apart on screen.
    QStringList parts;
    // `toUcs4` joins surrogate pairs, so a character above U+FFFF gives one entry, not two. The
    // number is padded with zeros to four hex digits and then put in upper case: 0x93e becomes
    // "U+093e" and then "U+093E", the spelling the rows use.
    for (char32_t c : text.toUcs4())
        parts << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    return parts.join(u' ');
}

// Holds eleven words when split at white space, since each of the two sentence marks stands alone:
// five words before the line break and six after it. The counts in the passage test depend on
// this. The typed keys have a space where this text has the line break, so the reading must treat
// both as a gap between words.
const QString kPassage = QStringLiteral("हाम्रो देश नेपाल हो ।\nयहाँ धेरै जातजातिका मानिसहरु बस्छन् ।");
// The same passage typed on the Preeti layout.
const QString kKeys = QStringLiteral("xfd|f] b]z g]kfn xf] . oxfF w]/} hfthfltsf dflg;x? a:5g\\ .");

} // namespace

// QtTest finds the private slots by name through the meta-object. A slot and its `_data` partner
// must therefore be renamed together, or the test loses its rows.
class TestPreeti : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each row, because `failOnWarning` holds just for the test that is running. The
    // pattern matches any message, so a stray `qWarning` or a Qt warning in the converter fails
    // the row.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void mapsEveryKey_data();
    void mapsEveryKey();
    void converts_data();
    void converts();
    void joinsTheHookToTheLetterBefore_data();
    void joinsTheHookToTheLetterBefore();
    void readsWordsAsTheFontDrawsThem_data();
    void readsWordsAsTheFontDrawsThem();
    void tellsPreetiText_data();
    void tellsPreetiText();
    void readsANepaliPassageTypedInPreeti_data();
    void readsANepaliPassageTypedInPreeti();
};

// Lists single keys with their expected output as code points. Each key goes through the whole
// converter, not through a bare table, so these rows also show that the joining and moving rules
// leave a lone key alone: `l` gives U+093F although no consonant follows it, and `{` gives U+0930
// U+094D although no letter stands before it.
void TestPreeti::mapsEveryKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("output");
    // The shifted number row gives the Devanagari digits, running from one at `!` (U+0967) to nine
    // at `(` (U+096F), with zero (U+0966) last at `)`. The unshifted digits give letters and
    // conjuncts instead.
    QTest::newRow("key exclamation mark") << QString(QChar(0x0021)) << QStringLiteral("U+0967");
    QTest::newRow("key commercial at") << QString(QChar(0x0040)) << QStringLiteral("U+0968");
    QTest::newRow("key number sign") << QString(QChar(0x0023)) << QStringLiteral("U+0969");
    QTest::newRow("key dollar sign") << QString(QChar(0x0024)) << QStringLiteral("U+096A");
    QTest::newRow("key percent sign") << QString(QChar(0x0025)) << QStringLiteral("U+096B");
    QTest::newRow("key circumflex accent") << QString(QChar(0x005E)) << QStringLiteral("U+096C");
    QTest::newRow("key ampersand") << QString(QChar(0x0026)) << QStringLiteral("U+096D");
    QTest::newRow("key asterisk") << QString(QChar(0x002A)) << QStringLiteral("U+096E");
    QTest::newRow("key left parenthesis") << QString(QChar(0x0028)) << QStringLiteral("U+096F");
    QTest::newRow("key right parenthesis") << QString(QChar(0x0029)) << QStringLiteral("U+0966");
    // A letter followed by U+094D, the virama, is a half letter. It becomes a full letter when the
    // aa sign `f` follows, as `Sf` shows in the conversion rows.
    QTest::newRow("key 0") << QString(QChar(0x0030)) << QStringLiteral("U+0923 U+094D");
    QTest::newRow("key 1") << QString(QChar(0x0031)) << QStringLiteral("U+091C U+094D U+091E");
    QTest::newRow("key 2") << QString(QChar(0x0032)) << QStringLiteral("U+0926 U+094D U+0926");
    QTest::newRow("key 3") << QString(QChar(0x0033)) << QStringLiteral("U+0918");
    QTest::newRow("key 4") << QString(QChar(0x0034)) << QStringLiteral("U+0926 U+094D U+0927");
    QTest::newRow("key 5") << QString(QChar(0x0035)) << QStringLiteral("U+091B");
    QTest::newRow("key 6") << QString(QChar(0x0036)) << QStringLiteral("U+091F");
    QTest::newRow("key 7") << QString(QChar(0x0037)) << QStringLiteral("U+0920");
    QTest::newRow("key 8") << QString(QChar(0x0038)) << QStringLiteral("U+0921");
    QTest::newRow("key 9") << QString(QChar(0x0039)) << QStringLiteral("U+0922");
    QTest::newRow("key a") << QString(QChar(0x0061)) << QStringLiteral("U+092C");
    QTest::newRow("key b") << QString(QChar(0x0062)) << QStringLiteral("U+0926");
    QTest::newRow("key c") << QString(QChar(0x0063)) << QStringLiteral("U+0905");
    QTest::newRow("key d") << QString(QChar(0x0064)) << QStringLiteral("U+092E");
    QTest::newRow("key e") << QString(QChar(0x0065)) << QStringLiteral("U+092D");
    QTest::newRow("key f") << QString(QChar(0x0066)) << QStringLiteral("U+093E");
    QTest::newRow("key g") << QString(QChar(0x0067)) << QStringLiteral("U+0928");
    QTest::newRow("key h") << QString(QChar(0x0068)) << QStringLiteral("U+091C");
    QTest::newRow("key i") << QString(QChar(0x0069)) << QStringLiteral("U+0937 U+094D");
    QTest::newRow("key j") << QString(QChar(0x006A)) << QStringLiteral("U+0935");
    QTest::newRow("key k") << QString(QChar(0x006B)) << QStringLiteral("U+092A");
    // The i sign is typed before its consonant, because it is drawn to the left of it, but Unicode
    // stores it after. With no consonant to move past, it stays as it is.
    QTest::newRow("key l") << QString(QChar(0x006C)) << QStringLiteral("U+093F");
    // This is what the hook gives when it stands alone. After some letters it completes their
    // shape instead, which has a test of its own below.
    QTest::newRow("key m") << QString(QChar(0x006D)) << QStringLiteral("U+092B U+094D");
    QTest::newRow("key n") << QString(QChar(0x006E)) << QStringLiteral("U+0932");
    QTest::newRow("key o") << QString(QChar(0x006F)) << QStringLiteral("U+092F");
    QTest::newRow("key p") << QString(QChar(0x0070)) << QStringLiteral("U+0909");
    QTest::newRow("key q") << QString(QChar(0x0071)) << QStringLiteral("U+0924 U+094D U+0930");
    QTest::newRow("key r") << QString(QChar(0x0072)) << QStringLiteral("U+091A");
    QTest::newRow("key s") << QString(QChar(0x0073)) << QStringLiteral("U+0915");
    QTest::newRow("key t") << QString(QChar(0x0074)) << QStringLiteral("U+0924");
    QTest::newRow("key u") << QString(QChar(0x0075)) << QStringLiteral("U+0917");
    QTest::newRow("key v") << QString(QChar(0x0076)) << QStringLiteral("U+0916");
    QTest::newRow("key w") << QString(QChar(0x0077)) << QStringLiteral("U+0927");
    QTest::newRow("key x") << QString(QChar(0x0078)) << QStringLiteral("U+0939");
    QTest::newRow("key y") << QString(QChar(0x0079)) << QStringLiteral("U+0925");
    QTest::newRow("key z") << QString(QChar(0x007A)) << QStringLiteral("U+0936");
    QTest::newRow("key A") << QString(QChar(0x0041)) << QStringLiteral("U+092C U+094D");
    QTest::newRow("key B") << QString(QChar(0x0042)) << QStringLiteral("U+0926 U+094D U+092F");
    QTest::newRow("key C") << QString(QChar(0x0043)) << QStringLiteral("U+090B");
    QTest::newRow("key D") << QString(QChar(0x0044)) << QStringLiteral("U+092E U+094D");
    QTest::newRow("key E") << QString(QChar(0x0045)) << QStringLiteral("U+092D U+094D");
    QTest::newRow("key F") << QString(QChar(0x0046)) << QStringLiteral("U+0901");
    QTest::newRow("key G") << QString(QChar(0x0047)) << QStringLiteral("U+0928 U+094D");
    QTest::newRow("key H") << QString(QChar(0x0048)) << QStringLiteral("U+091C U+094D");
    QTest::newRow("key I") << QString(QChar(0x0049))
                           << QStringLiteral("U+0915 U+094D U+0937 U+094D");
    QTest::newRow("key J") << QString(QChar(0x004A)) << QStringLiteral("U+0935 U+094D");
    QTest::newRow("key K") << QString(QChar(0x004B)) << QStringLiteral("U+092A U+094D");
    QTest::newRow("key L") << QString(QChar(0x004C)) << QStringLiteral("U+0940");
    QTest::newRow("key M") << QString(QChar(0x004D)) << QStringLiteral("U+0903");
    QTest::newRow("key N") << QString(QChar(0x004E)) << QStringLiteral("U+0932 U+094D");
    QTest::newRow("key O") << QString(QChar(0x004F)) << QStringLiteral("U+0907");
    QTest::newRow("key P") << QString(QChar(0x0050)) << QStringLiteral("U+090F");
    QTest::newRow("key Q") << QString(QChar(0x0051)) << QStringLiteral("U+0924 U+094D U+0924");
    QTest::newRow("key R") << QString(QChar(0x0052)) << QStringLiteral("U+091A U+094D");
    QTest::newRow("key S") << QString(QChar(0x0053)) << QStringLiteral("U+0915 U+094D");
    QTest::newRow("key T") << QString(QChar(0x0054)) << QStringLiteral("U+0924 U+094D");
    QTest::newRow("key U") << QString(QChar(0x0055)) << QStringLiteral("U+0917 U+094D");
    QTest::newRow("key V") << QString(QChar(0x0056)) << QStringLiteral("U+0916 U+094D");
    QTest::newRow("key W") << QString(QChar(0x0057)) << QStringLiteral("U+0927 U+094D");
    QTest::newRow("key X") << QString(QChar(0x0058)) << QStringLiteral("U+0939 U+094D");
    QTest::newRow("key Y") << QString(QChar(0x0059)) << QStringLiteral("U+0925 U+094D");
    QTest::newRow("key Z") << QString(QChar(0x005A)) << QStringLiteral("U+0936 U+094D");
    QTest::newRow("key semicolon") << QString(QChar(0x003B)) << QStringLiteral("U+0938");
    QTest::newRow("key colon") << QString(QChar(0x003A)) << QStringLiteral("U+0938 U+094D");
    QTest::newRow("key apostrophe") << QString(QChar(0x0027)) << QStringLiteral("U+0941");
    QTest::newRow("key quotation mark") << QString(QChar(0x0022)) << QStringLiteral("U+0942");
    // The comma is the one ASCII punctuation key in this table that gives itself. Others give a
    // different mark or a letter, so punctuation cannot be passed through unconverted.
    QTest::newRow("key comma") << QString(QChar(0x002C)) << QStringLiteral("U+002C");
    QTest::newRow("key full stop") << QString(QChar(0x002E)) << QStringLiteral("U+0964");
    QTest::newRow("key solidus") << QString(QChar(0x002F)) << QStringLiteral("U+0930");
    // One key gives ra with the u sign already joined. Typing `/` and then `'` gives the same two
    // letters with U+2063 between them, so the two ways of typing stay distinguishable.
    QTest::newRow("key question mark") << QString(QChar(0x003F)) << QStringLiteral("U+0930 U+0941");
    // The question mark comes from `<`, since the `?` key itself is taken by a ra with the u sign.
    QTest::newRow("key less-than sign") << QString(QChar(0x003C)) << QStringLiteral("U+003F");
    QTest::newRow("key greater-than sign")
        << QString(QChar(0x003E)) << QStringLiteral("U+0936 U+094D U+0930");
    QTest::newRow("key hyphen-minus") << QString(QChar(0x002D)) << QStringLiteral("U+0028");
    QTest::newRow("key low line") << QString(QChar(0x005F)) << QStringLiteral("U+0029");
    QTest::newRow("key equals sign") << QString(QChar(0x003D)) << QStringLiteral("U+002E");
    QTest::newRow("key plus sign") << QString(QChar(0x002B)) << QStringLiteral("U+0902");
    QTest::newRow("key left square bracket") << QString(QChar(0x005B)) << QStringLiteral("U+0943");
    // The reph key has the same output as ra followed by a virama, but the converter must remember
    // which key was pressed: this one moves before the cluster it follows, while the typed pair
    // `/\` stays in place.
    QTest::newRow("key left curly bracket")
        << QString(QChar(0x007B)) << QStringLiteral("U+0930 U+094D");
    QTest::newRow("key right square bracket") << QString(QChar(0x005D)) << QStringLiteral("U+0947");
    QTest::newRow("key right curly bracket") << QString(QChar(0x007D)) << QStringLiteral("U+0948");
    QTest::newRow("key reverse solidus") << QString(QChar(0x005C)) << QStringLiteral("U+094D");
    // The virama comes first here, so the ra attaches below the letter already typed: `k|` is
    // U+092A U+094D U+0930.
    QTest::newRow("key vertical line") << QString(QChar(0x007C)) << QStringLiteral("U+094D U+0930");
    QTest::newRow("key grave accent") << QString(QChar(0x0060)) << QStringLiteral("U+091E");
    QTest::newRow("key tilde") << QString(QChar(0x007E)) << QStringLiteral("U+091E U+094D");
    QTest::newRow("key feminine ordinal indicator")
        << QString(QChar(0x00AA)) << QStringLiteral("U+0919 U+094D");
    // This key ends in a half letter, unlike the key at 0x00CB, which gives the same conjunct with
    // a full ga. The first needs an aa sign to become full and the second does not.
    QTest::newRow("key degree sign")
        << QString(QChar(0x00B0)) << QStringLiteral("U+0919 U+094D U+0917 U+094D");
    QTest::newRow("key pound sign") << QString(QChar(0x00A3)) << QStringLiteral("U+0918 U+094D");
    QTest::newRow("key acute accent") << QString(QChar(0x00B4)) << QStringLiteral("U+091D");
    QTest::newRow("key inverted question mark")
        << QString(QChar(0x00BF)) << QStringLiteral("U+0930 U+0942");
    QTest::newRow("key section sign")
        << QString(QChar(0x00A7)) << QStringLiteral("U+091F U+094D U+091F");
    QTest::newRow("key pilcrow sign")
        << QString(QChar(0x00B6)) << QStringLiteral("U+0920 U+094D U+0920");
    QTest::newRow("key latin small letter c with cedilla")
        << QString(QChar(0x00E7)) << QStringLiteral("U+0950");
    QTest::newRow("key latin capital letter i with grave")
        << QString(QChar(0x00CC)) << QStringLiteral("U+0928 U+094D U+0928");
    QTest::newRow("key latin small letter sharp s")
        << QString(QChar(0x00DF)) << QStringLiteral("U+0926 U+094D U+092E");
    QTest::newRow("key division sign") << QString(QChar(0x00F7)) << QStringLiteral("U+002F");
    QTest::newRow("key latin small letter a with ring above")
        << QString(QChar(0x00E5)) << QStringLiteral("U+0926 U+094D U+0935");
    QTest::newRow("key left-pointing double angle quotation mark")
        << QString(QChar(0x00AB)) << QStringLiteral("U+094D U+0930");
    QTest::newRow("key latin capital letter i with acute")
        << QString(QChar(0x00CD)) << QStringLiteral("U+0919 U+094D U+0915");
    QTest::newRow("key latin capital letter e with diaeresis")
        << QString(QChar(0x00CB)) << QStringLiteral("U+0919 U+094D U+0917");
    QTest::newRow("key latin capital letter i with circumflex")
        << QString(QChar(0x00CE)) << QStringLiteral("U+0919 U+094D U+0916");
}

void TestPreeti::mapsEveryKey()
{
    QFETCH(QString, key);
    QFETCH(QString, output);
    // Compares the spelled-out code points, so a failure names the wrong character even where the
    // two texts would look alike.
    QCOMPARE(codePoints(preetiToUnicode(key)), output);
}

// Each row pins one rule of the conversion by the smallest key sequence that triggers it. The
// narrow string literals become QString through UTF-8, so this source file has to stay UTF-8.
void TestPreeti::converts_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("unicode");
    QTest::newRow("a ra conjunct then the aa sign") << "k|f"
                                                    << "प्रा";
    // `K` ends in a virama and `/` is a ra. Without U+2063, an invisible separator, the result
    // would be the same text as `k|`, although the font draws a half letter beside a full ra here.
    QTest::newRow("a half letter then ra is drawn apart") << "K/"
                                                          << "प्\u2063र";
    // The separator records that the sign was typed after the plain ra key. Without it the result
    // would equal the one of the `?` key in a row below.
    QTest::newRow("ra then the u sign is drawn apart") << "/'"
                                                       << "र\u2063ु";
    QTest::newRow("ra then the uu sign is drawn apart") << "/\""
                                                        << "र\u2063ू";
    QTest::newRow("the ru key") << "?"
                                << "रु";
    QTest::newRow("the ruu key") << "\u00BF"
                                 << "रू";
    QTest::newRow("the u sign after another key") << ";'"
                                                  << "सु";
    // The text before the sign is a ra with a u sign, but the key before it is `?` and not `/`. No
    // separator is added, so the two u signs simply follow each other.
    QTest::newRow("the u sign checks the previous key, not its output") << "?'"
                                                                        << "रुु";
    QTest::newRow("ra after a full letter") << "b/"
                                            << "दर";
    // The virama is already in the input as Unicode and passes through unchanged. The ra after it
    // is still set apart, so the rule must not depend on a half-letter key having produced the
    // virama.
    QTest::newRow("ra after a virama typed as Unicode") << "\u094D/"
                                                        << "\u094D\u2063र";
    // The virama from `K` is no longer directly before the ra, so no separator is added. The
    // character between them takes two UTF-16 units, and neither may be mistaken for the virama.
    QTest::newRow("ra after a character above U+FFFF") << "K\U0001F600/"
                                                       << "प्\U0001F600र";
    // `l` and `s` map to the i sign and ka. They are stored as ka and then the sign, because
    // Unicode keeps a vowel sign after its consonant.
    QTest::newRow("the i sign moves after its consonant") << "ls"
                                                          << "कि";
    // The keys map to the i sign, ka, virama and ya. The sign has to pass all three characters of
    // the cluster: stopping after the first consonant would split the conjunct.
    QTest::newRow("the i sign moves after a whole cluster") << "lSo"
                                                            << "क्यि";
    // The keys map to ma, ka, then ra and virama. The reph passes back over ka alone, since ma is
    // a full letter and not part of that cluster.
    QTest::newRow("the reph moves before its consonant") << "ds{"
                                                         << "मर्क";
    // The reph has to step over the vowel sign as well as the consonant. Ka, ii sign, ra, virama
    // becomes ra, virama, ka, ii sign.
    QTest::newRow("the reph moves before the cluster and its signs") << "sL{"
                                                                     << "र्की";
    // First the i sign moves behind ma, giving ma, i sign, reph. Then the reph passes back over
    // both, giving ra, virama, ma, i sign.
    QTest::newRow("the i sign moves before the reph does") << "ld{"
                                                           << "र्मि";
    // The aa sign draws the upright stem that a half letter lacks. It cancels the virama and is
    // itself used up, so ka, virama, aa sign becomes plain ka with no vowel sign left.
    QTest::newRow("a half letter with the aa sign is the full letter") << "Sf"
                                                                       << "क";
    // Letter a with two signs merges into the single code point U+0913. The three-key form has to
    // win over the shorter `cf`, which would leave an e sign behind the letter aa.
    QTest::newRow("a, aa, e is o") << "cf]"
                                   << "ओ";
    QTest::newRow("a, aa, ai is au") << "cf}"
                                     << "औ";
    QTest::newRow("a, aa is aa") << "cf"
                                 << "आ";
    // After a consonant the same two signs merge into one vowel sign, U+093E and U+0947 into
    // U+094B, and the consonant is left alone.
    QTest::newRow("aa, e is the o sign") << "xf]"
                                         << "हो";
    QTest::newRow("aa, ai is the au sign") << "sf}"
                                           << "कौ";
    // After the letter i the reph key completes the shape of the long ii, U+0908. It must not move
    // before the letter as a reph does elsewhere.
    QTest::newRow("i, ra, virama is ii") << "O{"
                                         << "ई";
    QTest::newRow("e, ai is ai") << "P}"
                                 << "ऐ";
    // `p` and `m` map separately to the letter u and a half pha. The pair therefore has to be
    // recognised while it is still keys: `kpm` becomes pa followed by the one letter uu.
    QTest::newRow("pm is uu, before any key is mapped") << "kpm"
                                                        << "पऊ";
    // U+00A9 is not among the keys of the layout, so it passes through. White space also stays,
    // which keeps the word boundaries that a later reading needs.
    QTest::newRow("spaces, line ends and unknown keys stay") << "a b\n\u00A9"
                                                             << "ब द\n\u00A9";
    QTest::newRow("a character above U+FFFF stays") << "\U0001F600"
                                                    << "\U0001F600";
    // A low surrogate without its partner cannot be written in a string literal, so it is appended
    // as a QChar. The converter must neither drop it nor replace it.
    QTest::newRow("a lone surrogate stays")
        << (QStringLiteral("s") + QChar(0xDC00)) << (QStringLiteral("क") + QChar(0xDC00));
    QTest::newRow("empty") << ""
                           << "";
}

void TestPreeti::converts()
{
    QFETCH(QString, keys);
    QFETCH(QString, unicode);
    QCOMPARE(preetiToUnicode(keys), unicode);
}

// Covers `m`, the hook that turns one letter into another when it follows it directly: pa becomes
// pha, bha becomes jha, the tra conjunct becomes kra and the double ta becomes kta. Most other
// rows are common words that combine several rules.
void TestPreeti::joinsTheHookToTheLetterBefore_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("unicode");
    // The hook joins first, turning pa into pha. The aa and e signs then merge into the o sign,
    // and `g` adds na.
    QTest::newRow("phon") << "kmf]g"
                          << "फोन";
    QTest::newRow("phul") << "km\"n"
                          << "फूल";
    QTest::newRow("jhagada") << "emu8f"
                             << "झगडा";
    QTest::newRow("kram") << "qmd"
                          << "क्रम";
    QTest::newRow("bhakta") << "eQm"
                            << "भक्त";
    // The hook joins to half letters too: half pa becomes half pha. The aa sign then fills it out
    // to the full letter, so nothing of the sign remains.
    QTest::newRow("half pha with the aa sign") << "Kmf"
                                               << "फ";
    QTest::newRow("half jha with the aa sign") << "Emf"
                                               << "झ";
    // Ma has no hooked form, so the hook falls back to its own value, a half pha, which keeps its
    // virama because no aa sign follows.
    QTest::newRow("the hook after another key is half pha") << "dm"
                                                            << "मफ्";
    QTest::newRow("anka, with the nga key") << "cªs"
                                            << "अङ्क";
    // The two aa signs do different work: the first completes the half ga that the `°` key ends
    // in, and the second remains as the vowel.
    QTest::newRow("ganga, with the nga-ga key") << "u°ff"
                                                << "गङ्गा";
    QTest::newRow("anna, with the nna key") << "cÌ"
                                            << "अन्न";
    QTest::newRow("prasanna") << "k|;Ì"
                              << "प्रसन्न";
    QTest::newRow("dharma") << "wd{"
                            << "धर्म";
    // The keys map to ka, aa sign, ya and reph. The reph goes before ya and stops there: the aa
    // sign belongs to the syllable of ka, so the reph must not pass it.
    QTest::newRow("karya") << "sfo{"
                           << "कार्य";
    QTest::newRow("kina") << "lsg"
                          << "किन";
}

void TestPreeti::joinsTheHookToTheLetterBefore()
{
    QFETCH(QString, keys);
    QFETCH(QString, unicode);
    QCOMPARE(preetiToUnicode(keys), unicode);
    // Word holds the keys, so the text must read as Preeti for the conversion to run at all.
    QVERIFY(looksLikePreeti(keys));
}

// Whole words in which several rules meet. They show chiefly where a rule must hold back: when a
// ra is not drawn apart, and when a ra with a virama is not moved.
void TestPreeti::readsWordsAsTheFontDrawsThem_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("unicode");
    // A reph right before ra is no half letter: the ra after it is not drawn apart.
    QTest::newRow("nirbhar") << "lge{/"
                             << "निर्भर";
    // Here the reph passes back over the aa sign and dha, and the ra that follows it stays joined.
    // The closing `0f` is a half letter made full by the aa sign.
    QTest::newRow("nirdharan") << "lgwf{/0f"
                               << "निर्धारण";
    QTest::newRow("atmanirbhar") << "cfTdlge{/"
                                 << "आत्मनिर्भर";
    QTest::newRow("ardar") << "c8{/"
                           << "अर्डर";
    // Keys of the layout's conjuncts.
    QTest::newRow("dwara, with the dva key") << "åf/f"
                                             << "द्वारा";
    // One key holds the whole cluster da, virama, va. The i sign typed before it has to pass all
    // three characters, not just the first.
    QTest::newRow("dwitiya") << "låtLo"
                             << "द्वितीय";
    // The cluster comes from three keys: `i` is a half letter, `6` is a full one and `«` adds
    // virama and ra below it. The i sign typed before them ends up behind the ra.
    QTest::newRow("rashtriya, with the ra-below key") << "/fli6«o"
                                                      << "राष्ट्रिय";
    QTest::newRow("truck") << "6«s"
                           << "ट्रक";
    QTest::newRow("anka, with the nga-ka key") << "cÍ"
                                               << "अङ्क";
    // The conjunct key here ends in a full ga, so one aa sign is enough, against two after the `°`
    // key in the earlier table.
    QTest::newRow("ganga, with the full nga-ga key") << "uËf"
                                                     << "गङ्गा";
    QTest::newRow("shankha, with the nga-kha key") << "zÎ"
                                                   << "शङ्ख";
    // A half ra typed as ra and virama stays where it is drawn; only the reph key moves.
    QTest::newRow("a word-final half ra") << "tf/\\"
                                          << "तार्";
    QTest::newRow("a half ra before a letter") << "/\\o"
                                               << "र्य";
    QTest::newRow("the reph key after the same word") << "tf{"
                                                      << "र्ता";
    // There is no cluster to pass, so the reph stays at the start of the text and joins to the ka
    // that follows.
    QTest::newRow("a reph with no letter before it") << "{s"
                                                     << "र्क";
    // Each reph moves over its own cluster only. The second one stops before the second ma, and
    // the first is already in place before the first.
    QTest::newRow("two rephs") << "wd{sd{"
                               << "धर्मकर्म";
}

void TestPreeti::readsWordsAsTheFontDrawsThem()
{
    QFETCH(QString, keys);
    QFETCH(QString, unicode);
    QCOMPARE(preetiToUnicode(keys), unicode);
}

// The rows pin a count: a text reads as Preeti when it has more ASCII letters than Devanagari
// characters. Equality is not enough.
void TestPreeti::tellsPreetiText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("preeti");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("Unicode Devanagari") << "नेपाल सुन्दर देश हो ।" << false;
    // The check weighs letters and knows no languages, so plain English passes as well. A caller
    // cannot take a true result as proof that the text is Nepali.
    QTest::newRow("an English sentence") << "The quick brown fox." << true;
    QTest::newRow("Preeti keys") << kKeys << true;
    // Two letters against two Devanagari characters is a tie and gives false. The next row has
    // three against two and gives true.
    QTest::newRow("as many letters as Devanagari") << "ab नप" << false;
    QTest::newRow("one letter more than Devanagari") << "abc नप" << true;
    // These keys would type Devanagari letters, but none of them is an ASCII letter, so the count
    // stays at zero and the text is not taken for Preeti.
    QTest::newRow("keys without letters") << ";'/.1" << false;
    QTest::newRow("only a character above U+FFFF") << "\U0001F600" << false;
    QTest::newRow("a letter and a character above U+FFFF") << "a\U0001F600" << true;
    QTest::newRow("Latin letters outside ASCII do not count") << "éàü" << false;
}

void TestPreeti::tellsPreetiText()
{
    QFETCH(QString, text);
    QFETCH(bool, preeti);
    QCOMPARE(looksLikePreeti(text), preeti);
}

// Each row edits the keys of the passage and states which words the reading should fault, how many
// count as correct and how many were drawn apart. `replace` changes a string in place, hence the
// copy of `kKeys`. The counts are written as `qint64` because QtTest requires a value of exactly
// the type its column was declared with.
void TestPreeti::readsANepaliPassageTypedInPreeti_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("faults"); // the reading's diff without matched words
    QTest::addColumn<qint64>("correct");
    QTest::addColumn<qint64>("drawnApart");

    QTest::newRow("typed exactly") << kKeys << "" << qint64(11) << qint64(0);
    // The space after the word is removed with it, so the neighbouring words keep a single space
    // between them. One of eleven words is missing, which leaves ten correct.
    QTest::newRow("a word skipped") << QString(kKeys).replace(QStringLiteral("b]z "), QString())
                                    << "missing:देश" << qint64(10) << qint64(0);
    // The added word is faulted, but the eleven words of the passage are still matched, so the
    // correct count does not drop.
    QTest::newRow("an extra word")
        << QString(kKeys).replace(QStringLiteral("g]kfn"), QStringLiteral(";'Gb/ g]kfn"))
        << "wrong:सुन्दर" << qint64(11) << qint64(0);
    // The typed order is the third word and then the second. The reading keeps the second word as
    // the match, faults the early third word as wrong, and then reports it missing from its proper
    // place. A swap thus costs one correct word, not two.
    QTest::newRow("two words swapped")
        << QString(kKeys).replace(QStringLiteral("b]z g]kfn"), QStringLiteral("g]kfn b]z"))
        << "wrong:नेपाल missing:नेपाल" << qint64(10) << qint64(0);
    // `D/` types a half ma and a full ra in place of ma with a ra below. The converter puts U+2063
    // between them, so the word no longer equals the one in the passage, and the reading marks it
    // with the hint `drawn_apart`. The word counts as wrong and is also counted among those drawn
    // apart.
    QTest::newRow("ra after a half letter: drawn apart")
        << QString(kKeys).replace(QStringLiteral("xfd|f]"), QStringLiteral("xfD/f]"))
        << "wrong:हाम्\u2063रो!drawn_apart" << qint64(10) << qint64(1);
}

void TestPreeti::readsANepaliPassageTypedInPreeti()
{
    QFETCH(QString, keys);
    QFETCH(QString, faults);
    QFETCH(qint64, correct);
    QFETCH(qint64, drawnApart);

    const TypingReading r = readTyping(kPassage, preetiToUnicode(keys), false);
    QStringList got;
    for (const TypingDiffWord &w : r.diff) {
        if (w.op == QStringLiteral("ok"))
            continue;
        // A missing word has nothing typed, so the expected word is shown instead. Parts take the
        // form op:word, with "!" and the hint added when there is one.
        QString part = w.op + u':' + w.typed.value_or(w.expected.value_or(QString()));
        if (w.hint)
            part += u'!' + *w.hint;
        got << part;
    }
    QCOMPARE(got.join(u' '), faults);
    QCOMPARE(r.correctWords, correct);
    QCOMPARE(r.drawnApartWords(), drawnApart);
    // There is one state per word of the passage, whatever was typed: the row with an extra word
    // still gives eleven, not twelve.
    QCOMPARE(r.states.size(), 11);
}

// Runs the tests without a GUI application, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPreeti)
#include "test_preeti.moc"
