/*
 * Runs an RTMP listener and its connections on a single poll loop. Start opens the socket, picks a
 * key and enters Run, which on each pass drops closed connections, polls the rest, accepts new
 * ones and lets each RtmpClient read or write. Stop ends the loop through a flag and an eventfd,
 * then releases what is left. The connection list belongs to the loop and has no lock, while the
 * stream's details sit behind m_mutex so that other threads can read them. Places in the
 * connection budget are taken in Accept and returned through GiveBack.
 */
#include "RtmpServer.h"

#include "MobileLog.h"
#include "RtmpClient.h"
#include "RtmpServerOwner.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

// Letters from the system's random source, without bias.
static std::string randomLetters(size_t count)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string key;
    while (key.size() < count) {
        unsigned char bytes[32];
        const ssize_t n = ::getrandom(bytes, sizeof bytes, 0);
        // A call that yields no bytes, as when a signal interrupts it, is simply repeated.
        if (n <= 0)
            continue;
        // 256 is 4 x 52 + 48, so a plain remainder would favour the first 48 letters. Bytes from
        // 208 up are thrown away: 207 gives 207 % 52 = 51, the letter Z, while 208 is skipped.
        for (ssize_t i = 0; i < n && key.size() < count; ++i)
            if (bytes[i] < 208) // 4 x 52
                key.push_back(letters[bytes[i] % 52]);
    }
    return key;
}

RtmpServer::RtmpServer(rtmp::RtmpServerOwner *source) : m_source(source) {}

// A std::thread destroyed while still joinable ends the process, so the loop must be joined first.
RtmpServer::~RtmpServer() { Stop(); }

bool RtmpServer::Start(bool thread)
{
    // A second call on a running server succeeds and keeps its port and key.
    if (m_running)
        return true;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        MOBILE_LOG(TVC_LOG_WARN, "RtmpServer::Start socket failed: %s", std::strerror(errno));
        return false;
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the system choose; getsockname below writes the chosen port back into address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 5) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        MOBILE_LOG(TVC_LOG_WARN, "RtmpServer::Start failed: %s", std::strerror(errno));
        ::close(fd);
        return false;
    }
    // Stop writes to this descriptor to end a poll that would otherwise sleep on for up to a
    // second.
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        MOBILE_LOG(TVC_LOG_WARN, "RtmpServer::Start eventfd failed: %s", std::strerror(errno));
        ::close(fd);
        return false;
    }
    {
        // The getters may read the port and key from other threads, so both change under one lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listenSocket = fd;
        m_wakeFd = wake;
        m_port = ntohs(address.sin_port);
        m_streamKey = randomLetters(kStreamKeyLength);
    }
    // Must be set before the loop starts, since Run tests it on entry.
    m_running = true;
    MOBILE_LOG(TVC_LOG_INFO, "RtmpServer::Start: %p port %u", static_cast<void *>(this), unsigned(m_port));
    // With thread false, Start returns only after the loop has ended.
    if (thread)
        m_thread = std::thread([this] { Run(); });
    else
        Run();
    return true;
}

void RtmpServer::Stop()
{
    // Tests the socket and not m_running, because Run clears that flag itself when poll fails and
    // the descriptors and connections still have to be released. A repeated Stop does nothing.
    if (m_listenSocket < 0)
        return;
    // The flag goes down before the wake, so the loop sees it as soon as poll returns.
    m_running = false;
    const uint64_t one = 1;
    if (::write(m_wakeFd, &one, sizeof one) < 0)
        MOBILE_LOG(TVC_LOG_WARN, "RtmpServer::Stop wake failed: %s", std::strerror(errno));
    // The join comes before the closes: the loop would otherwise poll closed descriptors, or
    // numbers the system had already given to something else.
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listenSocket);
    ::close(m_wakeFd);
    m_listenSocket = -1;
    m_wakeFd = -1;
    while (!m_connections.empty()) {
        // The connection is out of the list before its destructor runs, so a walk through the list
        // at that moment does not meet it.
        auto last = std::move(m_connections.back());
        m_connections.pop_back();
        GiveBack(*last);
        last.reset();
    }
    m_connectionCount = 0;
    MOBILE_LOG(TVC_LOG_INFO, "RtmpServer::Stop: %p", static_cast<void *>(this));
}

