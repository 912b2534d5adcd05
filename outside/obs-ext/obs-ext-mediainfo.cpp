/*
 * Reads a media file or network input into a plain record with libavformat and answers questions
 * about it by key. mi_open copies what the mode asks for and closes the input, so the getters need
 * only the record. The exceptions are the picture count and the first picture: the first question
 * about either opens the media again through the kept path and caches the result. Blocking reads
 * end at a deadline through an interrupt callback. The record's buffers come from bmalloc, and
 * mi_free returns them.
 */
#include "obs-ext-mediainfo.h"

#include <util/base.h>
#include <util/bmem.h>
#include <util/platform.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <mutex>

namespace {

// The largest ID3v2 tag taken whole; a bigger one is left out rather than held in memory.
constexpr uint32_t kMaxId3v2Bytes = 16u * 1024u * 1024u;

// An absolute time on the os_gettime_ns clock, so calls made under one Deadline share a single
// budget. libavformat keeps a pointer to it, so it must outlive their use.
struct Deadline {
    uint64_t endNs;
};

// libavformat asks this while it waits for data; a result of 1 makes the blocked call fail.
int pastDeadline(void *opaque)
{
    return os_gettime_ns() > static_cast<Deadline *>(opaque)->endNs ? 1 : 0;
}

// A tag that is present but empty counts as absent. The text is copied because the metadata dies
// with the format context.
char *copyTag(const AVDictionary *metadata, const char *key)
{
    const AVDictionaryEntry *entry = av_dict_get(metadata, key, nullptr, 0);
    return entry && entry->value && *entry->value ? bstrdup(entry->value) : nullptr;
}

// Converts a decoded picture into packed RGBA rows.
bool toRgba(const AVFrame *frame, mi_cover_obj_t *out)
{
    SwsContext *scale = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                       frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scale)
        return false;
    bool done = false;
    // Computed in 64 bits because out->size has only 32: 640 x 480 gives 1,228,800 bytes and
    // passes, while 32768 x 32768 gives 4,294,967,296, one more than UINT32_MAX, and is refused.
    const uint64_t size = uint64_t(frame->width) * uint64_t(frame->height) * 4u;
    if (size <= UINT32_MAX) {
        auto *pixels = static_cast<uint8_t *>(bmalloc(size));
        uint8_t *planes[4] = {pixels, nullptr, nullptr, nullptr};
        int strides[4] = {frame->width * 4, 0, 0, 0};
        if (sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides) == frame->height) {
            out->data = pixels;
            out->size = uint32_t(size);
            out->width = uint32_t(frame->width);
            out->height = uint32_t(frame->height);
            done = true;
        } else {
            bfree(pixels);
        }
    }
    sws_freeContext(scale);
    return done;
}

// Decodes the cover picture packet into packed RGBA rows.
bool decodeCover(const AVStream *stream, mi_cover_obj_t *cover)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec || stream->attached_pic.size <= 0)
        return false;
    AVCodecContext *context = avcodec_alloc_context3(codec);
    AVFrame *frame = av_frame_alloc();
    bool decoded = false;
    if (context && frame && avcodec_parameters_to_context(context, stream->codecpar) >= 0 &&
        avcodec_open2(context, codec, nullptr) >= 0 && avcodec_send_packet(context, &stream->attached_pic) >= 0) {
        // The null packet marks the end of input, so a decoder that holds pictures back gives out
        // its only one now.
        avcodec_send_packet(context, nullptr);
        decoded = avcodec_receive_frame(context, frame) >= 0 && frame->width > 0 && frame->height > 0;
    }
    const bool done = decoded && toRgba(frame, cover);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return done;
}

