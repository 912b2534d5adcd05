/*
 * Keeps the two recent lists and the user's own files in memory and in cache.json, and checks
 * whether the files of an item are still there. The lists are loaded when the manager is built and
 * written back as a whole after deletions and at quit; adding an entry changes memory only. New
 * own files and the deletion of all own files go to two worker threads, started when first needed
 * and not again once stopped. Removing own items also clears the OBS background template sources
 * that use them. The catalogue's groups are read from its file on each request.
 */
#include "TVCMotionFileManager.h"
#include "TVCMotionItemView.h"

#include "TVCMotionNetwork.h"
#include "TVCMotionResourceThreads.h"
#include "TVCMotionThumbnailCache.h"
#include "account-helpers.h"

#include "frontkit.h"
#include "confined-delete.h"
#include "tracelog.h"

#include <obs.hpp>

#include <algorithm>
#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

// Applies to each recent list; the own-file list has no limit.
constexpr int kMaxRecent = 30;
constexpr int kTilesPerSlice = 8;
const char *kModule = "MotionFileManager";
const QString kPropertyRecent = QStringLiteral("propertyRecentList");
const QString kVirtualRecent = QStringLiteral("virtualRecentList");
const QString kMyFiles = QStringLiteral("myFileList");

bool present(const QString &path)
{
    // A folder at the path does not count as present.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Must use the same keys as fromJson, including the spelling "thumnailPath", or stored paths would
// no longer be found. URLs, version and resource states are not stored. canDelete is written as
// true whatever the entry holds, in line with addToList.
QJsonObject toJson(const MotionData &md)
{
    return {{QStringLiteral("motionID"), md.itemId},
            {QStringLiteral("motionTitle"), md.title},
            {QStringLiteral("motionType"), md.type},
            {QStringLiteral("canDelete"), true},
            {QStringLiteral("resourcePath"), md.resourcePath},
            {QStringLiteral("thumnailPath"), md.thumbnailPath},
            {QStringLiteral("staticImgPath"), md.staticImgPath},
            {QStringLiteral("foregroundPath"), md.foregroundPath},
            {QStringLiteral("foregroundStaticImgPath"), md.foregroundStaticImgPath}};
}

// The foreground paths are read back too: a recent entry keeps its foreground after a restart.
QList<MotionData> fromJson(const QJsonArray &array, int dataType)
{
    QList<MotionData> list;
    for (const QJsonValue &value : array) {
        const QJsonObject o = value.toObject();
        // A key that is absent or of another type reads as an empty string, 0 or false. The
        // resource states start at NotTried, and dataType comes from the list being read, not from
        // the file.
        MotionData md;
        md.dataType = dataType;
        md.itemId = o.value(QStringLiteral("motionID")).toString();
        md.title = o.value(QStringLiteral("motionTitle")).toString();
        md.type = o.value(QStringLiteral("motionType")).toInt();
        md.canDelete = o.value(QStringLiteral("canDelete")).toBool();
        md.resourcePath = o.value(QStringLiteral("resourcePath")).toString();
        md.thumbnailPath = o.value(QStringLiteral("thumnailPath")).toString();
        md.staticImgPath = o.value(QStringLiteral("staticImgPath")).toString();
        md.foregroundPath = o.value(QStringLiteral("foregroundPath")).toString();
        md.foregroundStaticImgPath = o.value(QStringLiteral("foregroundStaticImgPath")).toString();
        list.append(md);
    }
    return list;
}

QByteArray skeleton()
{
    return QJsonDocument(QJsonObject{{kPropertyRecent, QJsonArray()},
                                     {kVirtualRecent, QJsonArray()},
                                     {kMyFiles, QJsonArray()}})
        .toJson(QJsonDocument::Indented);
}

// The cache file's object; false when it cannot be made, opened or parsed.
bool readCacheObject(QJsonObject &object)
{
    QDir().mkpath(TVCMotionFileManager::motionFolder());
    QFile file(TVCMotionFileManager::cacheFile());
    // ReadWrite creates the file when it does not exist, so a first run reads no bytes and
    // continues with the skeleton.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) {
        // The skeleton goes into bytes as well as the file, so the parsing below works the same on
        // a first run.
        bytes = skeleton();
        file.write(bytes);
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    object = document.object(); // an array reads as three empty lists
    return true;
}

} // namespace

