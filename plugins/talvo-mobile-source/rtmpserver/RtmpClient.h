#pragma once
// One connection of the mobile source's RTMP server: the plain handshake, the chunk stream, the
// AMF0 commands of a publisher or a player, and the stored stream state it hands to the server.

#include "AmfEncoding.h"
#include "RtmpChunkStream.h"
#include "RtmpDecoder.h"
#include "RtmpStatistics.h"

#include <chrono>
#include <cstdint>
#include <string>

class RtmpServer;

namespace rtmp {

class RtmpServerOwner;

enum CloseReason : int32_t { Normal = 0, Abnormal = 1, NoData = 2, InvalidRTMP = 3 };
const char *CloseReasonName(int32_t reason);

class RtmpClient {
public:
    static constexpr size_t kHandshakeSize = 1536;
    static constexpr size_t kMaxPendingOutput = 4u << 20;
    // Announced at connect and used for what the server sends; publishers that follow it send
    // whole messages in one chunk.
    static constexpr uint32_t kOutChunkSize = 65536;
    // One receive of a publisher takes up to this much of what the socket holds; any other
    // connection sends commands only and reads in small blocks, so that it holds little.
    static constexpr size_t kReadBlock = 256u << 10;
    static constexpr size_t kSetupReadBlock = 4u << 10;

    RtmpClient(int socket, RtmpServer *server, RtmpServerOwner *source);
    virtual ~RtmpClient();
    RtmpClient(const RtmpClient &) = delete;
    RtmpClient &operator=(const RtmpClient &) = delete;

    void OnReadable();
    bool ShakeHand();
    bool ReadChunks();
    void SetInChunkSize(const RtmpMessageView &message);
    bool SendMessage(uint8_t typeId, std::string_view payload, uint32_t csid, uint32_t timestamp, uint32_t streamId);
    bool Flush();
    bool HasPendingOutput() const { return !m_output.empty(); }
    // Liveness of the pusher and the deadline for handshake and connect.
    void Tick();

    int socket() const { return m_socket; }
    bool closing() const { return m_close; }
    bool isPusher() const { return m_pusher; }
    bool isPlaying() const { return m_playing; }
    int32_t closeReason() const { return m_closeReason; }
    // Whether it has published or played: a connection that has not may give its place away.
    bool started() const { return m_started; }
    // Closes the socket now; the object goes with the server's next sweep.
    void CloseNow();
    // The peer the server's budget counts it under, while counted.
    std::string budgetPeer;
    bool budgetHeld = false;

    // Handshake, connect and a publish or play that is accepted must be done within this time
    // of the accept.
    static std::chrono::nanoseconds SetupTimeout;
    // Until it publishes, a connection sends commands only: no message may be larger.
    static constexpr size_t kMaxSetupMessage = 64u << 10;
    // A pusher that sends nothing in a window this long is closed.
    static constexpr std::chrono::nanoseconds kLivenessWindow = std::chrono::seconds(2);

private:
    void HandleMessage(const RtmpMessageView &message);
    void HandleMessageInvoke(const RtmpMessageView &message);
    void HandleMessageData(const RtmpMessageView &message);
    void HandleInvokeConnect(const RtmpMessageView &message, double transactionId, size_t pos);
    void HandleInvokeCreateStream(const RtmpMessageView &message, double transactionId, size_t pos);
    void HandleInvokePublish(const RtmpMessageView &message, double transactionId, size_t pos);
    void HandleInvokeFCUnpublish(const RtmpMessageView &message, double transactionId, size_t pos);
    void HandleInvokeDeleteStream(const RtmpMessageView &message, double transactionId, size_t pos);
    void HandleInvokePlay(const RtmpMessageView &message, double transactionId, size_t pos);
    void HandleInvokePause(const RtmpMessageView &message, double transactionId, size_t pos);
    void HandleInvokeSeek(const RtmpMessageView &message, double transactionId, size_t pos);
    void HandleAudio(const RtmpMessageView &message);
    void HandleVideo(const RtmpMessageView &message);
    void StartPlaying();
    void PostPlaying();
    void SendReply(const char *name, double transactionId, const CAmfValue &object, const CAmfValue &info);
    void SendStatus(const std::string &code, const std::string &description);
    void SendMetadata();
    void AnnounceChunkSize();
    void Fail(int32_t reason);
    void Close();
    // The arrival summary logged at close, then the figures and the last receive time reset.
    void ReportAndResetStatistics();
    void DecodeAudioPayload(const RtmpMessageView &message);
    void DecodeVideoPayload(const RtmpMessageView &message);
    bool appAccepted() const;
    // The peer's IPv4 address in dotted form; empty when it cannot be read.
    std::string PeerAddress() const;

    bool m_close = false;
    RtmpServer *m_server;
    RtmpServerOwner *m_source;
    int m_socket;
    std::string m_handshake;
    std::string m_s1;
    std::string m_output;
    RtmpChunkReader m_reader;
    RtmpChunkWriter m_writer;
    uint8_t m_iShakeStep = 0;
    int64_t m_lastReceiveTime = 0;
    std::chrono::steady_clock::time_point m_acceptTime;

    std::string m_app;
    std::string m_streamName;
    bool m_connected = false;
    bool m_chunkSizeSent = false;
    bool m_pusher = false;
    bool m_started = false; // published or played once
    bool m_playing = false;
    bool m_audioHeaderSent = false;
    bool m_videoStarted = false;
    bool m_playingPosted = false; // the source was told that the stream plays
    uint8_t m_streamCounter = 0;
    // Stream statuses go on the message stream that published or played (peers match on it).
    uint32_t m_statusStreamId = 0;
    int32_t m_closeReason = Abnormal;
    int64_t m_messagesInWindow = 0;
    int64_t m_messagesInLastWindow = 0;
    int64_t m_windowStart = 0;

    DecoderState m_videoDecoder;
    DecoderState m_audioDecoder;
    obs_source_frame2 m_videoFrame {};
    obs_source_audio m_audioRecord {};
    bool m_videoDecoding = false;
    bool m_audioDecoding = false;
    bool m_layoutWarned = false;
    ArrivalStatistics m_statistics;
    int64_t m_startTime = 0;
};

} // namespace rtmp
