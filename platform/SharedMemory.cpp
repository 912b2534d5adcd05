/*
 * Maps a named POSIX shared-memory object and ties the life of its name to the locks of its
 * holders. Creating and opening both end in attach, which opens the object, takes a shared flock,
 * checks owner and mode, makes sure of the size and maps it. The destructor tries for an exclusive
 * lock instead; getting it means no other holder is left, so the name can go. A name may vanish or
 * be remade between two calls, so sameObject compares a descriptor with what the path names now.
 */
#include "SharedMemory.h"

#include "UserRuntime.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tvc::platform {

namespace {

// The hash becomes part of the object name, so processes must compute the same value to meet.
// Reading the bytes as unsigned char keeps it independent of the signedness of char.
std::uint32_t fnv1a(const std::string &text)
{
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// "/tvc-<uid>-<runtime folder hash>-<name>", the name with '/' and '%' escaped; a name too long
// for the system is replaced by its hash.
std::string objectName(const std::string &name)
{
    const QString runtime = userRuntimeDir();
    if (runtime.isEmpty())
        return {};
    char head[64];
    std::snprintf(head, sizeof head, "/tvc-%u-%08x-", static_cast<unsigned>(::geteuid()),
                  fnv1a(QFile::encodeName(runtime).toStdString()));
    std::string escaped;
    // Escaping '%' as well keeps different names apart: "a/b" becomes "a%2Fb", while a literal
    // "a%2Fb" becomes "a%252Fb".
    for (const char c : name) {
        if (c == '/')
            escaped += "%2F";
        else if (c == '%')
            escaped += "%25";
        else if (c == '\0')
            escaped += "%00";
        else
            escaped += c;
    }
    // With uid 1000 the head has 19 characters, so 231 escaped characters still fit and 232 do
    // not. A longer name keeps its first 200 and gains '#' and the hash of the whole unescaped
    // name, which tells names with the same start apart.
    if (std::string(head).size() + escaped.size() > 250) {
        char hashed[16];
        std::snprintf(hashed, sizeof hashed, "#%08x", fnv1a(name));
        escaped = escaped.substr(0, 200) + hashed;
    }
    return head + escaped;
}

// An unlinked object lives on behind its descriptors, so fd can outlast the name. Equal inode and
// device numbers show that the path still leads to it; a path that cannot be opened counts as a
// different object.
bool sameObject(int fd, const std::string &path)
{
    const int again = ::shm_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (again < 0)
        return false;
    struct stat a {}, b {};
    const bool same = ::fstat(fd, &a) == 0 && ::fstat(again, &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
    ::close(again);
    return same;
}

void closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

} // namespace

struct SharedMemory::Impl {
    std::string name;
    std::string path;
    // Carries the flock, so it stays open as long as the block is mapped.
    int fd = -1;
    void *data = nullptr;
    std::size_t size = 0;
};

SharedMemory::SharedMemory() : d(new Impl) {}

// While another holder remains, the non-blocking lock fails and the name stays. Once obtained, the
// exclusive lock lasts until close, so a process that has just opened this object waits in attach
// and then finds the name gone.
SharedMemory::~SharedMemory()
{
    if (d->data)
        ::munmap(d->data, d->size);
    if (d->fd < 0)
        return;
    // The last holder removes the name, unless a newer object has taken it meanwhile.
    if (::flock(d->fd, LOCK_EX | LOCK_NB) == 0 && sameObject(d->fd, d->path))
        ::shm_unlink(d->path.c_str());
    ::close(d->fd);
}

std::unique_ptr<SharedMemory> SharedMemory::createOrOpen(const std::string &name, std::size_t size, bool *created,
                                                         int timeoutMs)
{
    return attach(name, size, true, created, timeoutMs);
}

std::unique_ptr<SharedMemory> SharedMemory::open(const std::string &name, int timeoutMs)
{
    return attach(name, 0, false, nullptr, timeoutMs);
}

// Takes no lock and keeps nothing open, so the answer can be out of date on return.
bool SharedMemory::exists(const std::string &name)
{
    const std::string path = objectName(name);
    if (path.empty())
        return false;
    const int fd = ::shm_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::unique_ptr<SharedMemory> SharedMemory::attach(const std::string &name, std::size_t size, bool create,
                                                   bool *created, int timeoutMs)
{
    if (created)
        *created = false;
    const std::string path = objectName(name);
    // Size 0 is refused for creation because a length of 0 marks an object that its creator has
    // not sized yet.
    if (path.empty() || (create && size == 0)) {
        errno = EINVAL;
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    for (;;) {
        // Taken at the start of a round, so even a timeout of 0 gets one full try.
        const bool late = std::chrono::steady_clock::now() >= deadline;
        bool made = false;
        int fd = -1;
        if (create) {
            // O_EXCL lets one process become the maker; the others get EEXIST and go on to open.
            fd = ::shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0)
                made = true;
            else if (errno != EEXIST)
                return nullptr;
        }
        if (fd < 0) {
            fd = ::shm_open(path.c_str(), O_RDWR | O_CLOEXEC, 0);
            if (fd < 0) {
                // Removed between our two calls: a creator tries again.
                if (errno == ENOENT && create && !late) {
                    pause();
                    continue;
                }
                return nullptr;
            }
        }
        // Waits while a last holder is removing the object.
        ::flock(fd, LOCK_SH);
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            closeKeepingErrno(fd);
            return nullptr;
        }
        // Judged on the descriptor rather than the path, so the object checked is the one that
        // gets mapped.
        if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
            ::close(fd);
            errno = EACCES;
            return nullptr;
        }
        if (made) {
            // The umask may have removed owner bits at creation, which fchmod restores. ftruncate
            // gives the zero-filled length and thereby tells waiting openers that the object is
            // ready.
            if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
                const int saved = errno;
                ::shm_unlink(path.c_str());
                ::close(fd);
                errno = saved;
                return nullptr;
            }
            st.st_size = static_cast<off_t>(size);
        } else {
            // The lock may have been granted just after the last holder unlinked the object. A
            // creator then starts over, while a plain open reports ENOENT at once.
            if (!sameObject(fd, path)) {
                ::close(fd);
                if (!create || late) {
                    errno = ENOENT;
                    return nullptr;
                }
                pause();
                continue;
            }
            // The creator sizes the object right after making it.
            while (st.st_size == 0 && std::chrono::steady_clock::now() < deadline) {
                pause();
                ::fstat(fd, &st);
            }
            // A request for 4096 bytes on a 1024-byte block fails with EINVAL; open passes 0 and
            // so takes whatever length it finds.
            if (st.st_size == 0 || static_cast<std::size_t>(st.st_size) < size) {
                ::close(fd);
                errno = st.st_size == 0 ? ETIMEDOUT : EINVAL;
                return nullptr;
            }
        }
        const std::size_t length = static_cast<std::size_t>(st.st_size);
        void *data = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            const int saved = errno;
            if (made)
                ::shm_unlink(path.c_str());
            ::close(fd);
            errno = saved;
            return nullptr;
        }
        // From here the new object owns descriptor, lock and mapping, and its destructor releases
        // them.
        std::unique_ptr<SharedMemory> memory(new SharedMemory);
        memory->d->name = name;
        memory->d->path = path;
        memory->d->fd = fd;
        memory->d->data = data;
        memory->d->size = length;
        if (created)
            *created = made;
        return memory;
    }
}

void *SharedMemory::data() const
{
    return d->data;
}

std::size_t SharedMemory::size() const
{
    return d->size;
}

const std::string &SharedMemory::name() const
{
    return d->name;
}

} // namespace tvc::platform
