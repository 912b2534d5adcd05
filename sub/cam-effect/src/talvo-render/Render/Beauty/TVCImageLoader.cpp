/*
 * Turns an image file into BGRA bytes by running FFmpeg's demuxer and decoder for a single frame.
 * LoadImage drives it: openImage finds the video stream and opens its decoder, the buffer is sized
 * from the decoder's dimensions, and decodeFrame fills it through ConvertFrame. A LoadState
 * carries the FFmpeg contexts between these steps and frees them when LoadImage returns.
 */
#include "TVCImageLoader.h"

#include "RenderLog.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Owns both contexts, so the early returns in openImage need no cleanup of their own. Both free
// functions accept a pointer that is still null, which covers a load that stopped halfway.
struct LoadState {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    int stream = -1;
    ~LoadState()
    {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

bool openImage(LoadState &s, const char *path, int &width, int &height)
{
    AVDictionary *options = nullptr;
    // Must be in the dictionary before the open call, since that is when the protocol is chosen.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = avformat_open_input(&s.format, path, nullptr, &options);
    // FFmpeg leaves unused options in the dictionary, so it is freed before the result is tested,
    // on success and failure alike.
    av_dict_free(&options);
    if (r < 0) {
        char text[64] = {};
        av_strerror(r, text, sizeof(text));
        RENDER_LOG_WARN("Failed to open file: [%d] [%s]", r, text);
        return false;
    }
    r = avformat_find_stream_info(s.format, nullptr);
    if (r < 0) {
        RENDER_LOG_WARN("Could not find stream info for file %d", r);
        return false;
    }
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, 1, nullptr, 0);
    if (s.stream < 0) {
        RENDER_LOG_WARN("Couldn't find video stream in file %d", s.stream);
        return false;
    }
    const AVCodecParameters *par = s.format->streams[s.stream]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder) {
        RENDER_LOG_WARN("Couldn't find video decoder in file %d", s.stream);
        return false;
    }
    s.codec = avcodec_alloc_context3(decoder);
    if (!s.codec) {
        RENDER_LOG_WARN("Failed to allocate the codec context");
        return false;
    }
    // Gives the decoder the stream's size, format and extra data, which it may need when it is
    // opened.
    avcodec_parameters_to_context(s.codec, par);
    r = avcodec_open2(s.codec, decoder, nullptr);
    if (r < 0) {
        RENDER_LOG_WARN("Failed to open video codec for file %d", r);
        return false;
    }
    // A stream without a size would give a buffer of nothing.
    if (s.codec->width <= 0 || s.codec->height <= 0) {
        RENDER_LOG_WARN("Couldn't find video stream in file %d", s.stream);
        return false;
    }
    // Written only after the checks above, so a failed open leaves the outputs alone.
    width = s.codec->width;
    height = s.codec->height;
    return true;
}

bool decodeFrame(LoadState &s, std::uint8_t *buffer)
{
    AVFrame *frame = av_frame_alloc();
    if (!frame) {
        RENDER_LOG_WARN("Failed to create image frame");
        return false;
    }
    AVPacket *packet = av_packet_alloc();
    bool ok = false;
    int r = packet ? av_read_frame(s.format, packet) : AVERROR(ENOMEM);
    if (r < 0 && r != AVERROR_EOF) {
        RENDER_LOG_WARN("Failed to read image frame %d", r);
    } else {
        // The only negative value that gets here is end of file. The null packet then tells the
        // decoder to drain, so that it can give out a frame it still holds.
        avcodec_send_packet(s.codec, r < 0 ? nullptr : packet);
        r = avcodec_receive_frame(s.codec, frame);
        if (r < 0)
            RENDER_LOG_WARN("Failed to decode frame %d", r);
        // The frame must be the size the buffer was made for.
        else if (frame->width == s.codec->width && frame->height == s.codec->height)
            ok = TVCImageLoader::ConvertFrame(frame, s.codec->width, s.codec->height, frame->format, buffer);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    return ok;
}

} // namespace

bool TVCImageLoader::ConvertFrame(const AVFrame *frame, int width, int height, int format, std::uint8_t *buffer)
{
    const int row = width * 4;
    if (format == AV_PIX_FMT_BGRA) {
        // Equal strides mean the source has no row padding, so one copy moves the whole picture.
        if (frame->linesize[0] == row) {
            std::memcpy(buffer, frame->data[0], size_t(row) * size_t(height));
        } else {
            // With a width of 100 a row is 400 bytes; if the source stride is 448, 400 bytes are
            // copied and 48 bytes of padding are skipped.
            const int n = std::min(row, frame->linesize[0]);
            for (int y = 0; y < height; ++y)
                std::memcpy(buffer + size_t(y) * size_t(row), frame->data[0] + size_t(y) * size_t(frame->linesize[0]),
                            size_t(n));
        }
        return true;
    }
    // Source and target have the same size, so this converts the pixel format without scaling the
    // picture.
    SwsContext *sws = sws_getContext(width, height, AVPixelFormat(format), width, height, AV_PIX_FMT_BGRA, SWS_POINT,
                                     nullptr, nullptr, nullptr);
    if (!sws) {
        RENDER_LOG_ERROR("Failed to create scale context");
        return false;
    }
    // BGRA is a packed format, so only the first plane is used.
    std::uint8_t *dst[4] = {buffer, nullptr, nullptr, nullptr};
    const int dstStride[4] = {row, 0, 0, 0};
    const int r = sws_scale(sws, frame->data, frame->linesize, 0, height, dst, dstStride);
    // Freed before the result is tested, so both outcomes release it.
    sws_freeContext(sws);
    if (r < 0) {
        RENDER_LOG_ERROR("sws_scale failed: %d", r);
        return false;
    }
    return true;
}

std::vector<std::uint8_t> TVCImageLoader::LoadImage(const char *path, int &width, int &height)
{
    std::vector<std::uint8_t> pixels;
    if (!path)
        return pixels;
    LoadState state;
    int w = 0, h = 0;
    if (openImage(state, path, w, h)) {
        width = w;
        height = h;
        // Resize zeroes the bytes, so a frame that fails to decode still leaves a buffer of the
        // full size; a 2 by 3 image takes 24 bytes. The casts come first so that the product is
        // not computed in int.
        pixels.resize(size_t(w) * size_t(h) * 4);
        decodeFrame(state, pixels.data());
    }
    return pixels;
}
