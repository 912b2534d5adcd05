/*
 * Serves camera programs over a local packet socket and turns their records into callbacks to the
 * owner. One thread accepts connections and gives each its own thread, which checks the peer's
 * user, answers queries and token questions, and passes start, stop and heartbeat on as events.
 * Callbacks thus come from several threads, possibly at once, and the owner must do its own
 * locking. Destroying sets a shared stop flag, wakes and joins the accepting thread, and only then
 * shuts down and joins the connections, so that the client list never has two users.
 */
#include "vcam-pipe-server.h"

#include "shared-memory-queue.h"
#include "vcam-pipe.h"

#include "Text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Held by unique_ptr, so the address given to the thread stays valid while the list changes.
// Whoever joins the thread closes fd afterwards; the thread itself only shuts it down.
struct ClientEntry {
    int fd = -1;
    std::thread thread;
    // Set as the thread's last act, so a join after seeing it does not wait for a client.
    std::atomic<bool> done{false};
};

} // namespace

// The path, callbacks and descriptors are set before the accepting thread starts and only read
// while it runs. The client list belongs to that thread until destroy has joined it.
struct vcam_pipe_server {
    std::string path;
    void *data = nullptr;
    vcam_pipe_log_cb log = nullptr;
    vcam_pipe_event_cb event = nullptr;
    std::thread thread;
    int listener = -1;
    int wake[2] = {-1, -1}; // destroy writes to wake[1]
    std::list<std::unique_ptr<ClientEntry>> clients;
    std::atomic<bool> stop{false};
    // True once this server has created the socket file. Destroy removes the file only then, so a
    // failed server does not delete the socket of another one that is live on the same path.
    std::atomic<bool> bound{false};
};

namespace {

void logf(vcam_pipe_server *server, int level, size_t bound, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// The bound includes the terminating zero and is capped by the buffer: 256 leaves 255 bytes of
// text, and longer text is cut.
void logf(vcam_pipe_server *server, int level, size_t bound, const char *format, ...)
{
    if (!server->log)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, std::min(bound, sizeof text), format, args);
    va_end(args);
    server->log(server->data, level, text);
}

// Both strings stay empty when the executable link cannot be read; the process id is still set.
struct Peer {
    pid_t pid = 0;
    std::string path; // real executable, UTF-8
    std::string name; // its file name, cut to 519 bytes
};

// The kernel supplies the credentials, so the client cannot choose them. False means they could
// not be read or belong to another user; an unreadable executable link is no failure.
bool peerOf(int fd, Peer &peer)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.uid != geteuid())
        return false;
    peer.pid = credentials.pid;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/exe", int(credentials.pid));
    char target[PATH_MAX];
    // readlink does not terminate its result, so one byte is kept free for the zero added below.
    const ssize_t got = readlink(link, target, sizeof target - 1);
    if (got > 0) {
        target[got] = 0;
        peer.path = target;
        const size_t slash = peer.path.rfind('/');
        peer.name = (slash == std::string::npos ? peer.path : peer.path.substr(slash + 1)).substr(0, 519);
    }
    return true;
}

// Without an event callback everybody is refused. Any non-empty answer to the allow-all question
// admits the peer; otherwise the white list file decides, and no file name means refusal. The
// owner is asked at every query, so a changed setting takes effect without a restart.
bool decide(vcam_pipe_server *server, const Peer &peer)
{
    if (!server->event)
        return false;
    vcam_pipe_event event;
    std::memset(&event, 0, sizeof event);
    server->event(server->data, VCAM_EVENT_ALLOW_ALL, &event);
    // The callback may have filled the whole field, so the terminator is forced before the text is
    // used as a string.
    event.text[sizeof event.text - 1] = 0;
    if (event.text[0])
        return true;
    std::memset(&event, 0, sizeof event);
    server->event(server->data, VCAM_EVENT_WHITELIST_PATH, &event);
    event.text[sizeof event.text - 1] = 0;
    return event.text[0] && vcam::whitelistFileAllows(event.text, DShow::FromUtf8(peer.path));
}

