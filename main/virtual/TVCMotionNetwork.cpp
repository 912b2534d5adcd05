/*
 * Keeps the catalogue of the TALVO and FREE groups in memory and fetches the files of items that
 * are not complete on disk. A refresh turns each catalogue entry into a record, merges it with the
 * saved download cache, and either announces it at once or hands it to downloadItem. Every fetch,
 * copied or downloaded, ends in applyItemResult, which writes the record to the catalogue and the
 * cache, saves the cache, emits the item's signal and checks whether the group is done. Network
 * work and unpacking happen in a worker group, and the result is queued to the application object
 * before members are touched. Ids and file names become paths, so they must pass isPlainFileName
 * first.
 */
#include "TVCMotionNetwork.h"

#include "TVCMotionFileManager.h"
#include "TVCMotionThumbnailCache.h"
#include "account-helpers.h"

#include "TVCResCommonFuns.h"
#include "file-helpers.h"
#include "frontkit.h"
#include "libnetclient.h"
#include "tracelog.h"

#include <obs.hpp>

#include <minizip/unzip.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QPointer>
#include <QUrl>


namespace {

const char *kModule = "MotionService";
// The group names are the keys of both the in-memory catalogue and the saved cache file. Changing
// one would leave its saved records under the old key, and its items would be fetched again. The
// group tests below compare with kTalvo only, so whatever is not kTalvo is handled as the free
// group.
const QString kTalvo = QStringLiteral("TALVO");
const QString kFree = QStringLiteral("FREE");

// An empty path is refused before QFileInfo sees it, and a folder does not count, only a file.
bool exists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// A slot pair is the resource plus its still image. One without the other is not usable, so both
// must be Ready.
bool pairReady(int stateA, int stateB)
{
    return stateA == MotionResourceState::Ready && stateB == MotionResourceState::Ready;
}

// Complete by the states alone (an item just extracted).
bool completeByStates(const MotionData &md)
{
    return (pairReady(md.resourceState, md.staticImgState) || pairReady(md.foregroundState, md.foregroundStaticImgState))
           && md.thumbnailState == MotionResourceState::Ready;
}

// Used to mark a failed item as a whole: a part that was unpacked before the failure must not be
// left as Ready.
void setAllStates(MotionData &md, int state)
{
    md.resourceState = md.staticImgState = md.foregroundState = md.foregroundStaticImgState = md.thumbnailState =
        state;
}

// The keys written here are the ones fromCacheItem reads, so a field added to one has to be added
// to the other. The states are stored as plain numbers, which means renumbering them would change
// the meaning of files already saved.
QJsonObject cacheItem(const MotionData &md)
{
    return {{QStringLiteral("dataType"), md.dataType},
            {QStringLiteral("type"), md.type},
            {QStringLiteral("itemId"), md.itemId},
            {QStringLiteral("title"), md.title},
            {QStringLiteral("version"), md.version},
            {QStringLiteral("resourceUrl"), md.resourceUrl},
            {QStringLiteral("thumbnailUrl"), md.thumbnailUrl},
            {QStringLiteral("resourceState"), md.resourceState},
            {QStringLiteral("thumbnailState"), md.thumbnailState},
            {QStringLiteral("staticImgState"), md.staticImgState},
            {QStringLiteral("foregroundState"), md.foregroundState},
            {QStringLiteral("foregroundStaticImgState"), md.foregroundStaticImgState},
            {QStringLiteral("resourcePath"), md.resourcePath},
            {QStringLiteral("staticImgPath"), md.staticImgPath},
            {QStringLiteral("thumbnailPath"), md.thumbnailPath},
            {QStringLiteral("foregroundPath"), md.foregroundPath},
            {QStringLiteral("foregroundStaticImgPath"), md.foregroundStaticImgPath},
            {QStringLiteral("canDelete"), md.canDelete}};
}

// A key missing from the saved object reads as 0, an empty string or false, so a cache written
// without some field still loads. The paths are taken as stored; isItemComplete later checks that
// the files still exist.
MotionData fromCacheItem(const QJsonObject &o)
{
    MotionData md;
    md.dataType = o.value(QStringLiteral("dataType")).toInt();
    md.type = o.value(QStringLiteral("type")).toInt();
    md.itemId = o.value(QStringLiteral("itemId")).toString();
    md.title = o.value(QStringLiteral("title")).toString();
    md.version = o.value(QStringLiteral("version")).toInt();
    md.resourceUrl = o.value(QStringLiteral("resourceUrl")).toString();
    md.thumbnailUrl = o.value(QStringLiteral("thumbnailUrl")).toString();
    md.resourceState = o.value(QStringLiteral("resourceState")).toInt();
    md.thumbnailState = o.value(QStringLiteral("thumbnailState")).toInt();
    md.staticImgState = o.value(QStringLiteral("staticImgState")).toInt();
    md.foregroundState = o.value(QStringLiteral("foregroundState")).toInt();
    md.foregroundStaticImgState = o.value(QStringLiteral("foregroundStaticImgState")).toInt();
    md.resourcePath = o.value(QStringLiteral("resourcePath")).toString();
    md.staticImgPath = o.value(QStringLiteral("staticImgPath")).toString();
    md.thumbnailPath = o.value(QStringLiteral("thumbnailPath")).toString();
    md.foregroundPath = o.value(QStringLiteral("foregroundPath")).toString();
    md.foregroundStaticImgPath = o.value(QStringLiteral("foregroundStaticImgPath")).toString();
    md.canDelete = o.value(QStringLiteral("canDelete")).toBool();
    // A mark of a download that ran in an earlier process: none runs in this one.
    if (md.resourceState == MotionResourceState::Downloading)
        md.resourceState = MotionResourceState::NotTried;
    return md;
}

// Returns a pointer into the list itself so that callers can change the record in place. It holds
// only until the list grows or is replaced; an append must come before the pointer is taken.
MotionData *findIn(QList<MotionData> &list, const QString &itemId)
{
    for (MotionData &md : list) {
        if (md.itemId == itemId)
            return &md;
    }
    return nullptr;
}

// The names of the archive's file entries in archive order; false when it cannot be read.
bool archiveEntries(const QString &zipPath, QStringList &names)
{
    // The path is passed in the encoding of the local file system, as minizip takes a byte string
    // rather than a QString.
    unzFile zip = unzOpen64(QFile::encodeName(zipPath).constData());
    if (!zip)
        return false;
    unz_global_info64 global{};
    bool ok = unzGetGlobalInfo64(zip, &global) == UNZ_OK;
    for (int result = ok ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE; result == UNZ_OK;
         result = unzGoToNextFile(zip)) {
        // The buffer is zeroed and one byte is held back, so a name of 1023 bytes or more is cut
        // but still ends in a zero. An entry whose information cannot be read is skipped without
        // failing the archive.
        char name[1024] = {};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            continue;
        names.append(QString::fromUtf8(name));
    }
    unzClose(zip);
    return ok;
}

// The unpacked file of the first entry whose file name begins with prefix; entries whose stored
// name had to be confined never match.
QString slotFile(const QString &base, const QStringList &entries, const QString &prefix)
{
    for (const QString &entry : entries) {
        if (entry.endsWith(QLatin1Char('/')) || entry.startsWith(QLatin1Char('/')) || entry.contains(QLatin1Char('\\'))
            || entry.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            continue;
        // Only the last part of the entry is compared, so the archive may hold its files in
        // subfolders. With the prefix "background_motion", the entry "pack/background_motion.mp4"
        // matches and gives the path base/pack/background_motion.mp4.
        if (!QFileInfo(entry).fileName().startsWith(prefix))
            continue;
        // A matching name is not enough: the file must also be on disk. If it is not, the search
        // goes on with the next entry.
        const QString path = QDir(base).absoluteFilePath(entry);
        if (exists(path))
            return path;
    }
    return {};
}

// Sets path and state together so that they can't disagree: Ready goes with a found file,
// NotAvailable with an empty path.
void fill(QString &path, int &state, const QString &found)
{
    path = found;
    state = found.isEmpty() ? MotionResourceState::NotAvailable : MotionResourceState::Ready;
}

// The file name of the last URL segment, decoded; empty when it is not a plain file name.
QString urlFileName(const QString &url)
{
    // The path is split while still encoded and decoded afterwards. A segment "a%20b.zip" gives "a
    // b.zip", while "..%2Fb.zip" decodes to "../b.zip" and is refused because of its slash.
    // Decoding first would have hidden that slash by splitting at it. A query string is not part
    // of the path and is dropped.
    const QString encoded = QUrl(url).path(QUrl::FullyEncoded).section(QLatin1Char('/'), -1);
    const QString segment = QUrl::fromPercentEncoding(encoded.toUtf8());
    return TVCMotionNetwork::isPlainFileName(segment) ? segment : QString();
}

} // namespace

TVCMotionNetwork *TVCMotionNetwork::instance()
{
    static TVCMotionNetwork network;
    return &network;
}

// Loads the records without starting downloads or emitting signals; those wait for a refresh.
TVCMotionNetwork::TVCMotionNetwork()
{
    // Made on the main thread before an item's result hands it a thumbnail.
    TVCMotionThumbnailCache::instance();
    reloadCatalogue();
}

// Every outcome is saved when it arrives; a save here would only add the marks of downloads
// that this process leaves unfinished.
TVCMotionNetwork::~TVCMotionNetwork() = default;

// Refuses what could point to another folder once joined to a path: the empty name, "." and "..",
// both kinds of slash, and a zero character, which would end the name early in C functions. For
// example "bg_01" passes and "a/bg_01" does not.
bool TVCMotionNetwork::isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString TVCMotionNetwork::userCatalogueFile()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/virtual/virtual_bg.json"));
}