// The manager is built by the first call and belongs to that thread, where its queued slots then
// run.
TVCMotionFileManager *TVCMotionFileManager::instance()
{
    static TVCMotionFileManager manager;
    return &manager;
}

TVCMotionFileManager::TVCMotionFileManager()
{
    // Made here, on the main thread, before the workers hand it pictures.
    TVCMotionThumbnailCache::instance();

    // Start value only; addMyResources replaces it with the folder of the files last added.
    const QStringList desktops = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    m_lastFolder = desktops.isEmpty() ? QString() : desktops.first();

    loadCacheFile();
    // Connected whatever cache.json held: the threads always stop before the manager goes.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TVCMotionFileManager::onAboutToQuit,
                Qt::DirectConnection);
}

void TVCMotionFileManager::startThreads()
{
    // The stopped flag keeps a late request during shutdown from starting the threads again.
    if (m_addThread || m_threadsStopped)
        return;
    m_addThread = new TVCAddMyResourcesThread;
    // The results are queued so that they are delivered in the manager's thread, not the worker's.
    // Connecting comes before startProcessing, so no result can be missed.
    connect(m_addThread->processor(), &TVCAddMyResourcesProcessor::addResourceFinished, this,
            &TVCMotionFileManager::addResourceFinished, Qt::QueuedConnection);
    connect(m_addThread->processor(), &TVCAddMyResourcesProcessor::addResourcesFinished, this,
            &TVCMotionFileManager::addResourcesFinished, Qt::QueuedConnection);
    m_addThread->startProcessing();
    m_deleteThread = new TVCDeleteResourcesThread;
    m_deleteThread->startProcessing();
}

// Starts the threads when needed. The result is null once they have been stopped, so callers must
// check it.
TVCAddMyResourcesThread *TVCMotionFileManager::addThread()
{
    startThreads();
    return m_addThread;
}

void TVCMotionFileManager::reserveTilesWhenIdle()
{
    if (m_tilesReserved)
        return;
    m_tilesReserved = true;
    // Two tiles per catalogue item and 100 more, then two per own file, so the lists make no
    // widgets while they fill; made a few at a time on the event loop, which never waits long.
    m_tilesLeft = 2 * (talvoGroupResources().size() + freeGroupResources().size()) + 100 + 2 * int(myFileList.size());
    QTimer::singleShot(0, this, &TVCMotionFileManager::reserveTileSlice);
}

// Returns to the event loop between slices. With 150 tiles to make, 18 slices make 8 each and the
// nineteenth makes the last 6.
void TVCMotionFileManager::reserveTileSlice()
{
    const int count = std::min(m_tilesLeft, kTilesPerSlice);
    TVCMotionItemView::reservePool(count, false);
    m_tilesLeft -= count;
    if (m_tilesLeft > 0)
        QTimer::singleShot(0, this, &TVCMotionFileManager::reserveTileSlice);
}

TVCMotionFileManager::~TVCMotionFileManager()
{
    // Without an application (or when it never quit) the threads end here.
    stopThreads();
}

void TVCMotionFileManager::onAboutToQuit()
{
    // Entries added since the last save reach cache.json only here, because addToList does not
    // write the file.
    saveCacheFile();
    stopThreads();
}

// Can run twice, at quit and again from the destructor: the pointers are nulled, and deleting null
// does nothing.
void TVCMotionFileManager::stopThreads()
{
    m_threadsStopped = true;
    delete m_addThread;
    m_addThread = nullptr;
    delete m_deleteThread;
    m_deleteThread = nullptr;
}

QString TVCMotionFileManager::motionFolder()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/virtual"));
}

QString TVCMotionFileManager::cacheFile()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/virtual/cache.json"));
}

// The spelling "_thunmb.png" is part of the names on disk, and isOwnThumbnailPath compares against
// it, so the two must change together. The id "abc" gives abc_thunmb.png in the motion folder.
QString TVCMotionFileManager::thumbnailPathOf(const QString &itemId)
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/virtual/") + itemId + QStringLiteral("_thunmb.png"));
}

