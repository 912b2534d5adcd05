/*
 * Turns encoded packets into libobs video and audio records through one DecoderState per decoder.
 * InitDecoder opens the codec; DecodeVideo and DecodeAudio then wrap the bytes in a packet, pass
 * it through sendAndReceive and fill the caller's record with pointers into the state's own
 * frames. Pictures in a pixel format libobs has no match for take a detour through
 * convertedPicture, which keeps its scaler and output frame in the state for reuse. FreeDecoder
 * empties the state, and both InitDecoder and its failure path rely on it.
 */
#include "RtmpDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

#include "MobileLog.h"
#include "RtmpChunkStream.h"
#include "obs-ext-avtables.h"

#include <obs-avc.h>

#include <cstring>

namespace rtmp {

video_format VideoFormatOf(int pixelFormat)
{
    // The YUVJ formats have the memory layout of their plain twins and differ in range alone,
    // which DecodeVideo reads from color_range, so both map to one libobs format. A 10-bit format
    // such as YUV420P10 reaches the default and is converted.
    switch (pixelFormat) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: return VIDEO_FORMAT_I420;
    case AV_PIX_FMT_NV12: return VIDEO_FORMAT_NV12;
    case AV_PIX_FMT_YUYV422: return VIDEO_FORMAT_YUY2;
    case AV_PIX_FMT_UYVY422: return VIDEO_FORMAT_UYVY;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P: return VIDEO_FORMAT_I422;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P: return VIDEO_FORMAT_I444;
    case AV_PIX_FMT_GRAY8: return VIDEO_FORMAT_Y800;
    case AV_PIX_FMT_RGBA: return VIDEO_FORMAT_RGBA;
    case AV_PIX_FMT_BGRA: return VIDEO_FORMAT_BGRA;
    case AV_PIX_FMT_BGR0: return VIDEO_FORMAT_BGRX;
    default: return VIDEO_FORMAT_NONE;
    }
}

int ConversionTargetOf(int pixelFormat)
{
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(AVPixelFormat(pixelFormat));
    // Hardware surfaces, bit-packed and paletted pictures are refused, as is whatever swscale
    // cannot read.
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL)) ||
        !sws_isSupportedInput(AVPixelFormat(pixelFormat)))
        return -1;
    // RGB is tested first: its chroma shifts are 0, so it would otherwise end as 4:4:4 YUV.
    if (d->flags & AV_PIX_FMT_FLAG_RGB)
        return AV_PIX_FMT_BGRA;
    // One component is grey, two are grey with alpha; the alpha is dropped.
    if (d->nb_components <= 2)
        return AV_PIX_FMT_GRAY8;
    // The shifts are the halvings of chroma per axis. YUV420P10 has 1 and 1 and becomes YUV420P;
    // YUV422P10 has 1 and 0 and falls to the next test; 4:4:4 has 0 and 0 and takes the last
    // return.
    if (d->log2_chroma_w >= 1 && d->log2_chroma_h >= 1)
        return AV_PIX_FMT_YUV420P;
    if (d->log2_chroma_w >= 1)
        return AV_PIX_FMT_YUV422P;
    return AV_PIX_FMT_YUV444P;
}

// The picture in a format libobs takes, or null (logged once for each format) when it has none.
static AVFrame *convertedPicture(DecoderState &state, AVFrame *decoded)
{
    const int target = ConversionTargetOf(decoded->format);
    const bool full = decoded->color_range == AVCOL_RANGE_JPEG;
    if (target >= 0) {
        // The cached context is kept while size and formats stay the same and is replaced when
        // they change. Source and target sizes are equal, so the picture itself is not resized.
        state.scaler = sws_getCachedContext(state.scaler, decoded->width, decoded->height,
                                            AVPixelFormat(decoded->format), decoded->width, decoded->height,
                                            AVPixelFormat(target), SWS_POINT, nullptr, nullptr, nullptr);
    }
    if (target < 0 || !state.scaler) {
        // The state remembers just the last refused format, so a run of pictures in one format
        // logs a single line.
        if (state.unshownFormat != decoded->format) {
            state.unshownFormat = decoded->format;
            const char *name = av_get_pix_fmt_name(AVPixelFormat(decoded->format));
            MOBILE_LOG(TVC_LOG_WARN, "Phone picture format %s cannot be shown", name ? name : "unknown");
        }
        return nullptr;
    }
    // The range stays the picture's own: the frame record says which it is.
    const int *coefficients = sws_getCoefficients(SWS_CS_ITU601);
    // Passing the same range for source and target keeps swscale from stretching or squeezing the
    // levels. The last three values are neutral: brightness 0, and contrast and saturation 1.0 in
    // 16.16 fixed point (1 << 16).
    sws_setColorspaceDetails(state.scaler, coefficients, full, coefficients, full, 0, 1 << 16, 1 << 16);
    AVFrame *out = state.converted;
    // The output buffer is reused until the size or target changes. On failure state.converted is
    // null again, so the next picture starts with a fresh allocation.
    if (!out || out->width != decoded->width || out->height != decoded->height || out->format != target) {
        av_frame_free(&state.converted);
        out = state.converted = av_frame_alloc();
        if (!out)
            return nullptr;
        out->width = decoded->width;
        out->height = decoded->height;
        out->format = target;
        if (av_frame_get_buffer(out, 0) < 0) {
            av_frame_free(&state.converted);
            return nullptr;
        }
    }
    if (av_frame_make_writable(out) < 0 ||
        sws_scale(state.scaler, decoded->data, decoded->linesize, 0, decoded->height, out->data, out->linesize) <= 0)
        return nullptr;
    // DecodeVideo goes on with this frame in place of the decoded one and reads its range and
    // time, which sws_scale does not carry over.
    out->color_range = decoded->color_range;
    out->pts = decoded->pts;
    return out;
}

