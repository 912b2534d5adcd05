/*
 * Reads, creates, filters and copies channel records, which are plain maps from key to variant,
 * and looks after the files that go with them. The typed getInfo overloads are the way in for
 * reading a field, and they treat an absent key differently from an unusable value. Most file
 * paths are built on getChannelCacheDir, which creates and restricts the folder on the way, so no
 * separate setup call is needed. Functions that take a uuid, a filter or an RTMP address ask the
 * shared channel store. The rest are small helpers for versions, share links, the network
 * interface and log lines.
 */
#include "ChannelCommonFunctions.h"

#include "TVCChannelDataAPI.h"
#include "channel-data.h"
#include "frontkit.h"
#include "log-setup.h"
#include "confined-delete.h"
#include "paths.h"
#include "pixmap-helpers.h"

#include "HttpFunctions.h"
#include "Reply.h"
#include "Request.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QJsonDocument>
#include <QListWidget>
#include <QMenu>
#include <QNetworkInterface>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QUuid>
#include <QVector>
#include <QVersionNumber>
#include <QWidget>

#include <memory>
#include <mutex>
#include <atomic>

namespace {

const char *kModule = "Channels";
// The avatar download's time limit; the maker's frontend library gives none for downloads.
constexpr int kDownloadTimeoutMs = 30000;
// Once true it stays true until the program ends, which spares later calls the file access. It is
// atomic, so calls from several threads do not race on it.
std::atomic<bool> g_languageUnchanged{false};

// The default stands only for an absent key. A stored number 5 read as a string gives "5", while a
// value that cannot be converted gives an empty string, not the default.
template<typename T> T readAs(const QVariantMap &info, const QString &key, T defaultValue)
{
    auto it = info.constFind(key);
    if (it == info.constEnd())
        return defaultValue;
    // Taken as a copy, because convert changes the variant in place and the record is const.
    QVariant value = it.value();
    const int type = qMetaTypeId<T>();
    if (value.userType() == type)
        return value.value<T>();
    if (!value.convert(type))
        return T();
    return value.value<T>();
}

// Enumerations are stored as plain integers or as their own meta type.
template<typename E> E readEnum(const QVariantMap &info, const QString &key, E defaultValue)
{
    auto it = info.constFind(key);
    if (it == info.constEnd())
        return defaultValue;
    const QVariant &value = it.value();
    if (value.userType() == qMetaTypeId<E>())
        return value.value<E>();
    // A value that is neither the enumeration's own type nor a number becomes the enumerator of
    // value 0, not the default. The number is cast without a range check, so an unknown one passes
    // through as it is.
    bool ok = false;
    const int number = value.toInt(&ok);
    return static_cast<E>(ok ? number : 0);
}

} // namespace

