#include "frontkit-media.h"

extern "C" {
#include <libavformat/avformat.h>
}

bool tvc_get_media_size(const QString &path, QSize &size)
{
    if (path.isEmpty())
        return false;
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    bool found = false;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        const int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodecParameters *video = index >= 0 ? context->streams[index]->codecpar : nullptr;
        if (video && video->width > 0 && video->height > 0) {
            size = QSize(video->width, video->height);
            found = true;
        }
    }
    avformat_close_input(&context);
    return found;
}