audio_format AudioFormatOf(int sampleFormat)
{
    return obs_ext_audio_format_from_av(sampleFormat);
}

speaker_layout SpeakerLayoutOf(int channels)
{
    return obs_ext_speakers_from_channels(channels);
}

// Can be called on a state already in use, since it frees that first. Each failing path leaves
// context and codec null, and the decode functions then return without a frame. The hardware flag
// is ignored.
int InitDecoder(DecoderState &state, int codecId, bool, const uint8_t *config, size_t configSize)
{
    FreeDecoder(state);
    state.codec = avcodec_find_decoder(AVCodecID(codecId));
    if (!state.codec)
        return -1;
    state.context = avcodec_alloc_context3(state.codec);
    if (!state.context) {
        state.codec = nullptr;
        return AVERROR(ENOMEM);
    }
    // Zero lets FFmpeg choose the number of threads.
    state.context->thread_count = 0;
    if (config && configSize > 0) {
        // The context owns this buffer and frees it with itself, so it must come from FFmpeg's
        // allocator. The zeroed padding is not counted in extradata_size.
        state.context->extradata = static_cast<uint8_t *>(av_mallocz(configSize + AV_INPUT_BUFFER_PADDING_SIZE));
        if (state.context->extradata) {
            std::memcpy(state.context->extradata, config, configSize);
            state.context->extradata_size = int(configSize);
        }
        state.context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    }
    const int result = avcodec_open2(state.context, state.codec, nullptr);
    if (result < 0) {
        FreeDecoder(state);
        return result;
    }
    return 0;
}

// Decoding payloads in place depends on this: should FFmpeg ask for more padding than the chunk
// reader leaves, the build stops here.
static_assert(AV_INPUT_BUFFER_PADDING_SIZE <= rtmp::kPayloadPadding, "the chunk reader pads for FFmpeg");

// The packet over the data where it lies when it is padded, else over a padded copy: FFmpeg's
// readers may look past its end.
static AVPacket *packetOver(DecoderState &state, const uint8_t *data, size_t size, bool padded)
{
    // The packet borrows its bytes and has no buffer reference, so av_packet_free releases the
    // packet alone. The bytes must outlive the send.
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return nullptr;
    if (data && size) {
        if (padded) {
            packet->data = const_cast<uint8_t *>(data);
        } else {
            state.input.assign(data, data + size);
            // The vector holds size plus padding, while packet->size below stays at the real size.
            state.input.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            packet->data = state.input.data();
        }
        packet->size = int(size);
    }
    return packet;
}

static bool frameReady(DecoderState &state)
{
    if (!state.frame)
        state.frame = av_frame_alloc();
    return state.frame != nullptr;
}

// 1 a frame came, 0 none yet, -1 an error.
static int sendAndReceive(DecoderState &state, AVPacket *packet, bool send)
{
    if (send) {
        const int sent = avcodec_send_packet(state.context, packet);
        // EAGAIN means the decoder wants its finished frames collected before it takes more input,
        // so it is no error and the receive below still runs.
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
            return -1;
    }
    const int received = avcodec_receive_frame(state.context, state.frame);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
        return 0;
    return received < 0 ? -1 : 1;
}

