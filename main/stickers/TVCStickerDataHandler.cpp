/*
 * Turns a sticker archive on disk into video and still image paths for landscape and portrait.
 * HandleSticker() checks the names, unpacks the archive if its folder is missing, reads the JSON
 * config, remuxes each frame folder to an mp4 and picks the still; it asks for a download when
 * files are lacking. RedownloadMissingStickers() does the like for existing OBS sources whose
 * videos are gone, and hands the new paths to each source on the main thread. Work on one package
 * is serialized by a lock per sticker id, and the small JSON caches live in the same sticker
 * folder.
 */
#include "TVCStickerDataHandler.h"

#include "TVCFileDownloader.h"
#include "TVCResCommonFuns.h"
#include "TVCSyncServerManager.h"
#include "account-helpers.h"
#include "file-helpers.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <atomic>
#include <cstring>
#include <map>

namespace {
const char *kModule = "main/talvo-sticker";
// Set by ClearRecentUsed() and changed back through SetRecentUsedCleared(); atomic, so it can be
// read without a lock.
std::atomic_bool g_recentCleared{false};

// Held just while GetStickerImagePath() copies one category's reaction list.
QMutex g_reactionListMutex;

// One lock per package: a panel's preparation and a re-download never overlap.
QMutex *packageLock(const QString &id)
{
    // Protects the map alone and is released on return; the caller then locks the mutex it was
    // given. An id seen for the first time gets its mutex here.
    static QMutex guard;
    // Nodes stay where they are: a lock handed out lives as long as the process.
    static std::map<QString, QMutex> locks;
    QMutexLocker lock(&guard);
    return &locks[id];
}

// Takes the last segment of the URL's path, so a query is left out: "/a/pack.zip?x=1" gives
// "pack.zip".
QString urlFileName(const QString &resourceUrl)
{
    return QUrl(resourceUrl).path().section(QLatin1Char('/'), -1);
}

// Cuts at the first dot, so "pack.v2.zip" gives "pack". The folder inside the package and its
// config file are looked up under this name.
QString baseOf(const QString &resourceUrl)
{
    const QString name = urlFileName(resourceUrl);
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// Cuts at the last dot, so "/a/pack.v2.zip" gives "zip". A dot followed by a later slash belongs
// to a folder, so "/a.b/pack" has no suffix.
QString suffixOf(const QString &resourceUrl)
{
    const QString path = QUrl(resourceUrl).path();
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0 ? QString() : path.mid(dot + 1);
}

// Both names become parts of paths that are created and written, so this test has to come before
// any path is built from them. Returns true when the sticker must be skipped.
bool refuseName(const QString &id, const QString &resourceUrl)
{
    if (TVCStickerDataHandler::IsSafeName(id) && TVCStickerDataHandler::IsSafeName(baseOf(resourceUrl)))
        return false;
    tvc_warn(false, kModule, __FILE__, __LINE__, -1, "sticker '%s' skipped: its id or package name is not a safe name",
             id.toUtf8().constData());
    return true;
}

// readable tells only whether the file could be read. Broken JSON, or JSON that is not an object,
// still gives readable = true with an empty object.
QJsonObject readObject(const QString &path, bool &readable)
{
    QByteArray bytes;
    readable = tvc_read_file_data(bytes, path);
    return readable ? QJsonDocument::fromJson(bytes).object() : QJsonObject();
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}
} // namespace

// Fails only when the file cannot be read; missing fields become 0 or empty text. An orientation
// other than exactly "LANDSCAPE" counts as portrait. Items are appended, so use a fresh wrapper
// for each parse.
bool Touch2DStickerParamWrapper::ParseConfig(const QString &path)
{
    bool readable = false;
    const QJsonObject root = readObject(path, readable);
    if (!readable)
        return false;
    stickerId = root.value(QStringLiteral("stickerId")).toString();
    name = root.value(QStringLiteral("name")).toString();
    for (const QJsonValue &value : root.value(QStringLiteral("items")).toArray()) {
        const QJsonObject object = value.toObject();
        StickerItem item;
        item.frameCount = object.value(QStringLiteral("frameCount")).toInt();
        item.resourceDirectory = object.value(QStringLiteral("resourceDirectory")).toString();
        item.fps = object.value(QStringLiteral("fps")).toInt();
        item.landscape = object.value(QStringLiteral("orientation")).toString() == QLatin1String("LANDSCAPE");
        items.append(item);
    }
    return true;
}

// Reads the same kind of items under other keys: randomItems, resourceCount and frameRate. Each
// item is marked landscape, and the portrait paths are later copied from the landscape ones by
// fillPairs().
bool RandowTouch3DParamWrapper::ParseConfig(const QString &path)
{
    bool readable = false;
    const QJsonObject root = readObject(path, readable);
    if (!readable)
        return false;
    name = root.value(QStringLiteral("name")).toString();
    for (const QJsonValue &value : root.value(QStringLiteral("randomItems")).toArray()) {
        const QJsonObject object = value.toObject();
        StickerItem item;
        item.frameCount = object.value(QStringLiteral("resourceCount")).toInt();
        item.resourceDirectory = object.value(QStringLiteral("resourceDirectory")).toString();
        item.fps = object.value(QStringLiteral("frameRate")).toInt();
        item.landscape = true;
        items.append(item);
    }
    return true;
}

// Any category other than "RandomTouch", an empty one included, gets the 2D parser.
std::unique_ptr<StickerParamWrapper> TVCStickerDataHandler::CreateParamWrapper(const QString &category)
{
    if (category == QLatin1String("RandomTouch"))
        return std::make_unique<RandowTouch3DParamWrapper>();
    return std::make_unique<Touch2DStickerParamWrapper>();
}

// Callers append names straight to this path, so it relies on the slash at the end.
QString TVCStickerDataHandler::StickerFolder()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/talvo_sticker/"));
}

