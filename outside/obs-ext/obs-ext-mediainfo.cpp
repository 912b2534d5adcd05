#include "obs-ext-mediainfo.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>

bool mi_open(media_info_t *info, const char *path, int mode)
{
    if (!info)
        return false;
    *info = media_info_t{};
    if (!path || !*path)
        return false;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path, nullptr, nullptr) < 0)
        return false;
    if ((mode == MI_OPEN_PROBE || format->nb_streams == 0) && avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return false;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters *codec = format->streams[i]->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && !info->has_video &&
            !(format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            info->has_video = 1;
            info->width = codec->width;
            info->height = codec->height;
        } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO && !info->has_audio) {
            info->has_audio = 1;
            info->audio_channels = codec->ch_layout.nb_channels;
            info->sample_rate = codec->sample_rate;
        }
    }
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        info->duration = format->duration / (AV_TIME_BASE / 1000);
    avformat_close_input(&format);
    return true;
}

int64_t mi_get_int(const media_info_t *info, const char *key)
{
    if (!info || !key)
        return 0;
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

void mi_free(media_info_t *info)
{
    if (info)
        *info = media_info_t{};
}
