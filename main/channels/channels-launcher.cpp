#include "channels-launcher.h"

#include "TVCIPCHandler.h"
#include "tracelog.h"

#include <QJsonObject>

void sendChannelInfoToLauncher(const QVariantMap &info, int messageType)
{
    tvc::ipc::subproc::Subproc *link = TVCIPCHandler::instance()->subproc;
    if (!link || link->status() != 2)
        return;
    link->send(messageType, QJsonObject::fromVariantMap(info));
    tvc_info(false, "Channels", __FILE__, __LINE__, 1, "Channels :%s ", "send info to launcher");
}