// Needs at least one character, so an empty name fails, as does one with a dot or a slash. That
// keeps ".." out of the paths built from ids and package names.
bool TVCStickerDataHandler::IsSafeName(const QString &name)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return safe.match(name).hasMatch();
}

// The archive is named after the sticker id, not after the file in the URL. For id "42" and a URL
// ending in "/heart.zip", the archive is "42.zip", the unzip folder "42", the resource folder
// "42/heart/" and the config "heart.json".
QString TVCStickerDataHandler::GetZipFilePath(const QString &id, const QString &resourceUrl)
{
    return StickerFolder() + id + QLatin1Char('.') + suffixOf(resourceUrl);
}

QString TVCStickerDataHandler::GetUnzipFolder(const QString &id, const QString &)
{
    return StickerFolder() + id;
}

// Ends with a slash, because callers append file names directly. The archive is expected to hold a
// top folder with the URL's base name; otherwise the config is not found.
QString TVCStickerDataHandler::GetResourceFolder(const QString &id, const QString &resourceUrl)
{
    return StickerFolder() + id + QLatin1Char('/') + baseOf(resourceUrl) + QLatin1Char('/');
}

QString TVCStickerDataHandler::GetConfigFileName(const QString &, const QString &resourceUrl)
{
    return baseOf(resourceUrl) + QStringLiteral(".json");
}

// Fills error only on failure and leaves the archive in place either way; removing it is the
// caller's job.
bool TVCStickerDataHandler::UnzipFile(const QString &zipPath, const QString &destinationFolder, QString &error)
{
    const QString name = fileNameOf(zipPath);
    const QString base = name.contains(QLatin1Char('.')) ? name.left(name.indexOf(QLatin1Char('.'))) : name;
    if (!QFileInfo::exists(zipPath)) {
        error = QStringLiteral("zip file name = %1 dose not exist").arg(name);
        return false;
    }
    const qint64 size = QFileInfo(zipPath).size();
    // Must come before the recursive removal below: with an empty base, that path would be the
    // destination folder itself.
    if (!IsSafeName(base)) {
        error = QStringLiteral("zip file name = %1 set unzip base error, size = %2 bytes").arg(name).arg(size);
        return false;
    }
    QDir(destinationFolder + QLatin1Char('/') + base).removeRecursively();
    QDir().mkpath(destinationFolder);
    // The confined extraction: no entry leaves the folder, and any failed entry fails the unpack.
    if (!TVCResCommonFuns::unZip(destinationFolder, zipPath, name, false)) {
        error = QStringLiteral("zip file name = %1 get zip item error, size = %2 bytes").arg(name).arg(size);
        return false;
    }
    return true;
}

// The callers here pass a folder of frames as the source and an mp4 path as the output, with the
// frame rate taken from the config.
bool TVCStickerDataHandler::RemuxFile(const QString &sourcePath, const QString &outputPath, int fps)
{
    return mi_remux_do(sourcePath.toUtf8().constData(), outputPath.toUtf8().constData(), fps);
}

// object keeps its old content when the file cannot be read, but becomes empty when the file is
// read and its JSON is broken.
bool TVCStickerDataHandler::ReadJsonFile(const QString &path, QJsonObject &object)
{
    bool readable = false;
    const QJsonObject parsed = readObject(path, readable);
    if (readable)
        object = parsed;
    return readable;
}

