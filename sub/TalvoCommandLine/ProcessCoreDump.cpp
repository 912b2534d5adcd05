/*
 * Stops all the threads it can seize in another process with ptrace and writes their registers and
 * chosen memory as an ELF core. attach seizes the threads, reads their registers, opens the
 * process's memory and reads its mappings; write then decides how much of each mapping to store
 * and hands everything to writeElfCore through callbacks. detach, also run by the destructor, lets
 * the threads go on. ptrace ties a stopped thread to the thread that seized it, so attach, write
 * and detach belong on one calling thread.
 */
#include "ProcessCoreDump.h"

#include "ElfCoreWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/procfs.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Thread {
    pid_t tid = 0;
    int pendingSignal = 0; // held by a signal-delivery stop; handed back when the thread resumes
    elf_gregset_t regs{};
    elf_fpregset_t fpregs{};
    // False when the floating-point registers could not be read; the core writer is told so along
    // with the registers.
    bool haveFp = false;
};

struct Mapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t offset = 0;
    // The four characters of the maps line, such as "r-xp": read, write, execute, then private or
    // shared. readMaps drops shorter ones, so indexes 0 to 3 can be used unchecked.
    std::string perms;
    std::string path;
    std::uint64_t dumpSize = 0; // bytes of contents in the core, from start
};

bool startsWith(const std::string &text, const char *prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool endsWith(const std::string &text, const char *suffix)
{
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

std::string readWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<pid_t> listThreads(pid_t pid)
{
    std::vector<pid_t> tids;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = opendir(dir.c_str());
    if (!d)
        return tids;
    while (dirent *entry = readdir(d)) {
        char *end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        // Only names that are numbers to the last character count, which leaves out "." and "..".
        if (end != entry->d_name && *end == '\0' && tid > 0)
            tids.push_back(static_cast<pid_t>(tid));
    }
    closedir(d);
    return tids;
}

// Waits for the stop that PTRACE_INTERRUPT asked for; false when the thread ended instead.
bool waitForStop(Thread &thread)
{
    for (;;) {
        int status = 0;
        // __WALL is needed to wait for threads other than the main one, which are clone children.
        const pid_t r = waitpid(thread.tid, &status, __WALL);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || WIFEXITED(status) || WIFSIGNALED(status))
            return false;
        if (WIFSTOPPED(status)) {
            // Event 0 is a signal-delivery stop: the signal would be lost unless handed back.
            if ((status >> 16) == 0)
                thread.pendingSignal = WSTOPSIG(status);
            return true;
        }
    }
}

// Seizes and stops one thread. errno tells why it failed.
bool seizeThread(Thread &thread)
{
    // PTRACE_SEIZE attaches without stopping the thread, so the interrupt that follows is what
    // brings it to a halt.
    if (ptrace(PTRACE_SEIZE, thread.tid, nullptr, nullptr) != 0)
        return false;
    if (ptrace(PTRACE_INTERRUPT, thread.tid, nullptr, nullptr) != 0 || !waitForStop(thread)) {
        // Saved because the detach may overwrite errno, and attach retries only on EPERM.
        const int error = errno;
        ptrace(PTRACE_DETACH, thread.tid, nullptr, nullptr);
        errno = error ? error : ESRCH;
        return false;
    }
    return true;
}

} // namespace

struct ProcessCoreDump::Private {
    pid_t pid = 0;
    std::vector<Thread> threads; // the main thread first
    std::vector<Mapping> mappings;
    int memFd = -1;
    long pageSize = sysconf(_SC_PAGESIZE);

    bool readMaps();
    std::map<std::uint64_t, std::uint64_t> anonymousKb(std::set<std::uint64_t> *dontDump) const;
    std::uint64_t contentSize(const Mapping &m, std::uint64_t anonKb) const;
    // The process's description and its NT_AUXV and NT_FILE notes.
    void describe(elf_prpsinfo *info, std::string *auxv, std::vector<char> *files) const;
};

ProcessCoreDump::ProcessCoreDump(pid_t pid) : d(std::make_unique<Private>())
{
    d->pid = pid;
}

ProcessCoreDump::~ProcessCoreDump()
{
    detach();
}