// The received record is sent back as the reply with only seq_nb changed. False means the reply
// could not be sent whole and ends the connection; a refusal still counts as answered.
bool answerQuery(vcam_pipe_server *server, int fd, vcam_pipe_packet &packet, const Peer &peer)
{
    logf(server, 0, 512, "[vcam] Process[%d] %s is connecting virtual cam, seq_nb=%d.", int(peer.pid), peer.name.c_str(),
         packet.seq_nb);
    if (decide(server, peer)) {
        // Added as unsigned because signed overflow is undefined: 7 becomes 8, and 2147483647
        // wraps to -2147483648.
        packet.seq_nb = int32_t(uint32_t(packet.seq_nb) + 1);
        logf(server, 0, 512, "[vcam] Process[%d] %s is in white list, allow connecting. Reply seq_nb=%d.",
             int(peer.pid), peer.name.c_str(), packet.seq_nb);
    } else {
        packet.seq_nb = -1;
        logf(server, 0, 512, "[vcam] Process[%d] %s is NOT in white list, refuse connecting. Reply seq_nb=%d.",
             int(peer.pid), peer.name.c_str(), packet.seq_nb);
    }
    // Without MSG_NOSIGNAL, a client that has already gone would raise SIGPIPE and could end the
    // whole process.
    const ssize_t sent = send(fd, &packet, sizeof packet, MSG_NOSIGNAL);
    if (sent != ssize_t(sizeof packet)) {
        logf(server, 2, 256, "[vcam] InstanceThread WriteFile failed, ERROR=%d.", sent < 0 ? errno : 0);
        return false;
    }
    return true;
}

// The token goes back in the record's GUID field, with seq_nb + 1 as a query's answer has it.
void answerQueueToken(vcam_pipe_server *server, int fd, vcam_pipe_packet &packet)
{
    vcam_pipe_event event;
    std::memset(&event, 0, sizeof event);
    if (server->event)
        server->event(server->data, VCAM_EVENT_QUEUE_TOKEN, &event);
    event.text[sizeof event.text - 1] = 0;
    // Cleared first, so a camera does not get its own GUID back in place of a token when there is
    // no valid one.
    std::memset(packet.guid, 0, sizeof packet.guid);
    if (frame_queue_token_valid(event.text))
        std::memcpy(packet.guid, event.text, FRAME_QUEUE_TOKEN_CHARS);
    packet.seq_nb = int32_t(uint32_t(packet.seq_nb) + 1);
    // Never waits for a camera that does not read its answers: it asks again.
    const ssize_t sent = send(fd, &packet, sizeof packet, MSG_NOSIGNAL | MSG_DONTWAIT);
    // A failed send is only logged and the caller reads on, unlike a failed query answer, which
    // closes the connection.
    if (sent != ssize_t(sizeof packet))
        logf(server, 1, 256, "[vcam] InstanceThread: the queue token could not be told, ERROR=%d.", sent < 0 ? errno : 0);
}

