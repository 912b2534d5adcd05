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
std::atomic<bool> g_languageUnchanged{false};

template<typename T> T readAs(const QVariantMap &info, const QString &key, T defaultValue)
{
    auto it = info.constFind(key);
    if (it == info.constEnd())
        return defaultValue;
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
    bool ok = false;
    const int number = it.value().toInt(&ok);
    return ok ? number : 0;
}

bool getInfo(const QVariantMap &info, const QString &key, bool defaultValue)
{
    return readAs<bool>(info, key, defaultValue);
}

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
    info[channel_data::g_isUpdated] = false;
    info[channel_data::g_displayState] = true;
    info[channel_data::g_isLeader] = true;
    if (dataType == PlatformChannel) {
        info[channel_data::g_displayOrder] = channel_data::gDefaultPlatform.indexOf(platformName);
    } else if (dataType == RtmpChannel) {
        info[channel_data::g_rtmpUserID] = QString();
        info[channel_data::g_password] = QString();
        info[channel_data::g_channelName] = QStringLiteral("CUSTOM");
        info[channel_data::g_displayOrder] = -1;
    } else {
        info[channel_data::g_displayOrder] = -1;
    }
    return info;
}

QString createUUID()
{
    return QUuid::createUuid().toString();
}

QMap<QString, QVariantMap> getChannelsByFilter(const QVariantMap &filter)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const TVCChannelDataAPI::ChannelsMap all = store->getAllChannelInfo();
    QMap<QString, QVariantMap> result;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        bool matches = true;
        for (auto key = filter.cbegin(); key != filter.cend() && matches; ++key) {
            QVariant stored = it.value().value(key.key());
            if (stored.userType() == QMetaType::QVariant)
                stored = stored.value<QVariant>();
            matches = stored == key.value();
        }
        if (matches)
            result.insert(it.key(), it.value());
    }
    return result;
}

QString getChannelCacheDir()
{
    const QString relative = QCoreApplication::applicationName() + QDir::separator() + QStringLiteral("Cache");
    const QString path = tvc_get_user_path(relative);
    QDir dir(path);
    if (!dir.exists())
        dir.mkpath(path);
    // Only this user reads the channels' cache.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
    bool refused = false;
    const bool removed = tvc_remove_file_inside(path, {getTmpCacheDir(), getChannelCacheDir()}, &refused);
    if (refused)
        TVC_WARN(kModule, "Channels :%s ", "an avatar outside the channel folders is not deleted");
    return removed;
}

namespace {

struct TreeEntry {
    QString name;
    QString path;
};

// Every entry below the folder, depth first in name order, each folder before its contents.
void listTree(const QString &dirPath, QVector<TreeEntry> &out)
{
    // Hidden entries are told by their name here: asking each entry is most of a listing's cost.
    const QFileInfoList entries = QDir(dirPath).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        out.append({entry.fileName(), entry.absoluteFilePath()});
        if (entry.isDir())
            listTree(entry.absoluteFilePath(), out);
    }
}

// The program's resources never change while it runs: their trees are listed once.
QVector<TreeEntry> resourceTree(const QString &dirPath)
{
    static std::mutex mutex;
    static QHash<QString, QVector<TreeEntry>> trees;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = trees.find(dirPath);
    if (found == trees.end()) {
        QVector<TreeEntry> entries;
        listTree(dirPath, entries);
        found = trees.insert(dirPath, entries);
    }
    return found.value();
}

} // namespace

void listResourceTreeAhead(const QString &dirPath)
{
    if (dirPath.startsWith(QLatin1Char(':')))
        QThreadPool::globalInstance()->start([dirPath]() { resourceTree(dirPath); });
}

namespace {

QString firstMatch(const QVector<TreeEntry> &entries, const QString &pattern)
{
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    for (const TreeEntry &entry : entries) {
        if (expression.match(entry.name).hasMatch())
            return entry.path;
    }
    return QString();
}

// A search of the resources gives the same answer all along: each is made once.
QString resourceMatch(const QString &dirPath, const QString &pattern)
{
    static std::mutex mutex;
    static QHash<QString, QString> found;
    const QString key = dirPath + QLatin1Char('\n') + pattern;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto known = found.constFind(key);
        if (known != found.cend())
            return known.value();
    }
    const QString path = firstMatch(resourceTree(dirPath), pattern);
    std::lock_guard<std::mutex> lock(mutex);
    found.insert(key, path);
    return path;
}

} // namespace