// Counts the pictures of the first video stream (not a cover) and decodes its first one.
void readFrames(media_info_t *info)
{
    // Set before anything can fail, so a media that cannot be opened is not tried again: later
    // questions get 0 and no picture.
    info->frames_read = true;
    if (!info->path)
        return;
    Deadline deadline{os_gettime_ns() + uint64_t(MI_OPEN_TIMEOUT_MS) * 1000000u};
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return;
    format->interrupt_callback.callback = pastDeadline;
    format->interrupt_callback.opaque = &deadline;
    if (avformat_open_input(&format, info->path, nullptr, nullptr) < 0)
        return;
    int index = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        for (unsigned i = 0; i < format->nb_streams && index < 0; ++i) {
            const AVStream *stream = format->streams[i];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                index = int(i);
        }
    }
    if (index < 0) {
        avformat_close_input(&format);
        return;
    }
    const AVStream *stream = format->streams[index];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext *context = codec ? avcodec_alloc_context3(codec) : nullptr;
    const bool decoding = context && avcodec_parameters_to_context(context, stream->codecpar) >= 0 &&
                          avcodec_open2(context, codec, nullptr) >= 0;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    int64_t counted = 0;
    // Without a usable decoder there is no picture to wait for, so the loop then only counts
    // packets.
    bool haveFrame = !decoding;
    while (frame && packet && counted < MI_MAX_COUNTED_FRAMES && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            ++counted;
            // A decoder may need several packets before it returns a picture, so a failed receive
            // just leads on to the next packet.
            if (!haveFrame && avcodec_send_packet(context, packet) >= 0 && avcodec_receive_frame(context, frame) >= 0) {
                toRgba(frame, &info->first_frame);
                haveFrame = true;
            }
        }
        av_packet_unref(packet);
        if (haveFrame && stream->nb_frames > 0)
            break;
    }
    // A short clip can end while the decoder still holds its pictures; the null packet drains
    // them. haveFrame is false here only if the decoder was opened.
    if (!haveFrame && avcodec_send_packet(context, nullptr) >= 0 && avcodec_receive_frame(context, frame) >= 0)
        toRgba(frame, &info->first_frame);
    // A container count of 250 is taken as it is; without one, a stream of 1,200 packets gives
    // 1000, where the loop stopped.
    info->frame_count = stream->nb_frames > 0 ? stream->nb_frames : counted;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    avformat_close_input(&format);
}

// The ID3v2 tag at the start of the input, header (and footer) included.
void readId3v2(const char *path, AVIOInterruptCB *interrupt, mi_id3v2_obj_t *tag)
{
    // The demuxer gives out parsed tags rather than the raw bytes, so the input is opened again as
    // a plain byte stream.
    AVIOContext *io = nullptr;
    if (avio_open2(&io, path, AVIO_FLAG_READ, interrupt, nullptr) < 0)
        return;
    uint8_t header[10];
    // The four size bytes carry 7 bits each, so a set top bit means that this is no valid tag
    // header.
    if (avio_read(io, header, 10) == 10 && std::memcmp(header, "ID3", 3) == 0 && !(header[6] & 0x80) &&
        !(header[7] & 0x80) && !(header[8] & 0x80) && !(header[9] & 0x80)) {
        // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257; with the 10 header bytes that is 267, or
        // 277 when flag 0x10 announces a footer. The largest body is 2^28 - 1, so the sum fits 32
        // bits.
        const uint32_t body = (uint32_t(header[6]) << 21) | (uint32_t(header[7]) << 14) |
                              (uint32_t(header[8]) << 7) | uint32_t(header[9]);
        const uint32_t size = 10 + body + ((header[5] & 0x10) ? 10 : 0);
        if (size <= kMaxId3v2Bytes) {
            auto *data = static_cast<uint8_t *>(bmalloc(size));
            std::memcpy(data, header, 10);
            // A tag cut short by the end of the input or the deadline is dropped whole. The size
            // limit above keeps the casts to int in range.
            if (avio_read(io, data + 10, int(size - 10)) == int(size - 10)) {
                tag->data = data;
                tag->size = size;
            } else {
                bfree(data);
            }
        }
    }
    avio_closep(&io);
}

} // namespace

