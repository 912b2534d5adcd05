/*
 * Gathers what a core file needs from the running process and hands it to writeElfCore.
 * CoreDumpWriter::write first turns /proc/self/smaps into the g_maps table, then fills the thread
 * and process records and reads the auxiliary vector. The ELF writer gets these through an
 * ElfCoreSource, whose callbacks look up threads and mappings and read memory while the file is
 * being written. All of this lives in static buffers, so only one dump may run at a time; the
 * signal handler's g_handling flag sees to that.
 */
#include "CoreDumpWriter.h"

#include "ElfCoreWriter.h"

#include <asm/prctl.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/procfs.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Readable mappings beyond this number are left out of the core instead of overrunning the table.
constexpr int kMaxMappings = 8192;
constexpr uint64_t kPage = 4096;

struct Mapping {
    uint64_t start;
    uint64_t end;
    uint64_t fileOffset;
    uint32_t flags;  // PF_R | PF_W | PF_X
    bool dumpWhole;  // writable or anonymous memory
    bool dumpFirstPage; // start of a mapped file: its ELF header lets gdb match the file
};

// Static, so that the handler needs no heap and little stack.
Mapping g_maps[kMaxMappings];
char g_readBuf[8192];
char g_line[4096];
char g_copyBuf[16 * kPage];
tvc::platform::ElfCoreThread g_thread;
elf_prpsinfo g_psinfo;

// Leaves p on the first character that is not a lowercase hex digit, which the caller then checks
// as the separator. "1a-" gives 1 * 16 + 10 = 26 with p on '-'; no digits give 0 and p does not
// move.
uint64_t parseHex(const char *&p)
{
    uint64_t v = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            v = v * 16 + static_cast<uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = v * 16 + static_cast<uint64_t>(c - 'a' + 10);
        else
            return v;
    }
}

// The kernel's own rule for private file mappings: dump them whole once they hold private
// (copied-on-write) pages, such as relocated data that RELRO made read-only again.
void parseAnonymousLine(const char *line, int count, bool lastTaken)
{
    // Detail lines belong to the mapping line before them. If that mapping was skipped, the last
    // table entry is a different one and must stay as it is.
    if (!lastTaken || count == 0 || std::strncmp(line, "Anonymous:", 10))
        return;
    const char *p = line + 10;
    while (*p == ' ')
        ++p;
    // The size is printed without leading zeros, so the first digit decides: "12 kB" means private
    // pages exist, "0 kB" means none.
    if (*p && *p != '0') {
        g_maps[count - 1].dumpWhole = true;
        g_maps[count - 1].dumpFirstPage = false;
    }
}

// The kernel's rule for memory marked MADV_DONTDUMP ("dd" in smaps' VmFlags): left out, such as
// a sanitizer's shadow memory, terabytes of reserved address space.
void parseVmFlagsLine(const char *line, int &count, bool &lastTaken)
{
    if (!lastTaken || count == 0 || std::strncmp(line, "VmFlags:", 8))
        return;
    const char *p = line + 8;
    while (*p) {
        while (*p == ' ')
            ++p;
        const char *token = p;
        while (*p && *p != ' ')
            ++p;
        if (p - token == 2 && token[0] == 'd' && token[1] == 'd') {
            // Removes the entry its mapping line added. Clearing lastTaken keeps later detail
            // lines of this mapping from changing the entry before it.
            --count;
            lastTaken = false;
            return;
        }
    }
}