// Run calls this at the top of a pass, when no raw pointers from the previous poll are in use.
// Connections are destroyed here and in Stop, nowhere else in this class.
void RtmpServer::DeleteConnections()
{
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (!(*it)->closing()) {
            ++it;
            continue;
        }
        auto closing = std::move(*it);
        it = m_connections.erase(it);
        GiveBack(*closing);
        closing.reset();
    }
    m_connectionCount = m_connections.size();
}

void RtmpServer::GiveBack(rtmp::RtmpClient &connection)
{
    // A connection pushed out in Accept gets here again from DeleteConnections; the flag keeps its
    // place from being returned twice, which would let in more connections than the limit.
    if (!connection.budgetHeld)
        return;
    connection.budgetHeld = false;
    m_budget.give(connection.budgetPeer);
}

// The peer's numeric address; empty when it has none.
static std::string peerText(const sockaddr_storage &peer)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(peer).sin_addr, text, sizeof text);
    else if (peer.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(peer).sin6_addr, text, sizeof text);
    return text;
}

void RtmpServer::Accept()
{
    // One readiness event can stand for several waiting peers, so it accepts until the
    // non-blocking socket reports EAGAIN.
    for (;;) {
        sockaddr_storage peer {};
        socklen_t peerLength = sizeof peer;
        const int fd = ::accept4(m_listenSocket, reinterpret_cast<sockaddr *>(&peer), &peerLength,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            // The same error is logged once until an accept succeeds, so running out of
            // descriptors does not write a line on each pass.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != m_lastAcceptError) {
                m_lastAcceptError = errno;
                MOBILE_LOG(TVC_LOG_WARN, "RtmpServer::Run accept failed: %s", std::strerror(errno));
            }
            return;
        }
        m_lastAcceptError = 0;
        const std::string address = peerText(peer);
        auto verdict = m_budget.take(address);
        // Only a full server pushes a connection out. A peer that has used up its own address's
        // share is refused without costing another its place.
        if (verdict == tvc::platform::ConnectionBudget::Verdict::Full) {
            // A slow sender loses its place to a waiting one: the oldest connection that has not
            // come to a publish or a play.
            for (const auto &connection : m_connections) {
                // Accept appends to the list, so the first match is the oldest.
                if (!connection->started() && !connection->closing()) {
                    // The place is returned at once, so that the second take can succeed, but the
                    // object stays in the list: Run still holds a raw pointer to it for this pass.
                    connection->CloseNow();
                    GiveBack(*connection);
                    tvc_log_refusal(MOBILE_LOG_MODULE, __FILE__, __LINE__,
                                    "rtmp: a connection without a publish gave its place to a new one");
                    // This can still refuse, for instance over the limit for one address, and the
                    // new socket is then closed below.
                    verdict = m_budget.take(address);
                    break;
                }
            }
        }
        if (verdict != tvc::platform::ConnectionBudget::Verdict::Taken) {
            ::close(fd);
            tvc_log_refusal(MOBILE_LOG_MODULE, __FILE__, __LINE__,
                            verdict == tvc::platform::ConnectionBudget::Verdict::Full
                                ? "rtmp: the server holds all the connections it may"
                                : "rtmp: one address holds all the connections it may");
            continue;
        }
        // Replies are small and go out at once, as a live ingest's do.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_connections.push_back(std::make_unique<rtmp::RtmpClient>(fd, this, m_source));
        // Kept because GiveBack must name the same address that was passed to take.
        m_connections.back()->budgetPeer = address;
        m_connections.back()->budgetHeld = true;
        m_connectionCount = m_connections.size();
    }
}

