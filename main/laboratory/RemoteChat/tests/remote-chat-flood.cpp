// A stranger's flood for the remote chat's listeners, as a process of its own so that its sockets
// are not the studio's:
//   remote-chat-flood refused <port> <count> <addresses> <holdMs> <request>
//     opens count connections to 127.0.0.1:port from the addresses (comma-separated, in turn),
//     sends the request on each and keeps each open for holdMs, whatever the server does, then
//     prints "answered <n> failed <m>" (n: connections that got an answer) and ends.
//   remote-chat-flood idle <port> <count> <addresses>
//     keeps count connections open without sending a byte; one the server closes is opened again
//     after a short while. Prints "opened <count>" once each has been opened, and runs until its
//     standard input ends.
// At most 64 connections are being set up at once, so the listener's backlog is not what refuses.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kConnectingAtOnce = 64;
constexpr auto kReopenAfter = std::chrono::milliseconds(200);

enum class State { Closed, Connecting, Open, Ended };

struct Connection {
    int fd = -1;
    State state = State::Closed;
    Clock::time_point since;
    bool answered = false;
    bool opened = false;       // idle: opened at least once
    bool serverClosed = false; // refused: the server ended its side
};

std::vector<in_addr> parseAddresses(const char *text)
{
    std::vector<in_addr> addresses;
    std::string all(text);
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = all.find(',', start);
        const std::string one = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        in_addr address {};
        if (!one.empty() && ::inet_pton(AF_INET, one.c_str(), &address) == 1)
            addresses.push_back(address);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return addresses;
}

// A non-blocking connection from the address to the loopback port; -1 when it cannot be made.
int connectFrom(const in_addr &from, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr = from;
    sockaddr_in remote {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || (::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool connectedWell(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// Reads what there is; false once the server closed its side or the connection failed.
bool drain(Connection &connection)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            connection.answered = true;
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
}

int runRefused(int port, int count, const std::vector<in_addr> &from, int holdMs, const std::string &request)
{
    std::vector<Connection> connections(static_cast<std::size_t>(count));
    int started = 0;
    int connecting = 0;
    int ended = 0;
    int failed = 0;
    const auto hold = std::chrono::milliseconds(holdMs);
    const auto end = [&](Connection &connection, bool failure) {
        ::close(connection.fd);
        connection.fd = -1;
        connection.state = State::Ended;
        ++ended;
        failed += failure ? 1 : 0;
    };
    while (ended < count) {
        const auto now = Clock::now();
        while (started < count && connecting < kConnectingAtOnce) {
            Connection &connection = connections[static_cast<std::size_t>(started)];
            connection.fd = connectFrom(from[static_cast<std::size_t>(started) % from.size()], port);
            ++started;
            if (connection.fd < 0) {
                connection.state = State::Ended;
                ++ended;
                ++failed;
                continue;
            }
            connection.state = State::Connecting;
            ++connecting;
        }
        std::vector<pollfd> polled;
        std::vector<Connection *> owners;
        for (Connection &connection : connections) {
            if (connection.state == State::Open && now - connection.since >= hold) {
                end(connection, false);
                continue;
            }
            // A connection the server closed is kept to its time, as a stranger that does not
            // close would keep it, but no longer watched.
            if (connection.state == State::Connecting || (connection.state == State::Open && !connection.serverClosed)) {
                polled.push_back({connection.fd, short(connection.state == State::Connecting ? POLLOUT : POLLIN), 0});
                owners.push_back(&connection);
            }
        }
        ::poll(polled.data(), polled.size(), 5);
        for (std::size_t i = 0; i < polled.size(); ++i) {
            Connection &connection = *owners[i];
            if (!polled[i].revents)
                continue;
            if (connection.state == State::Connecting) {
                --connecting;
                if (!connectedWell(connection.fd)
                    || ::send(connection.fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
                    end(connection, true);
                    continue;
                }
                connection.state = State::Open;
                connection.since = Clock::now();
            } else if (!drain(connection)) {
                connection.serverClosed = true;
            }
        }
    }
    int answered = 0;
    for (const Connection &connection : connections)
        answered += connection.answered ? 1 : 0;
    std::printf("answered %d failed %d\n", answered, failed);
    std::fflush(stdout);
    return 0;
}

int runIdle(int port, int count, const std::vector<in_addr> &from)
{
    std::vector<Connection> connections(static_cast<std::size_t>(count));
    int everOpened = 0;
    bool told = false;
    for (;;) {
        const auto now = Clock::now();
        int connecting = 0;
        for (const Connection &connection : connections)
            connecting += connection.state == State::Connecting ? 1 : 0;
        for (std::size_t i = 0; i < connections.size() && connecting < kConnectingAtOnce; ++i) {
            Connection &connection = connections[i];
            if (connection.state != State::Closed || now < connection.since)
                continue;
            connection.fd = connectFrom(from[i % from.size()], port);
            if (connection.fd < 0) {
                connection.since = now + kReopenAfter;
                continue;
            }
            connection.state = State::Connecting;
            ++connecting;
        }
        std::vector<pollfd> polled{{STDIN_FILENO, POLLIN, 0}};
        std::vector<Connection *> owners{nullptr};
        for (Connection &connection : connections) {
            if (connection.state == State::Connecting || connection.state == State::Open) {
                polled.push_back({connection.fd, short(connection.state == State::Connecting ? POLLOUT : POLLIN), 0});
                owners.push_back(&connection);
            }
        }
        ::poll(polled.data(), polled.size(), 20);
        if (polled[0].revents) {
            char buffer[256];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                break;
        }
        for (std::size_t i = 1; i < polled.size(); ++i) {
            Connection &connection = *owners[i];
            if (!polled[i].revents)
                continue;
            bool alive = true;
            if (connection.state == State::Connecting) {
                alive = connectedWell(connection.fd);
                if (alive) {
                    connection.state = State::Open;
                    if (!connection.opened) {
                        connection.opened = true;
                        ++everOpened;
                    }
                }
            } else {
                alive = drain(connection);
            }
            if (!alive) {
                ::close(connection.fd);
                connection.fd = -1;
                connection.state = State::Closed;
                connection.since = Clock::now() + kReopenAfter;
            }
        }
        if (!told && everOpened == count) {
            told = true;
            std::printf("opened %d\n", count);
            std::fflush(stdout);
        }
    }
    for (Connection &connection : connections) {
        if (connection.fd >= 0)
            ::close(connection.fd);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // A flood needs more descriptors than a desktop's soft limit.
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (argc >= 5 && std::strcmp(argv[1], "idle") == 0) {
        const std::vector<in_addr> from = parseAddresses(argv[4]);
        if (!from.empty())
            return runIdle(std::atoi(argv[2]), std::atoi(argv[3]), from);
    }
    if (argc >= 7 && std::strcmp(argv[1], "refused") == 0) {
        const std::vector<in_addr> from = parseAddresses(argv[4]);
        if (!from.empty())
            return runRefused(std::atoi(argv[2]), std::atoi(argv[3]), from, std::atoi(argv[5]), argv[6]);
    }
    std::fprintf(stderr, "usage: remote-chat-flood refused <port> <count> <addresses> <holdMs> <request>\n"
                         "       remote-chat-flood idle <port> <count> <addresses>\n");
    return 2;
}