QString findFileInDir(const QString &dirPath, const QString &pattern)
{
    if (dirPath.startsWith(QLatin1Char(':')))
        return resourceMatch(dirPath, pattern);
    QVector<TreeEntry> entries;
    listTree(dirPath, entries);
    return firstMatch(entries, pattern);
}

bool writeFileData(const QByteArray &data, const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(data);
    file.close();
    return true;
}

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
        out << line.replace(text, replacement, Qt::CaseSensitive) << '\n';
    }
}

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
    file.seek(0);
    file.write(current.toUtf8() + '\n');
    return false;
}

void formatJson(QByteArray &json)
{
    json = QJsonDocument::fromJson(json).toJson(QJsonDocument::Indented);
}

QString getPlatformImageFromName(const QString &platformName, const QString &prefix, const QString &suffix)
{
    QString pattern = prefix + platformName + suffix;
    pattern.remove(QLatin1Char(' '));
    return findFileInDir(QStringLiteral(":/images"), pattern);
}

void getChannelIconPaths(const QString &uuid, QString &avatar, QString &badge, const QString &prefix,
                         const QString &suffix)
{
    const QVariantMap info = TVCChannelDataAPI::getInstance()->getChannelInfo(uuid);
    if (info.isEmpty())
        return;
    const QString name = getInfo(info, channel_data::g_channelName);
    if (getInfo(info, channel_data::g_data_type, 0) == RtmpChannel) {
        avatar = getPlatformImageFromName(name, QString(), QStringLiteral(".*profile"));
        if (avatar.isEmpty())
            avatar = channel_data::g_defualtPlatformIcon;
        badge = channel_data::g_defualtPlatformSmallIcon;
        return;
    }
    avatar = getInfo(info, channel_data::g_userIconCachePath, channel_data::g_defaultHeaderIcon);
    badge = getPlatformImageFromName(name, prefix, suffix);
}

void loadPixmap(QPixmap &pixmap, const QString &path, const QSize &size)
{
    if (path.isEmpty()) {
        pixmap = QPixmap();
        return;
    }
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        pixmap = tvc_shared_paint_svg(path, size);
        return;
    }
    if (!pixmap.load(path)) {
        pixmap.load(path, "PNG");
        const QString text = QStringLiteral("error when load image: ") + QFileInfo(path).fileName()
                             + QStringLiteral(" , may be the image suffix is not right");
        TVC_INFO(kModule, "Channels :%s ", text.toUtf8().constData());
    }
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
    if (!prefix.isEmpty())
        request.saveFileNamePrefix(prefix);
    tvc::http::request(request);
}

QStringList getDefaultPlatforms()
{
    return channel_data::gDefaultPlatform;
}

QString translatePlatformName(const QString &platformName)
{
    static const QList<QPair<QString, const char *>> table{
        {QStringLiteral("ZORBI"), "Channels.zorbi"},
        {QStringLiteral("KELTO TV"), "Channels.kelto_tv"},
        {QStringLiteral("RIPLA"), "Channels.ripla"},
        {QStringLiteral("CIRKLO"), "Channels.cirklo"},
        {QStringLiteral("Twitch"), "Channels.twitch"},
        {QStringLiteral("YouTube"), "Channels.youtube"},
        {QStringLiteral("Facebook"), "Channels.facebook"},
        {QStringLiteral("pondo space"), "Channels.pondo_space"},
        {QStringLiteral("afreecaTV"), "Channels.afreeca_tv"},
        {QStringLiteral("Tova"), "Channels.tova"},
        {QStringLiteral("Kelto Shopping LIVE"), "Channels.kelto_shopping_live"},
    };
    for (const auto &entry : table) {
        if (platformName.contains(entry.first, Qt::CaseInsensitive))
            return QCoreApplication::translate("", entry.second);
    }
    return platformName;
}

QString guessPlatformName(const QString &name, bool keepName)
{
    auto simple = [](QString text) { return text.remove(QLatin1Char(' ')).toUpper(); };
    const QString wanted = simple(name);
    for (const QString &platform : channel_data::g_allPlatforms) {
        if (simple(platform) == wanted)
            return platform;
    }
    return keepName ? name : QStringLiteral("Custom RTMP");
}

