/*
 * Splits a multipart form body into its parts by looking for the boundary and noting offsets, so a
 * body kept on disk is read in pieces instead of whole. parseMultipart() walks from one delimiter
 * to the next with find() and reads the headers in between.
 */
#include "multipart.h"

namespace dev {

namespace {

// Gives an empty value when the key or its closing quote is missing, the same as for a value that
// is empty.
QByteArray dispositionValue(const QByteArray &disposition, const QByteArray &key)
{
    const QByteArray marker = key + "=\"";
    const qsizetype at = disposition.indexOf(marker);
    if (at < 0) {
        return {};
    }
    const qsizetype start = at + marker.size();
    const qsizetype end = disposition.indexOf('"', start);
    return end < 0 ? QByteArray() : disposition.mid(start, end - start);
}

// A part up to this size is read into memory; a larger one (a recording) stays where it is.
constexpr qint64 kPartInMemory = 64 * 1024 * 1024;
constexpr qint64 kScanWindow = 1024 * 1024;

// Searches a request's body, in memory or on disk, a window at a time.
qint64 find(const Request &request, const QByteArray &needle, qint64 from)
{
    if (!request.bodyFile) {
        return request.body.indexOf(needle, from);
    }
    const qint64 size = request.bodySize();
    for (qint64 at = from; at < size; at += kScanWindow) {
        // Windows overlap by the needle, less a byte, so that a match across two is found.
        const QByteArray window = request.bodyBytes(at, kScanWindow + needle.size() - 1);
        // With a 4-byte needle a window is 1048579 bytes, so a match that starts on the last byte
        // before the next window is still whole in this one.
        const qsizetype hit = window.indexOf(needle);
        if (hit >= 0) {
            return at + hit;
        }
    }
    return -1;
}

} // namespace

QList<FormPart> parseMultipart(const Request &request)
{
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0) {
        throw HttpError(422, QStringLiteral("Expected multipart form data"));
    }
    // 9 is the length of "boundary=". The value may be quoted, and the quotes are not part of it.
    QByteArray boundary = type.mid(at + 9).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"')) {
        boundary = boundary.mid(1, boundary.size() - 2);
    }
    const QByteArray delimiter = "--" + boundary;
    QList<FormPart> parts;
    qint64 pos = find(request, delimiter, 0);
    while (pos >= 0) {
        pos += delimiter.size();
        if (request.bodyBytes(pos, 2) == "--") {
            break; // closing delimiter
        }
        pos += 2; // CRLF after the delimiter
        const qint64 headersEnd = find(request, "\r\n\r\n", pos);
        // The line break before a delimiter belongs to the delimiter, so searching for both
        // together keeps it out of the part's data.
        const qint64 next = find(request, QByteArray("\r\n" + delimiter), pos);
        // A blank line found after the next delimiter belongs to a later part. A body that breaks
        // off before its closing delimiter is refused here too.
        if (headersEnd < 0 || next < 0 || headersEnd > next) {
            throw HttpError(422, QStringLiteral("Malformed multipart body"));
        }
        FormPart part;
        for (const QByteArray &line : request.bodyBytes(pos, headersEnd - pos).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0) {
                continue;
            }
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = dispositionValue(value, "name");
                part.filename = dispositionValue(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        part.offset = headersEnd + 4;
        part.size = next - part.offset;
        if (part.size <= kPartInMemory) {
            part.body = request.bodyBytes(part.offset, part.size);
        }
        parts.append(part);
        // Skips the line break and stands on the delimiter itself, where the loop expects to
        // start.
        pos = next + 2;
    }
    return parts;
}

} // namespace dev
