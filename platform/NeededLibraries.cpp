/*
 * Reads the names of needed libraries straight from an ELF file's dynamic section.
 * readNeededLibraries checks the magic bytes and byte order, then picks the 32-bit or 64-bit form
 * of readNeeded, which goes from the ELF header to the program headers, the dynamic entries and
 * finally the string table. Sizes taken from the file are bounded before memory is allocated for
 * them.
 */
#include "NeededLibraries.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace tvc::platform {

namespace {

// Closes the descriptor on every way out.
struct FileHandle {
    int fd;
    ~FileHandle()
    {
        if (fd >= 0)
            close(fd);
    }
};

// A short read counts as failure, so a truncated file is refused instead of leaving part of the
// buffer unfilled.
bool readAt(int fd, void *buffer, std::size_t size, off_t offset)
{
    return pread(fd, buffer, size, offset) == static_cast<ssize_t>(size);
}

template <typename Ehdr, typename Phdr, typename Dyn>
bool readNeeded(int fd, std::vector<std::string> *out)
{
    Ehdr header {};
    if (!readAt(fd, &header, sizeof(header), 0) || header.e_phentsize != sizeof(Phdr))
        return false;
    // A sane bound on the table keeps a damaged file from making us read without end.
    if (header.e_phnum == 0 || header.e_phnum > 4096)
        return false;
    std::vector<Phdr> segments(header.e_phnum);
    if (!readAt(fd, segments.data(), segments.size() * sizeof(Phdr), static_cast<off_t>(header.e_phoff)))
        return false;

    const Phdr *dynamic = nullptr;
    for (const Phdr &segment : segments) {
        if (segment.p_type == PT_DYNAMIC)
            dynamic = &segment;
    }
    if (!dynamic)
        return true; // statically linked: needs nothing
    if (dynamic->p_filesz == 0 || dynamic->p_filesz > (1u << 20))
        return false;
    std::vector<Dyn> entries(dynamic->p_filesz / sizeof(Dyn));
    if (!readAt(fd, entries.data(), entries.size() * sizeof(Dyn), static_cast<off_t>(dynamic->p_offset)))
        return false;

    // The string table is given as an address: find the file offset through the loaded segments.
    std::uint64_t tableAddress = 0;
    std::uint64_t tableSize = 0;
    std::vector<std::uint64_t> nameOffsets;
    // DT_NEEDED holds an offset into the string table, whose address may come later in the list,
    // so offsets are gathered first and resolved after the loop.
    for (const Dyn &entry : entries) {
        if (entry.d_tag == DT_NULL)
            break;
        if (entry.d_tag == DT_STRTAB)
            tableAddress = entry.d_un.d_ptr;
        else if (entry.d_tag == DT_STRSZ)
            tableSize = entry.d_un.d_val;
        else if (entry.d_tag == DT_NEEDED)
            nameOffsets.push_back(entry.d_un.d_val);
    }
    if (nameOffsets.empty())
        return true;
    if (tableSize == 0 || tableSize > (16u << 20))
        return false;
    off_t tableOffset = -1;
    // Example: address 0x401200 in a segment with p_vaddr 0x401000 and p_offset 0x1000 lies at
    // file offset 0x1200. The test uses p_filesz, since memory beyond it has no bytes in the file.
    for (const Phdr &segment : segments) {
        if (segment.p_type == PT_LOAD && tableAddress >= segment.p_vaddr
            && tableAddress - segment.p_vaddr < segment.p_filesz) {
            tableOffset = static_cast<off_t>(segment.p_offset + (tableAddress - segment.p_vaddr));
            break;
        }
    }
    if (tableOffset < 0)
        return false;
    std::string table(tableSize, '\0');
    if (!readAt(fd, table.data(), table.size(), tableOffset))
        return false;
    // An offset beyond the table fails the whole read, and strnlen keeps a name without a
    // terminating zero inside the table.
    for (std::uint64_t offset : nameOffsets) {
        if (offset >= table.size())
            return false;
        out->emplace_back(table.c_str() + offset, strnlen(table.c_str() + offset, table.size() - offset));
    }
    return true;
}

} // namespace

bool readNeededLibraries(const std::string &path, std::vector<std::string> *out)
{
    out->clear();
    FileHandle file {open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return false;
    unsigned char ident[EI_NIDENT] = {};
    if (!readAt(file.fd, ident, sizeof(ident), 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return false;
    // Only files of this machine's byte order are read.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (ident[EI_DATA] != ELFDATA2LSB)
        return false;
#else
    if (ident[EI_DATA] != ELFDATA2MSB)
        return false;
#endif
    bool ok = false;
    if (ident[EI_CLASS] == ELFCLASS64)
        ok = readNeeded<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(file.fd, out);
    else if (ident[EI_CLASS] == ELFCLASS32)
        ok = readNeeded<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(file.fd, out);
    // readNeeded may have added names before it met a bad offset; a failure must not hand out such
    // a partial list.
    if (!ok)
        out->clear();
    return ok;
}

} // namespace tvc::platform
