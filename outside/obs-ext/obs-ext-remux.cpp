/*
 * Turns the images of a folder into a PNG-coded clip in a mov container. mi_remux_do checks its
 * arguments and has remux write to a side file, which takes the output's name once the clip is
 * complete. remux walks the sorted files: readImage decodes each one and converts it to RGBA at a
 * common size, and writeFrame encodes it and hands the packets to the container. Encoder, stream
 * and header are set up with the first decoded frame, because the size is unknown until then.
 */
#include "obs-ext-remux.h"

#include <util/base.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// The FFmpeg free functions take the address of a pointer and null it; here that is the deleter's
// own copy of the pointer.
struct FrameDeleter {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct CodecDeleter {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
// Closes the input file as well as freeing the context, so it suits only contexts from
// avformat_open_input; the output context in remux has its own deleter.
struct InputDeleter {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Input = std::unique_ptr<AVFormatContext, InputDeleter>;

// The first video frame of an image file, as RGBA of the given size (the size is taken from the
// first image when still 0).
Frame readImage(const std::string &path, int &width, int &height)
{
    AVFormatContext *raw = nullptr;
    // On failure the call leaves raw null, so input takes ownership only after success.
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    Input input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return nullptr;
    const AVCodecParameters *parameters = input->streams[index]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
    Codec context(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0
        || avcodec_open2(context.get(), decoder, nullptr) < 0)
        return nullptr;
    Packet packet(av_packet_alloc());
    Frame decoded(av_frame_alloc());
    bool got = false;
    while (!got && av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(context.get(), packet.get()) >= 0)
            got = avcodec_receive_frame(context.get(), decoded.get()) >= 0;
        av_packet_unref(packet.get());
    }
    // A decoder may hold its frame back until it knows that no more data follows; the null packet
    // starts draining and lets that frame out.
    if (!got) {
        avcodec_send_packet(context.get(), nullptr);
        got = avcodec_receive_frame(context.get(), decoded.get()) >= 0;
    }
    if (!got || decoded->width <= 0 || decoded->height <= 0)
        return nullptr;
    // The caller keeps width and height across calls: after a first image of 1920x1080, one of
    // 960x540 is scaled up to 1920x1080, since the encoder is opened for a single size.
    if (width <= 0 || height <= 0) {
        width = decoded->width;
        height = decoded->height;
    }
    Frame rgba(av_frame_alloc());
    rgba->format = AV_PIX_FMT_RGBA;
    rgba->width = width;
    rgba->height = height;
    if (av_frame_get_buffer(rgba.get(), 0) < 0)
        return nullptr;
    SwsContext *scale = sws_getContext(decoded->width, decoded->height, AVPixelFormat(decoded->format), width, height,
                                       AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scale)
        return nullptr;
    sws_scale(scale, decoded->data, decoded->linesize, 0, decoded->height, rgba->data, rgba->linesize);
    sws_freeContext(scale);
    return rgba;
}

std::vector<std::string> sequenceFiles(const char *folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end(), [](const std::string &a, const std::string &b) {
        const std::string left = std::filesystem::path(a).filename().string();
        const std::string right = std::filesystem::path(b).filename().string();
        return strcasecmp(left.c_str(), right.c_str()) < 0;
    });
    return files;
}

// Sends one frame, or null to flush the encoder at the end, and writes each packet that is ready.
// EAGAIN (the encoder wants more input) and EOF (the flush is done) are the normal ends of the
// loop.
bool writeFrame(AVFormatContext *output, AVCodecContext *encoder, AVStream *stream, AVFrame *frame)
{
    if (avcodec_send_frame(encoder, frame) < 0)
        return false;
    Packet packet(av_packet_alloc());
    int result = 0;
    while ((result = avcodec_receive_packet(encoder, packet.get())) >= 0) {
        // Writing the header may have changed the stream's time base, so it is read here each
        // time: pts 3 in 1/30 becomes 1536 in a base of 1/15360.
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(output, packet.get()) < 0)
            return false;
    }
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

bool remux(const char *folder, const char *outputPath, int fps)
{
    const std::vector<std::string> files = sequenceFiles(folder);
    if (files.empty())
        return false;
    AVFormatContext *output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "mov", outputPath) < 0 || !output)
        return false;
    // Runs when remux returns, so the file is closed before mi_remux_do renames or removes it; pb
    // is still null if avio_open was not reached.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> owner(output, [](AVFormatContext *context) {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    });
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec)
        return false;
    int width = 0, height = 0;
    Codec encoder;
    AVStream *stream = nullptr;
    int64_t written = 0;
    for (const std::string &file : files) {
        Frame frame = readImage(file, width, height);
        if (!frame)
            continue;
        // Order matters here: the global header flag must be set before the encoder opens, the
        // stream copies its parameters from the opened encoder, and the header is written once the
        // stream is described.
        if (!encoder) {
            encoder.reset(avcodec_alloc_context3(codec));
            stream = avformat_new_stream(output, nullptr);
            if (!encoder || !stream)
                return false;
            encoder->width = width;
            encoder->height = height;
            encoder->pix_fmt = AV_PIX_FMT_RGBA;
            encoder->time_base = AVRational{1, fps};
            encoder->framerate = AVRational{fps, 1};
            if (output->oformat->flags & AVFMT_GLOBALHEADER)
                encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (avcodec_open2(encoder.get(), codec, nullptr) < 0
                || avcodec_parameters_from_context(stream->codecpar, encoder.get()) < 0)
                return false;
            stream->time_base = encoder->time_base;
            stream->avg_frame_rate = encoder->framerate;
            if (avio_open(&output->pb, outputPath, AVIO_FLAG_WRITE) < 0
                || avformat_write_header(output, nullptr) < 0)
                return false;
        }
        // Counts written frames, not files: if the second of three images does not decode, the
        // others get 0 and 1 and the clip has no gap.
        frame->pts = written++;
        if (!writeFrame(output, encoder.get(), stream, frame.get()))
            return false;
    }
    // Without a decoded image there is no encoder to flush, so written is tested first.
    if (!written || !writeFrame(output, encoder.get(), stream, nullptr))
        return false;
    return av_write_trailer(output) == 0;
}

} // namespace

bool mi_remux_do(const char *source_folder, const char *output_path, int fps)
{
    if (!source_folder || !output_path || fps <= 0)
        return false;
    // The side file lies beside the output, so an earlier output stays in place until the finished
    // clip replaces it by rename.
    const std::string temporary = std::string(output_path) + ".part";
    const bool made = remux(source_folder, temporary.c_str(), fps);
    std::error_code error;
    if (made)
        std::filesystem::rename(temporary, output_path, error);
    if (!made || error) {
        std::filesystem::remove(temporary, error);
        blog(LOG_WARNING, "mi_remux_do: %s could not be made into a clip", source_folder);
        return false;
    }
    return true;
}
