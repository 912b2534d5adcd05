#pragma once
// Bytes as lower-case hexadecimal text, two digits a byte.

#include <cstddef>
#include <string>

inline std::string hexText(const unsigned char *data, std::size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}
