/*
 * Drives an RTMP server over one IPv4 TCP socket, giving a test control of the bytes it sends.
 * Outgoing commands are AMF-encoded, split into chunks by m_writer and sent by sendRaw. Incoming
 * bytes go through m_reader into the queue m_messages, from which readMessage and then readCommand
 * take them. A session calls connectTo, then handshake, then the message methods, because the
 * chunk reader expects the stream to start right after the handshake. Waits poll against a
 * deadline fixed on entry, so many small arrivals don't stretch them.
 */
#include "RawRtmpClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tvc::test {

RawRtmpClient::~RawRtmpClient() { close(); }

bool RawRtmpClient::connectTo(uint16_t port, const char *host, const char *bindAddress)
{
    // An earlier connection is dropped first, so the object can be reused without leaking its
    // descriptor. m_reader, m_writer and m_messages are not reset here.
    close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (bindAddress) {
        // The port stays 0, so the system picks the source port and just the source address is
        // fixed.
        sockaddr_in local {};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, bindAddress, &local.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0)
            return false;
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host, &address.sin_addr);
    // After a failed bind or connect the descriptor stays in m_fd until close, the destructor or
    // the next connectTo releases it.
    return ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

void RawRtmpClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // With -1 a second close, such as the destructor's after an explicit one, does nothing.
    m_fd = -1;
}

bool RawRtmpClient::sendRaw(const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error; otherwise SIGPIPE would end the test program.
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Milliseconds left for poll, clamped to 0 because poll takes a negative time-out as "wait for
// ever".
static int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

std::string RawRtmpClient::readRaw(size_t count, int timeoutMs)
{
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < count) {
        pollfd p {m_fd, POLLIN, 0};
        if (::poll(&p, 1, remainingMs(deadline)) <= 0)
            break;
        char buffer[65536];
        // Asking for no more than is still wanted leaves later bytes in the socket, so a server
        // message sent right behind the handshake is there for readMessage.
        const ssize_t n = ::recv(m_fd, buffer, std::min(sizeof buffer, count - out.size()), 0);
        if (n <= 0)
            break;
        out.append(buffer, size_t(n));
    }
    return out;
}

// Data that arrives before the close is read and dropped, since the end of the stream shows up
// after it. Those bytes are lost to the other read methods.
bool RawRtmpClient::waitClosed(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p {m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        if (r <= 0)
            return false;
        char buffer[65536];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
}

bool RawRtmpClient::handshake(int timeoutMs)
{
    if (!sendRaw(std::string(1, '\x03') + std::string(1536, '\0')))
        return false;
    // S0 is 1 byte, S1 and S2 are 1536 each: 3073 bytes in one read.
    const std::string s = readRaw(1 + 1536 * 2, timeoutMs);
    if (s.size() != 1 + 1536 * 2 || s[0] != 3)
        return false;
    // S1 starts at offset 1, behind the version byte.
    return sendRaw(s.substr(1, 1536));
}

bool RawRtmpClient::sendMessage(uint8_t typeId, const std::string &payload, uint32_t csid, uint32_t timestamp,
                                uint32_t streamId)
{
    std::string out;
    m_writer.Write(out, typeId, payload, csid, timestamp, streamId);
    return sendRaw(out);
}

bool RawRtmpClient::sendCommand(const std::string &name, double transactionId,
                                const std::vector<CAmfValue> &arguments, uint32_t streamId)
{
    std::string payload;
    CAmfValue::WriteString(payload, name);
    CAmfValue::WriteNumber(payload, transactionId);
    for (const auto &a : arguments)
        a.Write(payload);
    return sendMessage(20, payload, 3, 0, streamId);
}

std::optional<rtmp::RtmpMessage> RawRtmpClient::readMessage(int timeoutMs)
{
    if (!m_readerReady) {
        // The handler captures this, so it is installed once and relies on the class not being
        // copyable.
        m_reader.setHandler([this](const rtmp::RtmpMessage &m) {
            // Servers such as nginx announce a larger chunk size.
            if (m.type_id == 1 && m.payload.size() >= 4)
                m_reader.SetInChunkSize(rtmp::ReadBE32(m.payload.data()) & 0x7FFFFFFF);
            m_messages.push_back(m);
            return true;
        });
        m_readerReady = true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // One Feed can complete several messages; those left in the queue are returned by later calls
    // without touching the socket.
    while (m_messages.empty()) {
        pollfd p {m_fd, POLLIN, 0};
        if (::poll(&p, 1, remainingMs(deadline)) <= 0)
            return std::nullopt;
        char buffer[65536];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0 || !m_reader.Feed(buffer, size_t(n)))
            return std::nullopt;
    }
    auto m = std::move(m_messages.front());
    m_messages.pop_front();
    return m;
}

std::optional<std::vector<CAmfValue>> RawRtmpClient::readCommand(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Messages of other types use up the same deadline instead of starting a new one.
        const auto m = readMessage(remainingMs(deadline));
        if (!m)
            return std::nullopt;
        if (m->type_id == 20)
            return decode(m->payload);
    }
}

std::vector<CAmfValue> RawRtmpClient::decode(const std::string &payload)
{
    std::vector<CAmfValue> values;
    size_t pos = 0;
    // ReadValue moves pos past each value. A value that can't be read ends the list, and the
    // values before it are still returned.
    while (pos < payload.size()) {
        auto v = CAmfValue::ReadValue(payload, pos);
        if (!v)
            break;
        values.push_back(std::move(*v));
    }
    return values;
}

std::pair<std::string, std::string> RawRtmpClient::status(const std::vector<CAmfValue> &command)
{
    // The values are the name, the transaction id, a command object and the info object, so the
    // info is at index 3. Other commands give two empty strings.
    if (command.size() < 4 || command[0].string() != "onStatus")
        return {};
    const auto &info = command[3].object();
    auto text = [&](const char *key) {
        const auto it = info.find(key);
        return it == info.end() ? std::string() : it->second.string();
    };
    return {text("code"), text("description")};
}

bool RawRtmpClient::publish(const std::string &app, const std::string &key, std::string *statusCode,
                            std::string *description)
{
    // The next command named one of names; others (such as onBWDone) are passed over.
    auto expect = [this](std::initializer_list<const char *> names) -> std::optional<std::vector<CAmfValue>> {
        // Replies are matched by name, not by transaction id. Each readCommand has its own default
        // time-out, so passed-over commands lengthen the total wait.
        for (;;) {
            auto command = readCommand();
            if (!command || command->empty())
                return std::nullopt;
            for (const char *name : names)
                if (command->at(0).string() == name)
                    return command;
        }
    };
    if (!sendCommand("connect", 1, {AmfObject {{"app", app}, {"type", "nonprivate"}}}))
        return false;
    const auto reply = expect({"_result", "_error"});
    if (!reply || reply->at(0).string() != "_result")
        return false;
    if (!sendCommand("createStream", 2, {CAmfValue()}))
        return false;
    const auto created = expect({"_result", "_error"});
    if (!created || created->size() < 4)
        return false;
    // The stream id follows the name, transaction id and command object, and publish must be sent
    // on that stream.
    const auto streamId = uint32_t(created->at(3).number());
    if (!sendCommand("publish", 3, {CAmfValue(), key, "live"}, streamId))
        return false;
    const auto answer = expect({"onStatus"});
    if (!answer)
        return false;
    const auto [code, text] = status(*answer);
    // Both outputs are written once an onStatus has come; after an earlier failure they keep the
    // caller's values.
    if (statusCode)
        *statusCode = code;
    if (description)
        *description = text;
    return code == "NetStream.Publish.Start";
}

} // namespace tvc::test