bool TVCMotionFileManager::isOwnThumbnailPath(const QString &path, const QString &itemId)
{
    // Without the check on the id, a file named just "_thunmb.png" would match an entry that has
    // no id.
    if (path.isEmpty() || itemId.isEmpty())
        return false;
    const QFileInfo info(path);
    // Only our own "<id>_thunmb.png" directly in the motion folder: a tampered path never
    // reaches cache.json or the user's files.
    return info.fileName() == itemId + QStringLiteral("_thunmb.png")
           && info.absoluteFilePath() == QDir(motionFolder()).absoluteFilePath(info.fileName());
}

// The lists are cleared first, so a failed read leaves three empty lists instead of old content.
bool TVCMotionFileManager::loadCacheFile()
{
    virtualRecentList.clear();
    propertyRecentList.clear();
    myFileList.clear();
    QJsonObject document;
    if (!readCacheObject(document))
        return false;
    virtualRecentList = fromJson(document.value(kVirtualRecent).toArray(), MotionDataType::VirtualRecent);
    propertyRecentList = fromJson(document.value(kPropertyRecent).toArray(), MotionDataType::PropertyRecent);
    myFileList = fromJson(document.value(kMyFiles).toArray(), MotionDataType::My);
    return true;
}

// Replaces the whole file with the three lists, so any other key in it is lost.
void TVCMotionFileManager::saveCacheFile()
{
    auto array = [](const QList<MotionData> &list) {
        QJsonArray out;
        for (const MotionData &md : list)
            out.append(toJson(md));
        return out;
    };
    const QJsonObject document{{kMyFiles, array(myFileList)},
                               {kPropertyRecent, array(propertyRecentList)},
                               {kVirtualRecent, array(virtualRecentList)}};
    tvc_write_file_data(QJsonDocument(document).toJson(QJsonDocument::Indented), cacheFile());
}

// Any key but the property one yields the virtual list, so the caller has to check the key first,
// as deleteResource does.
QList<MotionData> &TVCMotionFileManager::recentList(const QString &key)
{
    return key == kPropertyRecent ? propertyRecentList : virtualRecentList;
}

// Puts the item at the front of the list named by the key. An older entry with the same id is
// removed first, so adding an item again moves it up instead of duplicating it. An unknown key
// changes nothing and still returns true. Saving is left to a later saveCacheFile.
bool TVCMotionFileManager::addToList(const MotionData &md, const QString &key)
{
    QList<MotionData> *list = nullptr;
    int dataType = 0;
    if (key == kPropertyRecent) {
        list = &propertyRecentList;
        dataType = MotionDataType::PropertyRecent;
    } else if (key == kVirtualRecent) {
        list = &virtualRecentList;
        dataType = MotionDataType::VirtualRecent;
    } else if (key == kMyFiles) {
        list = &myFileList;
        dataType = MotionDataType::My;
    }
    if (!list)
        return true;
    removeFromListById(*list, md.itemId);
    // The changes go to a copy, so the caller's record keeps its own dataType and canDelete.
    MotionData copy = md;
    copy.canDelete = true;
    copy.dataType = dataType;
    list->prepend(copy);
    // A thirty-first entry pushes out the last one, which was added longest ago.
    if (list != &myFileList && list->size() > kMaxRecent)
        list->removeLast();
    return true;
}

// With a recent key the item leaves only that list. With the own-file key it leaves all three
// lists, and its thumbnail, cached pictures and uses in sources go too; the file at resourcePath
// is not deleted here. An unknown key returns false without saving.
bool TVCMotionFileManager::deleteResource(QObject *sourceUi, const QString &itemId, const QString &key,
                                          bool isVbUsed, bool isSourceUsed)
{
    if (key == kPropertyRecent || key == kVirtualRecent) {
        removeFromListById(recentList(key), itemId);
    } else if (key == kMyFiles) {
        removeFromListById(propertyRecentList, itemId);
        removeFromListById(virtualRecentList, itemId);
        MotionData md;
        // The stored record is taken out rather than just removed, because its thumbnail path is
        // still needed to delete the file.
        if (takeFromList(md, myFileList, itemId) && isOwnThumbnailPath(md.thumbnailPath, md.itemId)) {
            tvc_debug(false, kModule, __FILE__, __LINE__, 1, "remove thumbnail file: %s",
                      md.thumbnailPath.toUtf8().constData());
            tvc_remove_file_inside(md.thumbnailPath, {motionFolder()});
        }
        TVCMotionThumbnailCache::instance()->removeCachedThumbnails(itemId);
        // Receivers called directly find the lists in memory already updated, while cache.json
        // still has the old content until the save below.
        emit deleteResourceFinished(sourceUi, itemId, isVbUsed, isSourceUsed);
        resetBackgroundTemplateSources({itemId});
        emit resourcesInvalid(itemId, {});
    } else {
        return false;
    }
    saveCacheFile();
    return true;
}

