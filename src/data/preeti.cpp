#include "data/preeti.h"

#include <QRegularExpression>
#include <QStringView>

#include <array>
#include <string_view>

namespace zp {

namespace {

struct Key {
    char16_t key;
    std::u16string_view out;
};

// Every key of the layout. Keys without an entry are copied unchanged.
constexpr Key kKeys[] = {
    {u'!', u"\u0967"},
    {u'@', u"\u0968"},
    {u'#', u"\u0969"},
    {u'$', u"\u096A"},
    {u'%', u"\u096B"},
    {u'^', u"\u096C"},
    {u'&', u"\u096D"},
    {u'*', u"\u096E"},
    {u'(', u"\u096F"},
    {u')', u"\u0966"},
    {u'0', u"\u0923\u094D"},
    {u'1', u"\u091C\u094D\u091E"},
    {u'2', u"\u0926\u094D\u0926"},
    {u'3', u"\u0918"},
    {u'4', u"\u0926\u094D\u0927"},
    {u'5', u"\u091B"},
    {u'6', u"\u091F"},
    {u'7', u"\u0920"},
    {u'8', u"\u0921"},
    {u'9', u"\u0922"},
    {u'a', u"\u092C"},
    {u'b', u"\u0926"},
    {u'c', u"\u0905"},
    {u'd', u"\u092E"},
    {u'e', u"\u092D"},
    {u'f', u"\u093E"},
    {u'g', u"\u0928"},
    {u'h', u"\u091C"},
    {u'i', u"\u0937\u094D"},
    {u'j', u"\u0935"},
    {u'k', u"\u092A"},
    {u'l', u"\u093F"},
    {u'm', u"\u092B\u094D"},
    {u'n', u"\u0932"},
    {u'o', u"\u092F"},
    {u'p', u"\u0909"},
    {u'q', u"\u0924\u094D\u0930"},
    {u'r', u"\u091A"},
    {u's', u"\u0915"},
    {u't', u"\u0924"},
    {u'u', u"\u0917"},
    {u'v', u"\u0916"},
    {u'w', u"\u0927"},
    {u'x', u"\u0939"},
    {u'y', u"\u0925"},
    {u'z', u"\u0936"},
    {u'A', u"\u092C\u094D"},
    {u'B', u"\u0926\u094D\u092F"},
    {u'C', u"\u090B"},
    {u'D', u"\u092E\u094D"},
    {u'E', u"\u092D\u094D"},
    {u'F', u"\u0901"},
    {u'G', u"\u0928\u094D"},
    {u'H', u"\u091C\u094D"},
    {u'I', u"\u0915\u094D\u0937\u094D"},
    {u'J', u"\u0935\u094D"},
    {u'K', u"\u092A\u094D"},
    {u'L', u"\u0940"},
    {u'M', u"\u0903"},
    {u'N', u"\u0932\u094D"},
    {u'O', u"\u0907"},
    {u'P', u"\u090F"},
    {u'Q', u"\u0924\u094D\u0924"},
    {u'R', u"\u091A\u094D"},
    {u'S', u"\u0915\u094D"},
    {u'T', u"\u0924\u094D"},
    {u'U', u"\u0917\u094D"},
    {u'V', u"\u0916\u094D"},
    {u'W', u"\u0927\u094D"},
    {u'X', u"\u0939\u094D"},
    {u'Y', u"\u0925\u094D"},
    {u'Z', u"\u0936\u094D"},
    {u';', u"\u0938"},
    {u':', u"\u0938\u094D"},
    {u'\'', u"\u0941"},
    {u'"', u"\u0942"},
    {u',', u","},
    {u'.', u"\u0964"},
    {u'/', u"\u0930"},
    {u'?', u"\u0930\u0941"},
    {u'<', u"?"},
    {u'>', u"\u0936\u094D\u0930"},
    {u'-', u"("},
    {u'_', u")"},
    {u'=', u"."},
    {u'+', u"\u0902"},
    {u'[', u"\u0943"},
    {u'{', u"\u0930\u094D"},
    {u']', u"\u0947"},
    {u'}', u"\u0948"},
    {u'\\', u"\u094D"},
    {u'|', u"\u094D\u0930"},
    {u'`', u"\u091E"},
    {u'~', u"\u091E\u094D"},
    {u'\u00AA', u"\u0919\u094D"},
    {u'\u00B0', u"\u0919\u094D\u0917\u094D"},
    {u'\u00A3', u"\u0918\u094D"},
    {u'\u00B4', u"\u091D"},
    {u'\u00BF', u"\u0930\u0942"},
    {u'\u00A7', u"\u091F\u094D\u091F"},
    {u'\u00B6', u"\u0920\u094D\u0920"},
    {u'\u00E7', u"\u0950"},
    {u'\u00CC', u"\u0928\u094D\u0928"},
    {u'\u00DF', u"\u0926\u094D\u092E"},
    {u'\u00F7', u"/"},
    // Conjuncts the font draws on keys of the usual layout beyond the basic table.
    {u'\u00E5', u"\u0926\u094D\u0935"},
    {u'\u00AB', u"\u094D\u0930"},
    {u'\u00CD', u"\u0919\u094D\u0915"},
    {u'\u00CB', u"\u0919\u094D\u0917"},
    {u'\u00CE', u"\u0919\u094D\u0916"},
};
static_assert(std::size(kKeys) == 110);

// Every key is below U+0100, so a flat table indexed by the key finds it.
using KeyTable = std::array<std::u16string_view, 256>;

constexpr KeyTable makeKeyTable()
{
    KeyTable table{};
    for (const Key &k : kKeys)
        table[k.key] = k.out;
    return table;
}

constexpr KeyTable kKeyTable = makeKeyTable();

constexpr char16_t kVirama = 0x094D;
constexpr char16_t kInvisibleSeparator = 0x2063;
// The reph of the { key until it is moved: a half ra typed as / and \ is drawn where it is
// typed and must not move, so the two are told apart until then (a private-use character).
constexpr char16_t kReph = 0xE000;
constexpr std::u16string_view kRephMark = u"\uE000";

// The m key is a hook that joins the key typed before it into one letter; elsewhere it stays
// the half pha of the table. Replaced before the keys are mapped, as "pm" is.
constexpr std::pair<std::u16string_view, std::u16string_view> kJoined[] = {
    {u"pm", u"\u090A"},
    {u"km", u"\u092B"},
    {u"Km", u"\u092B\u094D"},
    {u"em", u"\u091D"},
    {u"Em", u"\u091D\u094D"},
    {u"qm", u"\u0915\u094D\u0930"},
    {u"Qm", u"\u0915\u094D\u0924"},
};

// Signs that Preeti draws where they are typed, moved to where Unicode keeps them.
constexpr std::pair<std::u16string_view, std::u16string_view> kReplacements[] = {
    {u"\u094D\u093E", u""},
    {u"\u0905\u093E\u0947", u"\u0913"},
    {u"\u0905\u093E\u0948", u"\u0914"},
    {u"\u0905\u093E", u"\u0906"},
    {u"\u093E\u0947", u"\u094B"},
    {u"\u093E\u0948", u"\u094C"},
    {u"\u0907\u0930\u094D", u"\u0908"},
    {u"\u0907\uE000", u"\u0908"},
    {u"\u090F\u0948", u"\u0910"},
};

QStringView view(std::u16string_view s)
{
    return QStringView(s.data(), qsizetype(s.size()));
}

void replaceAll(QString &s, std::u16string_view from, std::u16string_view to)
{
    s.replace(reinterpret_cast<const QChar *>(from.data()), qsizetype(from.size()),
              reinterpret_cast<const QChar *>(to.data()), qsizetype(to.size()));
}

QString mapKeys(const QString &text)
{
    QString out;
    out.reserve(text.size() * 2);
    QStringView previousKey;
    QStringView previousOutput;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        const QStringView key = QStringView(text).mid(i, width);
        const char16_t unit = key.at(0).unicode();
        const bool mapped = width == 1 && unit < kKeyTable.size() && !kKeyTable[unit].empty();
        const QStringView output = unit == u'{' && width == 1 ? view(kRephMark)
                                   : mapped                   ? view(kKeyTable[unit])
                                                              : key;
        // A ra after a half letter, or a u sign after a ra, is drawn apart by the font rather
        // than as the conjunct; the separator keeps the word from passing as the right one. A
        // reph is no half letter: it belongs to the letters before it.
        const bool apart =
            (unit == u'/' && width == 1 && !previousOutput.isEmpty() &&
             previousOutput.back() == QChar(kVirama)) ||
            ((unit == u'\'' || unit == u'"') && width == 1 && previousKey == QStringView(u"/"));
        if (apart)
            out.append(QChar(kInvisibleSeparator));
        out.append(output);
        previousKey = key;
        previousOutput = output;
        i += width;
    }
    return out;
}

} // namespace