// A catalogue in the user's folder wins over the installed one as soon as it exists. copyLocalItem
// also takes the folder of this file as the source of local items.
QString TVCMotionNetwork::catalogueFile()
{
    const QString user = userCatalogueFile();
    if (QFileInfo::exists(user))
        return user;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/talvo-studio/virtual_bg/virtual_bg.json");
}

QString TVCMotionNetwork::downloadCacheFile()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/virtual/download_cache.json"));
}

// The id becomes a folder name unchanged, so it must have passed isPlainFileName. The group is not
// part of the path: the same id in both groups would share one folder.
QString TVCMotionNetwork::downloadFolder(const QString &itemId)
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/virtual/") + itemId);
}

// Stricter than completeByStates because it also looks at the disk. Files can be deleted between
// two runs while the saved states still say Ready, and such an item has to be fetched again.
// Either the background pair or the foreground pair is enough, but the thumbnail is required.
bool TVCMotionNetwork::isItemComplete(const MotionData &md)
{
    const bool background = pairReady(md.resourceState, md.staticImgState) && exists(md.resourcePath)
                            && exists(md.staticImgPath);
    const bool foreground = pairReady(md.foregroundState, md.foregroundStaticImgState) && exists(md.foregroundPath)
                            && exists(md.foregroundStaticImgPath);
    return (background || foreground) && md.thumbnailState == MotionResourceState::Ready && exists(md.thumbnailPath);
}

