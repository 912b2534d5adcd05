/*
 * Turns received bytes into RTMP messages and cuts outgoing messages into chunks. Bytes arrive
 * through Feed(), or through ReceiveSpace() followed by Commit(), which parses the complete
 * chunks, hands finished messages to the handler, then moves the rest to the front and updates the
 * shared byte count. Moving comes after parsing because the handler's views point into the same
 * buffers. The first error is kept and makes later calls fail. The writer remembers the last
 * header on each chunk stream, as the reader does, so that repeated fields can be left out.
 */
#include "RtmpChunkStream.h"

#include <algorithm>
#include <cstring>

namespace rtmp {

static const unsigned char *bytes(const void *p) { return static_cast<const unsigned char *>(p); }

uint16_t ReadBE16(const void *p) { return uint16_t((bytes(p)[0] << 8) | bytes(p)[1]); }
uint32_t ReadBE24(const void *p) { return (uint32_t(bytes(p)[0]) << 16) | (uint32_t(bytes(p)[1]) << 8) | bytes(p)[2]; }
uint32_t ReadBE32(const void *p) { return (uint32_t(bytes(p)[0]) << 24) | ReadBE24(bytes(p) + 1); }
// Little-endian is needed for the message stream id alone; the other header fields are big-endian.
uint32_t ReadLE32(const void *p)
{
    const auto *b = bytes(p);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
void WriteBE16(std::string &out, uint16_t v)
{
    out.push_back(char(v >> 8));
    out.push_back(char(v & 0xFF));
}
void WriteBE24(std::string &out, uint32_t v)
{
    out.push_back(char((v >> 16) & 0xFF));
    WriteBE16(out, uint16_t(v & 0xFFFF));
}
void WriteBE32(std::string &out, uint32_t v)
{
    out.push_back(char(v >> 24));
    WriteBE24(out, v);
}
void WriteLE32(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

RtmpChunkReader::RtmpChunkReader(std::atomic<int64_t> *serverAssembly) : m_serverAssembly(serverAssembly) {}

RtmpChunkReader::~RtmpChunkReader()
{
    // Gives this connection's share back; the shared counter must outlive the reader.
    if (m_serverAssembly)
        m_serverAssembly->fetch_sub(m_accounted);
}

size_t RtmpChunkReader::heldBytes() const
{
    size_t held = m_end - m_begin;
    for (const auto &[id, assembly] : m_streams)
        held += assembly.payload.size();
    return held;
}

void RtmpChunkReader::account()
{
    if (!m_serverAssembly)
        return;
    const auto held = static_cast<int64_t>(heldBytes());
    // Adds only the change since the last call: going from 5000 held bytes to 3000 adds -2000, so
    // the counter stays the sum over its readers.
    m_serverAssembly->fetch_add(held - m_accounted);
    m_accounted = held;
}

char *RtmpChunkReader::ReceiveSpace(size_t size)
{
    // The padding keeps 64 writable bytes behind whatever is received, which parse() overwrites
    // for a moment. Growing may move the buffer, so a pointer from an earlier call must not be
    // used after this one.
    const size_t needed = m_end + size + kPayloadPadding;
    if (m_input.size() < needed)
        m_input.resize(needed);
    return m_input.data() + m_end;
}

bool RtmpChunkReader::Commit(size_t size)
{
    if (!m_error.empty())
        return false;
    m_end += size;
    // The bounds below apply to what is left after parsing, so a large read of whole messages
    // passes. compact() and account() also run after a failed parse, which keeps the shared count
    // right.
    const bool ok = parse();
    compact();
    account();
    if (ok && heldBytes() > kMaxAssembly)
        m_error = "assembly above its bound";
    else if (ok && m_serverAssembly && m_serverAssembly->load() > kMaxServerAssembly)
        m_error = "server assembly above its bound";
    return m_error.empty();
}

bool RtmpChunkReader::Feed(const char *data, size_t size)
{
    if (!m_error.empty())
        return false;
    if (size)
        std::memcpy(ReceiveSpace(size), data, size);
    return Commit(size);
}

void RtmpChunkReader::compact()
{
    // Once a read: what is left of a chunk moves to the front.
    if (m_begin == m_end) {
        m_begin = m_end = 0;
    } else if (m_begin > 0) {
        std::memmove(m_input.data(), m_input.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // A buffer that grew for one large chunk is given back.
    constexpr size_t kKeep = size_t(1) << 20;
    if (m_input.capacity() > kKeep && m_end + kPayloadPadding <= kKeep) {
        std::vector<char> smaller(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(m_end));
        smaller.resize(m_end + kPayloadPadding);
        m_input.swap(smaller);
    }
}

bool RtmpChunkReader::deliver(const RtmpMessageView &message)
{
    if (m_handler && !m_handler(message)) {
        m_error = "closed by the handler";
        return false;
    }
    return true;
}

// Each break leaves m_begin at the start of an incomplete chunk, so the next read parses that
// header again. For this reason the new header fields stay in locals until the whole chunk is
// there.
bool RtmpChunkReader::parse()
{
    static const size_t headerSizes[4] = {11, 7, 3, 0};
    while (m_begin < m_end) {
        auto *in = reinterpret_cast<unsigned char *>(m_input.data() + m_begin);
        const size_t avail = m_end - m_begin;
        const unsigned fmt = in[0] >> 6;
        uint32_t csid = in[0] & 0x3F;
        // Ids 0 and 1 announce a longer basic header: with 0, a second byte of 10 means stream 74;
        // with 1, the bytes 10 and 1 mean 64 + 10 + 256 = 330.
        const size_t basic = csid == 0 ? 2 : csid == 1 ? 3 : 1;
        size_t H = basic + headerSizes[fmt];
        if (avail < H)
            break;
        if (csid == 0)
            csid = 64 + in[1];
        else if (csid == 1)
            csid = 64 + in[1] + 256u * in[2];

        auto it = m_streams.find(csid);
        if (it == m_streams.end()) {
            if (m_streams.size() >= kMaxChunkStreams) {
                m_error = "too many chunk streams";
                return false;
            }
            it = m_streams.emplace(csid, Assembly()).first;
        }
        Assembly &a = it->second;
        RtmpMessageView &s = a.header;
        const unsigned char *h = in + basic;
        uint32_t length = s.length;
        uint8_t type = s.type_id;
        uint32_t streamId = s.stream_id;
        if (fmt == 0)
            streamId = ReadLE32(h + 7);
        if (fmt <= 1) {
            type = h[6];
            length = ReadBE24(h + 3);
        }
        if (length > m_maxMessage) {
            m_error = "message above its bound";
            return false;
        }
        size_t received = a.payload.size();
        if (received > length) {
            // A new header shorter than what was held starts over.
            a.payload.clear();
            received = 0;
        }
        // With chunks of 128 bytes, a message of 300 arrives as 128, 128 and 44. The size is read
        // anew for each chunk, so a handler that changes it affects the next one.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length - received, m_inChunkSize));
        bool extended = s.extended_timestamp;
        uint32_t field = 0;
        if (fmt <= 2) {
            if (avail < H + n)
                break;
            field = ReadBE24(h);
            // All ones mean that the real value follows the header in four more bytes; a format 3
            // chunk repeats them if the stream's last header had them.
            extended = field == 0xFFFFFF;
        }
        if (extended)
            H += 4;
        if (avail < H + n)
            break;
        if (fmt <= 2) {
            const uint32_t t = extended ? ReadBE32(in + H - 4) : field;
            s.timestamp = fmt == 0 ? t : s.timestamp + t;
            s.extended_timestamp = extended;
        }
        s.type_id = type;
        s.length = length;
        s.stream_id = streamId;
        char *body = reinterpret_cast<char *>(in + H);
        m_begin += H + n;
        if (received == 0 && n == length) {
            // Whole in one chunk: handed on where it lies, the bytes after it zeroed for the call.
            char saved[kPayloadPadding];
            char *after = body + n;
            std::memcpy(saved, after, kPayloadPadding);
            std::memset(after, 0, kPayloadPadding);
            RtmpMessageView message = s;
            message.payload = std::string_view(body, n);
            const bool go = deliver(message);
            // The next chunk may start in these bytes, so they are restored before parsing goes
            // on.
            std::memcpy(after, saved, kPayloadPadding);
            if (!go)
                return false;
            continue;
        }
        if (received == 0 && a.payload.capacity() < length + kPayloadPadding &&
            m_reserved + length + kPayloadPadding <= kMaxAssembly) {
            // The announced length, within the bound, so that the chunks append without moving.
            m_reserved -= std::min(m_reserved, a.payload.capacity());
            a.payload.reserve(length + kPayloadPadding);
            m_reserved += a.payload.capacity();
        }
        a.payload.append(body, n);
        if (a.payload.size() == length) {
            a.payload.append(kPayloadPadding, '\0');
            RtmpMessageView message = s;
            message.payload = std::string_view(a.payload.data(), length);
            const bool go = deliver(message);
            a.payload.clear();
            // clear() keeps the capacity for the stream's next message; above 1 MiB the swap frees
            // it and m_reserved is lowered.
            if (a.payload.capacity() > (size_t(1) << 20)) {
                m_reserved -= std::min(m_reserved, a.payload.capacity());
                std::string().swap(a.payload);
            }
            if (!go)
                return false;
        }
    }
    return true;
}

void RtmpChunkWriter::Write(std::string &out, uint8_t typeId, std::string_view payload, uint32_t csid,
                            uint32_t timestamp, uint32_t streamId)
{
    unsigned fmt = 0;
    uint32_t t = timestamp;
    const auto it = m_streams.find(csid);
    // A relative header needs a later time and the same message stream. After 1000, a message at
    // 1040 sends 40: format 2 if type and length repeat, otherwise format 1.
    if (it != m_streams.end() && timestamp > it->second.timestamp && streamId == it->second.stream_id) {
        t = timestamp - it->second.timestamp;
        fmt = (typeId == it->second.type_id && payload.size() == it->second.length) ? 2 : 1;
    }
    // Mirrors the id forms in parse(). The id must be from 2 to 65599, since 0 and 1 in the low
    // bits mark the longer forms.
    auto basicHeader = [&](unsigned format) {
        if (csid < 64) {
            out.push_back(char((format << 6) | csid));
        } else if (csid < 320) {
            out.push_back(char(format << 6));
            out.push_back(char(csid - 64));
        } else {
            out.push_back(char((format << 6) | 1));
            out.push_back(char((csid - 64) & 0xFF));
            out.push_back(char((csid - 64) >> 8));
        }
    };
    // 0xFFFFFF itself also needs the four-byte field, because in three bytes it is the mark for
    // that field.
    const bool extended = t >= 0xFFFFFF;
    basicHeader(fmt);
    WriteBE24(out, std::min<uint32_t>(t, 0xFFFFFF));
    if (fmt <= 1) {
        WriteBE24(out, static_cast<uint32_t>(payload.size()));
        out.push_back(char(typeId));
    }
    if (fmt == 0)
        WriteLE32(out, streamId);
    if (extended)
        WriteBE32(out, t);
    for (size_t pos = 0; pos < payload.size() || pos == 0; pos += m_outChunkSize) {
        if (pos > 0) {
            basicHeader(3);
            if (extended)
                WriteBE32(out, t);
        }
        out.append(payload.substr(pos, static_cast<size_t>(m_outChunkSize)));
        if (payload.empty())
            break;
    }
    RtmpMessageView &entry = m_streams[csid];
    entry.type_id = typeId;
    entry.length = static_cast<uint32_t>(payload.size());
    // The absolute time, not the difference that was sent, because the next difference is taken
    // from it.
    entry.timestamp = timestamp;
    entry.stream_id = streamId;
}

} // namespace rtmp