bool TVCStickerDataHandler::ReadDownloadCache(QJsonObject &cache)
{
    return ReadJsonFile(StickerFolder() + QStringLiteral("download_cache.json"), cache);
}

bool TVCStickerDataHandler::SaveDownloadCache(const QJsonObject &cache)
{
    return tvc_write_file_data(QJsonDocument(cache).toJson(QJsonDocument::Indented),
                               StickerFolder() + QStringLiteral("download_cache.json"));
}

// Changes only the object in memory, replacing an earlier entry with the same id.
// SaveDownloadCache() has to follow for the change to reach the disk.
void TVCStickerDataHandler::UpdateDownloadCache(const QString &id, qint64 version, QJsonObject &cache)
{
    cache.insert(id, QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("version"), version}});
}

// Finds the item by id within its category and returns the path of the frame chosen for the given
// orientation. The result is empty when the item is unknown, the folder is missing or the frame
// number is out of range.
QString TVCStickerDataHandler::GetStickerImagePath(const QString &framesFolder, const QString &category,
                                                   const QString &id, bool landscape)
{
    QVariantList items;
    {
        // The lock covers only the copy, so the folder scan below does not hold up other users of
        // the list.
        QMutexLocker lock(&g_reactionListMutex);
        items = TVCSyncServerManager::instance()->getStickerReaction().value(category);
    }
    for (const QVariant &value : items) {
        const QVariantMap item = value.toMap();
        if (item.value(QStringLiteral("itemId")).toString() != id)
            continue;
        const int frame = item.value(landscape ? QStringLiteral("landscapeFrame") : QStringLiteral("portraitFrame")).toInt();
        const QDir folder(framesFolder);
        if (!folder.exists())
            return QString();
        // Frames are counted in text order, so file names need padded numbers: "f02" sorts before
        // "f10", but "f2" sorts after it.
        const QStringList names = folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        // Frame numbers start at 1: frame 3 is names[2]. A missing number reads as 0, gives index
        // -1 and so an empty path.
        const int index = frame - 1;
        return index >= 0 && index < names.size() ? framesFolder + QLatin1Char('/') + names.at(index) : QString();
    }
    return QString();
}

// Gives a sticker with one orientation the same files for the other. The image is copied along
// with its video, so the two stay a pair; if both videos are empty, nothing is gained.
void TVCStickerDataHandler::fillPairs(StickerHandleResult &result)
{
    if (result.landscapeVideo.isEmpty()) {
        result.landscapeVideo = result.portraitVideo;
        result.landscapeImage = result.portraitImage;
    }
    if (result.portraitVideo.isEmpty()) {
        result.portraitVideo = result.landscapeVideo;
        result.portraitImage = result.landscapeImage;
    }
}

