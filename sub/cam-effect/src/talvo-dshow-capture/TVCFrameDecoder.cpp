/*
 * Wraps FFmpeg's send and receive calls for one codec at a time. Init opens the codec, DecodeVideo
 * and DecodeAudio wrap the caller's bytes in a temporary packet, and both go through Decode, which
 * makes at most one receive per call. The frame handed back belongs to the decoder and is
 * overwritten by the next call, so callers must use or copy it before then.
 */
#include "TVCFrameDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

TVCFrameDecoder::~TVCFrameDecoder()
{
    Free();
}

int TVCFrameDecoder::Init(int codecId, int sampleRate, int channels)
{
    Free();
    const AVCodec *codec = avcodec_find_decoder(AVCodecID(codecId));
    if (!codec)
        return -1;
    m_context = avcodec_alloc_context3(codec);
    if (!m_context)
        return AVERROR(ENOMEM);
    // Zero lets FFmpeg choose the number of threads.
    m_context->thread_count = 0;
    // These must be set before avcodec_open2, because the decoder reads them while it opens.
    if (sampleRate > 0 && channels > 0) {
        m_context->sample_rate = sampleRate;
        av_channel_layout_default(&m_context->ch_layout, channels);
    }
    const int result = avcodec_open2(m_context, codec, nullptr);
    if (result < 0) {
        Free();
        return result;
    }
#if FF_API_FLAG_TRUNCATED
    if (codec->capabilities & AV_CODEC_CAP_TRUNCATED)
        m_context->flags |= AV_CODEC_FLAG_TRUNCATED;
#endif
    // Set only after a successful open, so a failed Init leaves the id at 0.
    m_codecId = codecId;
    return 0;
}

void TVCFrameDecoder::Free()
{
    avcodec_free_context(&m_context);
    av_frame_free(&m_frame);
    m_codecId = 0;
}

bool TVCFrameDecoder::Decode(AVPacket *packet, AVFrame *&frame, bool &gotFrame)
{
    gotFrame = false;
    if (!m_context)
        return false;
    if (!m_frame && !(m_frame = av_frame_alloc()))
        return false;
    int result = 0;
    if (packet)
        result = avcodec_send_packet(m_context, packet);
    if (result >= 0)
        result = avcodec_receive_frame(m_context, m_frame);
    // Needing more input or having reached the end is no error: the result is true with gotFrame
    // false, so callers must check both.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF || result > 0)
        return true;
    if (result < 0)
        return false;
    if (m_frame->format < 0)
        return false;
    frame = m_frame;
    gotFrame = true;
    return true;
}

bool TVCFrameDecoder::DecodeVideo(const uint8_t *data, size_t size, int64_t &time, AVFrame *&frame, bool &gotFrame)
{
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return false;
    packet->data = const_cast<uint8_t *>(data);
    packet->size = int(size);
    packet->pts = time;
    if (m_codecId == AV_CODEC_ID_H264 && IsAvcKeyframe(data, size))
        packet->flags |= AV_PKT_FLAG_KEY;
    const bool ok = Decode(packet, frame, gotFrame);
    av_packet_free(&packet);
    if (ok && gotFrame)
        time = frame->pts;
    return ok;
}

bool TVCFrameDecoder::DecodeAudio(const uint8_t *data, size_t size, AVFrame *&frame, bool &gotFrame)
{
    // Nothing is sent here, not even a null packet, so the decoder does not enter its
    // end-of-stream state and still takes later samples.
    if (!data || size == 0)
        return Decode(nullptr, frame, gotFrame);
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return false;
    packet->data = const_cast<uint8_t *>(data);
    packet->size = int(size);
    const bool ok = Decode(packet, frame, gotFrame);
    av_packet_free(&packet);
    return ok;
}

bool IsAvcKeyframe(const uint8_t *data, size_t size)
{
    if (!data)
        return false;
    const uint8_t *end = data + size;
    const auto nextStart = [end](const uint8_t *from) {
        // Finds 00 00 01; in the four-byte form 00 00 00 01 it matches from the second zero.
        for (const uint8_t *p = from; p + 3 <= end; ++p) {
            if (p[0] == 0 && p[1] == 0 && p[2] == 1)
                return p;
        }
        return end;
    };
    const uint8_t *p = nextStart(data);
    while (p < end) {
        while (p < end && *p == 0)
            ++p;
        if (p < end && *p == 1)
            ++p;
        if (p >= end)
            return false;
        // The low five bits are the NAL type. With headers 67, 68, 65 the types are 7, 8 and 5:
        // the first two are passed over and 5, an IDR slice, gives true. Header 41 is type 1, an
        // ordinary slice, and gives false.
        const int type = *p & 0x1F;
        if (type == 5)
            return true;
        if (type == 1)
            return false;
        p = nextStart(p);
    }
    return false;
}
