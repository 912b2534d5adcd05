#pragma once
// The mobile source's RTMP server: one IPv4 listener on a system-chosen port, one loop thread
// that serves every connection under poll, and the stream's own state (app, key, stored
// sequence headers and metadata, the phone's address and the media counts).

#include "AmfEncoding.h"
#include "RtmpChunkStream.h"

#include <ConnectionBudget.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace rtmp {
class RtmpClient;
class RtmpServerOwner;
} // namespace rtmp

struct RtmpMediaCounts {
    int64_t audioMessages = 0;
    int64_t videoMessages = 0;
    int64_t audioBytes = 0;
    int64_t videoBytes = 0;
};

class RtmpServer {
public:
    // Connections at once (clipped to the process's share for one listener), and per address.
    static constexpr size_t kMaxConnections = 63;
    static constexpr int kMaxConnectionsPerAddress = 4;
    static constexpr size_t kStreamKeyLength = 16;

    explicit RtmpServer(rtmp::RtmpServerOwner *source);
    ~RtmpServer();
    RtmpServer(const RtmpServer &) = delete;
    RtmpServer &operator=(const RtmpServer &) = delete;

    // Listens on a new port with a new stream key; with thread false the loop runs here.
    bool Start(bool thread = true);
    void Stop();
    bool IsRunning() const { return m_running.load(); }
    uint16_t GetPort() const;
    std::string GetAppName() const { return m_appName; }
    std::string GetStreamKey() const;
    // Port, app and key joined by "/", read together.
    std::string GetStreamIdentity() const;
    bool GetResolution(double &width, double &height) const;

    AmfObject GetMetadata() const;
    rtmp::RtmpMessage GetAudioSequenceHeader() const;
    rtmp::RtmpMessage GetVideoSequenceHeader() const;
    std::string GetPhoneAddress() const;
    int64_t GetMessagesPerWindow() const;
    RtmpMediaCounts GetMediaCounts() const;
    size_t GetConnectionCount() const { return m_connectionCount.load(); }

    // For the connections, on the loop thread.
    std::list<std::unique_ptr<rtmp::RtmpClient>> &connections() { return m_connections; }
    std::atomic<int64_t> *assemblyCounter() { return &m_assembly; }
    void SetMetadata(const AmfObject &metadata);
    void SetAudioSequenceHeader(const rtmp::RtmpMessage &message);
    void SetVideoSequenceHeader(const rtmp::RtmpMessage &message);
    void SetPhoneAddress(const std::string &address);
    void SetMessagesPerWindow(int64_t count);
    void CountMedia(uint8_t typeId, size_t bytes);
    void ClearStream();

private:
    void Run();
    void Accept();
    void DeleteConnections();
    // The connection's place in the budget goes back; once.
    void GiveBack(rtmp::RtmpClient &connection);

    rtmp::RtmpServerOwner *m_source;
    int m_listenSocket = -1;
    int m_wakeFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_running {false};
    std::thread m_thread;
    const std::string m_appName = "live";
    std::string m_streamKey;
    std::list<std::unique_ptr<rtmp::RtmpClient>> m_connections;
    std::atomic<size_t> m_connectionCount {0};
    std::atomic<int64_t> m_assembly {0};
    int m_lastAcceptError = 0;
    tvc::platform::ConnectionBudget m_budget {int(kMaxConnections), kMaxConnectionsPerAddress};

    mutable std::mutex m_mutex; // the fields below and the port and key
    AmfObject m_metadata;
    rtmp::RtmpMessage m_audioHeader;
    rtmp::RtmpMessage m_videoHeader;
    int64_t m_messagesPerWindow = 0;
    std::string m_phoneAddress;
    RtmpMediaCounts m_counts;
};
