#pragma once
// The RTMP chunk stream: whole messages assembled from incoming chunks and outgoing messages cut
// into chunks, with the byte-order helpers of the protocol.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace rtmp {

struct RtmpMessage {
    uint8_t type_id = 0;
    uint32_t length = 0;
    uint32_t timestamp = 0;
    bool extended_timestamp = false;
    uint32_t stream_id = 0;
    std::string payload;
};

uint16_t ReadBE16(const void *p);
uint32_t ReadBE24(const void *p);
uint32_t ReadBE32(const void *p);
uint32_t ReadLE32(const void *p);
void WriteBE16(std::string &out, uint16_t v);
void WriteBE24(std::string &out, uint32_t v);
void WriteBE32(std::string &out, uint32_t v);
void WriteLE32(std::string &out, uint32_t v);

// Reassembles chunks into messages. Bounded: at most kMaxChunkStreams streams and kMaxAssembly
// bytes held per connection, and, when a shared counter is given, kMaxServerAssembly over all
// connections that share it.
class RtmpChunkReader {
public:
    static constexpr size_t kMaxChunkStreams = 64;
    static constexpr size_t kMaxAssembly = 16u << 20;
    static constexpr int64_t kMaxServerAssembly = int64_t(64) << 20;

    // Returns false to stop reading (the connection is closing).
    using MessageHandler = std::function<bool(const RtmpMessage &)>;

    explicit RtmpChunkReader(std::atomic<int64_t> *serverAssembly = nullptr);
    ~RtmpChunkReader();
    RtmpChunkReader(const RtmpChunkReader &) = delete;
    RtmpChunkReader &operator=(const RtmpChunkReader &) = delete;

    void setHandler(MessageHandler handler) { m_handler = std::move(handler); }
    // False when the bytes break a bound or the handler stopped; error() says which.
    bool Feed(const char *data, size_t size);
    void SetInChunkSize(uint64_t size) { m_inChunkSize = size; }
    // The largest message accepted from now on (at most kMaxAssembly).
    void SetMaxMessage(size_t size) { m_maxMessage = std::min(size, kMaxAssembly); }
    uint64_t InChunkSize() const { return m_inChunkSize; }
    const std::string &error() const { return m_error; }
    size_t heldBytes() const;

private:
    bool parse();
    void account();

    MessageHandler m_handler;
    std::atomic<int64_t> *m_serverAssembly;
    int64_t m_accounted = 0;
    std::string m_input;
    uint64_t m_inChunkSize = 128;
    size_t m_maxMessage = kMaxAssembly;
    std::map<uint32_t, RtmpMessage> m_streams;
    std::string m_error;
};

// Cuts messages into chunks of the out chunk size, with relative headers where the last message
// on the chunk stream allows them.
class RtmpChunkWriter {
public:
    void Write(std::string &out, uint8_t typeId, const std::string &payload, uint32_t csid, uint32_t timestamp,
               uint32_t streamId);
    uint64_t OutChunkSize() const { return m_outChunkSize; }
    // For the messages after a Set Chunk Size that announced it.
    void SetOutChunkSize(uint64_t size) { m_outChunkSize = size; }

private:
    uint64_t m_outChunkSize = 128;
    std::map<uint32_t, RtmpMessage> m_streams;
};

} // namespace rtmp
