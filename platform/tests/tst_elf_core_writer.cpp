// The core writer against a made-up process: what lands where in the file, and what it refuses.

#include "TestEnvironment.h"

#include "ElfCoreWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <vector>

using tvc::platform::ElfCoreMapping;
using tvc::platform::ElfCoreSource;
using tvc::platform::ElfCoreThread;

namespace {

// Page size of the made-up address space, and the alignment expected of the contents in the file.
constexpr std::uint64_t kPage = 4096;

// Memory of three pages at 0x10000: a pattern, zeros, a pattern; the page at 0x20000 cannot be read.
struct FakeProcess {
    // Each entry gives start, end, access flags and the number of bytes whose contents go into the
    // file.
    std::vector<ElfCoreMapping> mappings;
    std::vector<ElfCoreThread> threads;
    // Backs the first mapping only. The middle page is never filled and keeps the zeros of its
    // construction.
    std::vector<char> memory = std::vector<char>(3 * kPage);
    elf_prpsinfo info{};
    // Work space lent to the writer. Two pages are less than the three-page first mapping, which
    // therefore does not fit in at once.
    std::vector<char> buffer = std::vector<char>(2 * kPage);

    FakeProcess()
    {
        // The letters repeat every 26 bytes and 4096 is no multiple of 26, so contents shifted by
        // a page do not match. Upper case tells the third page from the first.
        for (std::uint64_t i = 0; i < kPage; ++i) {
            memory[i] = static_cast<char>('a' + i % 26);
            memory[2 * kPage + i] = static_cast<char>('A' + i % 26);
        }
        mappings.push_back({0x10000, 0x10000 + 3 * kPage, PF_R | PF_W, 3 * kPage});
        mappings.push_back({0x20000, 0x20000 + 2 * kPage, PF_R, 2 * kPage}); // first page unreadable
        mappings.push_back({0x30000, 0x30000 + 8 * kPage, PF_R | PF_X, 0});   // headers only
        ElfCoreThread first;
        first.tid = 101;
        first.signal = SIGSEGV;
        first.regs[0] = 0x1234;
        first.haveFp = true;
        threads.push_back(first);
        // Has neither signal nor floating-point registers, so no NT_FPREGSET note is expected for
        // it.
        ElfCoreThread second;
        second.tid = 102;
        threads.push_back(second);
        // Differs from both thread ids, so a process id written in place of a thread id shows up.
        info.pr_pid = 100;
        info.pr_ppid = 7;
        std::strcpy(info.pr_fname, "fake");
    }

    // The result points into this object and its buffer, so the object must outlive it and stay in
    // place. The counts are taken now: change threads or mappings before calling this.
    ElfCoreSource source()
    {
        ElfCoreSource s;
        s.context = this;
        s.threadCount = threads.size();
        // The callbacks capture nothing; they reach the process through the context pointer.
        s.thread = [](void *c, std::size_t i, ElfCoreThread *out) { *out = static_cast<FakeProcess *>(c)->threads[i]; };
        s.mappingCount = mappings.size();
        s.mapping = [](void *c, std::size_t i, ElfCoreMapping *out) { *out = static_cast<FakeProcess *>(c)->mappings[i]; };
        s.readMemory = [](void *c, std::uint64_t address, void *to, std::size_t size) -> ssize_t {
            auto *p = static_cast<FakeProcess *>(c);
            if (address >= 0x10000 && address < 0x10000 + p->memory.size()) {
                // A read may return less than was asked for: 8192 bytes at 0x12000 give 4096, as
                // the memory ends at 0x13000.
                const std::size_t n = std::min<std::size_t>(size, 0x10000 + p->memory.size() - address);
                std::memcpy(to, p->memory.data() + (address - 0x10000), n);
                return static_cast<ssize_t>(n);
            }
            if (address >= 0x20000 + kPage && address < 0x20000 + 2 * kPage) {
                std::memset(to, 'z', size);
                return static_cast<ssize_t>(std::min<std::size_t>(size, 0x20000 + 2 * kPage - address));
            }
            // Reached for the page at 0x20000, whose failure must not end the dump.
            return -1;
        };
        s.process = &info;
        // Static, because the returned source keeps a pointer to it after this function has ended.
        static const char auxv[16] = {6, 0, 0, 0, 0, 0, 0, 0, 0, 16};
        s.auxv = auxv;
        s.auxvSize = sizeof(auxv);
        s.buffer = buffer.data();
        s.bufferSize = buffer.size();
        return s;
    }
};

// Writes the core to a temporary file and returns its bytes. The whole file is read before the
// folder is removed on return; whether the writer succeeded is told only by *ok.
QByteArray writeCore(const ElfCoreSource &source, bool *ok)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("core")));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    *ok = tvc::platform::writeElfCore(fd, source);
    ::close(fd);
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Copies the value out, since an offset in the byte array need not be aligned for T. Past the end
// it gives a zeroed T, so a truncated core fails a comparison instead of being read out of bounds.
template<typename T> T at(const QByteArray &core, std::uint64_t offset)
{
    T value{};
    if (offset + sizeof(T) <= static_cast<std::uint64_t>(core.size()))
        std::memcpy(&value, core.constData() + offset, sizeof(T));
    return value;
}

} // namespace

