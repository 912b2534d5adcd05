// The FFmpeg muxer and encoder lists of the custom FFmpeg recording.
#include "TVCBasicSettings_OutputFFmpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

struct MuxerInfo {
    const char *name;
    const char *longName;
    const char *mimeType;
    const char *extensions;
    int audioCodec;
    int videoCodec;
    const struct AVCodecTag *const *codecTags;
    MuxerInfo *next;
};

struct EncoderInfo {
    const char *name;
    const char *longName;
    int codecId;
    bool alias;
    const char *baseName;
    int mediaType;
    EncoderInfo *next;
};

namespace {

bool isDeviceOutput(const AVOutputFormat *format)
{
    const AVClass *cls = format->priv_class;
    if (!cls)
        return false;
    const AVClassCategory category = cls->category;
    return category == AV_CLASS_CATEGORY_DEVICE_VIDEO_OUTPUT || category == AV_CLASS_CATEGORY_DEVICE_AUDIO_OUTPUT ||
           category == AV_CLASS_CATEGORY_DEVICE_OUTPUT;
}

} // namespace

void InitFFmpegNetwork()
{
    avformat_network_init();
}

MuxerInfo *ListMuxers()
{
    MuxerInfo *first = nullptr;
    MuxerInfo **tail = &first;
    void *opaque = nullptr;
    while (const AVOutputFormat *format = av_muxer_iterate(&opaque)) {
        if (isDeviceOutput(format))
            continue;
        auto *info = static_cast<MuxerInfo *>(av_mallocz(sizeof(MuxerInfo)));
        if (!info)
            break;
        info->name = format->name;
        info->longName = format->long_name;
        info->mimeType = format->mime_type;
        info->extensions = format->extensions;
        info->audioCodec = format->audio_codec;
        info->videoCodec = format->video_codec;
        info->codecTags = format->codec_tag;
        *tail = info;
        tail = &info->next;
    }
    return first;
}

void FreeMuxerList(MuxerInfo *list)
{
    while (list) {
        MuxerInfo *next = list->next;
        av_free(list);
        list = next;
    }
}

const MuxerInfo *MuxerNext(const MuxerInfo *muxer)
{
    return muxer ? muxer->next : nullptr;
}
const char *MuxerName(const MuxerInfo *muxer)
{
    return muxer ? muxer->name : nullptr;
}
const char *MuxerLongName(const MuxerInfo *muxer)
{
    return muxer ? muxer->longName : nullptr;
}
const char *MuxerMimeType(const MuxerInfo *muxer)
{
    return muxer ? muxer->mimeType : nullptr;
}
const char *MuxerExtensions(const MuxerInfo *muxer)
{
    return muxer ? muxer->extensions : nullptr;
}
int MuxerDefaultAudioCodec(const MuxerInfo *muxer)
{
    return muxer ? muxer->audioCodec : 0;
}
int MuxerDefaultVideoCodec(const MuxerInfo *muxer)
{
    return muxer ? muxer->videoCodec : 0;
}
bool MuxerHasAudio(const MuxerInfo *muxer)
{
    return MuxerDefaultAudioCodec(muxer) != AV_CODEC_ID_NONE;
}
bool MuxerHasVideo(const MuxerInfo *muxer)
{
    return MuxerDefaultVideoCodec(muxer) != AV_CODEC_ID_NONE;
}

const char *MuxerDefaultEncoderName(const MuxerInfo *muxer, int mediaType)
{
    if (!muxer)
        return nullptr;
    const int id = mediaType == 0 ? muxer->audioCodec : mediaType == 1 ? muxer->videoCodec : AV_CODEC_ID_NONE;
    if (const AVCodec *codec = avcodec_find_encoder(static_cast<AVCodecID>(id)))
        return codec->name;
    return id == AV_CODEC_ID_NONE ? nullptr : muxer->name;
}

EncoderInfo *ListMuxerEncoders(const MuxerInfo *muxer, bool ignoreCompat)
{
    if (!muxer)
        return nullptr;
    int count = 0;
    for (const AVCodecDescriptor *desc = avcodec_descriptor_next(nullptr); desc; desc = avcodec_descriptor_next(desc))
        ++count;
    auto **descs = static_cast<const AVCodecDescriptor **>(av_mallocz(sizeof(AVCodecDescriptor *) * (count ? count : 1)));
    if (!descs) {
        av_log(nullptr, AV_LOG_ERROR, "unable to allocate sorted codec array with size %d", count);
        return nullptr;
    }
    int filled = 0;
    for (const AVCodecDescriptor *desc = avcodec_descriptor_next(nullptr); desc && filled < count;
         desc = avcodec_descriptor_next(desc))
        descs[filled++] = desc;

    EncoderInfo *first = nullptr;
    EncoderInfo **tail = &first;
    for (int i = 0; i < filled; ++i) {
        const AVCodecID id = descs[i]->id;
        void *opaque = nullptr;
        while (const AVCodec *codec = av_codec_iterate(&opaque)) {
            if (codec->id != id || !av_codec_is_encoder(codec))
                continue;
            if (!ignoreCompat && av_codec_get_tag(muxer->codecTags, id) == 0)
                continue;
            auto *info = static_cast<EncoderInfo *>(av_mallocz(sizeof(EncoderInfo)));
            if (!info)
                break;
            info->name = codec->name;
            info->longName = codec->long_name;
            info->codecId = id;
            const AVCodec *base = avcodec_find_encoder(id);
            if (base && base != codec && base->name && codec->name && strcmp(base->name, codec->name) != 0) {
                info->alias = true;
                info->baseName = base->name;
            }
            info->mediaType = codec->type == AVMEDIA_TYPE_VIDEO ? 1 : codec->type == AVMEDIA_TYPE_AUDIO ? 0 : 2;
            *tail = info;
            tail = &info->next;
        }
    }
    av_free(descs);
    return first;
}

void FreeEncoderList(EncoderInfo *list)
{
    while (list) {
        EncoderInfo *next = list->next;
        av_free(list);
        list = next;
    }
}

const EncoderInfo *EncoderNext(const EncoderInfo *encoder)
{
    return encoder ? encoder->next : nullptr;
}
const char *EncoderName(const EncoderInfo *encoder)
{
    return encoder ? encoder->name : nullptr;
}
const char *EncoderLongName(const EncoderInfo *encoder)
{
    return encoder ? encoder->longName : nullptr;
}
int EncoderCodecId(const EncoderInfo *encoder)
{
    return encoder ? encoder->codecId : 0;
}
bool EncoderIsAlias(const EncoderInfo *encoder)
{
    return encoder && encoder->alias;
}
const char *EncoderBaseName(const EncoderInfo *encoder)
{
    return encoder ? encoder->baseName : nullptr;
}
int EncoderMediaType(const EncoderInfo *encoder)
{
    return encoder ? encoder->mediaType : 2;
}
