/*
 * Separates web links from running text. splitLinks walks the matches from left to right, copies
 * the text between them without the words that merely introduce a link, collects the addresses,
 * and tidies the gaps at the end. linkHost gives the short name of such an address. The patterns
 * are compiled once, on first use, and shared by later calls.
 */
#include "core/links.h"

#include <QRegularExpression>

namespace zp {

namespace {

const QRegularExpression &linkPattern()
{
    // A link runs to the next white space, angle bracket or double quote, so it may take in
    // punctuation of the sentence around it.
    static const QRegularExpression re(QStringLiteral(R"(https?://[^\s<>"]+)"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &trailingPunctuation()
{
    // Takes the whole run at the end, so a link followed by ")." loses both characters.
    static const QRegularExpression re(QStringLiteral(R"([.,;:)\]]+$)"));
    return re;
}

// The word must start a word of its own, so "backlink" keeps its "link".
const QRegularExpression &leadInPattern()
{
    static const QRegularExpression re(
        QStringLiteral("(?<![\\p{L}\\p{M}\\p{N}_])(?:\u0938\u0942\u091A\u0928\u093E|"
                       "\u0928\u094B\u091F\u093F\u0938|notice|link|source|url)"
                       "\\s*[:\uFF1A\u2013-]?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &spaceRun()
{
    static const QRegularExpression re(QStringLiteral("[ \\t]+"));
    return re;
}

const QRegularExpression &spaceBeforePunctuation()
{
    static const QRegularExpression re(QStringLiteral("\\s+([.,;])"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

} // namespace

LinkedText splitLinks(const QString &text)
{
    LinkedText result;
    QString out;
    qsizetype position = 0;
    auto it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString link = match.captured(0);
        link.remove(trailingPunctuation());

        QString before = text.mid(position, match.capturedStart(0) - position);
        const QRegularExpressionMatch leadIn = leadInPattern().match(before);
        // The pattern is anchored to the end, so only a word directly before the link is cut: "See
        // link: " becomes "See ", while a "link" earlier in the sentence stays.
        if (leadIn.hasMatch())
            before.truncate(leadIn.capturedStart(0));
        if (!before.isEmpty())
            out += before;

        // Only the link itself is consumed; cut-off punctuation stays in the text.
        position = match.capturedStart(0) + link.size();

        const QUrl url(link, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty())
            result.links.append(url);
    }
    // Adds what follows the last link, or the whole text when there was none.
    out += QStringView(text).mid(position);

    // Taking out a link leaves gaps: "See " and ", then" join as "See , then", which the next step
    // turns into "See, then". This step merges only spaces and tabs, so line breaks survive it.
    out.replace(spaceRun(), QStringLiteral(" "));
    out.replace(spaceBeforePunctuation(), QStringLiteral("\\1"));
    result.text = out.trimmed();
    return result;
}

QString linkHost(const QUrl &uri)
{
    const QString host = uri.host();
    // Drops the four characters of the prefix once; other subdomains stay.
    if (host.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return host.mid(4);
    return host;
}

} // namespace zp
