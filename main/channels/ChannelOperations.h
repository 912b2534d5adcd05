#pragma once
// The channel operations the store calls: refreshes, go-live and record checks, selection rules,
// expiry and the launch wizard's messages, with the RTMP synchronisation and the status handling.

#include "ChannelRtmpSync.h"
#include "ChannelStatusHandling.h"

#include <QString>
#include <QVariantMap>

namespace ChannelData {

// Refreshes

// Hands the stored record to its platform's handler, or to the RTMP sync for an RTMP channel;
// each refreshed record goes to the store and then to handleChannelStatus. False when nothing
// started.
bool tryUpdateChannel(const QString &uuid);
void refreshAllChannels();
void acceptChannelStatus(const QString &uuid);
// After a broadcast: status 0 becomes 7, expired channels are asked to go, others are announced.
void acceptAllChannelsStatus();
void handleChannelExpired(const QString &uuid, bool ask);
void reloginExpiredChannel(const QString &platformName, bool ask);
void onTalvoTokenExpired();

// Go-live and record checks: the main window's slots by name; a failed call is a logged refusal.
bool startStreamingCheck();
bool stopStreamingCheck();
bool startRecordCheck();
bool stopRecordCheck();
bool toStartBroadcast();
bool toStartRecord();
bool toStopBroadcast();
bool toStopRecord();

// Selection rules
bool isExclusiveChannel(const QVariantMap &record);
QString findSelectedExclusiveChannel();
void deselectAllChannels();
void applyExclusiveSelection(const QVariantMap &record);
void requestResolutionTips(const QString &platformName);

// Launch wizard messages, queued onto the main thread.
void sendMessageToLaunchWizard(const QVariantMap &map, int type);
void sendScheduleToLaunchWizard(const QVariantMap &schedule);
void sendTalvoStateToLaunchWizard(bool busy);

} // namespace ChannelData