// Returns early with needDownload set when the archive or the config is missing. A refused name, a
// failed unpack or an unreadable config also returns early, but asks for no download.
StickerHandleResult TVCStickerDataHandler::HandleSticker(const StickerData &data, const std::function<void()> &download)
{
    StickerHandleResult result;
    result.data = data;
    if (refuseName(data.id, data.resourceUrl))
        return result;
    // Held until the function returns, through unpacking, remuxing and the download callback.
    // QMutex is not recursive, so download must not call back into this class for the same id on
    // this thread; it would wait for itself.
    QMutexLocker lock(packageLock(data.id));
    const QString resourceFolder = GetResourceFolder(data.id, data.resourceUrl);
    const QString configPath = resourceFolder + GetConfigFileName(data.id, data.resourceUrl);
    // An existing resource folder counts as unpacked, and the archive is then not looked at.
    if (!QFileInfo::exists(resourceFolder)) {
        const QString zip = GetZipFilePath(data.id, data.resourceUrl);
        if (!QFileInfo::exists(zip)) {
            tvc_info(false, kModule, __FILE__, __LINE__, -1, "Sticker resource zipFile:%s does not exsit, download resource",
                     fileNameOf(zip).toUtf8().constData());
            result.needDownload = true;
            if (download)
                download();
            return result;
        }
        QString error;
        if (!UnzipFile(zip, GetUnzipFolder(data.id, data.resourceUrl), error)) {
            tvc_warn(false, kModule, __FILE__, __LINE__, -1, "%s", error.toUtf8().constData());
            return result;
        }
        // A leftover archive is only logged, because the unpacked folder is what the next call
        // looks for.
        if (!QFile::remove(zip))
            tvc_info(false, kModule, __FILE__, __LINE__, -1, "Remove: %s failed", fileNameOf(zip).toUtf8().constData());
    }
    // The folder can exist without its config. A new download is requested then, and
    // UnpackDownloadedPackage() unpacks without testing for the folder first.
    if (!QFileInfo::exists(configPath)) {
        tvc_info(false, kModule, __FILE__, __LINE__, -1,
                 "Sticker resource config file:%s does not exsit, download resource",
                 fileNameOf(configPath).toUtf8().constData());
        result.needDownload = true;
        if (download)
            download();
        return result;
    }
    const std::unique_ptr<StickerParamWrapper> parser = CreateParamWrapper(data.category);
    if (!parser->ParseConfig(configPath))
        return result;
    // Starts as true and is turned off by any item that fails, while the loop goes on so that the
    // other orientation can still get its files. A config with no items leaves it true with empty
    // paths.
    result.success = true;
    for (const StickerItem &item : parser->items) {
        // This name comes from the package's own config and becomes part of a path, so it passes
        // the same test as the id.
        if (!IsSafeName(item.resourceDirectory)) {
            result.success = false;
            continue;
        }
        const QString video = resourceFolder + item.resourceDirectory + QStringLiteral(".mp4");
        const QString frames = resourceFolder + item.resourceDirectory;
        // An mp4 from an earlier call is reused, so the remux runs only when the file is absent.
        if (!QFileInfo::exists(video) && !RemuxFile(frames, video, item.fps)) {
            result.success = false;
            tvc_warn(false, kModule, __FILE__, __LINE__, -1, "remux file:%s failed", fileNameOf(video).toUtf8().constData());
            continue;
        }
        // An empty image path does not count as a failure. If several items share an orientation,
        // the last one that succeeds supplies the paths.
        const QString image = GetStickerImagePath(frames, data.category, data.id, item.landscape);
        (item.landscape ? result.landscapeVideo : result.portraitVideo) = video;
        (item.landscape ? result.landscapeImage : result.portraitImage) = image;
    }
    fillPairs(result);
    return result;
}

// Meant to run after a download has placed the archive at GetZipFilePath(). It takes the same lock
// as HandleSticker(), so the caller must not already hold it for this id.
bool TVCStickerDataHandler::UnpackDownloadedPackage(const StickerData &data, QString &error)
{
    if (refuseName(data.id, data.resourceUrl)) {
        error = QStringLiteral("sticker '%1' names no safe package").arg(data.id);
        return false;
    }
    QMutexLocker lock(packageLock(data.id));
    const QString zip = GetZipFilePath(data.id, data.resourceUrl);
    if (!UnzipFile(zip, GetUnzipFolder(data.id, data.resourceUrl), error))
        return false;
    if (!QFile::remove(zip))
        tvc_info(false, kModule, __FILE__, __LINE__, -1, "Remove: %s failed", fileNameOf(zip).toUtf8().constData());
    return true;
}

// Collects the sources first and starts the downloads after the enumeration has ended. The work
// goes on after this returns, so true does not mean that files have been restored.
bool TVCStickerDataHandler::RedownloadMissingStickers()
{
    QList<MissingStickerRecord> records;
    obs_enum_sources(
        [](void *param, obs_source_t *source) {
            const char *id = obs_source_get_id(source);
            // Returning true from this callback tells libobs to go on with the next source; all
            // the skips below rely on that.
            if (!id || std::strcmp(id, "talvo_sticker_reaction") != 0)
                return true;
            OBSDataAutoRelease settings = obs_source_get_private_settings(source);
            const QString url = QString::fromUtf8(obs_data_get_string(settings, "resourceUrl"));
            const QString resourceId = QString::fromUtf8(obs_data_get_string(settings, "resourceId"));
            const QString landscape = QString::fromUtf8(obs_data_get_string(settings, "landscapeVideo"));
            const QString portrait = QString::fromUtf8(obs_data_get_string(settings, "portraitVideo"));
            if (url.isEmpty() || resourceId.isEmpty())
                return true;
            // One missing video is enough to fetch the package again; a source is left alone only
            // if both files exist.
            if (!landscape.isEmpty() && !portrait.isEmpty() && QFileInfo::exists(landscape) && QFileInfo::exists(portrait))
                return true;
            if (refuseName(resourceId, url))
                return true;
            MissingStickerRecord record;
            // The getter adds a reference, which weak gives back at the end of the scope, while
            // the record holds its own. Being weak, it does not keep the source alive during the
            // download.
            OBSWeakSourceAutoRelease weak = obs_source_get_weak_source(source);
            record.source = OBSWeakSource(weak.Get());
            record.resourceId = resourceId;
            record.resourceUrl = url;
            record.category = QString::fromUtf8(obs_data_get_string(settings, "category"));
            record.version = obs_data_get_int(settings, "version");
            static_cast<QList<MissingStickerRecord> *>(param)->append(record);
            return true;
        },
        &records);
    if (records.isEmpty())
        return true;
    tvc_info(false, kModule, __FILE__, __LINE__, -1, "There are %d sticker resource file missed, download it agin",
             int(records.size()));
    for (const MissingStickerRecord &record : records) {
        DownloadTaskData task;
        task.url = record.resourceUrl;
        task.savePath = StickerFolder();
        task.fileName = record.resourceId;
        task.userValue = record.version;
        task.retryOnFailure = true;
        // The record is captured by value because the list is gone by the time the download ends.
        // A result code of 1 is ignored; any other goes on to unpacking, which stops if no archive
        // is found.
        task.resultCallback = [record](const TaskResponData &result) {
            if (result.resultCode != 1)
                HandleRedownloadedSticker(record);
        };
        TVCFileDownloader::instance()->Get(task, false);
    }
    return true;
}

