// least form until the live service client lands: the current live's description.
#include "TVCPlatformTalvo.h"

#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "channel-data.h"

// Fills the caller's JSON with the current live's title, number and channel. Title and channel
// each come from the first active platform that has one, so they may differ in source; a missing
// title becomes "TALVO Live", a missing channel stays empty.
void TVCPlatformTalvo::parseStartResponse(QJsonObject &data) const
{
    QString title, channel;
    for (const TVCPlatformBase *platform : TVCPlatformApi::instance()->getActivePlatforms()) {
        const QVariantMap record = platform->getInitData();
        if (title.isEmpty())
            title = record.value(QStringLiteral("title")).toString();
        if (channel.isEmpty())
            channel = record.value(channel_data::g_nickName).toString();
    }
    data.insert(QStringLiteral("video.title"), title.isEmpty() ? QStringLiteral("TALVO Live") : title);
    data.insert(QStringLiteral("video.videoSeq"), m_videoSeq);
    data.insert(QStringLiteral("video.channel"), channel);
}
