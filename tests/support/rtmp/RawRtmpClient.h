#pragma once
// A raw RTMP client over a blocking loopback socket with time-outs: it sends handshake bytes,
// chunks and commands exactly as a test builds them and decodes what the server answers.

#include "AmfEncoding.h"
#include "RtmpChunkStream.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tvc::test {

class RawRtmpClient {
public:
    RawRtmpClient() = default;
    ~RawRtmpClient();
    RawRtmpClient(const RawRtmpClient &) = delete;
    RawRtmpClient &operator=(const RawRtmpClient &) = delete;

    bool connectTo(uint16_t port, const char *host = "127.0.0.1", const char *bindAddress = nullptr);
    void close();
    int fd() const { return m_fd; }

    bool sendRaw(const std::string &bytes);
    // Exactly count bytes, or fewer when the time-out passes or the peer closes.
    std::string readRaw(size_t count, int timeoutMs);
    // True when the peer closes (or resets) within the time-out.
    bool waitClosed(int timeoutMs);

    // C0, C1 (zeros), reads S0, S1, S2 and sends C2 as the echo of S1.
    bool handshake(int timeoutMs = 10000);

    bool sendMessage(uint8_t typeId, const std::string &payload, uint32_t csid = 3, uint32_t timestamp = 0,
                     uint32_t streamId = 0);
    bool sendCommand(const std::string &name, double transactionId, const std::vector<CAmfValue> &arguments,
                     uint32_t streamId = 0);
    std::optional<rtmp::RtmpMessage> readMessage(int timeoutMs = 10000);
    // The next command message (type 20), decoded into its values.
    std::optional<std::vector<CAmfValue>> readCommand(int timeoutMs = 10000);

    // connect, createStream and publish; true when the server answers NetStream.Publish.Start.
    bool publish(const std::string &app, const std::string &key, std::string *statusCode = nullptr,
                 std::string *description = nullptr);

    static std::vector<CAmfValue> decode(const std::string &payload);
    // The "code" and "description" of an onStatus command.
    static std::pair<std::string, std::string> status(const std::vector<CAmfValue> &command);

private:
    int m_fd = -1;
    rtmp::RtmpChunkReader m_reader;
    rtmp::RtmpChunkWriter m_writer;
    std::deque<rtmp::RtmpMessage> m_messages;
    bool m_readerReady = false;
};

} // namespace tvc::test