QString preetiToUnicode(const QString &text)
{
    QString s = text;
    for (const auto &[from, to] : kJoined)
        replaceAll(s, from, to);
    s = mapKeys(s);
    for (const auto &[from, to] : kReplacements)
        replaceAll(s, from, to);
    static const QRegularExpression iSign(
        QStringLiteral("\u093F((?:[\u0915-\u0939]\u094D)*[\u0915-\u0939])"));
    s.replace(iSign, QStringLiteral("\\1\u093F"));
    static const QRegularExpression reph(QStringLiteral(
        "((?:[\u0915-\u0939]\u094D)*[\u0915-\u0939])"
        "([\u093E\u093F\u0940\u0941\u0942\u0943\u0947\u0948\u094B\u094C\u0902\u0901\u0903]*)"
        "\uE000"));
    s.replace(reph, QStringLiteral("\u0930\u094D\\1\\2"));
    // A reph with no letter before it stays where it was typed.
    s.replace(QChar(kReph), QStringLiteral("\u0930\u094D"));
    return s;
}

bool looksLikePreeti(const QString &text)
{
    qsizetype letters = 0;
    qsizetype devanagari = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i; // a supplementary code point is neither
            continue;
        }
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            ++letters;
        else if (u >= 0x0900 && u <= 0x097F)
            ++devanagari;
    }
    return letters > 0 && devanagari < letters;
}

} // namespace zp