// Appends one entry and returns true, or returns false for a mapping to be left out; the caller
// keeps the result as lastTaken. In "1000-3000 r-xp 00002000 08:02 77 /lib/a.so" the range is
// 0x1000 to 0x3000, the end being exclusive, and the offset is 0x2000.
bool parseMapsLine(const char *line, int &count)
{
    // "start-end perms offset dev inode   path"
    const char *p = line;
    Mapping m{};
    m.start = parseHex(p);
    if (*p++ != '-')
        return false;
    m.end = parseHex(p);
    if (*p++ != ' ')
        return false;
    const bool r = p[0] == 'r', w = p[1] == 'w', x = p[2] == 'x';
    // Steps over the four permission letters and the space after them.
    p += 5;
    m.fileOffset = parseHex(p);
    // Skip the device and the inode to the path.
    int fields = 0;
    while (*p && fields < 2) {
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
        ++fields;
    }
    while (*p == ' ')
        ++p;
    const char *path = p;
    if (!r || count >= kMaxMappings)
        return false;
    // Kernel pages that are not process memory, and device memory whose reads may have effects.
    if (!std::strncmp(path, "[vvar]", 6) || !std::strncmp(path, "[vsyscall]", 10) ||
        !std::strncmp(path, "/dev/", 5))
        return false;
    // Names in brackets, such as [heap] and [stack], have no file behind them, just like an empty
    // path.
    const bool anonymous = *path == '\0' || *path == '[';
    m.flags = PF_R | (w ? PF_W : 0) | (x ? PF_X : 0);
    m.dumpWhole = w || anonymous || !std::strncmp(path, "/memfd:", 7);
    // Read-only file pages at another offset get neither flag. They stay in the table without
    // content, since a debugger can take those bytes from the file.
    m.dumpFirstPage = !m.dumpWhole && m.fileOffset == 0;
    g_maps[count++] = m;
    return true;
}

bool isMappingLine(const char *line)
{
    // Addresses start with a digit or a lowercase letter, whereas detail lines such as "Rss:"
    // start with a capital.
    return (*line >= '0' && *line <= '9') || (*line >= 'a' && *line <= 'f');
}

