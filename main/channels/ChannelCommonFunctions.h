#pragma once
// Free functions around channel records: typed reads, new records, the cache folder and its
// files, platform names and images, filters of the stored records, and small widget helpers.

#include "ChannelDefines.h"

#include <QByteArray>
#include <QMap>
#include <QPixmap>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QListWidgetItem;
class QMenu;
class QObject;
class QPropertyAnimation;
class QWidget;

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

QString getChannelCacheDir();
QString getChannelCacheFilePath();
QString getChannelSettingsFilePath();
QString getImageCacheFilePath();
QString getTmpCacheDir();
// Deletes an avatar a channel record names, only inside the store's temporary or cache folder: a
// record naming any other file leaves that file alone (logged). True once it is gone.
bool removeAvatarFile(const QString &path);
QString findFileInDir(const QString &dir, const QString &pattern);
// Lists a resource folder on a worker, so that a later findFileInDir in it finds the listing
// made (or waits for the rest of it). The resources the folder holds must all be registered.
void listResourceTreeAhead(const QString &dir);
bool writeFileData(const QByteArray &data, const QString &filePath);
void copyFileWithReplace(const QString &sourcePath, const QString &text, const QString &replacement);
bool isLanguageUnchanged();
void formatJson(QByteArray &json);

QString getPlatformImageFromName(const QString &platformName, const QString &prefix, const QString &suffix);
void getChannelIconPaths(const QString &uuid, QString &avatar, QString &badge, const QString &prefix,
                         const QString &suffix);
void loadPixmap(QPixmap &pixmap, const QString &path, const QSize &size);
void downloadHeaderImage(const QString &url, const QString &dir, const QString &prefix,
                         const std::function<void(const tvc::http::Reply &)> &callback);

QStringList getDefaultPlatforms();
QString translatePlatformName(const QString &platformName);
QString guessPlatformName(const QString &name, bool keepName);
QString guessPlatformFromRTMP(const QString &rtmpUrl);
bool isPlatformOrderLessThan(const QString &a, const QString &b);
bool isSimplifiedEqual(const QString &a, const QString &b);
QString simplifiedString(const QString &text);
bool isVersionLessThan(const QString &a, const QString &b);
QString getYoutubeShareUrl(const QString &videoId);

QString getElidedText(QWidget *widget, const QString &text, int width, Qt::TextElideMode mode = Qt::ElideRight,
                      int flags = 0);
QString getPropertyString(const QObject *object, const char *name, const QString &defaultValue = QString());
void refreshStyle(QWidget *widget);
QSharedPointer<QMenu> createSharedMenu(QWidget *parent);
QString getHardwareAddress();
QPropertyAnimation *createShowAnimation(QWidget *widget, int duration);
QPropertyAnimation *createHideAnimation(QWidget *widget, int duration);
void displayWidgetWithAnimation(QWidget *widget, int duration, bool show);
void moveWidgetToParentCenter(QWidget *widget);
void setStyleSheetFromFile(const QString &filePath, QWidget *widget);
void deleteListItem(QListWidgetItem *item);
void logRequestStart(const QString &url, const QString &requestName);

} // namespace ChannelData
