// The refresh side of the channel operations, on the store's thread: a record goes to its
// platform's handler or to the RTMP sync, the reply is merged into the store and each merged
// record's status is handled; after a broadcast the statuses are accepted.

#include "ChannelOperations.h"
#include "ChannelOperations_p.h"

#include "ChannelCommonFunctions.h"
#include "ChannelDataBaseHandler.h"
#include "TVCChannelDataAPI.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QSet>

#include <algorithm>

using namespace channel_data;
namespace keys = channel_transactions_keys;

namespace ChannelData {

using namespace operations;

namespace {

void flowLine(const QString &flow, const QString &text)
{
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, flow.toUtf8().constData(), "%s", text.toUtf8().constData());
}

void errorLine(const QString &text)
{
    TVC_ERROR(kModule, "Channels :%s ", text.toUtf8().constData());
}

// A new sub-channel keeps the reply's uuid only when no other channel holds it: handlers that
// copy the login record into every child would otherwise let the children replace each other.
bool uuidTaken(const QString &uuid, const QString &subId, const QList<QVariantMap> &stored,
               const QList<QVariantMap> &merged)
{
    if (uuid.isEmpty())
        return true;
    for (const QVariantMap &record : merged)
        if (getInfo(record, g_channelUUID) == uuid)
            return true;
    for (const QVariantMap &record : stored)
        if (getInfo(record, g_channelUUID) == uuid && getInfo(record, g_subChannelId) != subId)
            return true;
    return false;
}

} // namespace

bool tryUpdateChannel(const QString &uuid)
{
    const QVariantMap info = store()->getChannelInfo(uuid);
    if (info.isEmpty())
        return false;
    switch (getInfo(info, g_data_type, 1)) {
    case PlatformChannel:
        return updatePlatformChannel(uuid);
    case RtmpChannel:
        return updateRtmpChannel(uuid);
    default:
        return true;
    }
}

bool updatePlatformChannel(const QString &uuid)
{
    TVCChannelDataAPI *channels = store();
    const QVariantMap info = channels->getChannelInfo(uuid);
    if (info.isEmpty())
        return false;
    // Only the leader of a login is refreshed; its reply carries the other sub-channels.
    if (!getInfo(info, g_isLeader, true))
        return true;
    const QString platform = getInfo(info, g_channelName);
    if (!channels->isPlatformEnabled(platform)) {
        channels->removeChannelsByPlatformName(platform, PlatformChannel, true, false);
        emit channels->addingHold(false);
        return true;
    }
    const QSharedPointer<ChannelDataBaseHandler> handler = channels->getHandler(platform);
    if (!handler) {
        channels->removeChannelInfo(uuid, false, false);
        emit channels->addingHold(false);
        return false;
    }
    channels->beginBusy();
    flowLine(getInfo(info, g_isUpdated, false) ? g_updateChannelStep : g_addChannelStep,
             QStringLiteral("try get channel info :") + platform);
    const bool started = handler->tryToUpdate(info, [handler, uuid](const QList<QVariantMap> &records) {
        checkOnStoreThread(__FILE__, __LINE__, "a refresh's answer");
        // Removed meanwhile: its answer would bring the channel, or its account's other channels,
        // back, or show an error for a channel that is gone.
        if (!store()->isChannelInfoExists(uuid)) {
            flowLine(g_updateChannelStep, QStringLiteral("the channel went during its refresh, its answer is dropped"));
            finishChannelRequest();
            return;
        }
        QList<QVariantMap> copy = records;
        handler->updateChildrenNames(copy);
        sortChannelsByKey(copy, g_sortString);
        handleRefreshResults(copy);
    });
    if (!started) {
        errorLine(QStringLiteral("Error on update platform:") + platform);
        finishChannelRequest();
        return false;
    }
    return true;
}

bool updateRtmpChannel(const QString &uuid)
{
    TVCChannelDataAPI *channels = store();
    if (!channels->initialized.load())
        return false;
    const QVariantMap info = channels->getChannelInfo(uuid);
    if (info.isEmpty())
        return false;
    return getInfo(info, g_rtmpSeq).isEmpty() ? addRTMP(uuid) : updateRTMP(uuid);
}

void handleRefreshResults(const QList<QVariantMap> &records)
{
    if (records.isEmpty()) {
        finishChannelRequest();
        return;
    }
    TVCChannelDataAPI *channels = store();
    QList<QVariantMap> list = records;
    const QString platform = getInfo(list.constFirst(), g_channelName);
    const bool multi = channels->isPlatformMultiChildren(platform);
    const QList<QVariantMap> stored = channels->getChanelInfosByPlatformName(platform, PlatformChannel);
    const int command = channels->currentCmdType();
    QList<QVariantMap> merged;
    bool complete = true;
    for (int i = 0; i < list.size(); ++i) {
        if (!mergeChannelResult(stored, platform, i, list, merged, command, multi)) {
            complete = false;
            break;
        }
    }
    if (complete && (multi || stored.size() != merged.size()))
        removeStaleSubChannels(stored, merged);
    channels->sortChannelsForDisplay();
    for (const QVariantMap &record : qAsConst(merged)) {
        if (!handleChannelStatus(record))
            break;
    }
    finishChannelRequest();
}

