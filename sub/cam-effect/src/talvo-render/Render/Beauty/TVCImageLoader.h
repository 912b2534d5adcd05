// Decodes one still image file into tightly packed BGRA rows in CPU memory, with FFmpeg. Only
// local files open: the protocol whitelist is "file".
#pragma once

#include <cstdint>
#include <vector>

struct AVFrame;

class TVCImageLoader {
public:
    // Empty when the file cannot be opened or has no decodable picture (width and height then
    // stay as they were); zero-filled when its first frame does not decode.
    std::vector<std::uint8_t> LoadImage(const char *path, int &width, int &height);
    // The frame (of the given size and pixel format) into buffer as w x 4 bytes a row.
    static bool ConvertFrame(const AVFrame *frame, int width, int height, int format, std::uint8_t *buffer);
};