// The cache is loaded first because mergeFromCache draws the local paths from it. The merge result
// is not needed here: an incomplete item is listed as well, with the plain catalogue data.
void TVCMotionNetwork::reloadCatalogue()
{
    m_catalogue.clear();
    loadDownloadCache();
    for (const QString &group : {kTalvo, kFree}) {
        const QVariantList items = group == kTalvo ? TVCMotionFileManager::talvoGroupResources()
                                                   : TVCMotionFileManager::freeGroupResources();
        QList<MotionData> &list = m_catalogue[group];
        for (const QVariant &item : items) {
            MotionData md = recordOf(item.toMap(), group);
            if (md.itemId.isNull())
                continue;
            mergeFromCache(md, group);
            list.append(md);
        }
    }
}

void TVCMotionNetwork::loadDownloadCache()
{
    // Cleared before reading, so a missing, empty or unparsable file leaves an empty cache. That
    // is not fatal: the items merely count as unknown and the next refresh fetches them.
    m_downloadCache.clear();
    QByteArray bytes;
    if (!tvc_read_file_data(bytes, downloadCacheFile()) || bytes.trimmed().isEmpty())
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        tvc_error(false, kModule, __FILE__, __LINE__, 1, "load resource download cache failed. reason: %s",
                  error.errorString().toUtf8().constData());
        return;
    }
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        QList<MotionData> &list = m_downloadCache[it.key()];
        for (const QJsonValue &value : it.value().toArray())
            list.append(fromCacheItem(value.toObject()));
    }
}