namespace ChannelData {

QString getInfo(const QVariantMap &info, const QString &key, const QString &defaultValue)
{
    return readAs<QString>(info, key, defaultValue);
}

int getInfo(const QVariantMap &info, const QString &key, int defaultValue)
{
    auto it = info.constFind(key);
    if (it == info.constEnd())
        return defaultValue;
    // The text "12" reads as 12 and "abc" as 0, even if the caller gave -1 as the default; -1
    // comes back only for a missing key.
    bool ok = false;
    const int number = it.value().toInt(&ok);
    return ok ? number : 0;
}

// Mind the overloads: a bare string literal as the default converts to bool before it converts to
// QString and would land here. Wrap such defaults in QStringLiteral.
bool getInfo(const QVariantMap &info, const QString &key, bool defaultValue)
{
    return readAs<bool>(info, key, defaultValue);
}

// The enumeration overloads are chosen by the type of the default. Passing a plain 0 picks the int
// version instead.
ChannelDataType getInfo(const QVariantMap &info, const QString &key, ChannelDataType defaultValue)
{
    return readEnum(info, key, defaultValue);
}

ChannelStatus getInfo(const QVariantMap &info, const QString &key, ChannelStatus defaultValue)
{
    return readEnum(info, key, defaultValue);
}

ChannelUserStatus getInfo(const QVariantMap &info, const QString &key, ChannelUserStatus defaultValue)
{
    return readEnum(info, key, defaultValue);
}

// Builds a complete record but does not store it; the caller has to hand it to the store. Each
// call makes a new uuid, so two records for the same platform stay distinct.
QVariantMap createDefaultChannelInfoMap(const QString &platformName, int dataType)
{
    QVariantMap info;
    info[channel_data::g_channelUUID] = createUUID();
    info[channel_data::g_channelName] = platformName;
    info[channel_data::g_nickName] = platformName;
    info[channel_data::g_userName] = platformName;
    info[channel_data::g_data_type] = dataType;
    info[channel_data::g_channelStatus] = static_cast<int>(UnInitialized);
    info[channel_data::g_channelUserStatus] = static_cast<int>(Disabled);
    info[channel_data::g_createTime] = QDateTime::currentDateTime();
    // False marks a record that is still being added: finishChannelUpdate takes its adding branch
    // for it and then sets the flag.
    info[channel_data::g_isUpdated] = false;
    info[channel_data::g_displayState] = true;
    info[channel_data::g_isLeader] = true;
    if (dataType == PlatformChannel) {
        // The position in the default platform list is the order on screen. A name missing from
        // that list gets -1, the same value the other types get below.
        info[channel_data::g_displayOrder] = channel_data::gDefaultPlatform.indexOf(platformName);
    } else if (dataType == RtmpChannel) {
        info[channel_data::g_rtmpUserID] = QString();
        info[channel_data::g_password] = QString();
        // Replaces the platform name set above, while the nickname and the user name keep it.
        info[channel_data::g_channelName] = QStringLiteral("CUSTOM");
        info[channel_data::g_displayOrder] = -1;
    } else {
        info[channel_data::g_displayOrder] = -1;
    }
    return info;
}

QString createUUID()
{
    // The text includes the surrounding braces. They are part of the key, so an id without them
    // does not match.
    return QUuid::createUuid().toString();
}

// Returns the records that match every pair of the filter. An empty filter matches all of them.
// The work is done on the map the store returned, so changing the result does not change the
// store.
QMap<QString, QVariantMap> getChannelsByFilter(const QVariantMap &filter)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const TVCChannelDataAPI::ChannelsMap all = store->getAllChannelInfo();
    QMap<QString, QVariantMap> result;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        bool matches = true;
        for (auto key = filter.cbegin(); key != filter.cend() && matches; ++key) {
            QVariant stored = it.value().value(key.key());
            // A variant can itself hold a variant. It is unwrapped once, otherwise the wrapper and
            // not the value inside would be compared.
            if (stored.userType() == QMetaType::QVariant)
                stored = stored.value<QVariant>();
            matches = stored == key.value();
        }
        if (matches)
            result.insert(it.key(), it.value());
    }
    return result;
}

// A Qt container decides to copy before a write by a relaxed look at its share count, which orders
// nothing between threads: a writer that sees a reader's snapshot already dropped would change in
// place the very nodes the reader was reading a moment before, with no lock between the two. So
// what leaves the store's lock is built afresh.
QVariantMap ownCopy(const QVariantMap &info)
{
    QVariantMap copy;
    // The source is walked in key order, so each entry belongs at the end, and the hint spares a
    // search from the root for each insert.
    for (auto it = info.cbegin(); it != info.cend(); ++it)
        copy.insert(copy.cend(), it.key(), it.value());
    return copy;
}

// Copies the inner maps as well. Rebuilding only the outer map would leave each record sharing its
// nodes with the original.
QMap<QString, QVariantMap> ownCopy(const QMap<QString, QVariantMap> &all)
{
    QMap<QString, QVariantMap> copy;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        copy.insert(copy.cend(), it.key(), ownCopy(it.value()));
    return copy;
}