void TVCMotionFileManager::deleteAllMyResources(QObject *sourceUi)
{
    // Emitted before anything is removed, so a directly connected receiver can still look up the
    // items.
    emit deleteMyResources();
    // No threads are started for an empty list.
    if (!myFileList.isEmpty())
        startThreads();
    QStringList ids;
    for (const MotionData &md : qAsConst(myFileList)) {
        removeFromListById(propertyRecentList, md.itemId);
        removeFromListById(virtualRecentList, md.itemId);
        // The thread pointer is null after shutdown. The entries then still leave the lists, but
        // no job is posted for them.
        if (m_deleteThread)
            m_deleteThread->postJob({sourceUi, md});
        ids.append(md.itemId);
    }
    // One signal covers all items: the single id is empty and the list is filled. deleteResource
    // sends it the other way round, so receivers have to handle both forms.
    emit resourcesInvalid(QString(), ids);
    resetBackgroundTemplateSources(ids);
    myFileList.clear();
    saveCacheFile();
}

// Emits no signals and resets no sources. The thumbnails have to go before the lists are cleared,
// since their paths come from myFileList. A later save, such as the one at quit, creates
// cache.json again from the lists in memory.
void TVCMotionFileManager::deleteAllCacheFiles()
{
    QFile::remove(cacheFile());
    for (const MotionData &md : qAsConst(myFileList)) {
        if (isOwnThumbnailPath(md.thumbnailPath, md.itemId)) {
            tvc_debug(false, kModule, __FILE__, __LINE__, 1, "remove thumbnail file: %s",
                      md.thumbnailPath.toUtf8().constData());
            tvc_remove_file_inside(md.thumbnailPath, {motionFolder()});
        }
    }
    virtualRecentList.clear();
    propertyRecentList.clear();
    myFileList.clear();
}

// md is left untouched when the id is not found.
bool TVCMotionFileManager::findMyResource(MotionData &md, const QString &itemId) const
{
    for (const MotionData &item : myFileList) {
        if (item.itemId == itemId) {
            md = item;
            return true;
        }
    }
    return false;
}

// Takes out the first entry with the id and moves it into md; without a match, both md and the
// list stay as they are.
bool TVCMotionFileManager::takeFromList(MotionData &md, QList<MotionData> &list, const QString &itemId)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).itemId == itemId) {
            md = list.takeAt(i);
            return true;
        }
    }
    return false;
}

bool TVCMotionFileManager::removeFromListById(QList<MotionData> &list, const QString &itemId)
{
    MotionData ignored;
    return takeFromList(ignored, list, itemId);
}

// An item needs an id, a type, a title, and a resource and a thumbnail that exist on disk.
// Resource states are not consulted, so the answer reflects the files as they are now.
bool TVCMotionFileManager::isResourceValid(const MotionData &md, bool allowAnySource) const
{
    if (md.itemId.isEmpty() || md.type == MotionType::None || md.title.isEmpty() || !present(md.resourcePath)
        || !present(md.thumbnailPath))
        return false;
    // The static image is looked up only when it is a file of its own. An empty path is accepted,
    // and a path equal to the resource or the thumbnail was already checked above.
    if (!md.staticImgPath.isEmpty() && md.staticImgPath != md.resourcePath && md.staticImgPath != md.thumbnailPath
        && !present(md.staticImgPath))
        return false;
    // Files alone are enough only with allowAnySource. Otherwise the item must also be in the
    // catalogue or the own-file list, so a recent entry whose own file was taken off that list is
    // invalid even if the file still exists.
    if (allowAnySource || TVCMotionNetwork::instance()->isCatalogueItem(md))
        return true;
    MotionData own;
    return findMyResource(own, md.itemId);
}

