// The coordinator's schedule lists and end-page entry, as far as the channel store calls them.
// least form: no platform objects exist yet, so every list is empty.

#include "TVCPlatformApi.h"

#include "log-setup.h"

#include <QMutexLocker>

int TVCPlatformApi::startUpdateScheduleList()
{
    QMetaObject::invokeMethod(this, &TVCPlatformApi::allScheduleListUpdated, Qt::QueuedConnection);
    return 0;
}

QVariantList TVCPlatformApi::getAllScheduleList()
{
    QMutexLocker locker(&platformsMutex);
    return scheduleList;
}

QVariantList TVCPlatformApi::getAllSelectedSchedules()
{
    QMutexLocker locker(&platformsMutex);
    return selectedSchedules;
}

void TVCPlatformApi::showEndView(bool isRecord, bool isShowDialog)
{
    TVC_INFO("main/end", "end view: record %d, dialog %d", isRecord, isShowDialog);
}
