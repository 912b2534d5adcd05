#pragma once
// The picture the test writer sends: NV12 whose luma and chroma depend on position and frame.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcamtest {

inline std::vector<uint8_t> pattern(int cx, int cy, uint32_t frame)
{
    std::vector<uint8_t> picture(size_t(cx) * size_t(cy) * 3 / 2);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            picture[size_t(y) * size_t(cx) + size_t(x)] = uint8_t((x / 8 + y / 8 * 3 + frame) & 0xFF);
    uint8_t *chroma = picture.data() + size_t(cx) * size_t(cy);
    for (int r = 0; r < cy / 2; ++r)
        for (int k = 0; k < cx / 2; ++k) {
            chroma[size_t(r) * size_t(cx) + 2 * size_t(k)] = uint8_t(16 + (k / 4) % 200);
            chroma[size_t(r) * size_t(cx) + 2 * size_t(k) + 1] = uint8_t(16 + (r / 4) % 200);
        }
    return picture;
}

} // namespace vcamtest
