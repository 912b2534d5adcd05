#pragma once
// The channel operations: adding a channel (platform sign-in or the custom RTMP editor),
// refreshing and merging records, expiry and re-login, the error alert and the version check;
// the go-live and record checks, the selection rules, the launcher and launch-wizard messages
// and the entry points of the channel dialogs.

#include "ChannelRtmpSync.h"
#include "ChannelStatusHandling.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace ChannelData {

// ---- adding, refreshing and merging (ChannelOperations.cpp, ChannelOperations_Add.cpp)

// Main thread. Custom RTMP opens the editor; other platforms sign in through frontkit's registry.
void loginAndAddChannel(const QString &platformName);
void addLoggedInChannel(const QJsonObject &result);
void showAddRtmpChannel();

// Store thread: hands the stored record to its handler or to the RTMP sync.
bool tryUpdateChannel(const QString &uuid);
bool updatePlatformChannel(const QString &uuid);
bool updateRtmpChannel(const QString &uuid);
void handleRefreshResults(const QList<QVariantMap> &records);
// False ends the merge of the reply at this index.
bool mergeChannelResult(const QList<QVariantMap> &stored, const QString &platformName, int index,
                        QList<QVariantMap> &records, QList<QVariantMap> &merged, int cmdType, bool multi);
void removeStaleSubChannels(const QList<QVariantMap> &stored, const QList<QVariantMap> &merged);
void queueSettingsAfterAdd(int count, int cmdType, const QString &platformName);
void queueChannelsSettingsTask(const QString &platformName);
void sortChannelsByKey(QList<QVariantMap> &records, const QString &key);

void refreshAllChannels();
void refreshChannel(const QString &uuid);
// Status 0 becomes 7, expired channels are asked to go, others are announced.
void acceptChannelStatus(const QString &uuid);
void acceptAllChannelsStatus();

// Main thread.
void handleChannelExpired(const QString &uuid, bool ask);
void reloginExpiredChannel(const QString &platformName, bool ask);
void onTalvoTokenExpired();
// Shows the latest queued error record and drops the others.
void showChannelErrorAlert();
// False when a platform needs an update the user did not accept (or a forced one).
bool checkPlatformsVersion(const QStringList &platformNames, QWidget *parent);
bool checkPlatformsVersion(const QString &platformName, QWidget *parent);

// ---- go-live and record checks, selection rules, messages (ChannelOperations_Live.cpp)

// Auto on the main window's thread, else blocking queued.
Qt::ConnectionType connectionTypeForMainWindow();
// Runs fun on the main window's thread and waits for its answer; false when it cannot run.
bool runOnMainWindow(const std::function<bool()> &fun);

// The store's machines call these on the store's thread; a failed call is a logged refusal.
bool startStreamingCheck();
bool stopStreamingCheck();
bool startRecordCheck();
bool stopRecordCheck();
bool toStartBroadcast();
bool toStartRecord();
bool toStopBroadcast();
bool toStopRecord();
bool checkChannelsBeforeLive();
bool checkSelectedPlatformsVersion();
void showEmptyChannelWarning();

bool isExclusiveChannel(const QVariantMap &record);
bool isExclusiveChannel(const QString &uuid);
QString findSelectedExclusiveChannel();
void deselectAllChannels();
void applyExclusiveSelection(const QVariantMap &record);
void keepSingleSelectedSubChannel(const QString &uuid);
void requestResolutionTips(const QString &platformName);
int getReplyCode(const QByteArray &body);

// Launch wizard messages, queued onto the main thread; the caller does not wait.
void sendMessageToLaunchWizard(const QVariantMap &map, int type);
void sendScheduleToLaunchWizard(const QVariantMap &schedule);
void sendTalvoStateToLaunchWizard(bool busy);

// ---- dialog entry points (ChannelOperations_Dialogs.cpp), main thread

void showChannelsSettings(int index);
void showChannelsSettingsForPlatform(const QString &platformName);
void showChannelConfig(const QString &uuid);
void showLiveInfoOfChannel(const QString &uuid);
void showEditRtmpChannel(const QString &uuid);
void showShareView(const QString &uuid);

// The dialogs the operations open, by class name ("TVCRtmpChannelView", "ChannelsSettingsWidget",
// "TVCLiveInfoBase", "TVCShareSourceItem"), with the data they are opened for; an editor leaves
// its result in data. Returns the dialog's result (1 accepted).
using ChannelDialogOpener = std::function<int(const QString &dialog, QVariantMap &data, QWidget *parent)>;
int openChannelDialog(const QString &dialog, QVariantMap &data, QWidget *parent);
// Puts another opener in place (tests); an empty one restores the widgets.
void setChannelDialogOpener(const ChannelDialogOpener &opener);

} // namespace ChannelData