// Writes the records of both groups each time, not just the changed one. A failed write is only
// logged; the records in memory stay valid for this run.
void TVCMotionNetwork::saveDownloadCache() const
{
    QJsonObject object;
    for (auto it = m_downloadCache.cbegin(); it != m_downloadCache.cend(); ++it) {
        QJsonArray array;
        for (const MotionData &md : it.value())
            array.append(cacheItem(md));
        object.insert(it.key(), array);
    }
    if (!tvc_write_file_data(QJsonDocument(object).toJson(QJsonDocument::Indented), downloadCacheFile()))
        tvc_error(false, kModule, __FILE__, __LINE__, 0, "save resource download cache failed.");
}

// Signals refusal through a null itemId, which callers must test before using the record. An
// accepted id can't be null, since an empty name is refused. The record describes the catalogue
// entry only; local paths and states come from the merge or from a fetch.
MotionData TVCMotionNetwork::recordOf(const QVariantMap &item, const QString &group) const
{
    MotionData md;
    const QString itemId = item.value(QStringLiteral("itemId")).toString();
    // The id names a folder of ours: anything but a plain name is refused.
    if (!isPlainFileName(itemId)) {
        tvc_error(false, kModule, __FILE__, __LINE__, 1, "virtual background item refused, item id: %s",
                  itemId.toUtf8().constData());
        return md; // a null id
    }
    md.itemId = itemId;
    md.title = item.value(QStringLiteral("title")).toString();
    md.version = item.value(QStringLiteral("version")).toInt();
    md.type = motionTypeFromString(item.value(QStringLiteral("type")).toString());
    md.dataType = group == kTalvo ? MotionDataType::Talvo : MotionDataType::Free;
    md.resourceUrl = item.value(QStringLiteral("resourceUrl")).toString();
    md.thumbnailUrl = item.value(QStringLiteral("thumbnailUrl")).toString();
    md.canDelete = false;
    return md;
}

// Returns true only when the item can be used without a fetch, and then replaces md with the
// cached record, including its paths. An unknown item is added to the cache so that
// applyItemResult later finds an entry to overwrite.
bool TVCMotionNetwork::mergeFromCache(MotionData &md, const QString &group)
{
    QList<MotionData> &cache = m_downloadCache[group];
    const MotionData *cached = findIn(cache, md.itemId);
    if (!cached) {
        cache.append(md);
        return false;
    }
    // A changed version or URL makes the files on disk outdated. If the cache holds version 3 and
    // the catalogue says 4, md keeps the catalogue data and the item is fetched. The old cache
    // entry stays until the result replaces it.
    if (cached->version != md.version || cached->resourceUrl != md.resourceUrl || cached->thumbnailUrl != md.thumbnailUrl)
        return false;
    if (!isItemComplete(*cached))
        return false;
    md = *cached;
    return true;
}