// Runs for one connection: checks the peer, reads records until an end condition, reports cameras
// left running, then shuts the socket down. It must not close fd, since the joining side does
// that.
void instanceThread(vcam_pipe_server *server, ClientEntry *entry)
{
    const int fd = entry->fd;
    Peer peer;
    if (!peerOf(fd, peer)) {
        logf(server, 2, 256, "[vcam] InstanceThread: peer of another user refused.");
    } else {
        // The first record must come in its time; a camera's heartbeats come every second after.
        timeval firstRecord{VCAM_PIPE_FIRST_RECORD_MS / 1000, (VCAM_PIPE_FIRST_RECORD_MS % 1000) * 1000};
        // The limit in milliseconds is split into seconds and microseconds, so 2500 would give 2
        // and 500000. When it expires, recv fails with EAGAIN.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &firstRecord, sizeof firstRecord);
        bool waitingForFirst = true;
        // The cameras this connection started and has not stopped: a camera program that ends
        // without its stop (a crash, a kill) closes its connection, and is stopped with it.
        std::set<std::string> started;
        for (;;) {
            vcam_pipe_packet packet;
            std::memset(&packet, 0, sizeof packet);
            // MSG_TRUNC: the record's real length, also when it is longer than a packet.
            const ssize_t got = recv(fd, &packet, sizeof packet, MSG_TRUNC);
            // Checked before the result, because destroy's shutdown also makes recv return 0 and
            // would otherwise be logged as a client that left.
            if (server->stop.load()) {
                logf(server, 2, 256, "[vcam] InstanceThread ReadFile failed, ERROR=%d.", ECANCELED);
                break;
            }
            if (got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE))) {
                logf(server, 0, 256, "[vcam] InstanceThread: client disconnected.");
                break;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                logf(server, 1, 256, "[vcam] InstanceThread: no record in time, closing the client.");
                break;
            }
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                logf(server, 2, 256, "[vcam] InstanceThread ReadFile failed, ERROR=%d.", errno);
                break;
            }
            // Record boundaries are kept by the socket, so a shorter or longer record is a
            // protocol mismatch and not a partial read to be completed.
            if (size_t(got) != sizeof packet) {
                logf(server, 1, 256, "[vcam] InstanceThread: a record of %zd bytes is not the pipe's, closing the client.",
                     got);
                break;
            }
            if (waitingForFirst) {
                waitingForFirst = false;
                // A zero timeout means none: from here recv waits until a record comes, the client
                // leaves or destroy shuts the socket down.
                const timeval none{0, 0};
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
            }
            // The GUID comes from the client and is used as a string below, so its end is forced.
            packet.guid[sizeof packet.guid - 1] = 0;
            // A request that fits none of these branches is ignored and the connection stays open.
            if (packet.request == VCAM_REQUEST_QUERY) {
                if (!answerQuery(server, fd, packet, peer))
                    break;
            } else if (packet.request == VCAM_REQUEST_QUEUE_TOKEN) {
                // A camera that left while its question was on the way may have sent its stop
                // after it: the records already here are still read.
                answerQueueToken(server, fd, packet);
            } else if (packet.request >= VCAM_REQUEST_START && packet.request <= VCAM_REQUEST_HEARTBEAT) {
                vcam_pipe_event event;
                std::memset(&event, 0, sizeof event);
                std::memcpy(event.guid, packet.guid, sizeof event.guid - 1);
                std::strncpy(event.text, peer.name.c_str(), sizeof event.text - 1);
                // The range test relies on start, stop and heartbeat having neighbouring numbers;
                // whatever lies in it and is neither start nor stop goes on as a heartbeat.
                int code = VCAM_EVENT_HEARTBEAT;
                if (packet.request == VCAM_REQUEST_START) {
                    logf(server, 0, 256, "[vcam] VCAM [GUID %s] in process[%d] %s is requesting start.", event.guid,
                         int(peer.pid), event.text);
                    code = VCAM_EVENT_START;
                    // A set, so a camera that starts twice under one GUID gets a single stop when
                    // its program vanishes.
                    started.insert(event.guid);
                } else if (packet.request == VCAM_REQUEST_STOP) {
                    logf(server, 0, 256, "[vcam] VCAM [GUID %s] in process[%d] %s is requesting stop.", event.guid,
                         int(peer.pid), event.text);
                    code = VCAM_EVENT_STOP;
                    started.erase(event.guid);
                }
                if (server->event)
                    server->event(server->data, code, &event);
            }
            if (server->stop.load())
                break;
        }
        // Handed over before the connection is shut: a camera that finds it lost and starts again
        // on a new one is heard after this stop.
        for (const std::string &guid : started) {
            // When the server itself is being destroyed, the remaining cameras get no stop event.
            if (server->stop.load())
                break;
            vcam_pipe_event event;
            std::memset(&event, 0, sizeof event);
            std::memcpy(event.guid, guid.c_str(), std::min(guid.size(), sizeof event.guid - 1));
            std::strncpy(event.text, peer.name.c_str(), sizeof event.text - 1);
            logf(server, 1, 256, "[vcam] VCAM [GUID %s] in process[%d] %s left without its stop.", event.guid,
                 int(peer.pid), event.text);
            if (server->event)
                server->event(server->data, VCAM_EVENT_STOP, &event);
        }
    }
    // The client sees the end at once, while the descriptor number stays reserved until the join,
    // so it cannot be reused for another file that a late shutdown would hit.
    shutdown(fd, SHUT_RDWR);
    entry->done.store(true);
}

