#pragma once
// Strangers for door tests: plain sockets that connect from a loopback address of their own (IPv4
// or IPv6) and stay open until the test closes them, and the count of the process's descriptors.

#include <QDir>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace tvc::test {

inline int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

// A socket connecting from bindAddress to the port on the loopback of its family; -1 when it
// cannot be made.
inline int loopbackConnect(const char *bindAddress, quint16 port)
{
    const bool v6 = std::strchr(bindAddress, ':') != nullptr;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_storage from {};
    sockaddr_storage to {};
    socklen_t size = 0;
    if (v6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&from);
        a->sin6_family = AF_INET6;
        inet_pton(AF_INET6, bindAddress, &a->sin6_addr);
        auto *b = reinterpret_cast<sockaddr_in6 *>(&to);
        b->sin6_family = AF_INET6;
        b->sin6_addr = in6addr_loopback;
        b->sin6_port = htons(port);
        size = sizeof(sockaddr_in6);
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&from);
        a->sin_family = AF_INET;
        inet_pton(AF_INET, bindAddress, &a->sin_addr);
        auto *b = reinterpret_cast<sockaddr_in *>(&to);
        b->sin_family = AF_INET;
        b->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        b->sin_port = htons(port);
        size = sizeof(sockaddr_in);
    }
    if (::bind(fd, reinterpret_cast<sockaddr *>(&from), size) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr *>(&to), size) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// count connections to the port from the addresses in turn; closed with the object.
class LoopbackFlood {
public:
    LoopbackFlood(quint16 port, const std::vector<const char *> &addresses, int count)
    {
        for (int i = 0; i < count; ++i) {
            const int fd = loopbackConnect(addresses[size_t(i) % addresses.size()], port);
            if (fd >= 0)
                m_fds.push_back(fd);
        }
    }
    ~LoopbackFlood()
    {
        for (int fd : m_fds)
            ::close(fd);
    }
    LoopbackFlood(const LoopbackFlood &) = delete;
    LoopbackFlood &operator=(const LoopbackFlood &) = delete;
    int size() const { return int(m_fds.size()); }

private:
    std::vector<int> m_fds;
};

} // namespace tvc::test
