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
#include <string_view>
#include <vector>

namespace rtmp {

// Zero bytes readable after every payload the reader hands out, so that FFmpeg's readers, which
// look past a packet's end, can decode it where it lies.
constexpr size_t kPayloadPadding = 64;

// A message as the reader hands it to its handler: the payload lies in the reader's buffers and is
// valid only during the call, followed by kPayloadPadding zero bytes.
struct RtmpMessageView {
    uint8_t type_id = 0;
    uint32_t length = 0;
    uint32_t timestamp = 0;
    bool extended_timestamp = false;
    uint32_t stream_id = 0;
    std::string_view payload;
};

// A message that owns its payload (kept sequence headers, messages collected by a client).
struct RtmpMessage {
    uint8_t type_id = 0;
    uint32_t length = 0;
    uint32_t timestamp = 0;
    bool extended_timestamp = false;
    uint32_t stream_id = 0;
    std::string payload;

    RtmpMessage() = default;
    RtmpMessage(const RtmpMessageView &view) // NOLINT: a view is copied where it is kept
        : type_id(view.type_id), length(view.length), timestamp(view.timestamp),
          extended_timestamp(view.extended_timestamp), stream_id(view.stream_id), payload(view.payload)
    {
    }
};

uint16_t ReadBE16(const void *p);
uint32_t ReadBE24(const void *p);
uint32_t ReadBE32(const void *p);
uint32_t ReadLE32(const void *p);
void WriteBE16(std::string &out, uint16_t v);
void WriteBE24(std::string &out, uint32_t v);
void WriteBE32(std::string &out, uint32_t v);
void WriteLE32(std::string &out, uint32_t v);

// Reassembles chunks into messages, parsing in place: a message that arrives in one chunk is
// handed on where it lies in the receive buffer, and the consumed bytes are dropped once a read.
// Bounded: at most kMaxChunkStreams streams and kMaxAssembly
// bytes held per connection, and, when a shared counter is given, kMaxServerAssembly over all
// connections that share it.
class RtmpChunkReader {
public:
    static constexpr size_t kMaxChunkStreams = 64;
    static constexpr size_t kMaxAssembly = 16u << 20;
    static constexpr int64_t kMaxServerAssembly = int64_t(64) << 20;

    // Returns false to stop reading (the connection is closing).
    using MessageHandler = std::function<bool(const RtmpMessageView &)>;

    explicit RtmpChunkReader(std::atomic<int64_t> *serverAssembly = nullptr);
    ~RtmpChunkReader();
    RtmpChunkReader(const RtmpChunkReader &) = delete;
    RtmpChunkReader &operator=(const RtmpChunkReader &) = delete;

    void setHandler(MessageHandler handler) { m_handler = std::move(handler); }
    // False when the bytes break a bound or the handler stopped; error() says which.
    bool Feed(const char *data, size_t size);
    // Room for a receive of up to size bytes straight into the buffer; Commit(n) then reads the
    // n bytes received there, as Feed would.
    char *ReceiveSpace(size_t size);
    bool Commit(size_t size);
    void SetInChunkSize(uint64_t size) { m_inChunkSize = size; }
    // The largest message accepted from now on (at most kMaxAssembly).
    void SetMaxMessage(size_t size) { m_maxMessage = std::min(size, kMaxAssembly); }
    uint64_t InChunkSize() const { return m_inChunkSize; }
    const std::string &error() const { return m_error; }
    size_t heldBytes() const;

private:
    struct Assembly {
        RtmpMessageView header;
        std::string payload; // the chunks received so far
    };

    bool parse();
    void account();
    bool deliver(const RtmpMessageView &message);
    void compact();

    MessageHandler m_handler;
    std::atomic<int64_t> *m_serverAssembly;
    int64_t m_accounted = 0;
    // Received bytes not yet consumed are [m_begin, m_end); kPayloadPadding bytes of room always
    // follow m_end.
    std::vector<char> m_input;
    size_t m_begin = 0;
    size_t m_end = 0;
    // Capacity reserved for announced lengths over all assemblies, bounded by kMaxAssembly.
    size_t m_reserved = 0;
    uint64_t m_inChunkSize = 128;
    size_t m_maxMessage = kMaxAssembly;
    std::map<uint32_t, Assembly> m_streams;
    std::string m_error;
};

// Cuts messages into chunks of the out chunk size, with relative headers where the last message
// on the chunk stream allows them.
class RtmpChunkWriter {
public:
    void Write(std::string &out, uint8_t typeId, std::string_view payload, uint32_t csid, uint32_t timestamp,
               uint32_t streamId);
    uint64_t OutChunkSize() const { return m_outChunkSize; }
    // For the messages after a Set Chunk Size that announced it.
    void SetOutChunkSize(uint64_t size) { m_outChunkSize = size; }

private:
    uint64_t m_outChunkSize = 128;
    std::map<uint32_t, RtmpMessageView> m_streams;
};

} // namespace rtmp