// A socket file of a server that answers no more is left over: it may go.
bool claimPath(const std::string &path)
{
    struct stat info {};
    // lstat looks at a symbolic link itself, not at its target. A path that does not exist is free
    // to use.
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISSOCK(info.st_mode))
        return false;
    // A successful connection proves that another server still answers there, so its socket is
    // left alone.
    vcam_pipe_client_t *live = pipe_client_create(path.c_str());
    if (live) {
        pipe_client_destroy(live);
        return false;
    }
    return unlink(path.c_str()) == 0;
}

// The listening socket, mode 0600 before it listens, or -1 (logged).
int openListener(vcam_pipe_server *server)
{
    sockaddr_un address{};
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    // The strict size test leaves room for the terminating zero in the zeroed address. claimPath
    // comes last because it may delete a file, which must not happen when the socket or the path
    // is already unusable.
    bool ready = fd >= 0 && !server->path.empty() && server->path.size() < sizeof address.sun_path
                 && claimPath(server->path);
    if (ready) {
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, server->path.c_str(), server->path.size());
        // Only this user may reach the socket: mode 0600 before it listens (the runtime folder is
        // the user's own, and every peer's user is checked as well). umask is not touched: it is
        // the whole process's.
        ready = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        if (ready) {
            // Set right after bind, so destroy removes the file even when chmod or listen fails
            // next.
            server->bound.store(true);
            ready = chmod(server->path.c_str(), 0600) == 0 && listen(fd, 16) == 0;
        }
    }
    if (!ready) {
        logf(server, 2, 256, "[vcam] CreateNamedPipe failed, ERROR=%d.", errno);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

void serverThread(vcam_pipe_server *server)
{
    const int fd = server->listener;
    while (!server->stop.load()) {
        // Waits without a time limit, so the wake pipe is what lets destroy end an idle server.
        // After an interrupted poll both revents are still 0 and the loop starts over.
        pollfd waits[2] = {{fd, POLLIN, 0}, {server->wake[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0 && errno != EINTR)
            break;
        if (server->stop.load() || waits[1].revents)
            break;
        if (!(waits[0].revents & POLLIN))
            continue;
        const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (server->stop.load())
                break;
            // The client may give up between poll and accept; that is no error of the server.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            logf(server, 1, 256, "[vcam] The client could not connect, so close the pipe.");
            continue;
        }
        if (server->stop.load()) {
            close(client);
            break;
        }
        // Finished clients leave the list; the live ones are bounded.
        for (auto it = server->clients.begin(); it != server->clients.end();) {
            // Finished clients are collected only when a new one arrives, and until then keep
            // their entry and descriptor. The socket is closed after the join, when its thread no
            // longer uses it.
            if ((*it)->done.load()) {
                (*it)->thread.join();
                close((*it)->fd);
                it = server->clients.erase(it);
            } else {
                ++it;
            }
        }
        // Tested after the cleanup, so finished connections do not count against the limit.
        if (server->clients.size() >= VCAM_PIPE_SERVER_MAX_CLIENTS) {
            logf(server, 1, 256, "[vcam] Too many clients (%d), refusing one.", VCAM_PIPE_SERVER_MAX_CLIENTS);
            close(client);
            continue;
        }
        logf(server, 0, 256, "[vcam] Client connected, creating a processing thread.");
        auto entry = std::make_unique<ClientEntry>();
        entry->fd = client;
        try {
            // The thread gets the entry's raw address; moving the unique_ptr into the list below
            // does not move the entry. If the thread cannot start, the entry is freed on leaving
            // this round.
            entry->thread = std::thread(instanceThread, server, entry.get());
        } catch (const std::system_error &) {
            logf(server, 2, 256, "[vcam] Cannot start a client thread, closing the client.");
            close(client);
            continue;
        }
        server->clients.push_back(std::move(entry));
    }
}

} // namespace

// Null is returned only when the allocation fails. In other failures the caller gets a server that
// does not listen, which vcam_pipe_server_listening reports and which must still be destroyed.
vcam_pipe_server_t *vcam_pipe_server_create(const vcam_pipe_server_params *params)
{
    auto *server = new (std::nothrow) vcam_pipe_server;
    if (!server)
        return nullptr;
    if (params) {
        server->data = params->data;
        server->log = params->log;
        server->event = params->event;
        // A null path selects the default one. If that cannot be formed, or params is null, the
        // path stays empty and openListener refuses it.
        if (params->pipe_path) {
            server->path = params->pipe_path;
        } else {
            char path[108];
            if (vcam_pipe_default_path(path, sizeof path))
                server->path = path;
        }
    }
    server->listener = openListener(server);
    if (server->listener < 0)
        return server;
    // Created before the thread, which polls the read end from its first round.
    bool started = pipe2(server->wake, O_CLOEXEC) == 0;
    if (started) {
        try {
            server->thread = std::thread(serverThread, server);
        } catch (const std::system_error &) {
            started = false;
        }
    }
    if (!started) {
        // A socket that nobody accepts on would hold every camera that connects.
        logf(server, 2, 256, "[vcam] Cannot start the pipe server thread.");
        close(server->listener);
        // Marked closed so that destroy does not close it a second time; the pipe and the socket
        // file are left for destroy.
        server->listener = -1;
        return server;
    }
    logf(server, 0, 256, "[vcam] Pipe server created.");
    return server;
}

bool vcam_pipe_server_listening(const vcam_pipe_server_t *server)
{
    return server && server->listener >= 0 && server->thread.joinable();
}

// Must not be called from a log or event callback, because it joins the threads those run on. The
// callbacks and their data must stay valid until it returns; a null or already cleared reference
// does nothing.
void vcam_pipe_server_destroy(vcam_pipe_server_t **reference)
{
    if (!reference || !*reference)
        return;
    vcam_pipe_server *server = *reference;
    // Set before the wake byte and the shutdowns, so each thread finds the flag when it comes out
    // of its wait.
    server->stop.store(true);
    if (server->wake[1] >= 0) {
        const char one = 1;
        while (write(server->wake[1], &one, 1) < 0 && errno == EINTR) {
        }
    }
    // After this join no client can be added, and the list may be used from here.
    if (server->thread.joinable())
        server->thread.join();
    // All connections are shut down before the first join, so their threads finish side by side
    // instead of one after another.
    for (auto &entry : server->clients)
        if (!entry->done.load())
            shutdown(entry->fd, SHUT_RDWR);
    for (auto &entry : server->clients) {
        entry->thread.join();
        close(entry->fd);
    }
    logf(server, 1, 256, "[vcam] Goodbye!.");
    if (server->listener >= 0)
        close(server->listener);
    // A server that never bound leaves whatever is at the path in place.
    if (server->bound.load())
        unlink(server->path.c_str());
    for (int fd : server->wake)
        if (fd >= 0)
            close(fd);
    delete server;
    *reference = nullptr;
}
