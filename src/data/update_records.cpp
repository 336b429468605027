/*
 * Compares dotted version numbers and reads the update offer from JSON. isOlderVersion passes the
 * build's own version to isVersionOlder, which splits both sides with versionParts and compares
 * them number by number.
 */
#include "data/update_records.h"

#include "core/config.h"

#include <QRegularExpression>

#include <algorithm>

namespace zp {

namespace {

// Everything from the first plus, hyphen or whitespace is dropped before the split, so "1.4.0-rc1"
// gives 1, 4, 0 and compares equal to "1.4.0".
QList<quint64> versionParts(const QString &version)
{
    static const QRegularExpression cut(QStringLiteral("[+\\-\\s]"));
    QString core = version.trimmed();
    const qsizetype at = core.indexOf(cut);
    if (at >= 0) {
        core.truncate(at);
    }
    QList<quint64> parts;
    for (const QString &piece : core.split(QLatin1Char('.'))) {
        bool ok = false;
        // Only plain decimal digits count; "r2", "" and "+3" read as 0.
        const bool digitsOnly =
            !piece.isEmpty() && std::all_of(piece.begin(), piece.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            });
        // toULongLong clears ok on overflow, so a piece too large for 64 bits also reads as 0.
        const quint64 value = digitsOnly ? piece.toULongLong(&ok) : 0;
        parts.append(ok ? value : 0);
    }
    return parts;
}

} // namespace

// Missing places count as 0, so "1.3" equals "1.3.0". The comparison is numeric: "1.9" is older
// than "1.10" because 9 < 10.
bool isVersionOlder(const QString &own, const QString &other)
{
    const QList<quint64> a = versionParts(own);
    const QList<quint64> b = versionParts(other);
    const qsizetype places = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < places; ++i) {
        const quint64 x = i < a.size() ? a.at(i) : 0;
        const quint64 y = i < b.size() ? b.at(i) : 0;
        if (x != y) {
            return x < y;
        }
    }
    return false;
}

bool isOlderVersion(const QString &version)
{
    static const QString own = AppConfig::fromBuild().appVersion;
    return isVersionOlder(own, version);
}

UpdateInfo UpdateInfo::fromJson(const Json &json)
{
    const JsonFields f(json, "UpdateInfo");
    UpdateInfo info;
    info.updateAvailable = f.flagOr("update_available", false);
    info.mandatory = f.flagOr("mandatory", false);
    info.version = f.optText("version");
    info.notes = f.textListOr("notes");
    info.url = f.optText("url");
    info.sha256 = f.optText("sha256");
    info.size = f.wholeOr("size", 0);
    info.signature = f.optText("signature");
    return info;
}

} // namespace zp
