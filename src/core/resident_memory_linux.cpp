#include "core/resident_memory.h"

#include <QFile>

#include <cstdint>
#include <cstring>

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zp {

namespace {

// The names a program's section table may take; far more than any linker writes.
constexpr quint64 kMaxNames = 1 << 20;

bool inFile(quint64 offset, quint64 size, quint64 fileSize)
{
    return offset <= fileSize && size <= fileSize - offset;
}

// A program file read in a few large reads: its size taken once, each table whole.
class ProgramFile {
public:
    explicit ProgramFile(QFile &file) : m_file(file), m_size(quint64(file.size())) {}

    [[nodiscard]] quint64 size() const { return m_size; }

    // `size` bytes at `offset`, or nothing when they are not all in the file.
    [[nodiscard]] std::optional<QByteArray> bytesAt(quint64 offset, quint64 size)
    {
        if (!inFile(offset, size, m_size) || !m_file.seek(qint64(offset)))
            return std::nullopt;
        QByteArray bytes = m_file.read(qint64(size));
        if (quint64(bytes.size()) != size)
            return std::nullopt;
        return bytes;
    }

    template <typename T> bool readAt(quint64 offset, T &out)
    {
        const std::optional<QByteArray> bytes = bytesAt(offset, sizeof(T));
        if (!bytes)
            return false;
        std::memcpy(&out, bytes->constData(), sizeof(T));
        return true;
    }

private:
    QFile &m_file;
    quint64 m_size;
};

struct MainImage {
    quint64 bias = 0;
    const ElfW(Phdr) *headers = nullptr;
    int count = 0;
};

std::optional<MainImage> mainImage()
{
    MainImage image;
    // The main program comes first, with an empty name.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            if (!info->dlpi_name || !*info->dlpi_name) {
                auto *image = static_cast<MainImage *>(data);
                image->bias = info->dlpi_addr;
                image->headers = info->dlpi_phdr;
                image->count = info->dlpi_phnum;
            }
            return 1;
        },
        &image);
    if (!image.headers)
        return std::nullopt;
    return image;
}

// The file is the program that was loaded: the same segments in the same places. Started through
// the dynamic linker by hand, /proc/self/exe is the linker.
bool isLoadedProgram(ProgramFile &file, const MainImage &image)
{
    Elf64_Ehdr header;
    if (!file.readAt(0, header) || header.e_phentsize != sizeof(ElfW(Phdr)) ||
        header.e_phnum != image.count)
        return false;
    const std::optional<QByteArray> headers =
        file.bytesAt(header.e_phoff, quint64(header.e_phnum) * sizeof(ElfW(Phdr)));
    return headers &&
           std::memcmp(headers->constData(), image.headers, size_t(headers->size())) == 0;
}

// The section has to sit in a read-only segment at the place the file says, or nothing is
// released.
bool inReadOnlySegment(const MainImage &image, const ProgramSection &section)
{
    for (int i = 0; i < image.count; ++i) {
        const ElfW(Phdr) &segment = image.headers[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) ||
            section.address < segment.p_vaddr)
            continue;
        const quint64 into = section.address - segment.p_vaddr;
        if (into <= segment.p_filesz && section.size <= segment.p_filesz - into &&
            section.offset == segment.p_offset + into)
            return true;
    }
    return false;
}

std::optional<ProgramSection> startupRelocationsIn(ProgramFile &file)
{
    Elf64_Ehdr header;
    if (!file.readAt(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB) ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 ||
        header.e_shstrndx >= header.e_shnum)
        return std::nullopt;
    const std::optional<QByteArray> table =
        file.bytesAt(header.e_shoff, quint64(header.e_shnum) * sizeof(Elf64_Shdr));
    if (!table)
        return std::nullopt;
    const auto sectionAt = [&table](quint64 i) {
        Elf64_Shdr s;
        std::memcpy(&s, table->constData() + i * sizeof(Elf64_Shdr), sizeof(s));
        return s;
    };

    const Elf64_Shdr namesHeader = sectionAt(header.e_shstrndx);
    if (namesHeader.sh_type != SHT_STRTAB || namesHeader.sh_size > kMaxNames)
        return std::nullopt;
    const std::optional<QByteArray> names =
        file.bytesAt(namesHeader.sh_offset, namesHeader.sh_size);
    if (!names)
        return std::nullopt;

    static constexpr char kName[] = ".rela.dyn";
    std::optional<ProgramSection> found;
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr s = sectionAt(i);
        // The name with its terminating zero, inside the table.
        if (s.sh_name >= quint64(names->size()) ||
            quint64(names->size()) - s.sh_name < sizeof(kName) ||
            std::memcmp(names->constData() + s.sh_name, kName, sizeof(kName)) != 0)
            continue;
        // Two tables of that name: not a file this knows.
        if (found || s.sh_type != SHT_RELA || !(s.sh_flags & SHF_ALLOC) ||
            (s.sh_flags & SHF_WRITE) || s.sh_size == 0 ||
            !inFile(s.sh_offset, s.sh_size, file.size()) || s.sh_addr > ~quint64(0) - s.sh_size)
            return std::nullopt;
        found = ProgramSection{s.sh_addr, s.sh_offset, s.sh_size};
    }
    return found;
}

} // namespace

qsizetype releaseReadPages(const void *data, qsizetype size)
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const auto end = (std::uintptr_t(data) + std::uintptr_t(size)) & ~(page - 1);
    // Only whole pages inside the data: a neighbour's page may be written or in use.
    if (end <= begin || madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED) != 0)
        return 0;
    return qsizetype(end - begin);
}

std::optional<ProgramSection> startupRelocations(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ProgramFile program(file);
    return startupRelocationsIn(program);
}

qsizetype releaseStartupRelocations()
{
    QFile exe(QStringLiteral("/proc/self/exe"));
    if (!exe.open(QIODevice::ReadOnly))
        return 0;
    ProgramFile program(exe);
    const std::optional<ProgramSection> section = startupRelocationsIn(program);
    const std::optional<MainImage> image = mainImage();
    if (!section || !image || !isLoadedProgram(program, *image) ||
        !inReadOnlySegment(*image, *section))
        return 0;
    // The table's first and last pages are shared with .rela.plt and the like, and stay.
    return releaseReadPages(reinterpret_cast<const void *>(image->bias + section->address),
                            qsizetype(section->size));
}

} // namespace zp
