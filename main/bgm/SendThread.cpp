/*
 * Opens a song for its ID3v2 tag and hands the tag on, ending quietly when anything is lacking.
 */
#include "SendThread.h"

#include "obs-ext-mediainfo.h"

void SendThread::DoWork(TVCBgmItemData data)
{
    const QString url = data.GetUrl();
    if (url.isEmpty())
        return;
    media_info_t info{};
    if (!mi_open(&info, url.toUtf8().constData(), MI_OPEN_ID3V2))
        return;
    if (void *tag = mi_get_obj(&info, "id3v2_obj"))
        mi_send_id3v2(tag);
    mi_free(&info);
}