void TVCMotionNetwork::downloadList(const QString &categoryIndexPath)
{
    QString path = categoryIndexPath;
    if (!QFileInfo::exists(path)) {
        tvc_info(false, "resource/download", __FILE__, __LINE__, 0, "local category json not exist, will use app data dir.");
        path = tvc_get_dll_dir(QStringLiteral("libresfetch")) + QStringLiteral("/data/talvo-studio/user/category.json");
    }
    QJsonArray categories;
    tvc_read_json(categories, path);
    QJsonObject category;
    for (const QJsonValue &value : qAsConst(categories)) {
        if (value.toObject().value(QStringLiteral("categoryId")).toString() == QLatin1String("virtual_bg")) {
            category = value.toObject();
            break;
        }
    }
    // Stays empty when no category matches or the JSON could not be read. Both groups are then
    // refreshed with the catalogue at hand, so listeners still get their signals.
    const QString url = category.value(QStringLiteral("resourceUrl")).toString();
    if (url.isEmpty()) {
        refreshTalvoList(true);
        refreshFreeList(true);
        return;
    }
    // The folder must exist before the reply is saved into it, which may not be so on a first
    // start.
    QDir().mkpath(QFileInfo(userCatalogueFile()).absolutePath());
    tvc::http::Request request;
    request.method(tvc::http::Method::Get)
        .hmacUrl(QUrl(url), TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8())
        .forDownload(true)
        .saveFilePath(userCatalogueFile())
        .workInMainThread()
        .receiver(this)
        .result([this](tvc::http::Reply reply) {
            if (!reply.isOk())
                tvc_error(false, kModule, __FILE__, __LINE__, 0, "download virtual_bg.json failed");
            // The groups are refreshed after a failed download too, since the lists would
            // otherwise wait for signals that never come. Force is needed because a refresh may
            // already be running, and its items came from the previous catalogue.
            refreshTalvoList(true);
            refreshFreeList(true);
        });
    tvc::http::request(request);
}

void TVCMotionNetwork::refreshTalvoList(bool force)
{
    refreshList(kTalvo, force);
}

void TVCMotionNetwork::refreshFreeList(bool force)
{
    refreshList(kFree, force);
}

// A refresh that is still running is not restarted unless forced. The finished flag is a reference
// to the group's member, so checkGroupFinished changes the same flag that is tested again at the
// end.
void TVCMotionNetwork::refreshList(const QString &group, bool force)
{
    bool &finished = group == kTalvo ? m_talvoListFinished : m_freeListFinished;
    if (!finished && !force)
        return;
    finished = false;
    // The old records go before the started signal, so a listener that looks up an item of this
    // group during the signal finds none.
    m_catalogue.remove(group);
    if (group == kTalvo)
        emit talvoListStartedSignal();
    else
        emit freeListStartedSignal();
    const QVariantList items = group == kTalvo ? TVCMotionFileManager::talvoGroupResources()
                                               : TVCMotionFileManager::freeGroupResources();
    QList<MotionData> &list = m_catalogue[group];
    QList<MotionData> toFetch;
    for (const QVariant &item : items) {
        MotionData md = recordOf(item.toMap(), group);
        if (md.itemId.isNull())
            continue;
        // The merge must come before the append, so that the list holds the cached paths of
        // complete items.
        const bool complete = mergeFromCache(md, group);
        list.append(md);
        if (complete)
            emitItemFinished(group, md, false);
        else
            toFetch.append(md);
    }
    // Fetching starts only when the list is full. A local copy finishes inside downloadItem and
    // checks the group at once; with three items and only the first listed, the group would be
    // reported as finished too early.
    for (const MotionData &md : qAsConst(toFetch))
        downloadItem(group, md, false, {}, {});
    // Items copied from beside the catalogue may have finished the group already.
    if (!finished)
        checkGroupFinished(group);
}

void TVCMotionNetwork::downloadTalvoItem(const MotionData &md, bool update, const ItemCallback &onOk,
                                         const ItemCallback &onFail)
{
    downloadItem(kTalvo, md, update, onOk, onFail);
}

