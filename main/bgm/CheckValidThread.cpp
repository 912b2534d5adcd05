/*
 * Probes a song's address with a test-only open and reports the outcome by signal.
 */
#include "CheckValidThread.h"

#include "obs-ext-mediainfo.h"

void CheckValidThread::CheckUrlAvailable(TVCBgmItemData data)
{
    media_info_t info{};
    const bool opened = mi_open(&info, data.GetUrl().toUtf8().constData(), MI_OPEN_TEST);
    mi_free(&info);
    emit checkFinished(data, opened);
}
