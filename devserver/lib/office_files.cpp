/*
 * Builds small Office files in memory and gives the content type that goes with a file name. Each
 * document is a few hand-written XML parts that storedZip() packs, without compression, into the
 * ZIP package that Office formats use. The parts refer to one another by path and id, so a name
 * changed in one place must be changed in the others. officeDocument() and officeContentType()
 * both choose by the file's suffix.
 */
#include "office_files.h"

#include "little_endian.h"

#include <QFileInfo>

namespace dev {

namespace {

// The DOS format keeps the hour from bit 11 up, so 9 << 11 is 18432. A fixed time and date make
// the same input give the same bytes on each run.
constexpr quint32 kDosTime = 9u << 11;                                // 09:00:00
// Years are counted from 1980 and start at bit 9, the month at bit 5: (46 << 9) + 32 + 5 = 23589.
constexpr quint32 kDosDate = ((2026u - 1980u) << 9) | (1u << 5) | 5u; // 5 Jan 2026

// An XML declaration has to be the very first thing in a part, so the body passed in must not
// bring its own.
QByteArray xml(const QByteArray &body)
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + '\n' + body;
}

const char kRelsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char kOfficeRel[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// A reader starts from this part to find the main document. The target is a path from the package
// root and must equal the name of a ZIP entry.
QByteArray rootRels(const char *target)
{
    const QByteArray rels = QByteArray("<Relationships xmlns=\"") + kRelsNs +
                            "\"><Relationship Id=\"rId1\" Type=\"" + kOfficeRel + "\" Target=\"" +
                            target + "\"/></Relationships>";
    return xml(rels);
}

QByteArray docx()
{
    // Default sets the type for an extension and Override for a single part. An Override's name is
    // the ZIP entry's path with a slash in front.
    const QByteArray types = xml(
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
        R"(</Types>)");
    // The page size is in twentieths of a point, which makes it A4. The preserve attribute keeps
    // the space at the end of the greeting, which a reader may otherwise drop.
    const QByteArray document = xml(
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
        R"(<w:p><w:r><w:t>Ward Office, Kathmandu</w:t></w:r></w:p>)"
        R"(<w:p><w:r><w:t>Subject: Request for a recommendation letter</w:t></w:r></w:p>)"
        R"(<w:p><w:r><w:t xml:space="preserve">Dear Sir or Madam, </w:t></w:r></w:p>)"
        R"(<w:p><w:r><w:t>Type the rest of the letter here and save it in the folder Reports.</w:t></w:r></w:p>)"
        R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>)");
    return storedZip({{QStringLiteral("[Content_Types].xml"), types},
                      {QStringLiteral("_rels/.rels"), rootRels("word/document.xml")},
                      {QStringLiteral("word/document.xml"), document}});
}

QByteArray xlsx()
{
    const QByteArray types = xml(
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
        R"(</Types>)");
    // The sheet's r:id has to match the Id in workbookRels below, or the workbook cannot find its
    // sheet.
    const QByteArray workbook =
        xml(R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
            R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
            R"(<sheets><sheet name="Marks" sheetId="1" r:id="rId1"/></sheets></workbook>)");
    // The target is relative to the workbook's own folder, so it leads to
    // xl/worksheets/sheet1.xml.
    const QByteArray workbookRels = xml(
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(</Relationships>)");
    QByteArray rows;
    // The marks of a whole examination hall, so the download is of a real sheet's size.
    const char *const names[] = {"Sita", "Hari", "Gita", "Ram", "Asha", "Bikash", "Mina"};
    const char *const surnames[] = {"Sharma", "Thapa", "Gurung", "Karki", "Rai", "Joshi"};
    constexpr int kCandidates = 1000;
    // Inline strings hold the text in the cell itself, so the package needs no part for shared
    // strings.
    rows += R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c>)"
            R"(<c r="B1" t="inlineStr"><is><t>Paper 1</t></is></c>)"
            R"(<c r="C1" t="inlineStr"><is><t>Paper 2</t></is></c>)"
            R"(<c r="D1" t="inlineStr"><is><t>Total</t></is></c></row>)";
    // Candidates fill rows 2 to 1001, below the heading. The surname changes after every seven
    // names: i = 7 is Sita Thapa, and after 42 candidates the names repeat. For i = 3 the marks
    // are 30 + 21 % 21 = 30 and 28 + 33 % 23 = 38.
    for (int i = 0; i < kCandidates; ++i) {
        const QByteArray r = QByteArray::number(i + 2);
        const QByteArray name = QByteArray(names[i % 7]) + ' ' + surnames[(i / 7) % 6];
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>" + name +
                "</t></is></c><c r=\"B" + r + "\"><v>" + QByteArray::number(30 + (i * 7) % 21) +
                "</v></c><c r=\"C" + r + "\"><v>" + QByteArray::number(28 + (i * 11) % 23) +
                "</v></c></row>";
    }
    const QByteArray data = QByteArray(R"(<worksheet xmlns="http://schemas.openxmlformats.org/)"
                                       R"(spreadsheetml/2006/main"><sheetData>)") +
                            rows + "</sheetData></worksheet>";
    const QByteArray sheet = xml(data);
    return storedZip({{QStringLiteral("[Content_Types].xml"), types},
                      {QStringLiteral("_rels/.rels"), rootRels("xl/workbook.xml")},
                      {QStringLiteral("xl/workbook.xml"), workbook},
                      {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels},
                      {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
}

} // namespace

// The CRC-32 that ZIP requires, worked out bit by bit without a table. Empty input gives 0.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // The subtraction below turns the lowest bit into a mask of all ones or all zeros, so the
        // polynomial is applied just when that bit is set.
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Each entry is described twice: in a header right before its data, and in the directory that
// follows the last entry. Sizes and offsets have 32 bits and the number of entries 16, so the
// archive must stay below 4 GiB and 65536 entries.
QByteArray storedZip(const QList<std::pair<QString, QByteArray>> &entries)
{
    QByteArray out;
    QByteArray directory;
    for (const auto &[name, data] : entries) {
        const QByteArray path = name.toUtf8();
        const quint32 crc = crc32Of(data);
        // Taken before the entry's header is written, because the directory has to point at that
        // header and not at the data.
        const quint32 offset = quint32(out.size());
        const quint32 size = quint32(data.size());
        put32(out, 0x04034b50);
        put16(out, 20); // version needed: 2.0
        put16(out, 0);  // flags
        put16(out, 0);  // stored
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, crc);
        // The packed size and the real size are the same, since nothing is compressed.
        put32(out, size);
        put32(out, size);
        put16(out, quint32(path.size()));
        put16(out, 0); // no extra field
        out += path;
        out += data;

        put32(directory, 0x02014b50);
        put16(directory, 20); // made by: 2.0
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, kDosTime);
        put16(directory, kDosDate);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, quint32(path.size()));
        put16(directory, 0); // extra
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += path;
    }
    // Must be read before the directory is appended. One entry with a 5-byte path and 10 bytes of
    // data takes 30 + 5 + 10 = 45 bytes, so its directory starts at 45, is 46 + 5 = 51 bytes long,
    // and the 22-byte end record brings the file to 118.
    const quint32 directoryAt = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice, for this disk and for the whole archive; with a single disk they
    // are equal.
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryAt);
    put16(out, 0); // no comment
    return out;
}

// The suffix is what follows the last dot, in any case, so "Letter.DOCX" is a Word file. Any other
// suffix, or none, gives a line of plain text.
QByteArray officeDocument(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("docx"))
        return docx();
    if (suffix == QLatin1String("xlsx"))
        return xlsx();
    if (suffix == QLatin1String("pptx"))
        return pptx();
    return QByteArrayLiteral("Starter file of the practical set.\n");
}

// Must know the same suffixes as officeDocument(), so that the type sent fits the bytes; the plain
// text there matches text/plain here.
QByteArray officeContentType(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("docx"))
        return "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    if (suffix == QLatin1String("xlsx"))
        return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    if (suffix == QLatin1String("pptx"))
        return "application/vnd.openxmlformats-officedocument.presentationml.presentation";
    return "text/plain";
}

} // namespace dev
