#include "NamedEvent.h"

#include "UserRuntime.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tvc::platform {

namespace {

QString safeName(const QString &name)
{
    QString out;
    for (const QChar c : name)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == '.' || c == '_' || c == '-' ? c : QChar('_');
    return out;
}

struct EventPaths {
    QByteArray lock;
    QByteArray socket;
    // Sockets of waiting handles that did not create the event: <socket>.w<pid>-<n>.
    QByteArray waiterPrefix;
};

bool eventPaths(const QString &name, EventPaths *paths)
{
    if (name.isEmpty())
        return false;
    const QString dir = userRuntimeDir();
    if (dir.isEmpty())
        return false;
    const QString base = dir + '/' + safeName(name);
    paths->lock = QFile::encodeName(base + QStringLiteral(".event-lock"));
    paths->socket = QFile::encodeName(base + QStringLiteral(".event"));
    paths->waiterPrefix = paths->socket + ".w";
    return paths->socket.size() < static_cast<int>(sizeof(sockaddr_un::sun_path));
}

sockaddr_un socketAddress(const QByteArray &path)
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return addr;
}

bool lockHeld(const QByteArray &lockPath)
{
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // also drops the shared lock when it was granted
    return held;
}

// exists() and open() probe with a shared lock for an instant; such a probe must not make a
// creator believe the event exists. An owner holds its lock for good, so a short retry tells them apart.
bool lockExclusive(int fd)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Sends one "set" datagram to every waiting handle's socket; a socket nobody reads any more is a
// leftover of a process that died, and is removed. True when at least one waiter was reached.
bool setWaiters(const EventPaths &paths)
{
    const int slash = paths.waiterPrefix.lastIndexOf('/');
    const QByteArray dir = paths.waiterPrefix.left(slash);
    const QByteArray prefix = paths.waiterPrefix.mid(slash + 1);
    DIR *listing = ::opendir(dir.constData());
    if (!listing)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool reached = false;
    while (const dirent *entry = ::readdir(listing)) {
        if (fd < 0 || std::strncmp(entry->d_name, prefix.constData(), static_cast<size_t>(prefix.size())) != 0)
            continue;
        const QByteArray path = dir + '/' + entry->d_name;
        if (path.size() >= static_cast<int>(sizeof(sockaddr_un::sun_path)))
            continue;
        const sockaddr_un addr = socketAddress(path);
        const char byte = 1;
        if (::sendto(fd, &byte, 1, 0, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 1 || errno == EAGAIN)
            reached = true;
        else if (errno == ECONNREFUSED)
            ::unlink(path.constData());
    }
    if (fd >= 0)
        ::close(fd);
    ::closedir(listing);
    return reached;
}

void drainPipe(int fd)
{
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

struct NamedEvent::Impl {
    QString name;
    EventPaths paths;
    bool owner = false;
    // Owner, or opened with openWaitable: has a socket of its own to wait on.
    bool waitable = false;
    QByteArray ownSocket;
    bool autoReset = false;
    int lockFd = -1;
    int socketFd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<bool> signalled {false};
    std::atomic<bool> closed {false};
    std::atomic<int> waiters {0};

    // Reads every pending datagram; one from a process of our user signals the event.
    bool drainSocket()
    {
        bool got = false;
        for (;;) {
            char byte = 0;
            iovec iov {&byte, 1};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            msghdr msg {};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            if (::recvmsg(socketFd, &msg, MSG_DONTWAIT) < 0)
                return got;
            for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_CREDENTIALS)
                    continue;
                ucred cred {};
                std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
                if (cred.uid == ::getuid())
                    got = true;
            }
        }
    }
};

NamedEvent::NamedEvent() : d(new Impl) {}

NamedEvent::~NamedEvent()
{
    close();
}