namespace {
// Compares ids and their order only: A, B against B, A differs, but a new title or path under the
// same id does not.
bool differs(const QList<MotionData> &valid, const QList<MotionData> &old)
{
    if (valid.size() != old.size())
        return true;
    for (int i = 0; i < valid.size(); ++i) {
        if (valid.at(i).itemId != old.at(i).itemId)
            return true;
    }
    return false;
}
} // namespace

// Appends the usable items to valid and tells whether the result differs from old. valid should
// come in empty, since anything already in it takes part in the comparison. removed may be null
// when the rejected items are of no interest.
bool TVCMotionFileManager::checkResources(QList<MotionData> &valid, const QList<MotionData> &old,
                                          const QList<MotionData> &input, QList<MotionData> *removed) const
{
    for (const MotionData &md : input) {
        if (isResourceValid(md, false))
            valid.append(md);
        else if (removed)
            removed->append(md);
    }
    return differs(valid, old);
}

// More lenient than checkResources: a cached thumbnail is enough to keep an item whose files are
// not in place.
bool TVCMotionFileManager::checkResourcesWithThumbnail(QList<MotionData> &valid, const QList<MotionData> &old,
                                                       const QList<MotionData> &input) const
{
    for (const MotionData &md : input) {
        if (isResourceValid(md, false) || TVCMotionThumbnailCache::instance()->hasCachedThumbnail(md.itemId))
            valid.append(md);
    }
    return differs(valid, old);
}

// Uses up existing while it finds the new items. For input A, B, C and existing B, D, it appends A
// and C to out and leaves D in existing, the entry that input no longer has.
bool TVCMotionFileManager::collectNew(QList<MotionData> &out, const QList<MotionData> &input,
                                      QList<MotionData> &existing)
{
    bool appended = false;
    for (const MotionData &md : input) {
        if (!removeFromListById(existing, md.itemId)) {
            out.append(md);
            appended = true;
        }
    }
    return appended;
}

void TVCMotionFileManager::notifyCheckedRemoved(const QList<MotionData> &removed)
{
    QStringList ids;
    for (const MotionData &md : removed) {
        tvc_debug(false, kModule, __FILE__, __LINE__, 1, "notify check resource removed, itemId: %s",
                  md.itemId.toUtf8().constData());
        bool isVbUsed = false;
        bool isSourceUsed = false;
        // Without a query function both flags stay false, so the item is reported as unused.
        if (m_usedQuery)
            m_usedQuery(md.itemId, isVbUsed, isSourceUsed);
        emit checkedRemoved(md, isVbUsed, isSourceUsed);
        ids.append(md.itemId);
    }
    // The sources are reset once for all ids, which takes one enumeration instead of one per item.
    resetBackgroundTemplateSources(ids);
}

// Works in two passes: the enumeration collects the template sources whose "item_id" satisfies
// match, then fn runs on each of them. Does nothing while libobs is not running.
void tvc_motion_for_template_sources(const std::function<bool(const QString &)> &match,
                                     const std::function<void(obs_source_t *)> &fn)
{
    if (!obs_initialized())
        return;
    // The callback for libobs is a plain function and cannot capture, so the match function and
    // the result list travel through its void pointer.
    struct Context {
        const std::function<bool(const QString &)> *match;
        QList<obs_source_t *> found;
    } context{&match, {}};
    obs_enum_sources(
        [](void *param, obs_source_t *source) {
            auto *c = static_cast<Context *>(param);
            const char *id = obs_source_get_id(source);
            // Returning true continues the enumeration; false would end it at the first source of
            // another kind.
            if (!id || std::strcmp(id, "talvo_background_template_source") != 0)
                return true;
            OBSDataAutoRelease settings = obs_source_get_settings(source);
            // The reference taken here keeps the source alive until fn has run; the loop below
            // releases it.
            if ((*c->match)(QString::fromUtf8(obs_data_get_string(settings, "item_id"))))
                c->found.append(obs_source_get_ref(source));
            return true;
        },
        &context);
    // Updated outside the enumeration, which holds the sources' lock.
    for (obs_source_t *source : qAsConst(context.found)) {
        fn(source);
        obs_source_release(source);
    }
}

