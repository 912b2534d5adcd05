#pragma once
// Streaming SHA-1 (FIPS 180-4): bytes go in as pieces of any length, the 20-byte digest comes out.

#include <array>
#include <cstddef>
#include <cstdint>

class Sha1 {
public:
    static constexpr std::size_t blockSize = 64;
    static constexpr std::size_t digestSize = 20;
    using Digest = std::array<unsigned char, digestSize>;

    Sha1();

    void update(const void *data, std::size_t length);
    // Pads the message and returns its digest; the object is spent afterwards.
    Digest finish();

private:
    void processBlock(const unsigned char *block);

    std::uint32_t m_state[5];
    std::uint64_t m_length = 0; // message bytes so far
    unsigned char m_buffer[blockSize] = {};
    std::size_t m_used = 0;
};