std::unique_ptr<NamedEvent> NamedEvent::create(const QString &name, bool *alreadyExists, ResetMode mode)
{
    if (alreadyExists)
        *alreadyExists = false;
    EventPaths paths;
    if (!eventPaths(name, &paths))
        return nullptr;

    std::unique_ptr<NamedEvent> event(new NamedEvent);
    Impl &d = *event->d;
    d.name = name;
    d.paths = paths;
    d.owner = true;
    d.waitable = true;
    d.ownSocket = paths.socket;
    d.autoReset = mode == ResetMode::Auto;
    d.lockFd = ::open(paths.lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (d.lockFd < 0)
        return nullptr;
    if (!lockExclusive(d.lockFd)) {
        if (alreadyExists)
            *alreadyExists = errno == EWOULDBLOCK;
        return nullptr;
    }

    // Holding the lock, we are the only one who may bind the socket; an old one is stale.
    ::unlink(paths.socket.constData());
    d.socketFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un addr = socketAddress(paths.socket);
    const int on = 1;
    int pipeFds[2] = {-1, -1};
    if (d.socketFd < 0 || ::bind(d.socketFd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0
        || ::chmod(paths.socket.constData(), 0600) != 0
        || ::setsockopt(d.socketFd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0
        || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    d.wakeRead = pipeFds[0];
    d.wakeWrite = pipeFds[1];
    return event;
}

std::unique_ptr<NamedEvent> NamedEvent::open(const QString &name)
{
    EventPaths paths;
    if (!eventPaths(name, &paths) || !lockHeld(paths.lock))
        return nullptr;
    std::unique_ptr<NamedEvent> event(new NamedEvent);
    event->d->name = name;
    event->d->paths = paths;
    return event;
}

std::unique_ptr<NamedEvent> NamedEvent::openWaitable(const QString &name, ResetMode mode)
{
    static std::atomic<unsigned> counter {0};
    auto event = open(name);
    if (!event)
        return nullptr;
    Impl &d = *event->d;
    d.ownSocket = d.paths.waiterPrefix + QByteArray::number(::getpid()) + '-' + QByteArray::number(++counter);
    if (d.ownSocket.size() >= static_cast<int>(sizeof(sockaddr_un::sun_path)))
        return nullptr;
    d.autoReset = mode == ResetMode::Auto;
    ::unlink(d.ownSocket.constData());
    d.socketFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un addr = socketAddress(d.ownSocket);
    const int on = 1;
    int pipeFds[2] = {-1, -1};
    if (d.socketFd < 0 || ::bind(d.socketFd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0
        || ::chmod(d.ownSocket.constData(), 0600) != 0
        || ::setsockopt(d.socketFd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0
        || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (d.socketFd >= 0)
            ::unlink(d.ownSocket.constData());
        return nullptr;
    }
    d.wakeRead = pipeFds[0];
    d.wakeWrite = pipeFds[1];
    d.waitable = true;
    return event;
}

bool NamedEvent::exists(const QString &name)
{
    EventPaths paths;
    return eventPaths(name, &paths) && lockHeld(paths.lock);
}

bool NamedEvent::isOwner() const
{
    return d->owner;
}

bool NamedEvent::isValid() const
{
    return !d->closed && !d->name.isEmpty();
}

QString NamedEvent::name() const
{
    return d->name;
}

bool NamedEvent::set()
{
    if (!isValid())
        return false;
    const bool reachedWaiters = setWaiters(d->paths);
    if (d->owner) {
        d->signalled = true;
        const char byte = 1;
        (void)!::write(d->wakeWrite, &byte, 1);
        return true;
    }

    // Never blocks: an owner that does not wait lets its queue fill, and a full queue already
    // holds a wake-up for it.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const sockaddr_un addr = socketAddress(d->paths.socket);
    const char byte = 1;
    bool sent = false;
    // The owner takes its lock just before it binds: give it a moment while the event exists.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        if (::sendto(fd, &byte, 1, 0, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 1
            || errno == EAGAIN) {
            sent = true;
            break;
        }
        const bool retry = errno == ENOENT || errno == ECONNREFUSED || errno == ENOBUFS;
        if (!retry || std::chrono::steady_clock::now() >= deadline || !lockHeld(d->paths.lock))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(fd);
    return sent || reachedWaiters;
}

void NamedEvent::reset()
{
    if (!d->waitable || d->closed)
        return;
    d->drainSocket();
    d->signalled = false;
}

NamedEvent::WaitResult NamedEvent::wait(int timeoutMs)
{
    if (!d->waitable || d->closed)
        return WaitResult::Failed;
    ++d->waiters;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    WaitResult result = WaitResult::TimedOut;
    for (;;) {
        if (d->closed) {
            result = WaitResult::Failed;
            break;
        }
        // An auto-reset event's signal is consumed by the wait that sees it.
        const bool wasSignalled = d->autoReset ? d->signalled.exchange(false) : d->signalled.load();
        if (wasSignalled || d->drainSocket()) {
            if (!d->autoReset)
                d->signalled = true;
            result = WaitResult::Signalled;
            break;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            wait = static_cast<int>(left.count());
        }
        pollfd fds[2] = {{d->socketFd, POLLIN, 0}, {d->wakeRead, POLLIN, 0}};
        const int n = ::poll(fds, 2, wait);
        if (n < 0 && errno != EINTR) {
            result = WaitResult::Failed;
            break;
        }
        if (n > 0 && (fds[1].revents & POLLIN))
            drainPipe(d->wakeRead);
    }
    --d->waiters;
    return result;
}

void NamedEvent::close()
{
    if (d->closed.exchange(true))
        return;
    if (d->waitable) {
        const char byte = 0;
        (void)!::write(d->wakeWrite, &byte, 1);
        // A waiter on another thread still polls these descriptors.
        while (d->waiters > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (d->socketFd >= 0)
            ::unlink(d->ownSocket.constData());
    }
    for (int *fd : {&d->socketFd, &d->wakeRead, &d->wakeWrite, &d->lockFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

} // namespace tvc::platform