void TVCMotionNetwork::downloadFreeItem(const MotionData &md, bool update, const ItemCallback &onOk,
                                        const ItemCallback &onFail)
{
    downloadItem(kFree, md, update, onOk, onFail);
}

// The update flag has no effect on the fetch and is just passed on to the item's finished signal.
// The callbacks may run before this method returns, on a refused name or a local copy, or later
// from the event loop after a download.
void TVCMotionNetwork::downloadItem(const QString &group, const MotionData &md, bool update, const ItemCallback &onOk,
                                    const ItemCallback &onFail)
{
    QList<MotionData> &cache = m_downloadCache[group];
    MotionData *cached = findIn(cache, md.itemId);
    // Two fetches of one item would write to the same files. The second request is dropped along
    // with its callbacks; the running one updates the catalogue record by id, even if the list was
    // rebuilt meanwhile.
    if (cached && cached->resourceState == MotionResourceState::Downloading)
        return; // this process fetches it already
    const QString zipName = urlFileName(md.resourceUrl);
    const QString thumbnailName = urlFileName(md.thumbnailUrl);
    if (!isPlainFileName(md.itemId) || zipName.isEmpty() || thumbnailName.isEmpty()) {
        // Names from the network that would leave the item's folder take the failure path.
        tvc_error(false, kModule, __FILE__, __LINE__, 1, "download virtual background resource file failed, item id: %s",
                  md.itemId.toUtf8().constData());
        MotionData failed = md;
        setAllStates(failed, MotionResourceState::Failed);
        // The failure goes through the normal result path so that the group does not keep waiting
        // for this item.
        applyItemResult(group, failed, update);
        if (onFail)
            onFail(failed);
        return;
    }
    if (!cached) {
        cache.append(md);
        cached = &cache.last();
    }
    // The catalogue installed with the program names its items' files beside itself.
    if (QUrl(md.resourceUrl).isRelative() && QUrl(md.thumbnailUrl).isRelative()) {
        copyLocalItem(group, md, update, onOk, onFail);
        return;
    }
    // The mark is set in the cache only, not in the catalogue list, and is not saved here. It can
    // still reach the disk when another item finishes first and saves the whole cache, which is
    // why fromCacheItem resets it.
    cached->resourceState = MotionResourceState::Downloading;

    const QString folder = downloadFolder(md.itemId);
    QDir().mkpath(folder);
    tvc::http::Requests batch;
    // The order of the two requests matters: the archive is reply 0 and the thumbnail is reply 1
    // when the results are read. Only the archive gets a size limit here.
    batch.add(tvc::http::Request()
                  .method(tvc::http::Method::Get)
                  .url(QUrl(md.resourceUrl))
                  .forDownload(true)
                  .saveFilePath(folder + QLatin1Char('/') + zipName)
                  .maxDownloadBytes(tvc::http::kPackageDownloadBytes)
                  .withLog(QString()));
    batch.add(tvc::http::Request()
                  .method(tvc::http::Method::Get)
                  .url(QUrl(md.thumbnailUrl))
                  .forDownload(true)
                  .saveFilePath(folder + QLatin1Char('/') + thumbnailName)
                  .withLog(QString()));
    // The object may be gone when the replies arrive, so the callback holds a QPointer and not
    // this. For the same reason extractItem has to remain static: it is called here without an
    // object.
    QPointer<TVCMotionNetwork> self(this);
    batch.workInGroup(tvc::http::RS_DOWNLOAD_WORKER_GROUP)
        .receiver(this)
        .results([self, group, md, update, onOk, onFail](tvc::http::Replies replies) {
            MotionData result = md;
            // Unpacking is slow and stays in the worker group. It works on a copy of the record,
            // so the shared lists are not touched from there. A failed reply skips it altogether.
            bool ok = replies.isOk()
                      && extractItem(result, replies.reply(0).downloadFilePath(), replies.reply(1).downloadFilePath());
            if (!ok) {
                tvc_error(false, kModule, __FILE__, __LINE__, 1,
                          "download virtual background resource file failed, item id: %s",
                          md.itemId.toUtf8().constData());
                setAllStates(result, MotionResourceState::Failed);
            }
            QObject *app = QCoreApplication::instance();
            if (!app)
                return;
            // Queued to the application object, so the lists, signals and callbacks are handled in
            // its thread. The QPointer is tested there, inside the queued call, since the object
            // could go away while the call waits.
            QMetaObject::invokeMethod(
                app,
                [self, group, result, update, ok, onOk, onFail]() {
                    if (!self)
                        return;
                    self->applyItemResult(group, result, update);
                    if (ok && onOk)
                        onOk(result);
                    else if (!ok && onFail)
                        onFail(result);
                },
                Qt::QueuedConnection);
        });
    tvc::http::requests(batch);
}