// The result has three states: ok and got for a picture, ok alone when the decoder needs more
// input, neither on failure. Both start false, so an early return reports failure.
DecodeResult DecodeVideo(DecoderState &state, const uint8_t *data, size_t size, int64_t &packetTime,
                         video_range_type range, obs_source_frame2 &frame, bool padded)
{
    DecodeResult result;
    if (!state.context || !frameReady(state))
        return result;
    AVPacket *packet = packetOver(state, data, size, padded);
    if (!packet)
        return result;
    // FFmpeg hands this time back with the frame it belongs to. With reordered pictures that may
    // be an earlier packet's, hence the write to packetTime further down.
    packet->pts = packetTime;
    if (state.codec->id == AV_CODEC_ID_H264 && packet->data && obs_avc_keyframe(packet->data, size_t(packet->size)))
        packet->flags |= AV_PKT_FLAG_KEY;
    const int got = sendAndReceive(state, packet, true);
    av_packet_free(&packet);
    if (got <= 0) {
        result.ok = got == 0;
        return result;
    }
    AVFrame *decoded = state.frame;
    if (VideoFormatOf(decoded->format) == VIDEO_FORMAT_NONE) {
        decoded = convertedPicture(state, decoded);
        if (!decoded) {
            // Clears the format left from an earlier picture, so the record does not pass for a
            // usable one.
            frame.format = VIDEO_FORMAT_NONE;
            return result;
        }
    }
    for (size_t i = 0; i < MAX_AV_PLANES; ++i) {
        frame.data[i] = decoded->data[i];
        frame.linesize[i] = uint32_t(decoded->linesize[i]);
    }
    frame.format = VideoFormatOf(decoded->format);
    // A frame that does not state its range counts as partial.
    if (range == VIDEO_RANGE_DEFAULT)
        range = decoded->color_range == AVCOL_RANGE_JPEG ? VIDEO_RANGE_FULL : VIDEO_RANGE_PARTIAL;
    // The record carries the last range between calls. It is updated after the matrix succeeds, so
    // a failed lookup is tried again on the next picture.
    if (range != frame.range) {
        if (!video_format_get_parameters(VIDEO_CS_601, range, frame.color_matrix, frame.color_range_min,
                                         frame.color_range_max)) {
            blog(LOG_ERROR, "Failed to get video format parameters for video format %u", unsigned(VIDEO_CS_601));
            return result;
        }
        frame.range = range;
    }
    packetTime = decoded->pts;
    frame.width = uint32_t(decoded->width);
    frame.height = uint32_t(decoded->height);
    if (frame.format == VIDEO_FORMAT_NONE)
        return result;
    result.ok = result.got = true;
    return result;
}

DecodeResult DecodeAudio(DecoderState &state, const uint8_t *data, size_t size, obs_source_audio &audio,
                         bool padded)
{
    DecodeResult result;
    if (!state.context || !frameReady(state))
        return result;
    AVPacket *packet = packetOver(state, data, size, padded);
    if (!packet)
        return result;
    // An empty packet would tell FFmpeg that the stream has ended, so without data the send is
    // skipped and just the receive runs.
    const int got = sendAndReceive(state, packet, data && size);
    av_packet_free(&packet);
    if (got <= 0) {
        result.ok = got == 0;
        return result;
    }
    AVFrame *decoded = state.frame;
    for (size_t i = 0; i < MAX_AV_PLANES; ++i)
        audio.data[i] = decoded->data[i];
    audio.frames = uint32_t(decoded->nb_samples);
    audio.samples_per_sec = uint32_t(decoded->sample_rate);
    audio.speakers = SpeakerLayoutOf(state.context->ch_layout.nb_channels);
    audio.format = AudioFormatOf(decoded->format);
    // The record is already partly filled here; the caller must go by the result.
    if (audio.format == AUDIO_FORMAT_UNKNOWN)
        return result;
    result.ok = result.got = true;
    return result;
}

void FlushDecoder(DecoderState &state)
{
    // Drops buffered frames and references but keeps the codec open with its configuration, so
    // decoding can go on after a break in the stream.
    if (state.context)
        avcodec_flush_buffers(state.context);
}

int DecoderChannels(const DecoderState &state)
{
    return state.context ? state.context->ch_layout.nb_channels : 0;
}

int DecoderSampleRate(const DecoderState &state)
{
    return state.context ? state.context->sample_rate : 0;
}

// Works on an empty or half-built state and can be repeated. Records filled from this decoder
// point into freed memory afterwards.
void FreeDecoder(DecoderState &state)
{
    if (state.frame)
        av_frame_free(&state.frame);
    if (state.converted)
        av_frame_free(&state.converted);
    sws_freeContext(state.scaler);
    state.scaler = nullptr;
    // Matches no real format, so the next refused picture is logged again.
    state.unshownFormat = -1;
    if (state.context)
        avcodec_free_context(&state.context);
    state.codec = nullptr;
    state.frame = nullptr;
    state.context = nullptr;
    state.input.clear();
}

} // namespace rtmp
