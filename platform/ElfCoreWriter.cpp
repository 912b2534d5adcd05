/*
 * Writes a 64-bit ELF core file from data supplied through callbacks: the ELF header, program
 * headers, an optional section header, the notes, then memory from a page boundary on. All sizes
 * are computed first, because the headers written at the start name offsets of data written later.
 * The thread and mapping callbacks are therefore asked twice for each index and must give the same
 * answer both times. Writes go to explicit offsets, so skipped memory becomes holes. A failed
 * write returns false and leaves a partial file.
 */
#include "ElfCoreWriter.h"

#include <elf.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tvc::platform {

namespace {

constexpr std::uint64_t kPage = 4096;
constexpr char kNoteName[] = "CORE";

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
std::uint64_t align4(std::uint64_t n)
{
    return (n + 3) & ~std::uint64_t(3);
}

// Must match what writeNote() writes. A 6-byte description takes 12 for the header, 8 for the
// padded name and 8 for the padded data, 28 in all.
std::uint64_t noteSize(std::uint64_t descSize)
{
    return sizeof(Elf64_Nhdr) + align4(sizeof(kNoteName)) + align4(descSize);
}

// Repeats after short writes and interrupted calls until all bytes are out. A size of 0 succeeds
// without a write, which the padding calls rely on.
bool writeAt(int fd, const void *data, std::size_t size, std::uint64_t offset)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, since retrying it could loop forever.
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Writes one note at *offset and moves it on.
bool writeNote(int fd, std::uint32_t type, const void *desc, std::size_t size, std::uint64_t *offset)
{
    static const char kPad[4] = {};
    Elf64_Nhdr header{};
    // The size includes the terminating zero, 5 bytes, but not the 3 bytes of padding; the same
    // holds for the description's size.
    header.n_namesz = sizeof(kNoteName);
    header.n_descsz = static_cast<Elf64_Word>(size);
    header.n_type = type;
    std::uint64_t at = *offset;
    if (!writeAt(fd, &header, sizeof(header), at))
        return false;
    at += sizeof(header);
    if (!writeAt(fd, kNoteName, sizeof(kNoteName), at) ||
        !writeAt(fd, kPad, align4(sizeof(kNoteName)) - sizeof(kNoteName), at + sizeof(kNoteName)))
        return false;
    at += align4(sizeof(kNoteName));
    if ((size && !writeAt(fd, desc, size, at)) || !writeAt(fd, kPad, align4(size) - size, at + size))
        return false;
    *offset = at + align4(size);
    return true;
}

bool allZero(const char *data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (data[i])
            return false;
    return true;
}

// Writes one thread's notes, starting with NT_PRSTATUS, since readers assign the register notes
// that follow to the thread it names. The notes about the whole process are written once, with the
// first thread.
bool writeThreadNotes(int fd, const ElfCoreSource &source, const ElfCoreThread &thread, bool first,
                      std::uint64_t *offset)
{
    elf_prstatus status{};
    status.pr_info.si_signo = thread.signal;
    status.pr_info.si_code = thread.signalCode;
    status.pr_cursig = static_cast<short>(thread.signal);
    status.pr_pid = thread.tid;
    status.pr_ppid = source.process->pr_ppid;
    status.pr_pgrp = source.process->pr_pgrp;
    status.pr_sid = source.process->pr_sid;
    std::memcpy(&status.pr_reg, &thread.regs, sizeof(status.pr_reg));
    status.pr_fpvalid = thread.haveFp ? 1 : 0;
    if (!writeNote(fd, NT_PRSTATUS, &status, sizeof(status), offset))
        return false;
    if (first) {
        if (!writeNote(fd, NT_PRPSINFO, source.process, sizeof(*source.process), offset))
            return false;
        if (source.auxvSize && !writeNote(fd, NT_AUXV, source.auxv, source.auxvSize, offset))
            return false;
        if (source.filesSize && !writeNote(fd, NT_FILE, source.files, source.filesSize, offset))
            return false;
    }
    return !thread.haveFp || writeNote(fd, NT_FPREGSET, &thread.fpregs, sizeof(thread.fpregs), offset);
}

// The mapping's contents at fileOffset; unreadable memory and zero pages stay holes.
bool writeContents(int fd, const ElfCoreSource &source, const ElfCoreMapping &m, std::uint64_t fileOffset)
{
    // The same clipping is used for p_filesz and for the running offset in writeElfCore(); if they
    // differed, contents would land away from where the headers point.
    const std::uint64_t size = m.contentSize < m.end - m.start ? m.contentSize : m.end - m.start;
    for (std::uint64_t done = 0; done < size;) {
        const std::uint64_t left = size - done;
        const std::size_t want = left < source.bufferSize ? static_cast<std::size_t>(left) : source.bufferSize;
        ssize_t got = source.readMemory(source.context, m.start + done, source.buffer, want);
        if (got <= 0) {
            // An unreadable page (a guard, device memory): skip it alone and go on.
            const std::size_t one = want < kPage ? want : static_cast<std::size_t>(kPage);
            got = source.readMemory(source.context, m.start + done, source.buffer, one);
            if (got <= 0) {
                // Moves on without writing, so the range reads back as zeros.
                done += one;
                continue;
            }
        }
        // The read may be short; done advances by what arrived, and the rest is requested in the
        // next round.
        const std::size_t n = static_cast<std::size_t>(got);
        for (std::size_t at = 0; at < n; at += kPage) {
            const std::size_t len = n - at < kPage ? n - at : static_cast<std::size_t>(kPage);
            // A hole reads back as zeros anyway, so leaving such a page out saves disk space and
            // changes nothing for the reader.
            if (!allZero(source.buffer + at, len) &&
                !writeAt(fd, source.buffer + at, len, fileOffset + done + at))
                return false;
        }
        done += n;
    }
    return true;
}

} // namespace