QString guessPlatformFromRTMP(const QString &rtmpUrl)
{
    const QMap<QString, QString> presets = TVCChannelDataAPI::getInstance()->getPresetRtmpUrls();
    for (auto it = presets.cbegin(); it != presets.cend(); ++it) {
        if (it.value().compare(rtmpUrl, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return QStringLiteral("Custom RTMP");
}

bool isPlatformOrderLessThan(const QString &a, const QString &b)
{
    return channel_data::gDefaultPlatform.indexOf(a) < channel_data::gDefaultPlatform.indexOf(b);
}

bool isSimplifiedEqual(const QString &a, const QString &b)
{
    return simplifiedString(a) == simplifiedString(b);
}

QString simplifiedString(const QString &text)
{
    static const QRegularExpression nonWord(QStringLiteral("\\W+"));
    return text.toLower().remove(nonWord);
}

bool isVersionLessThan(const QString &a, const QString &b)
{
    return QVersionNumber::fromString(a) < QVersionNumber::fromString(b);
}

QString getYoutubeShareUrl(const QString &videoId)
{
    return tvc_get_service_setting(QStringLiteral("YoutubeSiteAddress")) + QStringLiteral("/watch?v=") + videoId;
}

QString getElidedText(QWidget *widget, const QString &text, int width, Qt::TextElideMode mode, int flags)
{
    if (text.isEmpty() || !widget)
        return text;
    return QFontMetrics(widget->font()).elidedText(text, mode, width, flags);
}

QString getPropertyString(const QObject *object, const char *name, const QString &defaultValue)
{
    if (!object)
        return defaultValue;
    const QVariant value = object->property(name);
    if (!value.isValid())
        return defaultValue;
    return value.toString();
}

void refreshStyle(QWidget *widget)
{
    if (!widget)
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QSharedPointer<QMenu> createSharedMenu(QWidget *parent)
{
    return QSharedPointer<QMenu>(new QMenu(parent), [](QMenu *menu) {
        menu->setParent(nullptr);
        menu->deleteLater();
    });
}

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

QPropertyAnimation *createShowAnimation(QWidget *widget, int duration)
{
    auto *animation = new QPropertyAnimation(widget, "pos");
    animation->setDuration(duration);
    animation->setStartValue(QPoint(widget->width(), 0));
    animation->setEndValue(QPoint(0, 0));
    return animation;
}

QPropertyAnimation *createHideAnimation(QWidget *widget, int duration)
{
    auto *animation = new QPropertyAnimation(widget, "pos");
    animation->setDuration(duration);
    animation->setStartValue(QPoint(0, 0));
    animation->setEndValue(QPoint(widget->width(), 0));
    return animation;
}

void displayWidgetWithAnimation(QWidget *widget, int duration, bool show)
{
    if (show) {
        widget->show();
        createShowAnimation(widget, duration)->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    QPropertyAnimation *animation = createHideAnimation(widget, 250);
    QObject::connect(animation, &QPropertyAnimation::finished, widget, &QWidget::hide);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void moveWidgetToParentCenter(QWidget *widget)
{
    QWidget *parent = widget ? widget->parentWidget() : nullptr;
    if (!parent)
        return;
    QRect frame = widget->frameGeometry();
    frame.moveCenter(parent->contentsRect().center());
    widget->move(frame.topLeft());
}

void setStyleSheetFromFile(const QString &filePath, QWidget *widget)
{
    QFile file(filePath);
    if (!widget || !file.open(QIODevice::ReadOnly))
        return;
    widget->setStyleSheet(QString::fromUtf8(file.readAll()));
}

void deleteListItem(QListWidgetItem *item)
{
    if (!item)
        return;
    QListWidget *list = item->listWidget();
    if (list) {
        if (QWidget *widget = list->itemWidget(item))
            widget->deleteLater();
        list->removeItemWidget(item);
        delete list->takeItem(list->row(item));
        return;
    }
    delete item;
}

void logRequestStart(const QString &url, const QString &requestName)
{
    const QString text = QStringLiteral("http request start:%1, url = ").arg(requestName) + url + QStringLiteral(".");
    TVC_INFO(kModule, "%s", text.toUtf8().constData());
}

} // namespace ChannelData