// Runs from start to end in the caller's thread, so the result is applied and the callback called
// before it returns. Only the last part of a relative URL counts: "img/a.zip" is looked for as
// "a.zip" directly beside the catalogue file.
void TVCMotionNetwork::copyLocalItem(const QString &group, const MotionData &md, bool update, const ItemCallback &onOk,
                                     const ItemCallback &onFail)
{
    const QString source = QFileInfo(catalogueFile()).absolutePath() + QLatin1Char('/');
    const QString folder = downloadFolder(md.itemId) + QLatin1Char('/');
    const QString zip = folder + urlFileName(md.resourceUrl);
    const QString thumbnail = folder + urlFileName(md.thumbnailUrl);
    MotionData result = md;
    // The steps stop at the first failure, so nothing is unpacked unless both files were copied.
    const bool ok = QDir().mkpath(folder)
                    && TVCResCommonFuns::copyFile(source + urlFileName(md.resourceUrl), zip)
                    && TVCResCommonFuns::copyFile(source + urlFileName(md.thumbnailUrl), thumbnail)
                    && extractItem(result, zip, thumbnail);
    if (!ok) {
        tvc_error(false, kModule, __FILE__, __LINE__, 1, "download virtual background resource file failed, item id: %s",
                  md.itemId.toUtf8().constData());
        setAllStates(result, MotionResourceState::Failed);
    }
    applyItemResult(group, result, update);
    if (ok && onOk)
        onOk(result);
    else if (!ok && onFail)
        onFail(result);
}

// Unpacks beside the archive and sorts the files into slots by the start of their names. It works
// on md and the paths it is given, with no access to the lists. On false, md may be partly filled,
// so both callers then set all its states to Failed.
bool TVCMotionNetwork::extractItem(MotionData &md, const QString &zipPath, const QString &thumbnailPath)
{
    const QString base = QFileInfo(zipPath).absolutePath();
    QStringList entries;
    const QByteArray id = md.itemId.toUtf8();
    if (!archiveEntries(zipPath, entries)
        || !TVCResCommonFuns::unZip(base, zipPath, QFileInfo(zipPath).fileName(), false)) {
        tvc_error(false, kModule, __FILE__, __LINE__, 1, "uncompress virtual background resource file failed, item id: %s",
                  id.constData());
        return false;
    }
    // A moving item has four separate slots. A slot without a matching file becomes NotAvailable,
    // which is no error as long as one of the two pairs is full.
    if (md.type == MotionType::Motion) {
        fill(md.resourcePath, md.resourceState, slotFile(base, entries, QStringLiteral("background_motion")));
        fill(md.staticImgPath, md.staticImgState, slotFile(base, entries, QStringLiteral("background_static")));
        fill(md.foregroundPath, md.foregroundState, slotFile(base, entries, QStringLiteral("foreground_motion")));
        fill(md.foregroundStaticImgPath, md.foregroundStaticImgState,
             slotFile(base, entries, QStringLiteral("foreground_static")));
    } else if (md.type == MotionType::Static) {
        const QString background = slotFile(base, entries, QStringLiteral("background_static"));
        const QString foreground = slotFile(base, entries, QStringLiteral("foreground_static"));
        fill(md.resourcePath, md.resourceState, background);
        fill(md.staticImgPath, md.staticImgState, background);
        fill(md.foregroundPath, md.foregroundState, foreground);
        fill(md.foregroundStaticImgPath, md.foregroundStaticImgState, foreground);
    }
    if (exists(thumbnailPath)) {
        md.thumbnailPath = QFileInfo(thumbnailPath).absoluteFilePath();
        md.thumbnailState = MotionResourceState::Ready;
        TVCMotionThumbnailCache::instance()->cacheSourceThumbnail(md.itemId, QImage(md.thumbnailPath));
    } else {
        md.thumbnailPath.clear();
        md.thumbnailState = MotionResourceState::NotAvailable;
    }
    // A foreground-only item is complete too: it is not fetched again at every start.
    return completeByStates(md);
}

