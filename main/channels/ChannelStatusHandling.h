#pragma once
// What follows a channel's load or refresh, by its "channel_status": acceptance, a queued error,
// removal, expiry, or the empty-channel notice; and the error records the store collects.

#include <QString>
#include <QVariantMap>

namespace ChannelData {

// True only for a valid channel (status 7) whose check succeeded.
bool handleChannelStatus(const QVariantMap &record);
QVariantMap createDefaultChannelInfo(int errorType);
QVariantMap createDefaultChannelInfo(const QString &platformName, int errorType);
void addDefaultChannel(int errorType);
void addRecordError(const QVariantMap &record);
// Main thread: the notice once per record, after the store's first load.
void showEmptyChannelNotice(const QString &uuid);

// The valid-channel check and the not-ready handling that status 7 and 3 lead to.
void handleValidChannel(const QVariantMap &record, const QString &uuid, bool &ok);
void handleInitialChannelError(const QString &uuid);

} // namespace ChannelData