// Can be called any number of times: the folder is made only if absent, and the search path is
// added only once.
QString getChannelCacheDir()
{
    const QString relative = QCoreApplication::applicationName() + QDir::separator() + QStringLiteral("Cache");
    const QString path = tvc_get_user_path(relative);
    QDir dir(path);
    if (!dir.exists())
        dir.mkpath(path);
    // Only this user reads the channels' cache.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Registers the prefix, so that Qt resolves a name such as "Cache:image.dat" inside this
    // folder.
    if (QDir::searchPaths(QStringLiteral("Cache")).isEmpty())
        QDir::addSearchPath(QStringLiteral("Cache"), path);
    return QDir::toNativeSeparators(path);
}

QString getChannelCacheFilePath()
{
    return getChannelCacheDir() + QDir::separator() + channel_data::g_channelCacheFile;
}

QString getChannelSettingsFilePath()
{
    return getChannelCacheDir() + QDir::separator() + channel_data::g_channelSettingsFile;
}

QString getImageCacheFilePath()
{
    return getChannelCacheDir() + QDir::separator() + QStringLiteral("image.dat");
}

QString getTmpCacheDir()
{
    // call_once lets threads that arrive together share one folder. The static pointer removes the
    // folder and its content at a normal program end, so nothing kept here lasts until the next
    // start.
    static std::once_flag once;
    static std::unique_ptr<QTemporaryDir> dir;
    std::call_once(once, [] { dir = std::make_unique<QTemporaryDir>(); });
    return dir->path();
}

bool removeAvatarFile(const QString &path)
{
    // Resource paths and files already gone are no deletes.
    if (path.isEmpty() || !QFileInfo(path).isWritable())
        return false;
    // Separates a path outside both folders from a delete that simply failed; only the first is
    // logged here.
    bool refused = false;
    const bool removed = tvc_remove_file_inside(path, {getTmpCacheDir(), getChannelCacheDir()}, &refused);
    if (refused)
        TVC_WARN(kModule, "Channels :%s ", "an avatar outside the channel folders is not deleted");
    return removed;
}



// Writes a changed copy under the same file name into the cache folder. The source must therefore
// not lie in that folder itself, since opening the target empties it. If either file cannot be
// opened, nothing is reported to the caller.
void copyFileWithReplace(const QString &sourcePath, const QString &text, const QString &replacement)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return;
    QFile target(getChannelCacheDir() + QDir::separator() + QFileInfo(sourcePath).fileName());
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream in(&source);
    in.setCodec("UTF-8");
    QTextStream out(&target);
    out.setCodec("UTF-8");
    while (!in.atEnd()) {
        QString line = in.readLine();
        // Matching goes line by line, so a text that spans a line break is not found. Each line
        // ends in a plain newline, including the last one, even if the source had none there.
        out << line.replace(text, replacement, Qt::CaseSensitive) << '\n';
    }
}

// Compares the current locale with the one noted in the flag file and notes the new one on a
// difference. So only the first call after a change gives false; the next one reads the new line
// and gives true. A file that cannot be opened counts as changed.
bool isLanguageUnchanged()
{
    if (g_languageUnchanged)
        return true;
    QFile file(getChannelCacheDir() + QDir::separator() + QStringLiteral("transFlag.txt"));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QString first = QString::fromUtf8(file.readLine()).trimmed();
    // The frontend library's language match is not there yet: the installation's locale stands in.
    const QString current = tvc_talvo_get_locale();
    if (first.compare(current, Qt::CaseInsensitive) == 0) {
        g_languageUnchanged = true;
        return true;
    }
    // Reading has moved the position, so it goes back to the start. The file is not shortened, and
    // the newline is what ends the entry: leftovers of a longer old locale fall on the second
    // line, which is not read.
    file.seek(0);
    file.write(current.toUtf8() + '\n');
    return false;
}