// The loop body of the server. fds holds the wake descriptor, the listener and then the
// connections, so polled[i] belongs to fds[i + 2]: the third connection, i = 2, is fds[4]. The
// pointers in polled stay valid for the whole pass because deletion waits for the next one.
void RtmpServer::Run()
{
    std::vector<pollfd> fds;
    std::vector<rtmp::RtmpClient *> polled;
    while (m_running) {
        DeleteConnections();
        fds.clear();
        polled.clear();
        fds.push_back({m_wakeFd, POLLIN, 0});
        fds.push_back({m_listenSocket, POLLIN, 0});
        for (const auto &connection : m_connections) {
            connection->Tick();
            short events = POLLIN;
            // Asked for only while output waits: an idle socket is nearly always writable, and
            // poll would return at once in a busy loop.
            if (connection->HasPendingOutput())
                events |= POLLOUT;
            fds.push_back({connection->socket(), events, 0});
            polled.push_back(connection.get());
        }
        // The timeout of 1000 ms makes the loop come round, and Tick run, even when no socket
        // stirs.
        int ready = ::poll(fds.data(), fds.size(), 1000);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            MOBILE_LOG(TVC_LOG_ERROR, "RtmpServer::Run poll failed, the server stops: %s", std::strerror(errno));
            m_running = false;
            break;
        }
        // After Stop the pass ends here without serving anyone. The eventfd is never read, as its
        // one use is to end the loop.
        if (!m_running)
            break;
        // Connections accepted now are not in polled and are first served on the next pass.
        if (fds[1].revents & POLLIN)
            Accept();
        for (size_t i = 0; i < polled.size(); ++i) {
            rtmp::RtmpClient *connection = polled[i];
            const short revents = fds[i + 2].revents;
            // Accept, or the handling of an earlier connection in this pass, may have closed this
            // one since the poll.
            if (connection->closing())
                continue;
            // Hang-ups and errors go to the reader too, since it is the read that reports the end
            // or the error.
            if (revents & (POLLIN | POLLHUP | POLLERR))
                connection->OnReadable();
            // Checked again because OnReadable may have closed the connection.
            if (!connection->closing() && (revents & POLLOUT))
                connection->Flush();
        }
    }
}

uint16_t RtmpServer::GetPort() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_port;
}

std::string RtmpServer::GetStreamKey() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streamKey;
}

// One lock covers the port and the key, so a restart cannot mix an old port with a new key. Port
// 41000 gives "41000/live/" and then the key.
std::string RtmpServer::GetStreamIdentity() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::to_string(m_port) + "/" + m_appName + "/" + m_streamKey;
}

bool RtmpServer::GetResolution(double &width, double &height) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto w = CAmfValue::FindNumber(m_metadata, "width");
    const auto h = CAmfValue::FindNumber(m_metadata, "height");
    // Both numbers must be present; otherwise width and height keep the caller's values.
    if (!w || !h)
        return false;
    width = *w;
    height = *h;
    return true;
}

// Returns a copy made under the lock, as the header getters below do, so the caller can use it
// while the loop stores a newer one.
AmfObject RtmpServer::GetMetadata() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_metadata;
}

rtmp::RtmpMessage RtmpServer::GetAudioSequenceHeader() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_audioHeader;
}

rtmp::RtmpMessage RtmpServer::GetVideoSequenceHeader() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_videoHeader;
}

std::string RtmpServer::GetPhoneAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_phoneAddress;
}

int64_t RtmpServer::GetMessagesPerWindow() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messagesPerWindow;
}

RtmpMediaCounts RtmpServer::GetMediaCounts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

void RtmpServer::SetMetadata(const AmfObject &metadata)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_metadata = metadata;
}

void RtmpServer::SetAudioSequenceHeader(const rtmp::RtmpMessage &message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_audioHeader = message;
}

void RtmpServer::SetVideoSequenceHeader(const rtmp::RtmpMessage &message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_videoHeader = message;
}

void RtmpServer::SetPhoneAddress(const std::string &address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_phoneAddress = address;
}

void RtmpServer::SetMessagesPerWindow(int64_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messagesPerWindow = count;
}

void RtmpServer::CountMedia(uint8_t typeId, size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // 8 is RTMP's type for audio messages. Any other type counts as video, so callers should pass
    // media messages alone.
    if (typeId == 8) {
        ++m_counts.audioMessages;
        m_counts.audioBytes += int64_t(bytes);
    } else {
        ++m_counts.videoMessages;
        m_counts.videoBytes += int64_t(bytes);
    }
}

// Forgets what describes the current stream; GetResolution returns false until new metadata
// arrives. The port, key, media counts and messages per window stay.
void RtmpServer::ClearStream()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_metadata.clear();
    m_audioHeader = rtmp::RtmpMessage();
    m_videoHeader = rtmp::RtmpMessage();
    m_phoneAddress.clear();
}
