/*
 * Works out which filter choices a list of posts offers and which posts pass. A stored choice
 * should go through effectiveFilter before it reaches filterPosts, because a value that no post
 * has would filter out everything. Apart from one constant list, nothing is kept between calls.
 */
#include "features/catalog/explore_filters.h"

#include <algorithm>

namespace zp {

namespace {

const QStringList &fixedCommissions()
{
    static const QStringList order{QStringLiteral("Central"), QStringLiteral("Koshi"),
                                   QStringLiteral("Madhesh"), QStringLiteral("Bagmati"),
                                   QStringLiteral("Gandaki"), QStringLiteral("Lumbini"),
                                   QStringLiteral("Karnali"), QStringLiteral("Sudurpashchim")};
    return order;
}

} // namespace

QStringList levelsOf(const QList<CatalogPost> &posts)
{
    QStringList levels;
    // Posts without a level add no choice.
    for (const CatalogPost &post : posts)
        if (post.level && !levels.contains(*post.level))
            levels.append(*post.level);
    return levels;
}

QStringList commissionsOf(const QList<CatalogPost> &posts)
{
    QStringList found;
    for (const CatalogPost &post : posts)
        if (post.commission && !found.contains(*post.commission))
            found.append(*post.commission);
    // Two passes give the order: found as Koshi, Zeta, Central, the result is Central, Koshi,
    // Zeta.
    QStringList ordered;
    for (const QString &fixed : fixedCommissions())
        if (found.contains(fixed))
            ordered.append(fixed);
    QStringList others;
    for (const QString &c : found)
        if (!fixedCommissions().contains(c))
            others.append(c);
    // Code-unit order, never the locale's: capitals sort before small letters.
    std::sort(others.begin(), others.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return ordered + others;
}

QString searchTextOf(const CatalogPost &post)
{
    // The spaces keep the end of one field from joining the start of the next; a missing level or
    // commission counts as empty text.
    return (post.name + QLatin1Char(' ') + post.level.value_or(QString()) + QLatin1Char(' ') +
            post.commissionLabel().value_or(QString()))
        .toLower();
}

QList<CatalogPost> filterPosts(const QList<CatalogPost> &posts, const QString &commission,
                               const QString &level, const QString &query)
{
    // Lower-cased to match searchTextOf. A query of blanks becomes empty and lets every post
    // through; otherwise it must occur as one piece, not word by word.
    const QString needle = query.trimmed().toLower();
    QList<CatalogPost> out;
    for (const CatalogPost &post : posts) {
        if (!needle.isEmpty() && !searchTextOf(post).contains(needle))
            continue;
        // An absent level equals no text, so a post without one fails as soon as a level is
        // chosen.
        if (!level.isEmpty() && post.level != level)
            continue;
        if (!commission.isEmpty() && post.commission != commission)
            continue;
        out.append(post);
    }
    return out;
}

QString postCountLabel(qsizetype n)
{
    return QString::number(n) +
           (n == 1 ? QStringLiteral(" preparation post") : QStringLiteral(" preparation posts"));
}

QString postCountLine(qsizetype matching, qsizetype total)
{
    if (matching == total)
        return postCountLabel(total);
    // The total decides the plural: 0 of 1 reads "0 of 1 preparation post".
    return QString::number(matching) + QStringLiteral(" of ") + postCountLabel(total);
}

QString effectiveFilter(const QString &stored, const QStringList &offered)
{
    return offered.contains(stored) ? stored : QString();
}

} // namespace zp
