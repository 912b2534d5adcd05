/*
 * Carries one RTMP connection from handshake to teardown. OnReadable does one receive per call,
 * first for the handshake and then for the chunk reader, which hands each complete message back to
 * HandleMessage for dispatch by type. An accepted publish makes the connection the pusher: its
 * sequence headers and metadata are stored on the server, its media is decoded for the source and
 * relayed to the connections that are playing. Handlers reach those connections through
 * m_server->connections() and change their flags and output directly. A failure just sets m_close
 * and a reason; stream teardown happens in Close, which the destructor runs.
 */
#include "RtmpClient.h"

#include "MobileLog.h"
#include "RtmpServer.h"
#include "RtmpServerOwner.h"

#include <util/platform.h>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <unordered_map>
#include <vector>

namespace rtmp {

// One value shared by all connections and not const, so changing it also moves the deadline of
// those already waiting in Tick.
std::chrono::nanoseconds RtmpClient::SetupTimeout = std::chrono::seconds(10);

const char *CloseReasonName(int32_t reason)
{
    switch (reason) {
    case Normal: return "Normal";
    case Abnormal: return "Abnormal";
    case NoData: return "NoData";
    case InvalidRTMP: return "InvalidRTMP";
    default: return "Unknown";
    }
}

static int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Repeats a receive that a signal interrupted. Callers tell the other outcomes apart: 0 means the
// peer closed its side, and a negative result needs errno read before any other call can change
// it.
static ssize_t recvRetry(int fd, void *buffer, size_t size)
{
    ssize_t n;
    do
        n = ::recv(fd, buffer, size, 0);
    while (n < 0 && errno == EINTR);
    return n;
}

// Two clocks are kept on purpose: m_acceptTime is compared with steady_clock in Tick, while
// m_startTime uses os_gettime_ns like the arrival times given to the statistics. Mixing them would
// give meaningless spans.
RtmpClient::RtmpClient(int socket, RtmpServer *server, RtmpServerOwner *source)
    : m_server(server), m_source(source), m_socket(socket), m_reader(server ? server->assemblyCounter() : nullptr),
      m_acceptTime(std::chrono::steady_clock::now()), m_startTime(int64_t(os_gettime_ns()))
{
    MOBILE_LOG(TVC_LOG_INFO, "rtmp::RtmpClient::RtmpClient: %p", static_cast<void *>(this));
    // The small limit holds until HandleInvokePublish raises it, so a connection that just sends
    // commands cannot make the reader assemble large messages.
    m_reader.SetMaxMessage(kMaxSetupMessage);
    m_reader.setHandler([this](const RtmpMessageView &message) {
        // Recorded before the message is handled, because DecodeVideoPayload takes the arrival
        // back out by timestamp while handling that same message.
        if (m_pusher)
            m_statistics.OnPacketArrived(message.type_id, message.timestamp, int64_t(os_gettime_ns()));
        HandleMessage(message);
        // Returning false makes the reader stop once a handler has asked to close, so messages
        // behind a fatal one in the same block are not handled.
        return !m_close;
    });
}

RtmpClient::~RtmpClient()
{
    Close();
    MOBILE_LOG(TVC_LOG_INFO, "rtmp::RtmpClient::~RtmpClient: %p", static_cast<void *>(this));
}

// Steps 0 to 2 belong to the handshake, step 3 to the chunk stream. A failure leaves the socket
// open and is seen by the server through closing(). Bytes still in the socket wait for the next
// call.
void RtmpClient::OnReadable()
{
    const bool ok = m_iShakeStep < 3 ? ShakeHand() : ReadChunks();
    if (!ok)
        m_close = true;
}

// Step 0 takes the version byte C0 and queues S0 and S1. Step 1 gathers the 1536 bytes of C1 and
// echoes them as S2. Step 2 gathers C2 and compares it with S1. Step 3 means done.
bool RtmpClient::ShakeHand()
{
    switch (m_iShakeStep) {
    case 0: {
        unsigned char c0 = 0;
        if (recvRetry(m_socket, &c0, 1) != 1 || c0 != 3)
            return false;
        // Kept as a member until step 2, which needs the block that was sent in order to compare
        // the peer's echo with it.
        m_s1.assign(kHandshakeSize, '\0');
        m_output.push_back(char(c0));
        m_output += m_s1;
        m_iShakeStep = 1;
        return Flush();
    }
    case 1:
    case 2: {
        char buffer[kHandshakeSize];
        // Asks for no more than the current block lacks: with 1000 bytes gathered it requests 536.
        // Anything more could swallow the start of the next block or the first chunk.
        const ssize_t n = recvRetry(m_socket, buffer, kHandshakeSize - m_handshake.size());
        // Zero means the peer has closed, which ends the handshake; having nothing to read yet
        // does not.
        if (n <= 0)
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        m_handshake.append(buffer, size_t(n));
        if (m_handshake.size() < kHandshakeSize)
            return true;
        if (m_iShakeStep == 1) {
            m_output += m_handshake;
            m_handshake.clear();
            m_iShakeStep = 2;
            return Flush();
        }
        // The first 8 bytes are the time fields, which a peer may fill in itself, so the echo is
        // compared over the other 1528 bytes.
        if (m_handshake.compare(8, kHandshakeSize - 8, m_s1, 8, kHandshakeSize - 8) != 0)
            return false;
        m_handshake.clear();
        m_s1.clear();
        m_iShakeStep = 3;
        return true;
    }
    default:
        MOBILE_LOG(TVC_LOG_WARN, "RtmpClient::ShakeHand: m_iShakeStep = %d", int(m_iShakeStep));
        return true;
    }
}

bool RtmpClient::ReadChunks()
{
    // Received straight into the reader's buffer, where the messages are read in place.
    const size_t block = m_pusher ? kReadBlock : kSetupReadBlock;
    const ssize_t n = recvRetry(m_socket, m_reader.ReceiveSpace(block), block);
    if (n <= 0)
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    m_lastReceiveTime = steadyNs();
    // Commit also returns false when the handler stopped it. In that case m_close is already set
    // along with its own reason, so InvalidRTMP is recorded only for a stream the reader itself
    // could not parse.
    if (!m_reader.Commit(size_t(n))) {
        if (!m_close) {
            MOBILE_LOG(TVC_LOG_WARN, "RtmpClient::ReadChunks: %p %s", static_cast<void *>(this),
                       m_reader.error().c_str());
            Fail(InvalidRTMP);
        }
        return false;
    }
    return true;
}

// A payload under four bytes is ignored and the old chunk size stays in force.
void RtmpClient::SetInChunkSize(const RtmpMessageView &message)
{
    if (message.payload.size() < 4)
        return;
    // The size is big-endian: bytes 00 00 10 00 give 4096.
    const uint32_t size = ReadBE32(message.payload.data());
    // Zero would stall the stream and the top bit is reserved.
    if (size == 0 || (size & 0x80000000u)) {
        MOBILE_LOG(TVC_LOG_WARN, "RtmpClient::SetInChunkSize: %p invalid chunk size %u", static_cast<void *>(this), size);
        Fail(InvalidRTMP);
        return;
    }
    // The peer uses the new size right after this message, so the reader has to know it before the
    // next chunk is parsed.
    m_reader.SetInChunkSize(size);
}

// The message is appended behind whatever is still unsent, which keeps the order on the wire. A
// false result is not a lost message: when the socket is full the bytes stay in m_output for a
// later Flush.
bool RtmpClient::SendMessage(uint8_t typeId, std::string_view payload, uint32_t csid, uint32_t timestamp,
                             uint32_t streamId)
{
    m_writer.Write(m_output, typeId, payload, csid, timestamp, streamId);
    return Flush();
}

// Makes one send attempt. A partial send counts as success and leaves the rest in m_output, which
// HasPendingOutput reports.
bool RtmpClient::Flush()
{
    if (m_output.empty())
        return true;
    if (m_socket < 0)
        return false;
    ssize_t n;
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE could
    // end the whole process.
    do
        n = ::send(m_socket, m_output.data(), m_output.size(), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        // A full socket is tolerated until more than 4 MiB is waiting. Past that the peer is too
        // slow to keep up and is dropped, so the backlog cannot grow without bound.
        const bool wouldBlock = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (!wouldBlock || m_output.size() > kMaxPendingOutput)
            m_close = true;
        return false;
    }
    m_output.erase(0, size_t(n));
    return true;
}

// Leaves m_pusher and the stream state as they are; Close does that teardown later. Setting
// m_socket to -1 keeps Close from closing the number again, when it may already belong to another
// descriptor, and makes Flush fail early.
void RtmpClient::CloseNow()
{
    m_close = true;
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

// Only marks the connection, so it can be called from inside a handler while the reader is still
// working. A later call replaces the reason.
void RtmpClient::Fail(int32_t reason)
{
    m_closeReason = reason;
    m_close = true;
}

void RtmpClient::Tick()
{
    const auto now = std::chrono::steady_clock::now();
    // A refused publish or play leaves m_started false, so the peer may try again on the same
    // connection, but only until this deadline counted from the accept.
    if (!m_started && now - m_acceptTime > SetupTimeout) {
        MOBILE_LOG(TVC_LOG_INFO, "rtmp::RtmpClient::Tick: %p no publish or play in time", static_cast<void *>(this));
        Fail(NoData);
        return;
    }
    if (!m_pusher || m_windowStart == 0)
        return;
    const int64_t t = steadyNs();
    // The window lasts at least two seconds and ends on the first Tick after that. If it began at
    // 0 s and Tick runs at 2.5 s with 40 messages counted, 40 is reported and the next window
    // starts at 2.5 s.
    if (t - m_windowStart <= kLivenessWindow.count())
        return;
    // The count covers messages of every supported type, so a pusher that sends just audio or
    // metadata is still alive.
    if (m_messagesInWindow == 0)
        Fail(NoData);
    m_windowStart = t;
    m_messagesInLastWindow = m_messagesInWindow;
    m_server->SetMessagesPerWindow(m_messagesInWindow);
    m_messagesInWindow = 0;
}

void RtmpClient::HandleMessage(const RtmpMessageView &message)
{
    // A type outside 1 to 22 is taken as a broken stream and ends the connection, while an
    // unhandled type inside the range is merely counted in the log.
    if (message.type_id == 0 || message.type_id > 22) {
        MOBILE_LOG(TVC_LOG_WARN, "RtmpClient::HandleMessage [%d] is not supported", int(message.type_id));
        Fail(InvalidRTMP);
        return;
    }
    if (m_pusher)
        ++m_messagesInWindow;
    switch (message.type_id) {
    case 1: SetInChunkSize(message); break;
    // Acknowledgement, user control and window size messages are accepted and need no answer here.
    case 3:
    case 4:
    case 5: break;
    case 8: HandleAudio(message); break;
    case 9: HandleVideo(message); break;
    case 18: HandleMessageData(message); break;
    case 20: HandleMessageInvoke(message); break;
    // Any connection may send these: counted, not logged one by one.
    default: tvc_log_counted(MOBILE_LOG_MODULE, __FILE__, __LINE__, "rtmp: message type not handled"); break;
    }
}

void RtmpClient::HandleMessageInvoke(const RtmpMessageView &message)
{
    using Handler = void (RtmpClient::*)(const RtmpMessageView &, double, size_t);
    // A null handler marks a command that is known but gets no reply, which keeps it out of the
    // "not handled" log. Handlers receive pos just behind the transaction id and read the command
    // object and arguments themselves.
    static const std::unordered_map<std::string, Handler> table = {
        {"connect", &RtmpClient::HandleInvokeConnect},
        {"releaseStream", nullptr},
        {"FCPublish", nullptr},
        {"createStream", &RtmpClient::HandleInvokeCreateStream},
        {"publish", &RtmpClient::HandleInvokePublish},
        {"FCUnpublish", &RtmpClient::HandleInvokeFCUnpublish},
        {"deleteStream", &RtmpClient::HandleInvokeDeleteStream},
        {"getStreamLength", nullptr},
        {"play", &RtmpClient::HandleInvokePlay},
        {"pause", &RtmpClient::HandleInvokePause},
        {"seek", &RtmpClient::HandleInvokeSeek},
    };
    size_t pos = 0;
    const auto name = CAmfValue::ReadString(message.payload, pos);
    if (!name) {
        Fail(InvalidRTMP);
        return;
    }
    // A missing or unreadable transaction id becomes 0 and does not end the connection.
    const double transactionId = CAmfValue::ReadNumber(message.payload, pos).value_or(0.0);
    const auto it = table.find(*name);
    if (it == table.end()) {
        // The name is the peer's text: only the refusal is logged.
        tvc_log_counted(MOBILE_LOG_MODULE, __FILE__, __LINE__, "rtmp: command not handled");
        return;
    }
    if (it->second)
        (this->*(it->second))(message, transactionId, pos);
}

// Refusals carry the level "error", which is what publishers and players stop on.
static AmfObject statusObject(const std::string &code, const std::string &description)
{
    // A new refusal code has to be added to this list, or it goes out with level "status" and the
    // peer carries on.
    const bool refused = code == "NetStream.Publish.Rejected" || code == "NetConnection.Connect.InvalidApp" ||
                         code == "NetStream.Play.StreamNotFound";
    return AmfObject {{"code", code}, {"description", description}, {"level", refused ? "error" : "status"}};
}

// Runs on the first readable connect; the flag stops a repeated connect from announcing again.
void RtmpClient::AnnounceChunkSize()
{
    if (m_chunkSizeSent)
        return;
    m_chunkSizeSent = true;
    std::string payload;
    WriteBE32(payload, kOutChunkSize);
    // The announcement has to be written at the old chunk size, as the peer still reads by it; the
    // writer switches afterwards. Chunk stream 2 and message stream 0 are the ones RTMP reserves
    // for control messages.
    SendMessage(1, payload, 2, 0, 0);
    m_writer.SetOutChunkSize(kOutChunkSize);
}

void RtmpClient::HandleInvokeConnect(const RtmpMessageView &message, double transactionId, size_t pos)
{
    const auto object = CAmfValue::ReadObject(message.payload, pos);
    if (!object) {
        Fail(InvalidRTMP);
        return;
    }
    AnnounceChunkSize();
    const auto app = object->find("app");
    // A missing or non-string app becomes empty and then goes through the same comparison as any
    // other name.
    m_app = (app != object->end() && app->second.type() == AmfType::STRING) ? app->second.string() : std::string();
    if (m_app != m_server->GetAppName()) {
        const std::string description = "Invalid app: " + m_app;
        // The refusal goes out twice, as the reply to the transaction and as a status, and the
        // connection stays open for another connect.
        SendReply("_error", transactionId, CAmfValue(), statusObject("NetConnection.Connect.InvalidApp", description));
        SendStatus("NetConnection.Connect.InvalidApp", description);
        return;
    }
    m_connected = true;
    SendReply("_result", transactionId,
              AmfObject {{"capabilities", 255.0}, {"fmsVer", "FMS/3,5,7,7009"}, {"mode", 1.0}},
              AmfObject {{"code", "NetConnection.Connect.Success"},
                         {"description", "Connection succeeded"},
                         {"level", "status"},
                         {"objectEncoding", 0.0}});
    MOBILE_LOG(TVC_LOG_INFO, "RtmpClient::HandleInvokeConnect: %p %s", static_cast<void *>(this), m_app.c_str());
}

void RtmpClient::HandleInvokeCreateStream(const RtmpMessageView &message, double transactionId, size_t pos)
{
    CAmfValue::ReadValue(message.payload, pos);
    // The ids run 1, 2, 3 and so on. The sum is done in double, so a counter of 255 answers 256;
    // the 8-bit counter then wraps to 0 and the next answer is 1 again.
    SendReply("_result", transactionId, CAmfValue(), CAmfValue(double(m_streamCounter) + 1));
    ++m_streamCounter;
}

// Handles IPv4 alone: a peer of another address family, or a socket already closed, gives an empty
// string.
std::string RtmpClient::PeerAddress() const
{
    sockaddr_in peer {};
    socklen_t length = sizeof peer;
    char text[INET_ADDRSTRLEN] = {};
    if (::getpeername(m_socket, reinterpret_cast<sockaddr *>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text))
        return text;
    return {};
}

// Both tests are needed. m_connected stays true after a later connect with a wrong app, but that
// connect has replaced m_app, so the comparison then refuses.
bool RtmpClient::appAccepted() const { return m_connected && m_app == m_server->GetAppName(); }

// The checks run in order: readable arguments, app and stream key, no other pusher, paired
// address. Unreadable arguments end the connection; the other refusals send a status and leave it
// open. The publish type must be present but its value is not used.
void RtmpClient::HandleInvokePublish(const RtmpMessageView &message, double, size_t pos)
{
    CAmfValue::ReadValue(message.payload, pos);
    const auto name = CAmfValue::ReadString(message.payload, pos);
    const auto type = CAmfValue::ReadString(message.payload, pos);
    if (!name || !type) {
        Fail(InvalidRTMP);
        return;
    }
    m_streamName = *name;
    // Set before the first SendStatus, so that a refusal also reaches the message stream the peer
    // is waiting on.
    m_statusStreamId = message.stream_id;
    if (!appAccepted() || m_streamName != m_server->GetStreamKey()) {
        SendStatus("NetStream.Publish.Rejected", "Invalid stream key: " + m_app + "/" + m_streamName);
        return;
    }
    // At most one connection is the pusher. One that is closing still counts until its Close
    // clears m_pusher, while a repeated publish on the same connection passes.
    for (const auto &other : m_server->connections()) {
        if (other.get() != this && other->m_pusher) {
            SendStatus("NetStream.Publish.Rejected", "Pusher is already exists");
            return;
        }
    }
    const std::string address = PeerAddress();
    // Only a phone paired over the control connection may publish.
    if (!m_source || !m_source->mayPublish(address)) {
        MOBILE_LOG(TVC_LOG_WARN, "RtmpClient::HandleInvokePublish: %p publisher not paired", static_cast<void *>(this));
        MOBILE_LOG_KR(TVC_LOG_WARN, "RtmpClient::HandleInvokePublish: %p publisher %s not paired",
                      static_cast<void *>(this), address.c_str());
        SendStatus("NetStream.Publish.Rejected", "Publisher is not paired");
        return;
    }
    m_pusher = true;
    m_started = true;
    // Video frames can exceed the 64 KiB setup limit, so the larger one has to apply before media
    // arrives.
    m_reader.SetMaxMessage(RtmpChunkReader::kMaxAssembly);
    // A publisher that never sends an AVC header is closed as silent all the same.
    m_windowStart = steadyNs();
    m_messagesInWindow = 0;
    if (!address.empty())
        m_server->SetPhoneAddress(address);
    SendStatus("NetStream.Publish.Start", "Publish succeeded");
    MOBILE_LOG(TVC_LOG_INFO, "RtmpClient::HandleInvokePublish: %p %s/%s", static_cast<void *>(this), m_app.c_str(),
               m_streamName.c_str());
}

void RtmpClient::HandleInvokeFCUnpublish(const RtmpMessageView &message, double, size_t pos)
{
    CAmfValue::ReadValue(message.payload, pos);
    CAmfValue::ReadString(message.payload, pos);
    if (!m_pusher)
        return;
    // The connection stays the pusher and stays open. This only changes what Close will log, since
    // the reason starts out as Abnormal.
    m_closeReason = Normal;
    for (const auto &other : m_server->connections()) {
        if (other.get() != this && !other->m_pusher) {
            // Makes HandleAudio send the stored audio header again before the next audio this
            // player gets.
            other->m_audioHeaderSent = false;
            other->SendStatus("NetStream.Play.UnpublishNotify", "Stop live");
        }
    }
    MOBILE_LOG(TVC_LOG_INFO, "RtmpClient::HandleInvokeFCUnpublish: %p %s/%s", static_cast<void *>(this),
               m_app.c_str(), m_streamName.c_str());
}

// Ends nothing by itself: for a pusher it records a normal reason, and the stream is torn down in
// Close.
void RtmpClient::HandleInvokeDeleteStream(const RtmpMessageView &message, double, size_t pos)
{
    CAmfValue::ReadValue(message.payload, pos);
    if (m_pusher) {
        m_closeReason = Normal;
        MOBILE_LOG(TVC_LOG_INFO, "RtmpClient::HandleInvokeDeleteStream: %p Pusher %s/%s", static_cast<void *>(this),
                   m_app.c_str(), m_streamName.c_str());
    } else {
        MOBILE_LOG(TVC_LOG_INFO, "RtmpClient::HandleInvokeDeleteStream: %p Puller %s", static_cast<void *>(this),
                   m_app.c_str());
    }
}

// Serves both a first play and a resume. Clearing the two flags makes the relay send the stored
// headers again and hold video back until a keyframe.
void RtmpClient::StartPlaying()
{
    m_playing = true;
    m_started = true;
    m_audioHeaderSent = false;
    m_videoStarted = false;
    SendStatus("NetStream.Play.Start", "Start live");
    std::string access;
    CAmfValue::WriteString(access, "|RtmpSampleAccess");
    CAmfValue::WriteBool(access, true);
    CAmfValue::WriteBool(access, true);
    SendMessage(18, access, 4, 0, 1);
    // With no metadata stored yet nothing is sent; HandleMessageData passes it to playing
    // connections when it arrives.
    if (!m_server->GetMetadata().empty())
        SendMetadata();
}

void RtmpClient::HandleInvokePlay(const RtmpMessageView &message, double, size_t pos)
{
    // A player names the stream key as a publisher does: the phone's camera is not for anyone.
    CAmfValue::ReadValue(message.payload, pos);
    const auto name = CAmfValue::ReadString(message.payload, pos);
    m_statusStreamId = message.stream_id;
    if (!appAccepted() || !name || *name != m_server->GetStreamKey()) {
        SendStatus("NetStream.Play.StreamNotFound", "Invalid stream key: " + m_app + "/" + name.value_or(""));
        return;
    }
    // And plays only from the paired phone's address, as it publishes.
    if (!m_source || !m_source->mayPublish(PeerAddress())) {
        MOBILE_LOG(TVC_LOG_WARN, "RtmpClient::HandleInvokePlay: %p player not paired", static_cast<void *>(this));
        SendStatus("NetStream.Play.StreamNotFound", "Player is not paired");
        return;
    }
    m_streamName = *name;
    StartPlaying();
}

// Pausing works through m_playing, which the relay loops test. A missing flag counts as a resume,
// and a resume starts over through StartPlaying because the player has missed frames.
void RtmpClient::HandleInvokePause(const RtmpMessageView &message, double, size_t pos)
{
    CAmfValue::ReadValue(message.payload, pos);
    const auto pause = CAmfValue::ReadBool(message.payload, pos);
    if (m_streamName != m_server->GetStreamKey() || !appAccepted())
        return;
    if (pause.value_or(false)) {
        m_playing = false;
        SendStatus("NetStream.Pause.Notify", "Live paused");
    } else {
        StartPlaying();
    }
}

// A live stream has no position to move to, so the request is just acknowledged.
void RtmpClient::HandleInvokeSeek(const RtmpMessageView &message, double, size_t pos)
{
    CAmfValue::ReadValue(message.payload, pos);
    SendStatus("NetStream.Seek.Notify", "Empty");
}

void RtmpClient::HandleMessageData(const RtmpMessageView &message)
{
    if (!m_pusher)
        return;
    size_t pos = 0;
    auto name = CAmfValue::ReadString(message.payload, pos);
    // Publishers may wrap the metadata in "@setDataFrame"; the real name is then the next string.
    // Players get it without the wrapper.
    if (name && *name == "@setDataFrame")
        name = CAmfValue::ReadString(message.payload, pos);
    if (!name || *name != "onMetaData")
        return;
    const auto metadata = CAmfValue::ReadMixedArray(message.payload, pos);
    if (!metadata) {
        Fail(InvalidRTMP);
        return;
    }
    // Stored before the loop because SendMetadata reads it back from the server.
    m_server->SetMetadata(*metadata);
    for (const auto &other : m_server->connections())
        if (other.get() != this && other->m_playing && !other->m_pusher)
            other->SendMetadata();
}

void RtmpClient::SendMetadata()
{
    std::string payload;
    CAmfValue::WriteString(payload, "onMetaData");
    CAmfValue::WriteMixedArray(payload, m_server->GetMetadata());
    SendMessage(18, payload, 4, 0, 1);
}

void RtmpClient::HandleAudio(const RtmpMessageView &message)
{
    if (!m_pusher)
        return;
    // Counted before the length check, so messages too short to use are included.
    m_server->CountMedia(8, message.payload.size());
    // Shorter than its FLV audio header: nothing to read.
    if (message.payload.size() < 2)
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(message.payload.data());
    // In the FLV audio header a high nibble of 0xA means AAC and a second byte of 0 marks the
    // decoder configuration: AF 00 is a header, AF 01 is sound.
    const bool header = (p[0] >> 4) == 0xA && p[1] == 0;
    if (header) {
        m_server->SetAudioSequenceHeader(message);
        PostPlaying();
    }
    if (m_source)
        m_source->post_output_mode_request();
    const int mode = m_source ? m_source->outputMode() : 0;
    // Audio is decoded in modes 0 and 2, video in modes below 2. So mode 0 decodes both, 1 video
    // alone, 2 audio alone and 3 neither. The relay to players runs in every mode.
    if (mode != 0 && mode != 2) {
        // The flag makes the flush happen once per switch of mode and not on each message.
        if (m_audioDecoding) {
            m_audioDecoding = false;
            FlushDecoder(m_audioDecoder);
        }
    } else {
        // Opened on first need from the stored header, and tried again on the next message if no
        // context results.
        if (!m_audioDecoder.context) {
            const RtmpMessage stored = m_server->GetAudioSequenceHeader();
            // The configuration follows the two FLV bytes: a stored AF 00 12 10 passes the two
            // bytes 12 10. Three bytes is the least that leaves any. The pointer leads into
            // stored, which has to live through the call.
            const bool config = stored.payload.size() >= 3;
            InitDecoder(m_audioDecoder, AV_CODEC_ID_AAC, false,
                        config ? reinterpret_cast<const uint8_t *>(stored.payload.data()) + 2 : nullptr,
                        config ? stored.payload.size() - 2 : 0);
            m_audioRecord = obs_source_audio {};
        }
        if (m_audioDecoder.context && !header)
            DecodeAudioPayload(message);
    }
    for (const auto &other : m_server->connections()) {
        RtmpClient &player = *other;
        if (&player == this || !player.m_playing || player.m_pusher)
            continue;
        if (header) {
            player.m_audioHeaderSent = true;
        } else if (!player.m_audioHeaderSent) {
            // A player that joined late needs the configuration before its first sound. A header
            // arriving live is sent by the common line below instead.
            player.m_audioHeaderSent = true;
            const RtmpMessage stored = m_server->GetAudioSequenceHeader();
            if (!stored.payload.empty())
                player.SendMessage(8, stored.payload, 4, stored.timestamp, stored.stream_id);
        }
        player.SendMessage(8, message.payload, 4, message.timestamp, message.stream_id);
    }
}

// Feeds one message and then drains the decoder, since one packet can yield several blocks. The
// caller guarantees the two header bytes that are skipped here.
void RtmpClient::DecodeAudioPayload(const RtmpMessageView &message)
{
    m_audioDecoding = true;
    // Milliseconds become nanoseconds: 2000 gives 2000000000.
    uint64_t t = uint64_t(message.timestamp) * 1000000;
    const auto *data = reinterpret_cast<const uint8_t *>(message.payload.data()) + 2;
    size_t size = message.payload.size() - 2;
    for (;;) {
        const DecodeResult result = DecodeAudio(m_audioDecoder, data, size, m_audioRecord, true);
        // Later rounds pass no data and just fetch what the decoder still holds; passing the
        // packet again would decode it twice.
        data = nullptr;
        size = 0;
        if (!result.ok) {
            MOBILE_LOG(TVC_LOG_WARN, "Error decoding audio");
            return;
        }
        if (!result.got)
            return;
        // libobs has no layout for such a channel count: the block is not given to it.
        if (m_audioRecord.speakers == SPEAKERS_UNKNOWN) {
            if (!m_layoutWarned) {
                m_layoutWarned = true;
                MOBILE_LOG(TVC_LOG_WARN, "RtmpClient::HandleAudio: %p audio of %d channels has no layout, dropped",
                           static_cast<void *>(this), DecoderChannels(m_audioDecoder));
            }
            continue;
        }
        m_audioRecord.timestamp = t;
        if (m_source)
            m_source->output_audio(&m_audioRecord);
        const uint32_t rate = m_audioRecord.samples_per_sec ? m_audioRecord.samples_per_sec
                                                            : uint32_t(DecoderSampleRate(m_audioDecoder));
        // Later blocks of the same message start where the previous one ended: 1024 frames at
        // 48000 Hz add 21333333 ns. An unknown rate leaves the time unchanged and avoids a
        // division by zero.
        if (rate)
            t += uint64_t(m_audioRecord.frames) * 1000000000ull / rate;
    }
}

void RtmpClient::HandleVideo(const RtmpMessageView &message)
{
    if (!m_pusher)
        return;
    m_server->CountMedia(9, message.payload.size());
    // Shorter than its FLV video header: nothing to read.
    if (message.payload.size() < 5)
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(message.payload.data());
    // 0x17 is an FLV keyframe in AVC. A second byte of 0 marks the decoder configuration and 1 a
    // coded picture, so 17 01 is a keyframe and 27 01 a dependent frame.
    const bool header = p[0] == 0x17 && p[1] == 0;
    const bool keyframe = p[0] == 0x17 && p[1] == 1;
    if (header) {
        m_server->SetVideoSequenceHeader(message);
        // The liveness window starts afresh with each video header, so time before it does not
        // count against the publisher.
        m_windowStart = steadyNs();
        m_messagesInWindow = 0;
        PostPlaying();
    }
    const int mode = m_source ? m_source->outputMode() : 0;
    if (mode >= 2) {
        if (m_videoDecoding) {
            m_videoDecoding = false;
            FlushDecoder(m_videoDecoder);
        }
    } else {
        if (!m_videoDecoder.context) {
            const RtmpMessage stored = m_server->GetVideoSequenceHeader();
            // The FLV video header takes five bytes: frame and codec, packet type and a three-byte
            // composition time. A stored header of 45 bytes leaves 40 of configuration.
            const bool config = stored.payload.size() > 5;
            InitDecoder(m_videoDecoder, AV_CODEC_ID_H264, true,
                        config ? reinterpret_cast<const uint8_t *>(stored.payload.data()) + 5 : nullptr,
                        config ? stored.payload.size() - 5 : 0);
            m_videoFrame = obs_source_frame2 {};
        }
        if (m_videoDecoder.context && !header) {
            m_videoDecoding = true;
            // Decoding begins at a keyframe because earlier dependent frames refer to pictures the
            // decoder does not have. On the pusher m_videoStarted tracks its own decoder; on a
            // player it tracks the relay.
            if (m_videoStarted || keyframe)
                DecodeVideoPayload(message);
        }
    }
    for (const auto &other : m_server->connections()) {
        RtmpClient &player = *other;
        if (&player == this || !player.m_playing || player.m_pusher)
            continue;
        if (header) {
            player.m_videoStarted = true;
        } else if (!player.m_videoStarted) {
            // A late player gets no video until a keyframe, then the stored header followed by
            // that keyframe, which is the first point it can decode from.
            if (!keyframe)
                continue;
            player.m_videoStarted = true;
            const RtmpMessage stored = m_server->GetVideoSequenceHeader();
            if (!stored.payload.empty())
                player.SendMessage(9, stored.payload, 4, stored.timestamp, stored.stream_id);
        }
        player.SendMessage(9, message.payload, 4, message.timestamp, message.stream_id);
    }
}

// Posts at most once per connection, however many headers arrive; Close posts the state that ends
// it.
void RtmpClient::PostPlaying()
{
    // The phone plays from its first sequence header, video or audio: a phone without a
    // microphone (or without a camera) sends only one kind.
    if (m_playingPosted || !m_source)
        return;
    m_playingPosted = true;
    m_source->post_media_state(1);
}

void RtmpClient::DecodeVideoPayload(const RtmpMessageView &message)
{
    int64_t packetTime = int64_t(message.timestamp) * 1000000;
    const DecodeResult result =
        DecodeVideo(m_videoDecoder, reinterpret_cast<const uint8_t *>(message.payload.data()) + 5,
                    message.payload.size() - 5, packetTime, VIDEO_RANGE_DEFAULT, m_videoFrame, true);
    // Set before the result is looked at, because a decoder may need further packets before it
    // gives its first picture.
    m_videoStarted = true;
    if (!result.ok || !result.got)
        return;
    m_videoFrame.timestamp = uint64_t(packetTime);
    m_videoFrame.flip = false;
    // The statistics know arrivals by the message timestamp in milliseconds, so the time is scaled
    // back: 2000000000 gives 2000.
    const int64_t arrival = m_statistics.TakeArrival(uint32_t(packetTime / 1000000));
    if (m_source) {
        m_source->post_resolution(m_videoFrame.width, m_videoFrame.height);
        m_source->output_video(&m_videoFrame, arrival);
    }
}

// The transaction id has to be the one from the request, as the peer uses it to match the reply to
// its call.
void RtmpClient::SendReply(const char *name, double transactionId, const CAmfValue &object, const CAmfValue &info)
{
    std::string payload;
    CAmfValue::WriteString(payload, name);
    CAmfValue::WriteNumber(payload, transactionId);
    object.Write(payload);
    info.Write(payload);
    SendMessage(20, payload, 3, 0, 0);
}

void RtmpClient::SendStatus(const std::string &code, const std::string &description)
{
    std::string payload;
    CAmfValue::WriteString(payload, "onStatus");
    // Transaction id 0 says that no reply is expected. The status goes on the stream of the last
    // publish or play, or on stream 0 before either, as with a refused connect.
    CAmfValue::WriteNumber(payload, 0);
    CAmfValue::WriteNull(payload);
    CAmfValue::WriteObject(payload, statusObject(code, description));
    SendMessage(20, payload, 3, 0, m_statusStreamId);
}

void RtmpClient::Close()
{
    // Copied because m_pusher is cleared halfway, while the last steps still need to know whether
    // this connection carried the stream.
    const bool pusher = m_pusher;
    if (pusher) {
        tvc_logex(false, TVC_LOG_INFO, MOBILE_LOG_MODULE, __FILE__, __LINE__,
                  {{"MobileDisconnect", CloseReasonName(m_closeReason)}}, -1, "rtmp::RtmpClient::Close: %p",
                  static_cast<void *>(this));
    }
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    if (pusher) {
        m_pusher = false;
        if (m_source)
            m_source->post_media_state(6);
        if (m_server) {
            for (const auto &other : m_server->connections()) {
                // The null test matters here because Close runs from the destructor, when an entry
                // of the list may already have been emptied.
                if (other && other.get() != this && !other->m_pusher) {
                    other->m_audioHeaderSent = false;
                    other->SendStatus("NetStream.Play.Stop", "Stop live");
                }
            }
            m_server->ClearStream();
        }
    }
    FreeDecoder(m_videoDecoder);
    FreeDecoder(m_audioDecoder);
    // These structures hold plain pointers to picture and sample data, so they are blanked once
    // the decoders are gone.
    m_videoFrame = obs_source_frame2 {};
    m_audioRecord = obs_source_audio {};
    // Only the phone's own stream ends the source's picture and sound: a refused, idle or
    // scanning connection leaves a live phone alone.
    if (pusher && m_source) {
        m_source->output_audio(nullptr);
        m_source->clear_video();
    }
    if (m_source)
        m_source->post_output_mode_request();
    ReportAndResetStatistics();
}

void RtmpClient::ReportAndResetStatistics()
{
    // The summary's total runs over the connection's life: the last receive may be long past.
    m_statistics.ReportAndResetStatistics(int64_t(os_gettime_ns()), m_startTime);
    m_lastReceiveTime = 0;
}

} // namespace rtmp