int readMappings()
{
    int fd = ::open("/proc/self/smaps", O_RDONLY | O_CLOEXEC);
    // The plain maps file has no detail lines, so with this fallback the Anonymous and VmFlags
    // rules do not apply.
    if (fd < 0)
        fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int count = 0;
    bool lastTaken = false;
    // Kept outside the read loop because a line can begin in one chunk and end in the next.
    // Characters beyond the line buffer are dropped up to the newline.
    size_t lineLen = 0;
    for (;;) {
        const ssize_t n = ::read(fd, g_readBuf, sizeof(g_readBuf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = g_readBuf[i];
            if (c == '\n') {
                g_line[lineLen] = '\0';
                if (isMappingLine(g_line))
                    lastTaken = parseMapsLine(g_line, count);
                else {
                    parseAnonymousLine(g_line, count, lastTaken);
                    parseVmFlagsLine(g_line, count, lastTaken);
                }
                lineLen = 0;
            } else if (lineLen + 1 < sizeof(g_line)) {
                g_line[lineLen++] = c;
            }
        }
    }
    ::close(fd);
    return count;
}

// The signal context orders its registers differently, so they are copied by name. This must run
// on the faulting thread, because arch_prctl reports the bases of its caller.
void fillRegisters(elf_gregset_t &regs, const ucontext_t *context)
{
    // The order of struct user_regs_struct, which is what NT_PRSTATUS carries.
    user_regs_struct u{};
    const greg_t *g = context->uc_mcontext.gregs;
    u.r15 = g[REG_R15];
    u.r14 = g[REG_R14];
    u.r13 = g[REG_R13];
    u.r12 = g[REG_R12];
    u.rbp = g[REG_RBP];
    u.rbx = g[REG_RBX];
    u.r11 = g[REG_R11];
    u.r10 = g[REG_R10];
    u.r9 = g[REG_R9];
    u.r8 = g[REG_R8];
    u.rax = g[REG_RAX];
    u.rcx = g[REG_RCX];
    u.rdx = g[REG_RDX];
    u.rsi = g[REG_RSI];
    u.rdi = g[REG_RDI];
    // Marks the thread as not being inside a system call, so that a debugger does not try to
    // restart one.
    u.orig_rax = static_cast<unsigned long long>(-1);
    u.rip = g[REG_RIP];
    u.eflags = g[REG_EFL];
    u.rsp = g[REG_RSP];
    // Four 16-bit selectors share this value, lowest first: cs, gs, fs, ss. 0x002b000000000033
    // gives cs 0x33, ss 0x2b and zero for the other two.
    const uint64_t csgsfs = static_cast<uint64_t>(g[REG_CSGSFS]);
    u.cs = csgsfs & 0xffff;
    u.gs = (csgsfs >> 16) & 0xffff;
    u.fs = (csgsfs >> 32) & 0xffff;
    u.ss = (csgsfs >> 48) & 0xffff;
    unsigned long base = 0;
    if (syscall(SYS_arch_prctl, ARCH_GET_FS, &base) == 0)
        u.fs_base = base;
    if (syscall(SYS_arch_prctl, ARCH_GET_GS, &base) == 0)
        u.gs_base = base;
    static_assert(sizeof(u) == sizeof(elf_gregset_t), "register layout");
    std::memcpy(&regs, &u, sizeof(u));
}

size_t readAuxv(char *buf, size_t size)
{
    const int fd = ::open("/proc/self/auxv", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t total = 0;
    while (total < size) {
        const ssize_t n = ::read(fd, buf + total, size - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += static_cast<size_t>(n);
    }
    ::close(fd);
    return total;
}

char g_auxv[4096];

void faultingThread(void *, size_t, tvc::platform::ElfCoreThread *out)
{
    *out = g_thread;
}

// A mapping from 0x1000 to 0x3000 reports 0x2000 content bytes when dumped whole, 0x1000 for its
// first page only, and otherwise 0.
void mappingAt(void *, size_t index, tvc::platform::ElfCoreMapping *out)
{
    const Mapping &m = g_maps[index];
    out->start = m.start;
    out->end = m.end;
    out->flags = m.flags;
    out->contentSize = m.dumpWhole ? m.end - m.start : (m.dumpFirstPage ? kPage : 0);
}

// The process's own memory, read through the kernel: an unmapped or unreadable page reports
// EFAULT instead of faulting inside the handler.
ssize_t readOwnMemory(void *, uint64_t address, void *buffer, size_t size)
{
    iovec local{buffer, size};
    iovec remote{reinterpret_cast<void *>(address), size};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
}

} // namespace

bool CoreDumpWriter::write(int fd, int signo, const siginfo_t *info, const ucontext_t *context)
{
    const int count = readMappings();

    g_thread = tvc::platform::ElfCoreThread();
    g_thread.tid = static_cast<pid_t>(syscall(SYS_gettid));
    g_thread.signal = signo;
    g_thread.signalCode = info ? info->si_code : 0;
    if (context)
        fillRegisters(g_thread.regs, context);
    // Without a context or saved floating-point state the flag stays false, and the blank
    // registers are not presented as real ones.
    g_thread.haveFp = context && context->uc_mcontext.fpregs;
    if (g_thread.haveFp)
        std::memcpy(&g_thread.fpregs, context->uc_mcontext.fpregs, sizeof(g_thread.fpregs));

    elf_prpsinfo &psinfo = g_psinfo;
    psinfo = elf_prpsinfo();
    psinfo.pr_sname = 'R';
    psinfo.pr_pid = getpid();
    psinfo.pr_ppid = getppid();
    psinfo.pr_pgrp = getpgrp();
    psinfo.pr_sid = getsid(0);
    psinfo.pr_uid = getuid();
    psinfo.pr_gid = getgid();
    {
        // The program name and its command line, as the kernel fills them.
        const int cfd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
        if (cfd >= 0) {
            // The last byte is left as the terminator. The arguments are separated by null bytes,
            // which become spaces below; a failed read gives a negative count and skips that loop.
            ssize_t n = ::read(cfd, psinfo.pr_psargs, sizeof(psinfo.pr_psargs) - 1);
            ::close(cfd);
            for (ssize_t i = 0; i < n; ++i)
                if (psinfo.pr_psargs[i] == '\0')
                    psinfo.pr_psargs[i] = ' ';
            // Moves past each slash in the first word, so "/opt/bin/prog --x" yields "prog".
            const char *base = psinfo.pr_psargs;
            for (const char *p = psinfo.pr_psargs; *p && *p != ' '; ++p)
                if (*p == '/')
                    base = p + 1;
            size_t i = 0;
            while (base[i] && base[i] != ' ' && i + 1 < sizeof(psinfo.pr_fname)) {
                psinfo.pr_fname[i] = base[i];
                ++i;
            }
        }
    }

    tvc::platform::ElfCoreSource source;
    source.threadCount = 1;
    source.thread = faultingThread;
    source.mappingCount = static_cast<size_t>(count);
    source.mapping = mappingAt;
    source.readMemory = readOwnMemory;
    source.process = &psinfo;
    source.auxv = g_auxv;
    source.auxvSize = readAuxv(g_auxv, sizeof(g_auxv));
    source.buffer = g_copyBuf;
    source.bufferSize = sizeof(g_copyBuf);
    return tvc::platform::writeElfCore(fd, source);
}
