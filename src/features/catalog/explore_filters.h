#pragma once

#include "data/catalog_records.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zp {

// The distinct levels in the order they first occur.
[[nodiscard]] QStringList levelsOf(const QList<CatalogPost> &posts);
// The distinct commissions: the central and provincial ones in their fixed order, then any
// other by character code (capitals before small letters).
[[nodiscard]] QStringList commissionsOf(const QList<CatalogPost> &posts);
// The lower-case text a search looks in: the name, level and commission.
[[nodiscard]] QString searchTextOf(const CatalogPost &post);
// The posts that pass the search and both filters, in catalogue order. The filters are the
// effective ones: an empty text lets every post through.
[[nodiscard]] QList<CatalogPost> filterPosts(const QList<CatalogPost> &posts,
                                             const QString &commission, const QString &level,
                                             const QString &query);
// "1 preparation post", "12 preparation posts".
[[nodiscard]] QString postCountLabel(qsizetype n);
// "12 preparation posts" when all pass, else "3 of 12 preparation posts".
[[nodiscard]] QString postCountLine(qsizetype matching, qsizetype total);
// A stored filter counts only while the catalogue still offers it.
[[nodiscard]] QString effectiveFilter(const QString &stored, const QStringList &offered);

} // namespace zp
