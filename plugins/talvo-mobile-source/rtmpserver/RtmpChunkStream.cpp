#include "RtmpChunkStream.h"

#include <algorithm>

namespace rtmp {

static const unsigned char *bytes(const void *p) { return static_cast<const unsigned char *>(p); }

uint16_t ReadBE16(const void *p) { return uint16_t((bytes(p)[0] << 8) | bytes(p)[1]); }
uint32_t ReadBE24(const void *p) { return (uint32_t(bytes(p)[0]) << 16) | (uint32_t(bytes(p)[1]) << 8) | bytes(p)[2]; }
uint32_t ReadBE32(const void *p) { return (uint32_t(bytes(p)[0]) << 24) | ReadBE24(bytes(p) + 1); }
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
    if (m_serverAssembly)
        m_serverAssembly->fetch_sub(m_accounted);
}

size_t RtmpChunkReader::heldBytes() const
{
    size_t held = m_input.size();
    for (const auto &[id, message] : m_streams)
        held += message.payload.size();
    return held;
}

void RtmpChunkReader::account()
{
    if (!m_serverAssembly)
        return;
    const auto held = static_cast<int64_t>(heldBytes());
    m_serverAssembly->fetch_add(held - m_accounted);
    m_accounted = held;
}

bool RtmpChunkReader::Feed(const char *data, size_t size)
{
    if (!m_error.empty())
        return false;
    m_input.append(data, size);
    const bool ok = parse();
    account();
    if (ok && heldBytes() > kMaxAssembly)
        m_error = "assembly above its bound";
    else if (ok && m_serverAssembly && m_serverAssembly->load() > kMaxServerAssembly)
        m_error = "server assembly above its bound";
    return m_error.empty();
}

bool RtmpChunkReader::parse()
{
    static const size_t headerSizes[4] = {11, 7, 3, 0};
    size_t consumed = 0;
    auto drop = [&] {
        m_input.erase(0, consumed);
        consumed = 0;
    };
    while (consumed < m_input.size()) {
        const auto *in = bytes(m_input.data() + consumed);
        const size_t avail = m_input.size() - consumed;
        const unsigned fmt = in[0] >> 6;
        uint32_t csid = in[0] & 0x3F;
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
            it = m_streams.emplace(csid, RtmpMessage()).first;
        }
        RtmpMessage &s = it->second;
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
        size_t received = s.payload.size();
        if (received > length) {
            // A new header shorter than what was held starts over.
            s.payload.clear();
            received = 0;
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length - received, m_inChunkSize));
        bool extended = s.extended_timestamp;
        uint32_t field = 0;
        if (fmt <= 2) {
            if (avail < H + n)
                break;
            field = ReadBE24(h);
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
        s.payload.append(reinterpret_cast<const char *>(in + H), n);
        consumed += H + n;
        if (s.payload.size() == s.length) {
            // The handler may change the chunk size for the chunks that follow.
            drop();
            const bool go = !m_handler || m_handler(s);
            s.payload.clear();
            if (!go) {
                m_error = "closed by the handler";
                return false;
            }
        }
    }
    drop();
    return true;
}

void RtmpChunkWriter::Write(std::string &out, uint8_t typeId, const std::string &payload, uint32_t csid,
                            uint32_t timestamp, uint32_t streamId)
{
    unsigned fmt = 0;
    uint32_t t = timestamp;
    const auto it = m_streams.find(csid);
    if (it != m_streams.end() && timestamp > it->second.timestamp && streamId == it->second.stream_id) {
        t = timestamp - it->second.timestamp;
        fmt = (typeId == it->second.type_id && payload.size() == it->second.length) ? 2 : 1;
    }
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
        out.append(payload, pos, static_cast<size_t>(m_outChunkSize));
        if (payload.empty())
            break;
    }
    RtmpMessage &entry = m_streams[csid];
    entry.type_id = typeId;
    entry.length = static_cast<uint32_t>(payload.size());
    entry.timestamp = timestamp;
    entry.stream_id = streamId;
}

} // namespace rtmp