bool ProcessCoreDump::attach()
{
    // A process cannot trace itself, and 0 or less names no single process.
    if (d->pid <= 0 || d->pid == getpid())
        return false;
    Thread main;
    main.tid = d->pid;
    // A parent that lets us trace it (PR_SET_PTRACER) may do so only once it knows our pid, so a
    // refusal right at the start is retried for a moment.
    for (int attempt = 0;; ++attempt) {
        if (seizeThread(main))
            break;
        // Only EPERM is retried: 50 waits of 20 ms give the other process about one second to
        // grant permission. Any other error ends the attempt at once.
        if (errno != EPERM || attempt >= 50)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    d->threads.push_back(main);

    // Threads may start while others are being stopped: list again until nothing new appears.
    std::set<pid_t> seen{d->pid};
    for (int pass = 0; pass < 100; ++pass) {
        bool found = false;
        for (pid_t tid : listThreads(d->pid)) {
            // A thread id goes into the set before it is seized, so one that ended or refused is
            // not tried again and cannot keep the loop running.
            if (!seen.insert(tid).second)
                continue;
            found = true;
            Thread thread;
            thread.tid = tid;
            if (seizeThread(thread))
                d->threads.push_back(thread);
        }
        // With threads 10 and 11, pass 0 seizes 11 and pass 1 finds nothing new and ends the
        // search. The limit of 100 passes bounds it for a process that keeps starting threads.
        if (!found)
            break;
    }

    for (Thread &thread : d->threads) {
        // The registers can be read only while the thread is stopped. If that fails they are
        // zeroed, and the thread still appears in the core.
        iovec regs{&thread.regs, sizeof(thread.regs)};
        if (ptrace(PTRACE_GETREGSET, thread.tid, reinterpret_cast<void *>(NT_PRSTATUS), &regs) != 0)
            std::memset(&thread.regs, 0, sizeof(thread.regs));
        iovec fp{&thread.fpregs, sizeof(thread.fpregs)};
        thread.haveFp = ptrace(PTRACE_GETREGSET, thread.tid, reinterpret_cast<void *>(NT_PRFPREG), &fp) == 0;
    }

    const std::string mem = "/proc/" + std::to_string(d->pid) + "/mem";
    d->memFd = open(mem.c_str(), O_RDONLY | O_CLOEXEC);
    // By now the threads are stopped, so a failure has to go through detach or they would stay
    // halted.
    if (d->memFd < 0 || !d->readMaps()) {
        detach();
        return false;
    }
    return true;
}

void ProcessCoreDump::detach()
{
    // The last argument delivers the signal that the stop held back; 0 resumes the thread without
    // one.
    for (const Thread &thread : d->threads)
        ptrace(PTRACE_DETACH, thread.tid, nullptr, reinterpret_cast<void *>(static_cast<long>(thread.pendingSignal)));
    // Emptying the list and resetting memFd makes a second call harmless, as when the destructor
    // follows an explicit detach. It also makes write refuse from here on.
    d->threads.clear();
    if (d->memFd >= 0) {
        close(d->memFd);
        d->memFd = -1;
    }
}

bool ProcessCoreDump::Private::readMaps()
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        Mapping m;
        char perms[8] = {};
        unsigned long long start = 0, end = 0, offset = 0;
        int pathAt = 0;
        // Only the start, end, permissions and offset count towards the 4; the skipped device and
        // inode fields and %n do not. %n records where the path begins, and the rest of the line
        // is taken from there because paths may contain spaces.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s %n", &start, &end, perms, &offset, &pathAt) < 4)
            continue;
        m.start = start;
        m.end = end;
        m.offset = offset;
        m.perms = perms;
        if (pathAt > 0 && static_cast<std::size_t>(pathAt) <= line.size())
            m.path = line.substr(static_cast<std::size_t>(pathAt));
        if (m.perms.size() >= 4 && m.end > m.start)
            mappings.push_back(m);
    }
    return !mappings.empty();
}