class TestElfCoreWriter : public QObject {
    Q_OBJECT

private slots:
    void headersNotesAndContents()
    {
        FakeProcess process;
        bool ok = false;
        const QByteArray core = writeCore(process.source(), &ok);
        QVERIFY(ok);

        const auto eh = at<Elf64_Ehdr>(core, 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(eh.e_ident), SELFMAG), QByteArray(ELFMAG));
        QCOMPARE(eh.e_type, Elf64_Half(ET_CORE));
        // One header for the notes and one for each of the three mappings.
        QCOMPARE(eh.e_phnum, Elf64_Half(4));

        // Notes: the first thread with the process's own notes, then the second thread.
        const auto note = at<Elf64_Phdr>(core, eh.e_phoff);
        QCOMPARE(note.p_type, Elf64_Word(PT_NOTE));
        std::vector<std::uint32_t> types;
        std::vector<pid_t> tids;
        // Walks the notes by their own sizes; each step moves on by at least the header and the
        // name.
        for (std::uint64_t p = note.p_offset; p < note.p_offset + note.p_filesz;) {
            const auto nh = at<Elf64_Nhdr>(core, p);
            QCOMPARE(QByteArray(core.constData() + p + sizeof(nh)), QByteArray("CORE"));
            // The name "CORE" with its final zero takes 5 bytes, padded to 8.
            const std::uint64_t desc = p + sizeof(nh) + 8;
            types.push_back(nh.n_type);
            if (nh.n_type == NT_PRSTATUS) {
                const auto status = at<elf_prstatus>(core, desc);
                tids.push_back(status.pr_pid);
                QCOMPARE(status.pr_ppid, 7);
            }
            // The next note starts at a multiple of 4. The 16 bytes of auxv need no padding, so
            // that note takes 12 + 8 + 16 = 36 bytes.
            p = desc + ((nh.n_descsz + 3) & ~3u);
        }
        QCOMPARE(types, (std::vector<std::uint32_t>{NT_PRSTATUS, NT_PRPSINFO, NT_AUXV, NT_FPREGSET, NT_PRSTATUS}));
        QCOMPARE(tids, (std::vector<pid_t>{101, 102}));

        // Contents follow the notes from a page boundary, each mapping right after the last.
        std::vector<Elf64_Phdr> loads;
        // Entry 0 is the note header checked above.
        for (int i = 1; i < eh.e_phnum; ++i)
            loads.push_back(at<Elf64_Phdr>(core, eh.e_phoff + i * sizeof(Elf64_Phdr)));
        QCOMPARE(loads[0].p_offset % kPage, std::uint64_t(0));
        QVERIFY(loads[0].p_offset >= note.p_offset + note.p_filesz);
        QCOMPARE(loads[0].p_filesz, 3 * kPage);
        QCOMPARE(loads[1].p_offset, loads[0].p_offset + 3 * kPage);
        QCOMPARE(loads[2].p_filesz, std::uint64_t(0));
        QCOMPARE(loads[2].p_memsz, 8 * kPage);
        QCOMPARE(loads[2].p_flags, Elf64_Word(PF_R | PF_X));
        // The third mapping adds no bytes, so the file ends with the two pages of the second.
        QCOMPARE(static_cast<std::uint64_t>(core.size()), loads[1].p_offset + 2 * kPage);

        QCOMPARE(core.mid(static_cast<int>(loads[0].p_offset), static_cast<int>(3 * kPage)),
                 QByteArray(process.memory.data(), static_cast<int>(process.memory.size())));
        // The unreadable page reads as zeros; the next is there.
        QCOMPARE(core.mid(static_cast<int>(loads[1].p_offset), kPage), QByteArray(kPage, '\0'));
        QCOMPARE(core.mid(static_cast<int>(loads[1].p_offset + kPage), kPage), QByteArray(kPage, 'z'));
    }

    void moreMappingsThanTheHeaderCounts()
    {
        FakeProcess process;
        // PN_XNUM is 65535, the largest value the 16-bit e_phnum can hold. The mappings have no
        // contents, which keeps the file down to headers and notes.
        process.mappings.assign(PN_XNUM + 10, ElfCoreMapping{0x40000, 0x40000 + kPage, PF_R, 0});
        bool ok = false;
        const QByteArray core = writeCore(process.source(), &ok);
        QVERIFY(ok);
        const auto eh = at<Elf64_Ehdr>(core, 0);
        QCOMPARE(eh.e_phnum, Elf64_Half(PN_XNUM));
        QCOMPARE(eh.e_shnum, Elf64_Half(1));
        // The true count moves to the first section header: PN_XNUM + 10 mappings and one note
        // header.
        QCOMPARE(at<Elf64_Shdr>(core, eh.e_shoff).sh_info, Elf64_Word(PN_XNUM + 11));
        // The last mapping's header; index 0 belongs to the notes.
        QCOMPARE(at<Elf64_Phdr>(core, eh.e_phoff + (PN_XNUM + 10) * sizeof(Elf64_Phdr)).p_type, Elf64_Word(PT_LOAD));
    }

    void refusals()
    {
        FakeProcess process;
        // Each call of source() returns a separate struct, so spoiling one field leaves the other
        // cases as they were.
        ElfCoreSource noThreads = process.source();
        noThreads.threadCount = 0;
        ElfCoreSource smallBuffer = process.source();
        smallBuffer.bufferSize = 100;
        bool ok = true;
        writeCore(noThreads, &ok);
        QVERIFY(!ok);
        writeCore(smallBuffer, &ok);
        QVERIFY(!ok);
        // A file that cannot be written.
        QCOMPARE(tvc::platform::writeElfCore(-1, process.source()), false);
    }
};

TVC_TEST_GUILESS_MAIN(TestElfCoreWriter)
#include "tst_elf_core_writer.moc"
