/*
 * Builds the still picture from a PNG file in three steps: FFmpeg decodes it, drawFitted scales it
 * into the middle of an RGB canvas over the background, and toNv12 converts the canvas.
 * placeholder_load finds the file through the path of the loaded module and hands over to
 * placeholder_load_file. A failing step ends the chain before the caller's buffer is written, so
 * an earlier picture in it survives. Nothing is cached here: each call reads and decodes the file
 * again.
 */
#include "placeholder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace vcam {

namespace {

// The grey level of all three channels, used for the borders and beneath transparent pixels.
constexpr uint8_t kBackground = 13;

struct FrameFree {
    // av_frame_free wants the address of a pointer and nulls it; here that is the local parameter.
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

FramePtr decodePng(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return {};
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_PNG);
    AVCodecContext *context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context)
        return {};
    FramePtr frame(av_frame_alloc());
    AVPacket *packet = av_packet_alloc();
    bool ok = frame && packet && avcodec_open2(context, codec, nullptr) >= 0;
    if (ok) {
        // FFmpeg's decoders may read past the end of their input, so zeroed padding is required
        // behind it. The packet size leaves the padding out.
        bytes.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet->data = bytes.data();
        packet->size = int(bytes.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        ok = avcodec_send_packet(context, packet) >= 0;
        // The empty packet tells the decoder that no more input follows, so it releases the
        // picture even if it would otherwise hold it back.
        if (ok)
            avcodec_send_packet(context, nullptr);
        ok = ok && avcodec_receive_frame(context, frame.get()) >= 0 && frame->width > 0 && frame->height > 0;
    }
    // The decoded frame holds references to its own buffers and so outlives the context freed
    // here.
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return ok ? std::move(frame) : FramePtr();
}

// The picture drawn into rectangle (x, y, w, h) of an RGBA canvas, scaled bicubically, then laid
// over the background colour.
bool drawFitted(const AVFrame *image, int width, int height, std::vector<uint8_t> &rgb)
{
    const float iw = float(image->width), ih = float(image->height);
    int x = 0, y = 0, w = width, h = height;
    if (image->width != width || image->height != height) {
        // The tighter direction sets the scale. A 1000x1000 picture on 1920x1080 is limited by
        // height: w and h become 1080 and x becomes 420.
        if (ih / float(height) > iw / float(width)) {
            h = height;
            w = int(iw / ih * float(height));
            x = (width - w) / 2;
        } else {
            w = width;
            h = int(ih / iw * float(width));
            y = (height - h) / 2;
        }
    }
    rgb.assign(size_t(width) * size_t(height) * 3, kBackground);
    // An extremely thin picture can round to nothing: 10000x1 on 1280x720 gives h = 0. The plain
    // background then counts as success.
    if (w <= 0 || h <= 0)
        return true;
    SwsContext *sws = sws_getContext(image->width, image->height, AVPixelFormat(image->format), w, h, AV_PIX_FMT_RGBA,
                                     SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!sws)
        return false;
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    uint8_t *planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {w * 4, 0, 0, 0};
    const int rows = sws_scale(sws, image->data, image->linesize, 0, image->height, planes, strides);
    sws_freeContext(sws);
    if (rows <= 0)
        return false;
    for (int row = 0; row < h; ++row) {
        const uint8_t *in = rgba.data() + size_t(row) * size_t(w) * 4;
        uint8_t *out = rgb.data() + (size_t(row + y) * size_t(width) + size_t(x)) * 3;
        for (int col = 0; col < w; ++col, in += 4, out += 3) {
            const int a = in[3];
            // Blends with rounding. Alpha 255 returns the picture's value and alpha 0 the
            // background's 13; a value of 200 at alpha 128 gives 107.
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t((in[c] * a + kBackground * (255 - a) + 127) / 255);
        }
    }
    return true;
}

void toNv12(const std::vector<uint8_t> &rgb, int width, int height, std::vector<uint8_t> &picture)
{
    const size_t pixels = size_t(width) * size_t(height);
    std::vector<uint8_t> yuv(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
        const int r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        // White comes out as 235 and black as 16. The background's 13, 13, 13 becomes luma 27 with
        // both chroma values at 128.
        yuv[3 * i] = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
        yuv[3 * i + 1] = uint8_t(((112 * b - 38 * r - 74 * g + 128) >> 8) + 128);
        yuv[3 * i + 2] = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    }
    picture.assign(pixels * 3 / 2, 0);
    for (size_t i = 0; i < pixels; ++i)
        picture[i] = yuv[3 * i];
    uint8_t *chroma = picture.data() + pixels;
    for (int row = 0; row < height / 2; ++row) {
        for (int col = 0; col < width / 2; ++col) {
            const size_t p = size_t(2 * row) * size_t(width) + size_t(2 * col);
            // The pixel right below p. Even width and height guarantee that each 2x2 block is
            // complete.
            const size_t q = p + size_t(width);
            for (int c = 1; c <= 2; ++c) {
                // The mean of the block, rounded down: 128, 128, 129 and 130 sum to 515 and give
                // 128.
                const int sum = yuv[3 * p + c] + yuv[3 * (p + 1) + c] + yuv[3 * q + c] + yuv[3 * (q + 1) + c];
                chroma[size_t(row) * size_t(width) + 2 * size_t(col) + size_t(c - 1)] = uint8_t(sum >> 2);
            }
        }
    }
}

} // namespace

std::string moduleFolder()
{
    Dl_info info{};
    // Looks up the library containing this very function, so the result does not depend on the
    // host program's location or working directory.
    if (!dladdr(reinterpret_cast<void *>(&moduleFolder), &info) || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool placeholder_load_file(const std::string &file, std::vector<uint8_t> &picture, int width, int height)
{
    // Even sizes are needed for the 2x2 chroma blocks, and the upper bound keeps the buffers and
    // products within range.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || width > 16384 || height > 16384)
        return false;
    FramePtr image = decodePng(file);
    std::vector<uint8_t> rgb;
    // All steps that can fail on the file run before toNv12 touches the caller's buffer.
    if (!image || !drawFitted(image.get(), width, height, rgb))
        return false;
    toNv12(rgb, width, height, picture);
    return true;
}

bool placeholder_load(std::vector<uint8_t> &picture, int width, int height)
{
    const std::string folder = moduleFolder();
    if (folder.empty())
        return false;
    return placeholder_load_file(folder + "placeholder.png", picture, width, height);
}

} // namespace vcam
