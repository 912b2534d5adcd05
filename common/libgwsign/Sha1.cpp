#include "Sha1.h"

#include <cstring>

namespace {

inline std::uint32_t rotl(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

Sha1::Sha1() : m_state{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u} {}

void Sha1::update(const void *data, std::size_t length)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    m_length += length;
    if (m_used > 0) {
        const std::size_t take = length < blockSize - m_used ? length : blockSize - m_used;
        std::memcpy(m_buffer + m_used, bytes, take);
        m_used += take;
        bytes += take;
        length -= take;
        if (m_used < blockSize)
            return;
        processBlock(m_buffer);
        m_used = 0;
    }
    while (length >= blockSize) {
        processBlock(bytes);
        bytes += blockSize;
        length -= blockSize;
    }
    if (length > 0) {
        std::memcpy(m_buffer, bytes, length);
        m_used = length;
    }
}

Sha1::Digest Sha1::finish()
{
    const std::uint64_t bitLength = m_length * 8;
    m_buffer[m_used++] = 0x80;
    if (m_used > blockSize - 8) {
        std::memset(m_buffer + m_used, 0, blockSize - m_used);
        processBlock(m_buffer);
        m_used = 0;
    }
    std::memset(m_buffer + m_used, 0, blockSize - 8 - m_used);
    for (int i = 0; i < 8; ++i)
        m_buffer[blockSize - 1 - i] = static_cast<unsigned char>(bitLength >> (8 * i));
    processBlock(m_buffer);
    m_used = 0;

    Digest digest;
    for (std::size_t i = 0; i < digestSize; ++i)
        digest[i] = static_cast<unsigned char>(m_state[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

void Sha1::processBlock(const unsigned char *block)
{
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        w[t] = (std::uint32_t(block[4 * t]) << 24) | (std::uint32_t(block[4 * t + 1]) << 16)
               | (std::uint32_t(block[4 * t + 2]) << 8) | std::uint32_t(block[4 * t + 3]);
    }
    for (int t = 16; t < 80; ++t)
        w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const std::uint32_t temp = rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = temp;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
}
