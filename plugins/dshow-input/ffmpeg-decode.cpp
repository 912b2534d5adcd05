/*
 * Decodes compressed camera samples with one libavcodec context per MediaDecoder. Each sample is
 * copied into a padded buffer, sent to the decoder, and at most one frame is read back per call.
 * The results are not copied: the plane pointers handed out belong to the decoder's single AVFrame
 * and last only until the next decode call or Close. DecodeAudioPacket builds on DecodeAudio,
 * repeating it without input until the packet is drained. Having no output yet counts as success
 * with the got flag false, while a return of false means failure.
 */
#include "ffmpeg-decode.h"

#include "dshow-frames.h"

#include "obs-ext-avtables.h"
#include "obs-ext.h"

#include <obs-avc.h>

#include <cstring>

namespace dshowinput {

namespace {

// The YUVJ formats share the plane layout of their YUV twins and differ in sample range, which
// DecodeVideo takes from the frame's color_range. VIDEO_FORMAT_NONE makes DecodeVideo fail.
video_format ConvertPixelFormat(int format)
{
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: return VIDEO_FORMAT_I420;
    case AV_PIX_FMT_YUYV422: return VIDEO_FORMAT_YUY2;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P: return VIDEO_FORMAT_I422;
    case AV_PIX_FMT_UYVY422: return VIDEO_FORMAT_UYVY;
    case AV_PIX_FMT_NV12: return VIDEO_FORMAT_NV12;
    case AV_PIX_FMT_RGBA: return VIDEO_FORMAT_RGBA;
    case AV_PIX_FMT_BGRA: return VIDEO_FORMAT_BGRA;
    case AV_PIX_FMT_BGR0: return VIDEO_FORMAT_BGRX;
    default: return VIDEO_FORMAT_NONE;
    }
}

video_colorspace ConvertColorSpace(AVColorSpace space)
{
    switch (space) {
    case AVCOL_SPC_BT709: return VIDEO_CS_709;
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M: return VIDEO_CS_601;
    default: return VIDEO_CS_DEFAULT;
    }
}

// EAGAIN asks for more input and EOF says the stream is drained; neither is a decode error.
bool Pending(int result)
{
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

} // namespace

int MediaDecoder::Open(AVCodecID id)
{
    Close();
    codec = avcodec_find_decoder(id);
    if (!codec)
        return -1;
    context = avcodec_alloc_context3(codec);
    if (!context)
        return -1;
    // 0 lets libavcodec choose the number of threads.
    context->thread_count = 0;
    const int result = avcodec_open2(context, codec, nullptr);
    if (result < 0) {
        // Frees the context, since a non-null context is what IsOpen and OpenFor take as open.
        Close();
        return result;
    }
    // libavcodec 59 has no decoder that takes truncated input, so there is no flag to set.
    codecId = id;
    return 0;
}

void MediaDecoder::Close()
{
    // The FFmpeg free functions used here accept null and, apart from av_free, reset the pointer
    // themselves, so Close can be repeated and also serves a half-finished Open. The packet does
    // not own packetBuffer, which is therefore freed separately.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    av_free(packetBuffer);
    packetBuffer = nullptr;
    packetCapacity = 0;
    codec = nullptr;
    codecId = AV_CODEC_ID_NONE;
}

bool MediaDecoder::PreparePacket(const uint8_t *data, size_t size)
{
    if (!packet && !(packet = av_packet_alloc()))
        return false;
    // libavcodec may read past the end of the data, so the buffer carries zeroed padding behind
    // the payload. Padding left over from a longer earlier packet would hold stale bytes, hence
    // the memset on each call.
    const size_t need = size + AV_INPUT_BUFFER_PADDING_SIZE;
    if (packetCapacity < need) {
        uint8_t *grown = static_cast<uint8_t *>(av_realloc(packetBuffer, need));
        // A failed av_realloc leaves the old block valid and still owned by packetBuffer.
        if (!grown)
            return false;
        packetBuffer = grown;
        packetCapacity = need;
    }
    if (size)
        std::memcpy(packetBuffer, data, size);
    std::memset(packetBuffer + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    // Resets pts and flags, so a key flag from the previous packet does not carry over. It clears
    // data and size too and must therefore come before they are set.
    av_packet_unref(packet);
    packet->data = packetBuffer;
    packet->size = int(size);
    return true;
}

bool MediaDecoder::DecodeVideo(const uint8_t *data, size_t size, long long *timestamp, video_range_type range,
                               obs_source_frame2 *out, bool *gotPicture)
{
    *gotPicture = false;
    if (!context || !PreparePacket(data, size))
        return false;
    // A decoder may delay or reorder pictures, so the time goes in with the packet and is read
    // back from the frame that comes out.
    packet->pts = *timestamp;
    if (codecId == AV_CODEC_ID_H264 && obs_avc_keyframe(data, size))
        packet->flags |= AV_PKT_FLAG_KEY;
    if (!frame && !(frame = av_frame_alloc()))
        return false;

    int result = avcodec_send_packet(context, packet);
    if (result >= 0)
        result = avcodec_receive_frame(context, frame);
    if (Pending(result))
        return true;
    if (result < 0)
        return false;

    // Shares the frame's planes with out. A later step can still fail, so out is meaningful only
    // when gotPicture is true.
    for (size_t i = 0; i < MAX_AV_PLANES; ++i) {
        out->data[i] = frame->data[i];
        out->linesize[i] = uint32_t(frame->linesize[i]);
    }
    out->format = ConvertPixelFormat(frame->format);
    if (out->format == VIDEO_FORMAT_NONE)
        return false;
    // A range given by the caller wins; otherwise anything not marked as JPEG range, unspecified
    // included, counts as partial.
    if (range == VIDEO_RANGE_DEFAULT)
        range = frame->color_range == AVCOL_RANGE_JPEG ? VIDEO_RANGE_FULL : VIDEO_RANGE_PARTIAL;
    const video_colorspace space = ConvertColorSpace(frame->colorspace);
    if (!video_format_get_parameters(space, range, out->color_matrix, out->color_range_min,
                                     out->color_range_max)) {
        blog(LOG_ERROR, "Failed to get video format parameters for video format %u", unsigned(space));
        return false;
    }
    out->range = range;
    *timestamp = frame->pts;
    out->width = uint32_t(frame->width);
    out->height = uint32_t(frame->height);
    out->flip = false;
    *gotPicture = true;
    return true;
}

bool MediaDecoder::DecodeAudio(const uint8_t *data, size_t size, obs_source_audio *out, bool *gotSamples)
{
    *gotSamples = false;
    if (!context)
        return false;
    if (!frame && !(frame = av_frame_alloc()))
        return false;
    int result = 0;
    // Without data nothing is sent, and the call only fetches another frame from the packet sent
    // before.
    if (data) {
        if (!PreparePacket(data, size))
            return false;
        result = avcodec_send_packet(context, packet);
    }
    if (result >= 0)
        result = avcodec_receive_frame(context, frame);
    if (Pending(result))
        return true;
    if (result < 0)
        return false;

    for (size_t i = 0; i < MAX_AV_PLANES; ++i)
        out->data[i] = frame->data[i];
    out->samples_per_sec = uint32_t(frame->sample_rate);
    out->format = obs_ext_audio_format_from_av(frame->format);
    if (out->format == AUDIO_FORMAT_UNKNOWN)
        return false;
    out->speakers = SpeakerLayoutFromChannels(context->ch_layout.nb_channels);
    out->frames = uint32_t(frame->nb_samples);
    *gotSamples = true;
    return true;
}

bool DecodeAudioPacket(MediaDecoder &decoder, const uint8_t *data, size_t size, long long startTime,
                       obs_source_audio *out, const std::function<void(const obs_source_audio &)> &deliver)
{
    long long time = startTime;
    const uint8_t *input = data;
    for (;;) {
        bool gotSamples = false;
        if (!decoder.DecodeAudio(input, size, out, &gotSamples))
            return false;
        // The packet is sent once; later rounds pass null to collect its remaining blocks.
        input = nullptr;
        if (!gotSamples)
            return true;
        out->timestamp = uint64_t(time) * 100;
        // The block's sample pointers are overwritten by the next round, so deliver must use or
        // copy them before it returns.
        deliver(*out);
        // 1024 samples at 48000 Hz advance the time by 10240000000 / 48000 = 213333 units of 100
        // ns. A rate of 0 leaves the time unchanged instead of dividing by zero.
        if (out->samples_per_sec)
            time += static_cast<long long>(out->frames) * 10000000ll / out->samples_per_sec;
    }
}

} // namespace dshowinput