void TVCMotionFileManager::resetBackgroundTemplateSources(const QStringList &itemIds)
{
    // No ids means nothing can match, so the enumeration is skipped.
    if (itemIds.isEmpty())
        return;
    tvc_motion_for_template_sources([&itemIds](const QString &id) { return itemIds.contains(id); },
                                    [](obs_source_t *source) {
                                        // obs_source_update merges these keys into the source's
                                        // settings, so settings not named here keep their values.
                                        OBSDataAutoRelease update = obs_data_create();
                                        obs_data_set_string(update, "item_id", "");
                                        obs_data_set_int(update, "item_type", 0);
                                        obs_data_set_string(update, "file_path", "");
                                        obs_data_set_string(update, "image_file_path", "");
                                        obs_data_set_string(update, "thumbnail_file_path", "");
                                        obs_source_update(source, update);
                                    });
}

// Only queues the paths: myFileList is not changed here, and the outcome arrives through
// addResourceFinished and addResourcesFinished. After shutdown addThread() is null and the request
// is dropped.
void TVCMotionFileManager::addMyResources(QObject *sourceUi, const QStringList &paths)
{
    if (paths.isEmpty() || !addThread())
        return;
    m_lastFolder = QFileInfo(paths.first()).absolutePath();
    // Two tiles per file are reserved before the first job is posted, so 3 files ask for 6.
    TVCMotionItemView::reservePool(2 * int(paths.size()), true);
    for (const QString &path : paths)
        m_addThread->postJob({sourceUi, path});
}

// An unknown key gives an empty string, which a caller can tell apart from the index "0".
QString TVCMotionFileManager::categoryIndex(const QString &key) const
{
    if (key == QLatin1String("propertyCategoryIndex"))
        return propertyCategoryIndex;
    if (key == QLatin1String("virtualCategoryIndex"))
        return virtualCategoryIndex;
    return {};
}

// Kept in memory only, since saveCacheFile writes just the three lists. An unknown key is ignored.
void TVCMotionFileManager::setCategoryIndex(int index, const QString &key)
{
    if (key == QLatin1String("propertyCategoryIndex"))
        propertyCategoryIndex = QString::number(index);
    else if (key == QLatin1String("virtualCategoryIndex"))
        virtualCategoryIndex = QString::number(index);
}

// Reads and parses the catalogue file on each call, so callers should keep the result rather than
// ask repeatedly. An unreadable file, or one without a "group" list, gives an empty list.
QVariantList TVCMotionFileManager::groupResources(const QString &groupId)
{
    QByteArray bytes;
    QVariantList groups;
    if (!tvc_read_file_data(bytes, TVCMotionNetwork::catalogueFile())
        || !tvc_json_bytes_find_list(bytes, QStringLiteral("group"), groups))
        return {};
    QVariantList items;
    for (const QVariant &group : qAsConst(groups)) {
        const QJsonObject object = QJsonObject::fromVariantMap(group.toMap());
        if (object.value(QStringLiteral("groupId")).toString() != groupId)
            continue;
        QVariantList found;
        tvc_json_find_list(object, QStringLiteral("items"), found);
        items = found; // the last matching group wins
    }
    return items;
}

QVariantList TVCMotionFileManager::talvoGroupResources()
{
    return groupResources(QStringLiteral("TALVO"));
}

QVariantList TVCMotionFileManager::freeGroupResources()
{
    return groupResources(QStringLiteral("FREE"));
}

// The file name is whatever follows the last slash of the URL: for the item "abc", a URL ending in
// "/clip.mp4" gives abc/clip.mp4 under the motion folder. The folder per item keeps equal file
// names of different items apart.
QString TVCMotionFileManager::downloadPath(const MotionData &md, const QString &url)
{
    const QString name = url.section(QLatin1Char('/'), -1);
    return tvc_get_user_path(QStringLiteral("TalvoCast/virtual/") + md.itemId + QLatin1Char('/') + name);
}

// Picks the download by dataType, and for any other value neither callback runs. Copies made by
// addToList carry the type of their list, so a recent entry does not start a download here.
void TVCMotionFileManager::downloadCatalogueResource(const MotionData &md,
                                                     const std::function<void(const MotionData &)> &onOk,
                                                     const std::function<void(const MotionData &)> &onFail)
{
    if (md.dataType == MotionDataType::Talvo)
        TVCMotionNetwork::instance()->downloadTalvoItem(md, true, onOk, onFail);
    else if (md.dataType == MotionDataType::Free)
        TVCMotionNetwork::instance()->downloadFreeItem(md, true, onOk, onFail);
}
