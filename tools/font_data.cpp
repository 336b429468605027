/*
 * Gives a font new family and style names and returns it as an uncompressed sfnt file. The public
 * function at the end picks a reader by the leading bytes, and both readers turn the file into the
 * same list of unpacked tables plus the flavour word. The naming table is rebuilt in that list,
 * and the writer then lays the whole file out afresh, working out offsets and checksums again.
 * Reads are bounds-checked and report failure as nullopt, which reaches the caller as an empty
 * array.
 */
#include "font_data.h"

#include <QtEndian>

#include <algorithm>
#include <optional>
#include <vector>

namespace zp {

namespace {

// One unpacked table without its padding. Offset and checksum are not kept, since writeSfnt
// derives both anew.
struct Table {
    quint32 tag = 0;
    QByteArray data;
};

// The first letter lands in the highest byte, so comparing tags as numbers orders them as their
// bytes do. "name" gives 0x6E616D65.
constexpr quint32 tag(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 |
           quint32(quint8(name[2])) << 8 | quint32(quint8(name[3]));
}

// Big-endian reads that fail instead of reading past the end.
class Reader {
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}

    [[nodiscard]] bool has(qsizetype offset, qsizetype size) const
    {
        // Subtracting on the right keeps a huge offset from overflowing a sum. A size beyond the
        // data makes the right side negative, which no accepted offset can satisfy.
        return offset >= 0 && size >= 0 && offset <= m_data.size() - size;
    }
    [[nodiscard]] std::optional<quint16> u16(qsizetype offset) const
    {
        if (!has(offset, 2))
            return std::nullopt;
        return qFromBigEndian<quint16>(m_data.constData() + offset);
    }
    [[nodiscard]] std::optional<quint32> u32(qsizetype offset) const
    {
        if (!has(offset, 4))
            return std::nullopt;
        return qFromBigEndian<quint32>(m_data.constData() + offset);
    }
    // Unlike the number reads this does not fail: mid() cuts the range short at the end of the
    // data. Callers check the range with has() first.
    [[nodiscard]] QByteArray bytes(qsizetype offset, qsizetype size) const
    {
        return m_data.mid(offset, size);
    }

private:
    // Held by reference, so the array must outlive the reader.
    const QByteArray &m_data;
};

void putU16(QByteArray &out, quint16 value)
{
    char b[2];
    qToBigEndian(value, b);
    out.append(b, 2);
}

void putU32(QByteArray &out, quint32 value)
{
    char b[4];
    qToBigEndian(value, b);
    out.append(b, 4);
}

quint32 checksum(const QByteArray &data)
{
    quint32 sum = 0;
    // A short last word is filled with zeros, so the sum is the same with or without the padding
    // added in writeSfnt. Bytes 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001.
    for (qsizetype i = 0; i < data.size(); i += 4) {
        quint32 word = 0;
        for (qsizetype k = 0; k < 4; ++k)
            word = word << 8 | quint8(i + k < data.size() ? data[i + k] : 0);
        sum += word;
    }
    return sum;
}

std::optional<std::vector<Table>> readSfnt(const QByteArray &data, quint32 &flavour)
{
    const Reader r(data);
    const auto version = r.u32(0);
    const auto count = r.u16(4);
    if (!version || !count)
        return std::nullopt;
    flavour = *version;
    std::vector<Table> tables;
    for (int i = 0; i < *count; ++i) {
        const qsizetype entry = 12 + qsizetype(i) * 16;
        const auto name = r.u32(entry);
        // The stored checksum at entry + 4 is passed over, as a new one is written later.
        const auto offset = r.u32(entry + 8);
        const auto length = r.u32(entry + 12);
        if (!name || !offset || !length || !r.has(*offset, *length))
            return std::nullopt;
        tables.push_back({*name, r.bytes(*offset, *length)});
    }
    return tables;
}

std::optional<std::vector<Table>> readWoff(const QByteArray &data, quint32 &flavour)
{
    const Reader r(data);
    const auto version = r.u32(4);
    const auto count = r.u16(12);
    if (!version || !count)
        return std::nullopt;
    flavour = *version;
    std::vector<Table> tables;
    for (int i = 0; i < *count; ++i) {
        const qsizetype entry = 44 + qsizetype(i) * 20;
        const auto name = r.u32(entry);
        const auto offset = r.u32(entry + 4);
        const auto packed = r.u32(entry + 8);
        const auto length = r.u32(entry + 12);
        if (!name || !offset || !packed || !length || !r.has(*offset, *packed))
            return std::nullopt;
        QByteArray table = r.bytes(*offset, *packed);
        // Equal sizes mean the table is stored as it is. A packed size above the unpacked one also
        // skips this branch and is refused by the size check below.
        if (*packed < *length) {
            // A zlib stream; qUncompress wants the unpacked size in front of it.
            QByteArray framed;
            putU32(framed, *length);
            table = qUncompress(framed + table);
        }
        // Also catches a broken stream, for which qUncompress returns an empty array.
        if (table.size() != qsizetype(*length))
            return std::nullopt;
        tables.push_back({*name, table});
    }
    return tables;
}

QByteArray encodeName(quint16 platform, QStringView text)
{
    QByteArray out;
    if (platform == 1) { // Macintosh, Roman: the names given here are ASCII
        out = text.toLatin1();
        return out;
    }
    // UTF-16, high byte first; a character outside the basic plane goes out as its two surrogates.
    for (const QChar ch : text)
        putU16(out, ch.unicode());
    return out;
}

// The naming table with every family and style name replaced; nullopt when it cannot be read.
std::optional<QByteArray> renamed(const QByteArray &table, QStringView family, QStringView style)
{
    const Reader r(table);
    const auto format = r.u16(0);
    const auto count = r.u16(2);
    const auto storage = r.u16(4);
    // Format 1 adds language tags; the bundled fonts have none, so it is not read.
    if (!format || *format != 0 || !count || !storage)
        return std::nullopt;
    QByteArray records;
    QByteArray strings;
    for (int i = 0; i < *count; ++i) {
        const qsizetype entry = 6 + qsizetype(i) * 12;
        const auto platform = r.u16(entry);
        const auto encoding = r.u16(entry + 2);
        const auto language = r.u16(entry + 4);
        const auto id = r.u16(entry + 6);
        const auto length = r.u16(entry + 8);
        const auto offset = r.u16(entry + 10);
        // Text offsets count from the start of the string storage, not from the start of the
        // table.
        if (!platform || !encoding || !language || !id || !length || !offset ||
            !r.has(qsizetype(*storage) + *offset, *length))
            return std::nullopt;
        QByteArray text = r.bytes(qsizetype(*storage) + *offset, *length);
        // Family, style; typographic family, style; WWS family, style.
        if (*id == 1 || *id == 16 || *id == 21)
            text = encodeName(*platform, family);
        else if (*id == 2 || *id == 17 || *id == 22)
            text = encodeName(*platform, style);
        // Length and offset are 16-bit fields; this bound keeps both casts below from cutting a
        // value.
        if (strings.size() + text.size() > 0xFFFF)
            return std::nullopt;
        putU16(records, *platform);
        putU16(records, *encoding);
        putU16(records, *language);
        putU16(records, *id);
        putU16(records, quint16(text.size()));
        putU16(records, quint16(strings.size()));
        // Each record gets its own copy, even where the source records shared one text, so the
        // storage can grow.
        strings += text;
    }
    QByteArray out;
    putU16(out, 0);
    putU16(out, *count);
    putU16(out, quint16(6 + *count * 12));
    return out + records + strings;
}

QByteArray writeSfnt(quint32 flavour, std::vector<Table> tables)
{
    // The directory must be in ascending tag order, because font readers may search it by halving.
    std::sort(tables.begin(), tables.end(),
              [](const Table &a, const Table &b) { return a.tag < b.tag; });
    const auto count = quint16(tables.size());
    quint16 power = 1;
    quint16 selector = 0;
    // Finds the largest power of two not above the count. Ten tables give power 8 and selector 3,
    // so the fields written are 128, 3 and 160 - 128 = 32.
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray out;
    putU32(out, flavour);
    putU16(out, count);
    putU16(out, quint16(power * 16));
    putU16(out, selector);
    putU16(out, quint16(count * 16 - power * 16));
    qsizetype offset = 12 + qsizetype(count) * 16;
    qsizetype headOffset = -1;
    QByteArray body;
    for (Table &t : tables) {
        // Must come before the checksum below, since the table's own checksum is taken with this
        // field at zero.
        if (t.tag == tag("head") && t.data.size() >= 12) {
            // The whole-file checksum is worked out once the file is complete.
            qToBigEndian<quint32>(0, t.data.data() + 8);
            headOffset = offset;
        }
        putU32(out, t.tag);
        putU32(out, checksum(t.data));
        putU32(out, quint32(offset));
        putU32(out, quint32(t.data.size()));
        body += t.data;
        // Pads to a multiple of four: 5 bytes get 3 zeros, 8 get none. The directory keeps the
        // unpadded length, and every table starts on a four-byte boundary.
        body.append((4 - t.data.size() % 4) % 4, '\0');
        offset = 12 + qsizetype(count) * 16 + body.size();
    }
    out += body;
    // The field is still zero while the file is summed, so storing the difference makes the
    // finished file sum to the constant, modulo 2^32.
    if (headOffset >= 0)
        qToBigEndian<quint32>(0xB1B0AFBA - checksum(out), out.data() + headOffset + 8);
    return out;
}

} // namespace

QByteArray fontWithFamily(const QByteArray &data, QStringView family, QStringView style)
{
    quint32 flavour = 0;
    std::optional<std::vector<Table>> tables;
    if (data.startsWith("wOFF"))
        tables = readWoff(data, flavour);
    else if (data.startsWith(QByteArray("\0\1\0\0", 4)) || data.startsWith("OTTO") ||
             data.startsWith("true"))
        tables = readSfnt(data, flavour);
    if (!tables)
        return {};
    const auto name = std::find_if(tables->begin(), tables->end(),
                                   [](const Table &t) { return t.tag == tag("name"); });
    // A font without a naming table is refused; none is made up for it.
    if (name == tables->end())
        return {};
    std::optional<QByteArray> names = renamed(name->data, family, style);
    if (!names)
        return {};
    name->data = *names;
    return writeSfnt(flavour, std::move(*tables));
}

} // namespace zp
