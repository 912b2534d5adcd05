#pragma once
// Free functions around channel records: typed reads, new records, filters of the stored records,
// the cache folder and its files, avatars, the RTMP presets' platform, version compare and the
// hardware address. The helpers other folders share are on their own floors: the file search and
// the platform names in libcommonutil, the widget helpers in the widget kit; this header brings
// them along for the channels' files.

#include "ChannelDefines.h"
#include "ChannelWidgetFunctions.h"
#include "channel-files.h"
#include "channel-platform-names.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace tvc::http {
struct Reply;
}

namespace ChannelData {

// Typed reads: the default for an absent key, else the stored value converted (a failed
// conversion gives the type's zero value).
QString getInfo(const QVariantMap &info, const QString &key, const QString &defaultValue = QString());
int getInfo(const QVariantMap &info, const QString &key, int defaultValue);
bool getInfo(const QVariantMap &info, const QString &key, bool defaultValue);
ChannelDataType getInfo(const QVariantMap &info, const QString &key, ChannelDataType defaultValue);
ChannelStatus getInfo(const QVariantMap &info, const QString &key, ChannelStatus defaultValue);
ChannelUserStatus getInfo(const QVariantMap &info, const QString &key, ChannelUserStatus defaultValue);

QVariantMap createDefaultChannelInfoMap(const QString &platformName, int dataType);
QString createUUID();
QMap<QString, QVariantMap> getChannelsByFilter(const QVariantMap &filter);
// A copy built afresh, sharing no node with the original: what leaves the store's lock (see .cpp).
QVariantMap ownCopy(const QVariantMap &info);
QMap<QString, QVariantMap> ownCopy(const QMap<QString, QVariantMap> &all);

QString getChannelCacheDir();
QString getChannelCacheFilePath();
QString getChannelSettingsFilePath();
QString getImageCacheFilePath();
QString getTmpCacheDir();
// Deletes an avatar a channel record names, only inside the store's temporary or cache folder: a
// record naming any other file leaves that file alone (logged). True once it is gone.
bool removeAvatarFile(const QString &path);
void copyFileWithReplace(const QString &sourcePath, const QString &text, const QString &replacement);
bool isLanguageUnchanged();

void getChannelIconPaths(const QString &uuid, QString &avatar, QString &badge, const QString &prefix,
                         const QString &suffix);
void downloadHeaderImage(const QString &url, const QString &dir, const QString &prefix,
                         const std::function<void(const tvc::http::Reply &)> &callback);

QString guessPlatformFromRTMP(const QString &rtmpUrl);
bool isVersionLessThan(const QString &a, const QString &b);
QString getYoutubeShareUrl(const QString &videoId);

QString getHardwareAddress();
void logRequestStart(const QString &url, const QString &requestName);

} // namespace ChannelData