// "Anonymous" of smaps: pages of a private file mapping that the process has changed. The starts
// of mappings marked MADV_DONTDUMP ("dd" in VmFlags) go to dontDump: the kernel leaves them out of
// a core file (a sanitizer's shadow memory, terabytes of reserved address space).
std::map<std::uint64_t, std::uint64_t> ProcessCoreDump::Private::anonymousKb(std::set<std::uint64_t> *dontDump) const
{
    std::map<std::uint64_t, std::uint64_t> result;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    std::uint64_t current = 0;
    while (std::getline(in, line)) {
        unsigned long long start = 0, end = 0, kb = 0;
        // A header line sets the mapping to which the following lines belong. "Anonymous:" also
        // starts with a hexadecimal letter, but no dash follows it, so the scan gives 1 and the
        // next test gets it. The space added to the VmFlags line lets " dd " match as the last
        // flag too.
        if (std::sscanf(line.c_str(), "%llx-%llx ", &start, &end) == 2)
            current = start;
        else if (std::sscanf(line.c_str(), "Anonymous: %llu kB", &kb) == 1)
            result[current] = kb;
        else if (startsWith(line, "VmFlags:") && (line + " ").find(" dd ") != std::string::npos)
            dontDump->insert(current);
    }
    return result;
}

std::uint64_t ProcessCoreDump::Private::contentSize(const Mapping &m, std::uint64_t anonKb) const
{
    const std::uint64_t size = m.end - m.start;
    // These are kernel-provided pages, which are listed in the core without contents, like
    // mappings that cannot be read.
    if (m.perms[0] != 'r' || startsWith(m.path, "[vvar") || m.path == "[vsyscall]")
        return 0;
    const bool fileBacked = !m.path.empty() && m.path[0] == '/';
    if (!fileBacked)
        return size; // heap, stacks, the vDSO, anonymous memory
    const bool deleted = endsWith(m.path, " (deleted)");
    // Shared file contents can be read from the file later, so they are left out unless the file
    // is deleted or is shared memory that goes away with its users. This test comes before the
    // /dev/ one, which would otherwise drop /dev/shm/.
    if (m.perms[3] == 's')
        return deleted || startsWith(m.path, "/SYSV") || startsWith(m.path, "/dev/shm/") ? size : 0;
    // Device memory may refuse reads or change under them.
    if (startsWith(m.path, "/dev/") && !startsWith(m.path, "/dev/zero"))
        return 0;
    // One changed page is enough to keep the whole mapping: a read-only library section with 8 kB
    // anonymous is stored at full size, since the file no longer matches it.
    if (m.perms[1] == 'w' || anonKb > 0 || deleted)
        return size;
    // The first page of a mapped ELF file lets a debugger match the file it loads.
    char magic[SELFMAG] = {};
    // Only a mapping at file offset 0 can hold the ELF header. One of 0x28000 bytes is then cut to
    // a single page, 4096 bytes where that is the page size.
    if (m.offset == 0 && pread(memFd, magic, SELFMAG, static_cast<off_t>(m.start)) == SELFMAG &&
        std::memcmp(magic, ELFMAG, SELFMAG) == 0)
        return std::min<std::uint64_t>(size, static_cast<std::uint64_t>(pageSize));
    return 0; // read-only file contents: the debugger reads them from the file
}