// The common end of every fetch, good or failed. The record is stored and saved before any signal,
// so listeners that look the item up already get the new paths. An id that has left the catalogue
// list meanwhile still updates its cache entry.
void TVCMotionNetwork::applyItemResult(const QString &group, const MotionData &md, bool update)
{
    if (MotionData *listed = findIn(m_catalogue[group], md.itemId))
        *listed = md;
    if (MotionData *cached = findIn(m_downloadCache[group], md.itemId))
        *cached = md;
    saveDownloadCache();
    // A failed item sends no signal of its own; it shows only through the group check and the
    // caller's onFail.
    if (completeByStates(md))
        emitItemFinished(group, md, update);
    checkGroupFinished(group);

    // Background template sources showing this item load its new files.
    tvc_motion_for_template_sources([&md](const QString &id) { return id == md.itemId; },
                                    [](obs_source_t *source) {
                                        // The settings object holds just this one flag.
                                        // obs_source_update merges it into the source's settings,
                                        // so the other values stay as they are, and the
                                        // auto-release wrapper frees the object afterwards.
                                        OBSDataAutoRelease settings = obs_data_create();
                                        obs_data_set_bool(settings, "force_auto_restore", true);
                                        obs_source_update(source, settings);
                                    });
}

void TVCMotionNetwork::emitItemFinished(const QString &group, const MotionData &md, bool update)
{
    if (group == kTalvo)
        emit talvoResourceDownloadFinished(md, update);
    else
        emit freeResourceDownloadFinished(md, update);
}

// A zero in any of the five states means that part has no outcome yet, so the group is still open.
// The test is not for Ready, so a group can finish with items that are incomplete. An empty group
// finishes at once. Each later result runs this again, so the finished signal can come more than
// once per refresh.
void TVCMotionNetwork::checkGroupFinished(const QString &group)
{
    for (const MotionData &md : m_catalogue.value(group)) {
        if (!md.resourceState || !md.staticImgState || !md.foregroundState || !md.foregroundStaticImgState
            || !md.thumbnailState)
            return;
    }
    if (group == kTalvo) {
        m_talvoListFinished = true;
        emit talvoListFinishedSignal();
    } else {
        m_freeListFinished = true;
        emit freeListFinishedSignal();
    }
}

// Searches both groups and copies the first match. When nothing is found, md is left as it was, so
// the return value must be checked.
bool TVCMotionNetwork::findResource(MotionData &md, const QString &itemId) const
{
    for (const QList<MotionData> &items : m_catalogue) {
        for (const MotionData &item : items) {
            if (item.itemId == itemId) {
                md = item;
                return true;
            }
        }
    }
    return false;
}

// The data type decides where it can. A record with another type, such as one kept in the recent
// list, is looked up by its id instead.
bool TVCMotionNetwork::isCatalogueItem(const MotionData &md) const
{
    if (md.dataType == MotionDataType::Talvo || md.dataType == MotionDataType::Free)
        return true;
    if (md.dataType == MotionDataType::My)
        return false;
    MotionData found;
    return findResource(found, md.itemId);
}