// Relies on the names having been checked before the record was made. If the archive cannot be
// unpacked or the config cannot be read, it returns and the source keeps its old settings.
void TVCStickerDataHandler::HandleRedownloadedSticker(const MissingStickerRecord &record)
{
    StickerHandleResult result;
    {
        QMutexLocker lock(packageLock(record.resourceId));
        QString error;
        const QString zip = GetZipFilePath(record.resourceId, record.resourceUrl);
        if (!UnzipFile(zip, GetUnzipFolder(record.resourceId, record.resourceUrl), error))
            return;
        QFile::remove(zip);
        const QString folder = GetResourceFolder(record.resourceId, record.resourceUrl);
        const std::unique_ptr<StickerParamWrapper> parser = CreateParamWrapper(record.category);
        if (!parser->ParseConfig(folder + GetConfigFileName(record.resourceId, record.resourceUrl)))
            return;
        for (const StickerItem &item : parser->items) {
            const QString video = folder + item.resourceDirectory + QStringLiteral(".mp4");
            const QString frames = folder + item.resourceDirectory;
            // The name is tested first, so a refused one never reaches the remux. Unlike
            // HandleSticker(), this remuxes even if an mp4 exists, since the frames have just been
            // unpacked again.
            if (!IsSafeName(item.resourceDirectory) || !RemuxFile(frames, video, item.fps)) {
                tvc_warn(false, kModule, __FILE__, __LINE__, -1, "Failed to remux sticker [%s]",
                         record.resourceId.toUtf8().constData());
                continue;
            }
            const QString image = GetStickerImagePath(frames, record.category, record.resourceId, item.landscape);
            (item.landscape ? result.landscapeVideo : result.portraitVideo) = video;
            (item.landscape ? result.landscapeImage : result.portraitImage) = image;
        }
    }
    // The package lock is released by now, so the main thread does not have to wait for it. The
    // queued call takes copies of the record and the result because it runs after this function
    // may have returned.
    fillPairs(result);
    tvc_info(false, kModule, __FILE__, __LINE__, -1, "re-download and uncompress sticker resource:'%s' successfully!",
             record.resourceId.toUtf8().constData());
    // libobs sources are updated on the main thread; the weak reference finds the source if it lives.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [record, result] {
            // Gives a strong reference for the time of the update, or null if the source was
            // destroyed while the download ran.
            OBSSourceAutoRelease source = obs_weak_source_get_source(record.source);
            if (!source)
                return;
            OBSDataAutoRelease settings = obs_source_get_private_settings(source);
            obs_data_set_string(settings, "landscapeVideo", result.landscapeVideo.toUtf8().constData());
            obs_data_set_string(settings, "landscapeImage", result.landscapeImage.toUtf8().constData());
            obs_data_set_string(settings, "portraitVideo", result.portraitVideo.toUtf8().constData());
            obs_data_set_string(settings, "portraitImage", result.portraitImage.toUtf8().constData());
            obs_source_private_update(source, settings);
        },
        Qt::QueuedConnection);
}

// The flag is raised whether or not the file can be removed. The return value is also false when
// there was no file to delete.
bool TVCStickerDataHandler::ClearRecentUsed()
{
    g_recentCleared = true;
    return QFile::remove(StickerFolder() + QStringLiteral("recent_used.json"));
}

bool TVCStickerDataHandler::IsRecentUsedCleared()
{
    return g_recentCleared;
}

void TVCStickerDataHandler::SetRecentUsedCleared(bool cleared)
{
    g_recentCleared = cleared;
}
