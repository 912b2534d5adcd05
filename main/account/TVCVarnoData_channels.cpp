// least form until acct1 lands: the remote configuration's RTMP destinations, platform
// versions and video-service notice, none of which is configured yet.

#include "TVCVarnoData.h"

bool TVCVarnoData::isPresetRtmp(const QString &rtmpUrl) const
{
    Q_UNUSED(rtmpUrl)
    return false;
}

QVariantMap TVCVarnoData::getRtmpDestination() const
{
    return QVariantMap();
}

QVariantMap TVCVarnoData::getZorbiReorganizationNotice() const
{
    return QVariantMap{{QStringLiteral("needNotice"), false}};
}

QVariantMap TVCVarnoData::getPlatformVersionInfo() const
{
    return QVariantMap();
}
