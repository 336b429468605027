#include "core/resident_memory.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <utility>

#include <elf.h>
#include <unistd.h>

using namespace zp;

Q_DECLARE_METATYPE(std::optional<ProgramSection>)

namespace {

// The smallest file the parser takes: its header, the names, a relocation table and the
// section table (none, the names, the table).
constexpr quint64 kNamesAt = sizeof(Elf64_Ehdr);
constexpr char kNames[] = "\0.shstrtab\0.rela.dyn";
constexpr quint64 kTableAt = 128;
constexpr quint64 kTableSize = 2 * sizeof(Elf64_Rela);
constexpr quint64 kTableAddress = 0x1080;
constexpr quint64 kSectionsAt = 192;

struct Fixture {
    Elf64_Ehdr header{};
    Elf64_Shdr sections[3]{};
    Elf64_Shdr &names = sections[1];
    Elf64_Shdr &table = sections[2];

    Fixture()
    {
        std::memcpy(header.e_ident, ELFMAG, SELFMAG);
        header.e_ident[EI_CLASS] = ELFCLASS64;
        header.e_ident[EI_DATA] = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;
        header.e_ident[EI_VERSION] = EV_CURRENT;
        header.e_type = ET_DYN;
        header.e_ehsize = sizeof(Elf64_Ehdr);
        header.e_shoff = kSectionsAt;
        header.e_shentsize = sizeof(Elf64_Shdr);
        header.e_shnum = 3;
        header.e_shstrndx = 1;
        names = {1, SHT_STRTAB, 0, 0, kNamesAt, sizeof(kNames), 0, 0, 1, 0};
        table = {11, SHT_RELA, SHF_ALLOC, kTableAddress,     kTableAt, kTableSize,
                 0,  0,        8,         sizeof(Elf64_Rela)};
    }

    QByteArray bytes() const
    {
        QByteArray out(qsizetype(kSectionsAt + sizeof(sections)), '\0');
        std::memcpy(out.data(), &header, sizeof(header));
        std::memcpy(out.data() + kNamesAt, kNames, sizeof(kNames));
        std::memset(out.data() + kTableAt, 0x5a, kTableSize);
        std::memcpy(out.data() + kSectionsAt, sections, sizeof(sections));
        return out;
    }
};

QByteArray fixture(const std::function<void(Fixture &)> &change)
{
    Fixture f;
    change(f);
    return f.bytes();
}

// Relocations against a symbol of the C library, so that this suite's own start-up table spans
// whole pages as the program's does.
template <std::size_t... I>
constexpr std::array<long (*)(int), sizeof...(I)> importsOf(std::index_sequence<I...>)
{
    return {((void)I, &sysconf)...};
}
constinit const auto kImports = importsOf(std::make_index_sequence<1024>());

struct Mapping {
    quint64 start = 0;
    quint64 end = 0;
    QByteArray perms;
};

// The mapping of `path` that holds the file bytes [offset, offset + size), and where they are.
std::optional<Mapping> mappingOf(const QString &path, quint64 offset, quint64 size,
                                 quint64 *address)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || QString::fromLocal8Bit(fields[5]) != path)
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        const Mapping m{range[0].toULongLong(nullptr, 16), range[1].toULongLong(nullptr, 16),
                        fields[1]};
        const quint64 from = fields[2].toULongLong(nullptr, 16);
        if (offset >= from && offset + size <= from + (m.end - m.start)) {
            *address = m.start + (offset - from);
            return m;
        }
    }
    return std::nullopt;
}

bool pagePresent(quint64 address)
{
    QFile pagemap(QStringLiteral("/proc/self/pagemap"));
    quint64 entry = 0;
    const auto page = quint64(sysconf(_SC_PAGESIZE));
    if (!pagemap.open(QIODevice::ReadOnly) || !pagemap.seek(qint64(address / page * 8)) ||
        pagemap.read(reinterpret_cast<char *>(&entry), 8) != 8)
        return false;
    return entry >> 63;
}

} // namespace

class TestResidentMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // This suite's own table: read-only in memory where the file says, released whole pages
    // only, and read back intact from the file afterwards.
    void releasesOwnTableOnly()
    {
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        const std::optional<ProgramSection> section = startupRelocations(exe);
        QVERIFY(section);
        quint64 start = 0;
        const std::optional<Mapping> mapping =
            mappingOf(exe, section->offset, section->size, &start);
        QVERIFY(mapping);
        QCOMPARE(mapping->perms, QByteArray("r--p"));

        const auto page = quint64(sysconf(_SC_PAGESIZE));
        const quint64 begin = (start + page - 1) & ~(page - 1);
        const quint64 end = (start + section->size) & ~(page - 1);
        QVERIFY2(end > begin, "the suite's table spans no whole page");
        QFile file(exe);
        QVERIFY(file.open(QIODevice::ReadOnly) && file.seek(qint64(section->offset)));
        const QByteArray inFile = file.read(qint64(section->size));
        const auto inMemory = [&] {
            return QByteArray::fromRawData(reinterpret_cast<const char *>(start), inFile.size());
        };
        // Read now, so every page of the table is resident before.
        QCOMPARE(inMemory(), inFile);
        for (quint64 p = begin; p < end; p += page)
            QVERIFY(pagePresent(p));

        QCOMPARE(releaseStartupRelocations(), qsizetype(end - begin));
        for (quint64 p = begin; p < end; p += page)
            QVERIFY2(!pagePresent(p), qPrintable(QString::number(p, 16)));
        // The first and last pages hold neighbours' bytes too, and stay.
        if (start < begin)
            QVERIFY(pagePresent(start));
        if (end < start + section->size)
            QVERIFY(pagePresent(end));
        QCOMPARE(inMemory(), inFile);
        // What the table relocated stays.
        QVERIFY(std::all_of(kImports.begin(), kImports.end(),
                            [](long (*import)(int)) { return import == &sysconf; }));
    }

    void readsTableFromFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<std::optional<ProgramSection>>("expected");
        const std::optional<ProgramSection> none;
        const QByteArray whole = Fixture().bytes();
        QTest::newRow("whole") << whole
                               << std::optional(
                                      ProgramSection{kTableAddress, kTableAt, kTableSize});
        QTest::newRow("empty") << QByteArray() << none;
        QTest::newRow("not ELF") << QByteArray("#!/bin/sh\necho hello\n").leftJustified(512, ' ')
                                 << none;
        QTest::newRow("cut inside the header") << whole.left(40) << none;
        QTest::newRow("cut inside the section table") << whole.chopped(10) << none;
        QTest::newRow("32-bit") << fixture([](Fixture &f) {
            f.header.e_ident[EI_CLASS] = ELFCLASS32;
        }) << none;
        QTest::newRow("other byte order")
            << fixture([](Fixture &f) { f.header.e_ident[EI_DATA] ^= ELFDATA2LSB ^ ELFDATA2MSB; })
            << none;
        QTest::newRow("section entries of another size")
            << fixture([](Fixture &f) { f.header.e_shentsize = sizeof(Elf32_Shdr); }) << none;
        QTest::newRow("no sections") << fixture([](Fixture &f) { f.header.e_shnum = 0; }) << none;
        QTest::newRow("section table past the end")
            << fixture([](Fixture &f) { f.header.e_shoff = quint64(1) << 62; }) << none;
        QTest::newRow("section table offset wraps around")
            << fixture([](Fixture &f) { f.header.e_shoff = ~quint64(0) - 16; }) << none;
        QTest::newRow("names index out of range")
            << fixture([](Fixture &f) { f.header.e_shstrndx = 3; }) << none;
        QTest::newRow("names not a string table")
            << fixture([](Fixture &f) { f.names.sh_type = SHT_PROGBITS; }) << none;
        QTest::newRow("names past the end")
            << fixture([](Fixture &f) { f.names.sh_offset = 4096; }) << none;
        QTest::newRow("names offset wraps around")
            << fixture([](Fixture &f) { f.names.sh_offset = ~quint64(0) - 4; }) << none;
        QTest::newRow("name index past the names")
            << fixture([](Fixture &f) { f.table.sh_name = 4096; }) << none;
        QTest::newRow("name cut before its zero")
            << fixture([](Fixture &f) { f.names.sh_size = sizeof(kNames) - 1; }) << none;
        QTest::newRow("another table's name")
            << fixture([](Fixture &f) { f.table.sh_name = 1; }) << none;
        QTest::newRow("table past the end")
            << fixture([](Fixture &f) { f.table.sh_size = 4096; }) << none;
        QTest::newRow("table offset wraps around")
            << fixture([](Fixture &f) { f.table.sh_offset = ~quint64(0) - 8; }) << none;
        QTest::newRow("table address wraps around")
            << fixture([](Fixture &f) { f.table.sh_addr = ~quint64(0) - 8; }) << none;
        QTest::newRow("empty table") << fixture([](Fixture &f) { f.table.sh_size = 0; }) << none;
        QTest::newRow("not relocations")
            << fixture([](Fixture &f) { f.table.sh_type = SHT_PROGBITS; }) << none;
        QTest::newRow("writable") << fixture([](Fixture &f) { f.table.sh_flags |= SHF_WRITE; })
                                  << none;
        QTest::newRow("not loaded") << fixture([](Fixture &f) { f.table.sh_flags = 0; }) << none;
    }

    void readsTableFromFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(std::optional<ProgramSection>, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile out(dir.filePath(QStringLiteral("program")));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();
        const std::optional<ProgramSection> found = startupRelocations(out.fileName());
        QCOMPARE(found.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(found->address, expected->address);
            QCOMPARE(found->offset, expected->offset);
            QCOMPARE(found->size, expected->size);
        }
    }

    void missingFileHasNoTable()
    {
        QTemporaryDir dir;
        QVERIFY(!startupRelocations(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(!startupRelocations(dir.path()));
    }
};

QTEST_GUILESS_MAIN(TestResidentMemory)
#include "test_resident_memory.moc"
