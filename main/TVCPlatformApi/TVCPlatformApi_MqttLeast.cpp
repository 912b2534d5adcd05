// least form until mqtt lands: no broker client and no live-status handling yet.
#include "TVCMosquittoLeast.h"
#include "TVCPlatformApi.h"

#include "log-setup.h"

void TVCMosquitto::start(const QString &videoSeq, bool withStatistics)
{
    TVC_INFO("mqtt", "no live-status broker configured (video %s, statistics %d)", videoSeq.toUtf8().constData(),
             withStatistics);
}

void TVCPlatformApi::onMqttMessage(const QString &topic, const QString &payload)
{
    Q_UNUSED(payload)
    TVC_INFO("mqtt", "message on %s", topic.toUtf8().constData());
}