void ProcessCoreDump::Private::describe(elf_prpsinfo *info, std::string *auxv, std::vector<char> *files) const
{
    const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    char state = 'S';
    int ppid = 0, pgrp = 0, sid = 0;
    // The program name stands in parentheses and may itself contain spaces and ")", so the fields
    // are read after the last one: "12 (a) b) S 1 12 12" gives state S and parent 1.
    const std::size_t close = stat.rfind(')');
    if (close != std::string::npos)
        std::sscanf(stat.c_str() + close + 1, " %c %d %d %d", &state, &ppid, &pgrp, &sid);

    *info = elf_prpsinfo();
    info->pr_sname = state;
    info->pr_pid = pid;
    info->pr_ppid = ppid;
    info->pr_pgrp = pgrp;
    info->pr_sid = sid;
    struct stat procStat {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &procStat) == 0) {
        info->pr_uid = procStat.st_uid;
        info->pr_gid = procStat.st_gid;
    }
    std::string comm = readWholeFile("/proc/" + std::to_string(pid) + "/comm");
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    // The structure was zeroed above and the copy stops one byte short, so the name stays
    // terminated; the arguments below rely on the same.
    std::strncpy(info->pr_fname, comm.c_str(), sizeof(info->pr_fname) - 1);
    std::string args = readWholeFile("/proc/" + std::to_string(pid) + "/cmdline");
    // Arguments are separated by NUL bytes. Those at the end go first, so that replacing the
    // others with spaces leaves no trailing blanks.
    while (!args.empty() && args.back() == '\0')
        args.pop_back();
    std::replace(args.begin(), args.end(), '\0', ' ');
    std::strncpy(info->pr_psargs, args.c_str(), sizeof(info->pr_psargs) - 1);

    *auxv = readWholeFile("/proc/" + std::to_string(pid) + "/auxv");

    // NT_FILE: count, page size, (start, end, page offset) per file mapping, then the names.
    std::vector<std::uint64_t> table{0, static_cast<std::uint64_t>(pageSize)};
    std::string names;
    for (const Mapping &m : mappings) {
        if (m.path.empty() || m.path[0] != '/')
            continue;
        table.push_back(m.start);
        table.push_back(m.end);
        table.push_back(m.offset / static_cast<std::uint64_t>(pageSize));
        names += m.path;
        names += '\0';
        ++table[0];
    }
    files->assign(reinterpret_cast<const char *>(table.data()), reinterpret_cast<const char *>(table.data() + table.size()));
    files->insert(files->end(), names.begin(), names.end());
}

bool ProcessCoreDump::write(int fd)
{
    // Needs a successful attach that has not been undone by detach.
    if (d->threads.empty() || d->memFd < 0)
        return false;
    std::set<std::uint64_t> dontDump;
    const auto anon = d->anonymousKb(&dontDump);
    for (Mapping &m : d->mappings) {
        const auto found = anon.find(m.start);
        // The "don't dump" mark wins over every other rule. A mapping without an "Anonymous" line
        // counts as unchanged.
        m.dumpSize = dontDump.count(m.start) ? 0 : d->contentSize(m, found == anon.end() ? 0 : found->second);
    }
    elf_prpsinfo info;
    std::string auxv;
    std::vector<char> files;
    d->describe(&info, &auxv, &files);
    std::vector<char> buffer(1 << 20);

    // The source only points at info, auxv, files and buffer, so these locals must live until
    // writeElfCore returns. The callbacks capture nothing and reach the threads, mappings and
    // memory through context.
    tvc::platform::ElfCoreSource source;
    source.context = d.get();
    source.threadCount = d->threads.size();
    source.thread = [](void *context, std::size_t index, tvc::platform::ElfCoreThread *out) {
        const Thread &thread = static_cast<Private *>(context)->threads[index];
        *out = tvc::platform::ElfCoreThread();
        out->tid = thread.tid;
        out->signal = thread.pendingSignal;
        std::memcpy(&out->regs, &thread.regs, sizeof(out->regs));
        out->haveFp = thread.haveFp;
        std::memcpy(&out->fpregs, &thread.fpregs, sizeof(out->fpregs));
    };
    source.mappingCount = d->mappings.size();
    source.mapping = [](void *context, std::size_t index, tvc::platform::ElfCoreMapping *out) {
        const Mapping &m = static_cast<Private *>(context)->mappings[index];
        out->start = m.start;
        out->end = m.end;
        // Translates the permission letters into ELF segment flags: "r-xp" becomes PF_R | PF_X.
        out->flags = (m.perms[0] == 'r' ? PF_R : 0) | (m.perms[1] == 'w' ? PF_W : 0) | (m.perms[2] == 'x' ? PF_X : 0);
        out->contentSize = m.dumpSize;
    };
    source.readMemory = [](void *context, std::uint64_t address, void *to, std::size_t size) -> ssize_t {
        // In the process's mem file the offset is the address itself. pread takes it with each
        // call, so reads do not depend on a shared file position.
        return pread(static_cast<Private *>(context)->memFd, to, size, static_cast<off_t>(address));
    };
    source.process = &info;
    source.auxv = auxv.data();
    source.auxvSize = auxv.size();
    source.files = files.data();
    source.filesSize = files.size();
    source.buffer = buffer.data();
    source.bufferSize = buffer.size();
    return tvc::platform::writeElfCore(fd, source);
}
