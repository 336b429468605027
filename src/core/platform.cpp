/*
 * Decides which names, folders and targets are acceptable, using string rules and checks that a
 * folder exists. The folder functions take a FolderLayout, so the same code works out either
 * platform's paths; DesktopPaths feeds them the real environment and platformFolderLayout(). The
 * two isOpenable checks are allow-lists: whatever they do not recognise is refused.
 */
#include "core/platform.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace zp {

namespace {

// The first of `candidates` that is an existing folder, else `fallback`.
QString firstExisting(const QStringList &candidates, const QString &fallback)
{
    // List order is priority. Empty entries are skipped, so a layout may carry a folder the
    // desktop has not named. The fallback is returned without a check that it exists.
    for (const QString &candidate : candidates) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir())
            return candidate;
    }
    return fallback;
}

} // namespace

// The base class holds a UTF-8 copy for what(); the QString is kept beside it so that message()
// needs no conversion back.
OpenError::OpenError(const QString &message, bool elevationDeclined)
    : std::runtime_error(message.toStdString()), m_message(message),
      m_elevationDeclined(elevationDeclined)
{}

QString safeFolderName(const QString &name)
{
    QString out = name;
    // Each character is replaced one for one, so "a/b:c" becomes "a_b_c". Trimming comes
    // afterwards: a name of spaces ends up as "Exam", while a tab has already become "_" and
    // stays.
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' ||
            u == u'\\' || u == u'|' || u == u'?' || u == u'*')
            c = QLatin1Char('_');
    }
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("Exam") : out;
}

bool isWindowsDeviceName(const QString &name)
{
    // With no dot, indexOf() gives -1 and left(-1) returns the whole name, so "NUL" and "NUL.txt"
    // both leave the stem "NUL".
    QString stem = name.left(name.indexOf(QLatin1Char('.')));
    // Windows also ignores spaces before the extension: "NUL .txt" is the device too.
    while (stem.endsWith(QLatin1Char(' '))) {
        stem.chop(1);
    }
    static const QStringList kPlain = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                       QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                       QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (kPlain.contains(stem, Qt::CaseInsensitive)) {
        return true;
    }
    // A port name is three letters and one digit: "COM1" goes on, "COM10" is an ordinary name.
    // This also guarantees that at(3) below is in range.
    if (stem.size() != 4) {
        return false;
    }
    const QStringView prefix = QStringView(stem).left(3);
    if (prefix.compare(u"COM", Qt::CaseInsensitive) != 0 &&
        prefix.compare(u"LPT", Qt::CaseInsensitive) != 0) {
        return false;
    }
    // The superscript digits count as port numbers too.
    const char16_t digit = stem.at(3).unicode();
    return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
           digit == u'\u00B3';
}

FolderLayout windowsFolderLayout(const QString &systemTemp)
{
    const QChar separator = QLatin1Char('\\');
    QString temp = systemTemp;
    // Qt writes paths with forward slashes; converting them here keeps joinPath() from producing a
    // path with mixed separators.
    temp.replace(QLatin1Char('/'), separator);
    // Both candidate lists are empty, so a lookup without a profile goes straight to the temporary
    // folder.
    return {separator, {}, {}, temp};
}

FolderLayout linuxFolderLayout(const QString &home, const QString &namedDesktop,
                               const QString &namedDocuments)
{
    const QChar separator = QLatin1Char('/');
    // The named folder may be empty and is then skipped: with home "/home/u" the desktop is
    // "/home/u/Desktop" if that exists, else "/home/u".
    return {separator,
            {namedDesktop, home + separator + QStringLiteral("Desktop")},
            {namedDocuments, home + separator + QStringLiteral("Documents")},
            home};
}

QString joinPath(const QString &folder, const QString &name, const FolderLayout &layout)
{
    return folder + layout.separator + name;
}

QString desktopFolder(const QString &profile, const FolderLayout &layout)
{
    if (profile.isEmpty())
        return firstExisting(layout.desktopCandidates, layout.fallback);
    // With a profile, only the layout's separator is used; its candidates and fallback play no
    // part.
    return firstExisting({joinPath(profile, QStringLiteral("Desktop"), layout),
                          joinPath(joinPath(profile, QStringLiteral("OneDrive"), layout),
                                   QStringLiteral("Desktop"), layout)},
                         profile);
}

QString documentsFolder(const QString &profile, const FolderLayout &layout)
{
    if (profile.isEmpty())
        return firstExisting(layout.documentsCandidates, layout.fallback);
    return firstExisting({joinPath(profile, QStringLiteral("Documents"), layout)}, profile);
}

QString DesktopPaths::desktop()
{
    // An unset variable reads as an empty string, which makes desktopFolder() use the layout's own
    // candidates.
    return desktopFolder(qEnvironmentVariable("USERPROFILE"), platformFolderLayout());
}

QString DesktopPaths::documents()
{
    return documentsFolder(qEnvironmentVariable("USERPROFILE"), platformFolderLayout());
}

bool isOpenableUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty() && !url.isRelative();
    if (scheme == QLatin1String("mailto")) {
        // One plain address, as the support e-mail is written; parameters such as attach= or
        // extra recipients would let a link make the mail program send more than a letter.
        static const QRegularExpression address(QStringLiteral("^[^@\\s,;?&]+@[^@\\s,;?&]+$"));
        // In a mailto link the address is the URL's path, so a host, query or fragment means there
        // is more than an address. The pattern wants one @ with text on both sides and no list
        // separators.
        return url.host().isEmpty() && !url.hasQuery() && !url.hasFragment() &&
               address.match(url.path()).hasMatch();
    }
    return false;
}

bool isOpenableFileName(const QString &fileName)
{
    // Files the candidate reads or edits; nothing that runs code (no macros, scripts, shortcuts).
    static const QSet<QString> kTypes{
        QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("dotx"),
        QStringLiteral("odt"),  QStringLiteral("rtf"),  QStringLiteral("xls"),
        QStringLiteral("xlsx"), QStringLiteral("xltx"), QStringLiteral("ods"),
        QStringLiteral("csv"),  QStringLiteral("ppt"),  QStringLiteral("pptx"),
        QStringLiteral("potx"), QStringLiteral("odp"),  QStringLiteral("txt"),
        QStringLiteral("pdf"),  QStringLiteral("png"),  QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("gif"),  QStringLiteral("bmp"),
        QStringLiteral("webp"), QStringLiteral("tif"),  QStringLiteral("tiff"),
        QStringLiteral("mp4"),  QStringLiteral("m4v"),  QStringLiteral("mkv"),
        QStringLiteral("webm"), QStringLiteral("avi"),  QStringLiteral("mov"),
        QStringLiteral("wmv")};
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot, or with only a leading one such as ".pdf", has no extension to judge
    // and is refused. Otherwise the last extension decides: "report.pdf.exe" is looked up as
    // "exe".
    if (dot <= 0)
        return false;
    return kTypes.contains(name.mid(dot + 1).toLower());
}

} // namespace zp