bool mi_open(media_info_t *info, const char *path, int mode)
{
    if (!info)
        return false;
    *info = media_info_t{};
    if (!path || !*path)
        return false;
    static std::once_flag network;
    std::call_once(network, [] { avformat_network_init(); });

    Deadline deadline{os_gettime_ns() + uint64_t(MI_OPEN_TIMEOUT_MS) * 1000000u};
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return false;
    format->interrupt_callback.callback = pastDeadline;
    format->interrupt_callback.opaque = &deadline;
    if (avformat_open_input(&format, path, nullptr, nullptr) < 0)
        return false; // frees format
    // Some formats show their streams only once packets are read, so a header without streams is
    // probed in modes 0 and 2 too. The test mode needs just a successful open.
    const bool probe = mode == MI_OPEN_PROBE || (mode != MI_OPEN_TEST && format->nb_streams == 0);
    if (probe && avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return false;
    }
    if (mode == MI_OPEN_TEST) {
        avformat_close_input(&format);
        return true;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *stream = format->streams[i];
        const AVCodecParameters *codec = stream->codecpar;
        // A cover does not count as video, so a song with a picture keeps has_video at 0. It is
        // decoded in mode 1 only; if one cover fails to decode, the next is tried.
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            info->has_cover = true;
            if (mode == MI_OPEN_TAGS && !info->cover.data)
                decodeCover(stream, &info->cover);
        } else if (codec->codec_type == AVMEDIA_TYPE_VIDEO && !info->has_video) {
            info->has_video = 1;
            info->width = codec->width;
            info->height = codec->height;
        } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO && !info->has_audio) {
            info->has_audio = 1;
            info->audio_channels = codec->ch_layout.nb_channels;
            info->sample_rate = codec->sample_rate;
        }
    }
    // libavformat counts in microseconds: 2,500,000 / 1000 gives 2500 ms. An unknown duration
    // leaves the 0 set at the start.
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        info->duration = format->duration / (AV_TIME_BASE / 1000);
    if (mode == MI_OPEN_TAGS) {
        info->path = bstrdup(path);
        info->title = copyTag(format->metadata, "title");
        info->artist = copyTag(format->metadata, "artist");
    }
    avformat_close_input(&format);
    if (mode == MI_OPEN_ID3V2) {
        // The deadline set at the start still runs, so this second opening has only the time that
        // is left. A missing or unreadable tag leaves id3v2 empty and mi_open still succeeds.
        AVIOInterruptCB interrupt{pastDeadline, &deadline};
        readId3v2(path, &interrupt, &info->id3v2);
    }
    return true;
}

int64_t mi_get_int(const media_info_t *info, const char *key)
{
    if (!info || !key)
        return 0;
    // The first such question can block on reads and writes to the record, which has no lock, so
    // two threads must not ask one record at once.
    if (std::strcmp(key, "frame_count") == 0) {
        if (!info->frames_read)
            readFrames(const_cast<media_info_t *>(info)); // the record caches what it read
        return info->frame_count;
    }
    const struct {
        const char *name;
        int64_t value;
    } fields[] = {{"width", info->width},           {"height", info->height},
                  {"duration", info->duration},     {"has_video", info->has_video},
                  {"has_audio", info->has_audio},   {"audio_channels", info->audio_channels},
                  {"sample_rate", info->sample_rate}};
    for (const auto &field : fields)
        if (std::strcmp(field.name, key) == 0)
            return field.value;
    return 0;
}

const char *mi_get_string(const media_info_t *info, const char *key)
{
    if (!info || !key)
        return nullptr;
    if (std::strcmp(key, "title") == 0)
        return info->title;
    if (std::strcmp(key, "artist") == 0)
        return info->artist;
    return nullptr;
}

bool mi_get_bool(const media_info_t *info, const char *key)
{
    if (!info || !key)
        return false;
    if (std::strcmp(key, "has_cover") == 0)
        return info->has_cover;
    if (std::strcmp(key, "has_video") == 0 || std::strcmp(key, "has_audio") == 0)
        return mi_get_int(info, key) != 0;
    return false;
}

void *mi_get_obj(const media_info_t *info, const char *key)
{
    if (!info || !key)
        return nullptr;
    // has_cover can be true while this is null: only mode 1 decodes the cover, and the decoding
    // may fail.
    if (std::strcmp(key, "cover_obj") == 0 && info->cover.data)
        return const_cast<mi_cover_obj_t *>(&info->cover);
    if (std::strcmp(key, "id3v2_obj") == 0 && info->id3v2.data)
        return const_cast<mi_id3v2_obj_t *>(&info->id3v2);
    if (std::strcmp(key, "first_frame_obj") == 0) {
        if (!info->frames_read)
            readFrames(const_cast<media_info_t *>(info));
        return info->first_frame.data ? const_cast<mi_frame_obj_t *>(&info->first_frame) : nullptr;
    }
    return nullptr;
}

// The struct itself stays with the caller. Clearing it drops the freed pointers, so a second call
// finds nothing to free.
void mi_free(media_info_t *info)
{
    if (!info)
        return;
    bfree(info->title);
    bfree(info->artist);
    bfree(info->cover.data);
    bfree(info->id3v2.data);
    bfree(info->path);
    bfree(info->first_frame.data);
    *info = media_info_t{};
}

void mi_send_id3v2(void *id3v2_obj)
{
    const auto *tag = static_cast<const mi_id3v2_obj_t *>(id3v2_obj);
    if (!tag || !tag->data)
        return;
    blog(LOG_INFO, "[media info] ID3v2 tag of %u bytes not sent: no output carries ID3 data", tag->size);
}
