// least form until acct1 lands: the remote configuration's RTMP destinations, platform
// versions and video-service notice, none of which is configured yet.

#include "TVCVarnoData.h"

bool TVCVarnoData::isPresetRtmp(const QString &url)
{
    Q_UNUSED(url)
    return false;
}

QMap<int, RtmpDestination> TVCVarnoData::getRtmpDestination()
{
    return {};
}

ZorbiNotice TVCVarnoData::getZorbiReorganizationNotice()
{
    return {};
}

const QVariantMap &TVCVarnoData::getPlatformVersionInfo() const
{
    static const QVariantMap none;
    return none;
}