bool mergeChannelResult(const QList<QVariantMap> &stored, const QString &platformName, int index,
                        QList<QVariantMap> &records, QList<QVariantMap> &merged, int cmdType, bool multi)
{
    TVCChannelDataAPI *channels = store();
    QVariantMap &record = records[index];
    record[g_isLeader] = index == 0;
    if (getInfo(record, g_nickName).isEmpty()) {
        errorLine(QStringLiteral("empty nick name:") + platformName);
        return false;
    }
    if (getInfo(record, g_channelStatus, Error) == Error) {
        merged.append(record);
        return false;
    }
    if (!multi) {
        channels->setChannelInfos(record, false);
        merged.append(record);
        return true;
    }
    record.remove(g_displayState);
    const QString subId = getInfo(record, g_subChannelId);
    const auto found = std::find_if(stored.cbegin(), stored.cend(), [&subId](const QVariantMap &info) {
        return getInfo(info, g_subChannelId) == subId;
    });
    if (found == stored.cend()) {
        QVariantMap added = createDefaultChannelInfoMap(platformName, PlatformChannel);
        const QString freshUuid = getInfo(added, g_channelUUID);
        record[g_isUpdated] = false;
        record[g_displayState] = index == 0 && cmdType == AddChannelCMD;
        const bool taken = uuidTaken(getInfo(record, g_channelUUID), subId, stored, merged);
        mergeChannelInfo(added, record);
        if (taken)
            added[g_channelUUID] = freshUuid;
        channels->addChannelInfo(added, false);
        merged.append(added);
        queueSettingsAfterAdd(records.size(), cmdType, platformName);
    } else {
        QVariantMap updated = *found;
        mergeChannelInfo(updated, record);
        updated[g_channelUUID] = getInfo(*found, g_channelUUID);
        channels->setChannelInfos(updated, false);
        merged.append(updated);
    }
    return true;
}

void removeStaleSubChannels(const QList<QVariantMap> &stored, const QList<QVariantMap> &merged)
{
    QSet<QString> subIds;
    for (const QVariantMap &record : merged)
        subIds.insert(getInfo(record, g_subChannelId));
    for (const QVariantMap &record : stored) {
        if (!subIds.contains(getInfo(record, g_subChannelId)))
            store()->removeChannelInfo(getInfo(record, g_channelUUID), getInfo(record, g_isUpdated, false), false);
    }
}

void queueSettingsAfterAdd(int count, int cmdType, const QString &platformName)
{
    if (count < 2 || store()->countTasksNamed(QStringLiteral("showSettingTransation")) > 0)
        return;
    queueChannelsSettingsTask(cmdType == AddChannelCMD ? platformName : QString());
}

void queueChannelsSettingsTask(const QString &platformName)
{
    QObject *context = TVCChannelDataAPI::mainWindowTarget();
    const TaskFun open = [](const QVariant &platform) { showChannelsSettingsForPlatform(platform.toString()); };
    store()->addTask(QVariantMap{{keys::g_functions, QVariant::fromValue(open)},
                                 {keys::g_taskParameters, platformName},
                                 {keys::g_context, QVariant::fromValue(context)},
                                 {keys::g_taskName, QStringLiteral("showSettingTransation")}});
}

void sortChannelsByKey(QList<QVariantMap> &records, const QString &key)
{
    std::sort(records.begin(), records.end(), [&key](const QVariantMap &a, const QVariantMap &b) {
        return QString::localeAwareCompare(getInfo(a, key), getInfo(b, key)) < 0;
    });
}

void refreshAllChannels()
{
    TVCChannelDataAPI *channels = store();
    emit channels->holdOnChannelArea(true);
    const TVCChannelDataAPI::ChannelsMap all = channels->getAllChannelInfo();
    if (!all.isEmpty()) {
        // Held for the whole loop, so that a refresh ending meanwhile cannot bring the counter to 0.
        channels->beginBusy();
        sendTalvoStateToLaunchWizard(true);
        channels->setTransactionValue(keys::g_CMDType, static_cast<int>(RefreshChannelsCMD));
        channels->addTask([](const QVariant &) { TVCChannelDataAPI::getInstance()->startUpdateScheduleList(); },
                          TVCChannelDataAPI::mainWindowTarget());
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (getInfo(it.value(), g_isLeader, true))
                refreshChannel(it.key());
        }
        channels->endBusy();
    }
    emit channels->sigUpdateAllRtmp();
    emit channels->holdOnChannelArea(false);
}

void refreshChannel(const QString &uuid)
{
    const QVariantMap info = store()->getChannelInfo(uuid);
    if (info.isEmpty())
        return;
    switch (getInfo(info, g_data_type, 1)) {
    case PlatformChannel:
        updatePlatformChannel(uuid);
        break;
    case RtmpChannel:
        acceptChannelStatus(uuid);
        break;
    default:
        break;
    }
}

void acceptChannelStatus(const QString &uuid)
{
    TVCChannelDataAPI *channels = store();
    const QVariantMap info = channels->getChannelInfo(uuid);
    if (info.isEmpty())
        return;
    const ChannelStatus status = getInfo(info, g_channelStatus, Error);
    if (status == Error) {
        channels->changeChannelInfo(uuid, [](QVariantMap &stored) { stored[g_channelStatus] = static_cast<int>(Valid); });
        emit channels->channelModified(uuid);
    } else if (status == Expired || status == ExpiredOther) {
        emit channels->sigTryRemoveChannel(uuid, true, false);
    } else {
        emit channels->channelModified(uuid);
    }
}

void acceptAllChannelsStatus()
{
    const TVCChannelDataAPI::ChannelsMap all = store()->getAllChannelInfo();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const int type = getInfo(it.value(), g_data_type, 0);
        if (type == PlatformChannel || type == RtmpChannel)
            acceptChannelStatus(it.key());
    }
}

} // namespace ChannelData