bool writeElfCore(int fd, const ElfCoreSource &source)
{
    // A mapping callback is needed only if there are mappings. The buffer must hold a page; with
    // an empty one the copy loop would never advance.
    if (!source.threadCount || !source.thread || !source.process || !source.readMemory ||
        (source.mappingCount && !source.mapping) || !source.buffer || source.bufferSize < kPage)
        return false;

    // The notes' size, thread by thread as they are written.
    std::uint64_t notesSize = 0;
    for (std::size_t i = 0; i < source.threadCount; ++i) {
        ElfCoreThread thread;
        source.thread(source.context, i, &thread);
        notesSize += noteSize(sizeof(elf_prstatus));
        if (thread.haveFp)
            notesSize += noteSize(sizeof(elf_fpregset_t));
    }
    notesSize += noteSize(sizeof(elf_prpsinfo));
    if (source.auxvSize)
        notesSize += noteSize(source.auxvSize);
    if (source.filesSize)
        notesSize += noteSize(source.filesSize);

    // More headers than e_phnum can count: the count goes into section 0.
    const std::uint64_t phnum = source.mappingCount + 1;
    // One header is the note segment, so 65533 mappings give 65534 headers and still fit, while
    // 65534 mappings give 65535, the reserved marker.
    const bool extended = phnum >= PN_XNUM;
    const std::uint64_t phoff = sizeof(Elf64_Ehdr);
    const std::uint64_t shoff = phoff + phnum * sizeof(Elf64_Phdr);
    const std::uint64_t notesOffset = shoff + (extended ? sizeof(Elf64_Shdr) : 0);
    // With 2 mappings the headers end at 64 + 3 * 56 = 232; 1000 bytes of notes end at 1232, and
    // the contents start at 4096.
    const std::uint64_t dataStart = (notesOffset + notesSize + kPage - 1) / kPage * kPage;

    Elf64_Ehdr ehdr{};
    std::memcpy(ehdr.e_ident, ELFMAG, SELFMAG);
    ehdr.e_ident[EI_CLASS] = ELFCLASS64;
    ehdr.e_ident[EI_DATA] = ELFDATA2LSB;
    ehdr.e_ident[EI_VERSION] = EV_CURRENT;
    ehdr.e_ident[EI_OSABI] = ELFOSABI_NONE;
    ehdr.e_type = ET_CORE;
#if defined(__x86_64__)
    ehdr.e_machine = EM_X86_64;
#elif defined(__aarch64__)
    ehdr.e_machine = EM_AARCH64;
#else
#error "core files are written for x86-64 and AArch64 only"
#endif
    ehdr.e_version = EV_CURRENT;
    ehdr.e_phoff = phoff;
    ehdr.e_ehsize = sizeof(Elf64_Ehdr);
    ehdr.e_phentsize = sizeof(Elf64_Phdr);
    ehdr.e_phnum = extended ? PN_XNUM : static_cast<Elf64_Half>(phnum);
    if (extended) {
        ehdr.e_shoff = shoff;
        ehdr.e_shentsize = sizeof(Elf64_Shdr);
        ehdr.e_shnum = 1;
    }
    if (!writeAt(fd, &ehdr, sizeof(ehdr), 0))
        return false;

    // Has no address or memory size, because notes are not part of the process's memory.
    Elf64_Phdr note{};
    note.p_type = PT_NOTE;
    note.p_offset = notesOffset;
    note.p_filesz = notesSize;
    note.p_align = 4;
    if (!writeAt(fd, &note, sizeof(note), phoff))
        return false;
    std::uint64_t cursor = dataStart;
    for (std::size_t i = 0; i < source.mappingCount; ++i) {
        ElfCoreMapping m;
        source.mapping(source.context, i, &m);
        Elf64_Phdr load{};
        load.p_type = PT_LOAD;
        load.p_flags = m.flags;
        load.p_vaddr = m.start;
        load.p_memsz = m.end - m.start;
        // A mapping may be saved in part or not at all; p_memsz still gives its full extent, so a
        // reader can tell omitted memory from unmapped memory.
        load.p_filesz = m.contentSize < load.p_memsz ? m.contentSize : load.p_memsz;
        load.p_offset = cursor;
        load.p_align = kPage;
        cursor += load.p_filesz;
        // Slot 0 holds the note header, so mapping i goes to slot i + 1.
        if (!writeAt(fd, &load, sizeof(load), phoff + (i + 1) * sizeof(Elf64_Phdr)))
            return false;
    }
    if (extended) {
        Elf64_Shdr shdr{};
        // Readers that find PN_XNUM in e_phnum take the real count from this field.
        shdr.sh_info = static_cast<Elf64_Word>(phnum);
        if (!writeAt(fd, &shdr, sizeof(shdr), shoff))
            return false;
    }

    // writeNote() moves this on by exactly the sizes summed above, so the notes end where p_filesz
    // says.
    std::uint64_t offset = notesOffset;
    for (std::size_t i = 0; i < source.threadCount; ++i) {
        ElfCoreThread thread;
        source.thread(source.context, i, &thread);
        if (!writeThreadNotes(fd, source, thread, i == 0, &offset))
            return false;
    }

    // Follows the same steps as cursor did for the headers, so each mapping's contents land at its
    // p_offset.
    std::uint64_t contents = dataStart;
    for (std::size_t i = 0; i < source.mappingCount; ++i) {
        ElfCoreMapping m;
        source.mapping(source.context, i, &m);
        if (!writeContents(fd, source, m, contents))
            return false;
        contents += m.contentSize < m.end - m.start ? m.contentSize : m.end - m.start;
    }
    // The holes at the end still belong to the file.
    return ::ftruncate(fd, static_cast<off_t>(cursor)) == 0;
}

} // namespace tvc::platform