void getChannelIconPaths(const QString &uuid, QString &avatar, QString &badge, const QString &prefix,
                         const QString &suffix)
{
    // For an unknown channel both output strings keep what the caller put in them, so set them
    // beforehand.
    const QVariantMap info = TVCChannelDataAPI::getInstance()->getChannelInfo(uuid);
    if (info.isEmpty())
        return;
    const QString name = getInfo(info, channel_data::g_channelName);
    if (getInfo(info, channel_data::g_data_type, 0) == RtmpChannel) {
        // An RTMP channel gets the image of the platform its name points to, or the default icon
        // if there is none. The prefix and suffix arguments serve only the badge of other
        // channels.
        avatar = getPlatformImageFromName(name, QString(), QStringLiteral(".*profile"));
        if (avatar.isEmpty())
            avatar = channel_data::g_defualtPlatformIcon;
        badge = channel_data::g_defualtPlatformSmallIcon;
        return;
    }
    avatar = getInfo(info, channel_data::g_userIconCachePath, channel_data::g_defaultHeaderIcon);
    badge = getPlatformImageFromName(name, prefix, suffix);
}


void downloadHeaderImage(const QString &url, const QString &dir, const QString &prefix,
                         const std::function<void(const tvc::http::Reply &)> &callback)
{
    // The log line names the address without its query, which may carry a user's data.
    const QUrl address(url);
    // Answered on the store's thread, where the stored records change.
    tvc::http::Request request = tvc::http::requestFor(TVCChannelDataAPI::getInstance());
    request.url(address)
        .forDownload(true)
        .withLog(address.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo))
        .saveDir(dir)
        .timeout(kDownloadTimeoutMs)
        .method(tvc::http::Method::Get)
        .okResult(callback);
    // Only a given prefix is set. It has to happen before the request is handed over in the next
    // step.
    if (!prefix.isEmpty())
        request.saveFileNamePrefix(prefix);
    tvc::http::request(request);
}




// The whole address must equal a preset apart from upper and lower case; one extra slash at the
// end already gives "Custom RTMP". If two presets share an address, the first in key order wins.
QString guessPlatformFromRTMP(const QString &rtmpUrl)
{
    const QMap<QString, QString> presets = TVCChannelDataAPI::getInstance()->getPresetRtmpUrls();
    for (auto it = presets.cbegin(); it != presets.cend(); ++it) {
        if (it.value().compare(rtmpUrl, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return QStringLiteral("Custom RTMP");
}




// Compares number by number, so "2.9" is less than "2.10", which a text comparison would turn
// round. A shorter version is less than the same one with a further part: "2.1" comes before
// "2.1.0".
bool isVersionLessThan(const QString &a, const QString &b)
{
    return QVersionNumber::fromString(a) < QVersionNumber::fromString(b);
}

QString getYoutubeShareUrl(const QString &videoId)
{
    // The id is appended without encoding, so it must already be fit for a query value.
    return tvc_get_service_setting(QStringLiteral("YoutubeSiteAddress")) + QStringLiteral("/watch?v=") + videoId;
}





// Takes the first interface that is up, running and not loopback, in the order the system lists
// them. The result can thus change with the network connections, and it is empty when no interface
// qualifies.
QString getHardwareAddress()
{
    for (const QNetworkInterface &face : QNetworkInterface::allInterfaces()) {
        const auto flags = face.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return face.hardwareAddress();
    }
    return QString();
}







void logRequestStart(const QString &url, const QString &requestName)
{
    // The address is appended after arg has run. Inside the pattern, a percent sequence in it
    // could be taken for a place marker.
    const QString text = QStringLiteral("http request start:%1, url = ").arg(requestName) + url + QStringLiteral(".");
    // The text is passed as an argument and not as the format, so percent signs in the address are
    // printed as they are.
    TVC_INFO(kModule, "%s", text.toUtf8().constData());
}

} // namespace ChannelData
