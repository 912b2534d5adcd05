/*
 * Fills the user's beauty folder from built-in data and downloaded packages, then loads presets
 * and icon paths from it. A refresh takes the gate with StartRefresh, downloads and reads the
 * catalogue, fetches and unpacks the packages, and gives the gate back with EndRefresh. Whoever
 * holds the gate must end it once on every way out, or the waiting starts stay queued.
 * LoadBeautyConfig and CheckImages read the folder afterwards, the second into the table behind
 * GetImagePath. Neither gate nor table has a lock, so network answers are moved to the main thread
 * before they touch the gate.
 */
#include "TVCBeautyHelper.h"

#include "TVCBeautyDataMgr.h"
#include "TVCMainWindow.h"
#include "TVCResCommonFuns.h"
#include "TVCResourceManager.h"
#include "app-state.h"
#include "frontkit-callbacks.h"
#include "frontkit-filters.h"
#include "invoke-if-present.h"
#include "libnetclient.h"
#include "live-objects.h"
#include "obs-ext-filterlist.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QUrl>

#include <deque>
#include <sys/stat.h>
#include <memory>

namespace {

const char *kBeautyModule = "main/beauty";
const char *kFiltersModule = "main/filters";

// One row for each folder directly under "image/", holding the absolute paths of its "@3x" files.
// CheckImages replaces it as a whole and GetImagePath reads it.
QList<QStringList> g_beautyImages;

// One refresh runs at a time; the starts that came meanwhile wait in order of arrival.
struct RefreshGate {
    bool running = false;
    std::deque<std::function<void()>> waiting;
};

RefreshGate &refreshGate()
{
    static RefreshGate gate;
    return gate;
}

QByteArray fileNamePart(const QString &path)
{
    char name[260] = {};
    os_extract_file_name(path.toUtf8().constData(), name, sizeof(name));
    return QByteArray(name);
}

// Callers append file names straight to the result, so the slash is required: "a/b" becomes "a/b/"
// and "a/b/" stays. An empty path becomes "/", the root.
QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Runs fn on the main thread while the application object lives.
void onMainThread(std::function<void()> fn)
{
    QObject *app = QCoreApplication::instance();
    const tvc::ObjectGuard appGuard = tvc_object_guard(app);
    // Without an application object fn is dropped without notice, here or when the posted call
    // runs.
    if (!tvc_object_is_valid(appGuard))
        return;
    tvc_async_invoke(app, [appGuard, fn]() {
        if (tvc_object_is_valid(appGuard))
            fn();
    });
}

// The ".json" files of a folder, listed again only when the folder's entries changed (every
// collection load asks); the files themselves are read each time.
QStringList presetFileNames(const QString &folder)
{
    struct Listing {
        qint64 modified = -1;
        bool settled = false;
        QStringList names;
    };
    static QHash<QString, Listing> listings;
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    // Whole milliseconds, to compare with the clock below: 5 s and 250000000 ns give 5250.
    const qint64 modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + qint64(info.st_mtim.tv_nsec) / 1000000;
    Listing &listing = listings[folder];
    if (listing.modified != modifiedMs || !listing.settled) {
        listing.names.clear();
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase)) {
            // The text may stand anywhere in the name, so "a.json.bak" is listed too. The order by
            // name, ignoring case, later decides the filterType numbers in LoadBeautyConfig.
            if (name.contains(QLatin1String(".json")))
                listing.names << name;
        }
        listing.modified = modifiedMs;
        // A change in the same clock tick as the listing would keep the time: such a listing
        // is made again next time.
        listing.settled = QDateTime::currentMSecsSinceEpoch() - modifiedMs > 100;
    }
    return listing.names;
}

// Only the presence of the two keys is tested, not their values. Data that is not a JSON object
// parses to an empty one and fails.
bool isPresetDocument(const QByteArray &data)
{
    const QJsonObject root = QJsonDocument::fromJson(data).object();
    return !root.isEmpty() && root.contains(QLatin1String("ID")) && root.contains(QLatin1String("models"));
}

QWidget *alertParent()
{
    return TVCMainWindow::Get();
}

void downloadCatalogue();
void downloadPackages();

void downloadCatalogue()
{
    const QString url = TVCBeautyHelper::GetBeautyJsonUrl();
    if (url.isEmpty()) {
        tvc_warn(false, kBeautyModule, __FILE__, __LINE__, 0, "Get beauty resource json url empty!");
        TVCBeautyHelper::EndRefresh();
        return;
    }
    tvc::http::Request request = TVCBeautyHelper::DownloadRequest(url, TVCBeautyHelper::GetBeautyJsonPath(), QCoreApplication::instance());
    // The gate stays held across this step; downloadPackages takes it over and has to end it.
    request.okResult([](tvc::http::Reply) { onMainThread(downloadPackages); });
    request.failResult([](tvc::http::Reply) {
        tvc_warn(false, kBeautyModule, __FILE__, __LINE__, 1, "Beauty: Failed to download %s.", "beauty.json");
        onMainThread([]() {
            // The gate opens before the alert, because a retry asks for a new turn through
            // StartRefresh.
            TVCBeautyHelper::EndRefresh();
            TVCBeautyHelper::RetryDownloadBeautyJson();
        });
    });
    tvc::http::request(request);
}

// What the main window's package downloads of one refresh have come to.
struct PackageRound {
    // Plain members suffice because packageEnded is always posted to the main thread.
    int pending = 0;
    bool allOk = true;
};

// Called once for each catalogue item, usable or not. With three items of which one fails, pending
// goes 3, 2, 1, 0; the last call opens the gate but does not tell the main window, since allOk is
// false. Each failed item shows its own alert, whether or not it is the last.
void packageEnded(const std::shared_ptr<PackageRound> &round, bool ok)
{
    round->allOk = round->allOk && ok;
    if (--round->pending == 0) {
        if (round->allOk)
            tvc_invoke_if_present(TVCMainWindow::Get(), "OnBeautySourceDownloadFinished()", Qt::DirectConnection);
        TVCBeautyHelper::EndRefresh();
    }
    if (ok || tvc_get_app_exiting())
        return;
    if (tvc_show_download_failed_alert(alertParent()) == QDialogButtonBox::Ok) {
        tvc_info(false, kBeautyModule, __FILE__, __LINE__, 0,
                 "Beauty: Failed to download images, user select retry download.");
        // Fetches all packages of the catalogue again, not just the failed one. While other items
        // of this round are pending the gate is still held, so the retry waits until they have
        // ended.
        TVCBeautyHelper::DownloadImages();
    }
}

void downloadPackages()
{
    QList<TVCBeautyHelper::BeautyPackage> items;
    // An empty list has to end the refresh here, as no packageEnded call would come to do it.
    if (!TVCBeautyHelper::ReadCatalogue(items) || items.isEmpty()) {
        TVCBeautyHelper::EndRefresh();
        return;
    }
    auto round = std::make_shared<PackageRound>();
    // Set to the full count before anything is sent, so that early answers cannot bring it to zero
    // too soon.
    round->pending = items.size();
    const QString userDir = TVCBeautyHelper::GetUserBeautyDir();
    for (const TVCBeautyHelper::BeautyPackage &item : items) {
        if (!item.usable) {
            // Posted rather than called, because packageEnded may open an alert while the loop
            // still has requests to send.
            onMainThread([round]() { packageEnded(round, false); });
            continue;
        }
        tvc::http::Request request =
            TVCBeautyHelper::DownloadRequest(item.url, item.savePath, QCoreApplication::instance());
        request.okResult([item, userDir](tvc::http::Reply) {
            onMainThread([item, userDir]() {
                TVCBeautyHelper::UnzipBeautyItem(item.savePath, userDir, item.itemId, item.index);
            });
        });
        // A batch of one for each package, so each reports its own result; the handlers share
        // ownership of the round and keep it alive until the last has run.
        tvc::http::Requests batch;
        batch.add(request);
        batch.receiver(QCoreApplication::instance()).results([round](tvc::http::Replies replies) {
            const bool ok = replies.isOk();
            onMainThread([round, ok]() { packageEnded(round, ok); });
        });
        tvc::http::requests(batch);
    }
}

// Whether the file at path exists with the source's size and bytes.
bool sameContents(const QFileInfo &source, const QString &path)
{
    const QFileInfo copy(path);
    // Different sizes settle the matter without reading. A file that cannot be opened counts as
    // different, so CopyDir tries to copy it.
    if (!copy.isFile() || copy.size() != source.size())
        return false;
    QFile a(source.absoluteFilePath());
    QFile b(path);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    // 65536 bytes at a time, so large models are not loaded whole: a file of 150000 bytes is
    // compared as 65536, 65536 and 18928.
    constexpr qint64 kChunk = 1 << 16;
    while (!a.atEnd()) {
        if (a.read(kChunk) != b.read(kChunk))
            return false;
    }
    return true;
}

} // namespace

QString TVCBeautyHelper::GetUserBeautyDir()
{
    return withSlash(tvc_get_user_path(QStringLiteral("TalvoCast/beauty/")));
}

QString TVCBeautyHelper::GetBeautyJsonPath()
{
    return GetUserBeautyDir() + QStringLiteral("beauty.json");
}

QString TVCBeautyHelper::GetBeautyJsonUrl()
{
    return TVCResourceManager::instance()->getModuleJsonUrl(TVCResourceManager::resource_modules::Beauty);
}

QString TVCBeautyHelper::GetBuiltinBeautyDir()
{
    // A relative path, so it is found from the process's working directory.
    return QStringLiteral("data/talvo-studio/beauty/");
}

void TVCBeautyHelper::InitUserResourceDir()
{
    const QString user = GetUserBeautyDir();
    if (!QDir(user).exists())
        QDir().mkpath(user);
    const QString builtin = GetBuiltinBeautyDir();
    const QStringList builtinPresets = GetValidPresetFiles(builtin);
    const QStringList userPresets = GetValidPresetFiles(user);
    // Counts decide, not names: five built-in presets against four in the user folder bring a full
    // copy, which also replaces files of the same name that differ. With five against five only
    // the model files are refreshed, and downloaded presets stay.
    if (userPresets.isEmpty() || userPresets.size() < builtinPresets.size())
        CopyDir(builtin, user, false, {});
    else
        CopyBuiltinModels();
}

QStringList TVCBeautyHelper::GetValidPresetFiles(const QString &dir)
{
    QStringList valid;
    const QDir folder(dir);
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase)) {
        const QString name = entry.fileName();
        if (!name.contains(QLatin1String(".json")))
            continue;
        QFile file(entry.absoluteFilePath());
        // A file that cannot be opened counts: it may be a preset that is only locked now.
        if (!file.open(QIODevice::ReadOnly)) {
            valid << name;
            continue;
        }
        const QByteArray data = file.readAll();
        if (!data.isEmpty() && isPresetDocument(data))
            valid << name;
    }
    return valid;
}

// Copies a tree, merging it into whatever the target already holds. Empty suffixes means every
// file; otherwise only files with a listed suffix are copied, though all subfolders are still
// created. True says that the target folder exists: a missing source also gives true, and the
// results of single files and subfolders are not passed up.
bool TVCBeautyHelper::CopyDir(const QString &src, const QString &dst, bool removeSrc, const QSet<QString> &suffixes)
{
    const QString target = withSlash(dst);
    if (!QDir(target).exists() && !QDir().mkpath(target)) {
        tvc_error(false, kFiltersModule, __FILE__, __LINE__, 1, "mkdir %s failed.", fileNamePart(dst).constData());
        return false;
    }
    const QDir source(src);
    if (source.exists()) {
        const QFileInfoList entries = source.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                                           QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &entry : entries) {
            if (entry.isDir()) {
                CopyDir(entry.absoluteFilePath(), target + entry.fileName() + QLatin1Char('/'), removeSrc, suffixes);
                continue;
            }
            const QString name = entry.fileName();
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            // The part after the last dot, without it: "a.tar.gz" gives "gz", a name without a dot
            // gives an empty suffix. The comparison is case-sensitive.
            const QString suffix = dot < 0 ? QString() : name.mid(dot + 1);
            if (!suffixes.isEmpty() && !suffixes.contains(suffix))
                continue;
            const QString destination = target + name;
            // A copy that already holds the same bytes stays (the models are refreshed at every
            // start).
            if (!removeSrc && sameContents(entry, destination))
                continue;
            if (QFileInfo::exists(destination))
                QFile::remove(destination);
            tvc_copy_file(entry.absoluteFilePath(), destination, true, true);
        }
    }
    // The whole source goes, including files the suffixes left out; the calls in UnzipBeautyItem
    // therefore pass no suffixes.
    if (removeSrc)
        QDir(src).removeRecursively();
    return true;
}

bool TVCBeautyHelper::CopyBuiltinImages()
{
    return CopyDir(GetBuiltinBeautyDir() + QStringLiteral("image/"), GetUserBeautyDir() + QStringLiteral("image/"),
                   false, {});
}

bool TVCBeautyHelper::CopyBuiltinModels()
{
    return CopyDir(GetBuiltinBeautyDir(), GetUserBeautyDir(), false, {QStringLiteral("cso"), QStringLiteral("model")});
}

// Accepts a name only if it stays a single entry of the folder it is appended to: "..a" passes,
// while "..", "a/b" and an empty name do not.
bool TVCBeautyHelper::IsPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString TVCBeautyHelper::PackageFileName(const QString &resourceUrl)
{
    const QUrl url(resourceUrl);
    const QString path = url.path(QUrl::FullyEncoded);
    // The path is cut at its last slash while still encoded, then decoded and tested.
    // "/x/pack%20one.zip" gives "pack one.zip"; "/x/a%2Fb.zip" decodes to "a/b.zip" and is
    // refused, which a test before decoding would miss.
    const QString segment = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
    return IsPlainFileName(segment) ? segment : QString();
}

// False means only that the file could not be opened, and items is then left as it was. Malformed
// JSON or a missing "items" array gives true with an empty list. Unusable entries stay in the
// list, so that callers can count them as failures.
bool TVCBeautyHelper::ReadCatalogue(QList<BeautyPackage> &items)
{
    const QString path = GetBeautyJsonPath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        tvc_warn(false, kFiltersModule, __FILE__, __LINE__, 1, "Read file %s failed", fileNamePart(path).constData());
        return false;
    }
    const QJsonArray array = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("items")).toArray();
    const QString userDir = GetUserBeautyDir();
    items.clear();
    for (int i = 0; i < array.size(); ++i) {
        const QJsonObject object = array.at(i).toObject();
        BeautyPackage item;
        // The position counts unusable entries as well, so a bad one does not shift the numbers of
        // those after it.
        item.index = i;
        item.itemId = object.value(QLatin1String("itemId")).toString();
        item.url = object.value(QLatin1String("resourceUrl")).toString();
        const QString fileName = PackageFileName(item.url);
        item.usable = !fileName.isEmpty() && IsPlainFileName(item.itemId);
        if (item.usable)
            item.savePath = userDir + fileName;
        else
            // A name that would leave the beauty folder: the item fails.
            tvc_warn(false, kBeautyModule, __FILE__, __LINE__, 1, "Beauty: item %s has no usable file name.",
                     item.itemId.toUtf8().constData());
        items.append(item);
    }
    return true;
}

// Only builds the request; callers add their handlers and send it, alone or in a batch.
tvc::http::Request TVCBeautyHelper::DownloadRequest(const QString &url, const QString &savePath,
                                                    const QObject *receiver)
{
    tvc::http::Request request;
    request.method(tvc::http::Method::Get)
        .hmacUrl(QUrl(url), QByteArray())
        .forDownload(true)
        .saveFilePath(savePath)
        .withLog(QString())
        .receiver(receiver);
    return request;
}

// Runs start inside this call if the gate is free, otherwise queues a copy. Every start has to
// lead to an EndRefresh.
void TVCBeautyHelper::StartRefresh(const std::function<void()> &start)
{
    RefreshGate &gate = refreshGate();
    if (gate.running) {
        gate.waiting.push_back(start);
        return;
    }
    // Set before start runs, because start may end the refresh at once, as with an empty catalogue
    // address; set afterwards, it would shut the gate for good.
    gate.running = true;
    start();
}

void TVCBeautyHelper::EndRefresh()
{
    RefreshGate &gate = refreshGate();
    gate.running = false;
    if (gate.waiting.empty())
        return;
    // Copied out before the pop destroys it. The gate is open until the posted call runs, and
    // StartRefresh tests it again: a start that comes in between takes the gate, and this one goes
    // to the back of the queue.
    const std::function<void()> next = gate.waiting.front();
    gate.waiting.pop_front();
    // The next one starts from the event loop, not inside the step that ended this one.
    onMainThread([next]() { StartRefresh(next); });
}

// Also false in the short time between one refresh ending and the next waiting one starting.
bool TVCBeautyHelper::IsRefreshRunning()
{
    return refreshGate().running;
}

void TVCBeautyHelper::DownloadBeautyJson()
{
    StartRefresh(downloadCatalogue);
}

void TVCBeautyHelper::RetryDownloadBeautyJson()
{
    if (tvc_show_download_failed_alert(alertParent()) != QDialogButtonBox::Ok)
        return;
    tvc_info(false, kBeautyModule, __FILE__, __LINE__, 0,
             "Beauty: Failed to download beauty.json, user select retry download.");
    DownloadBeautyJson();
}

// Skips the catalogue download and works from the one already on disk.
void TVCBeautyHelper::DownloadImages()
{
    StartRefresh(downloadPackages);
}

// Turns one package into a numbered preset and icon folder. With "glow.zip", item "A7" and index
// 2, the archive has to unpack to "glow/"; its "glow.json" passes through "tmp/A7.json" to become
// "3.json", and its "thumb x3/" becomes "image/beauty_3/". Calls must not overlap, since they
// share "tmp/".
bool TVCBeautyHelper::UnzipBeautyItem(const QString &zipPath, const QString &destDir, const QString &itemId, int index)
{
    const QString name = QFileInfo(zipPath).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    // The base needs its own test because folders built from it are deleted below. ".zip" is a
    // plain name with an empty base, which would make the unpacked folder the beauty folder
    // itself; "...zip" has the base "..", its parent.
    if (!IsPlainFileName(itemId) || !IsPlainFileName(base)) {
        tvc_warn(false, kFiltersModule, __FILE__, __LINE__, 1, "TRACK BEAUTY Item %s has no usable package name",
                 itemId.toUtf8().constData());
        return false;
    }
    const QString dir = withSlash(destDir);
    if (!TVCResCommonFuns::unZip(dir, zipPath, name, true))
        return false;
    const QString tmp = dir + QStringLiteral("tmp/");
    if (!QDir(tmp).exists() && !QDir().mkpath(tmp)) {
        tvc_error(false, kFiltersModule, __FILE__, __LINE__, 0, "mkdir beauty tmp failed.");
        return false;
    }
    const QString number = QString::number(index + 1);
    const QString unpacked = dir + base + QLatin1Char('/');
    tvc_copy_file(unpacked + base + QStringLiteral(".json"), tmp + itemId + QStringLiteral(".json"), true, true);
    // The package's icons become this item's icon folder; other folders of "image/" stay.
    const QString icons = tmp + QStringLiteral("icons");
    CopyDir(unpacked + QStringLiteral("thumb x3/"), icons, true, {});
    const QString iconFolder = dir + QStringLiteral("image/beauty_") + number;
    // The old icons go first, as a rename cannot replace a folder that still holds files; the
    // parent is made next, as a rename does not create it.
    QDir(iconFolder).removeRecursively();
    QDir().mkpath(dir + QStringLiteral("image/"));
    QDir().rename(icons, iconFolder);
    // Does nothing after a successful rename. After a failed one it keeps the final merge from
    // leaving an "icons/" folder beside the presets.
    QDir(icons).removeRecursively();
    const QDir tmpDir(tmp);
    for (const QString &entry : tmpDir.entryList(QDir::Files | QDir::Hidden)) {
        if (entry.endsWith(QLatin1String(".json")))
            QDir(tmp).rename(entry, number + QStringLiteral(".json"));
    }
    // Merges "tmp/" into the beauty folder, replacing an earlier preset of the same number, and
    // deletes it so that the next package starts with an empty one.
    CopyDir(tmp, dir, true, {});
    QDir(unpacked).removeRecursively();
    tvc_info(false, kFiltersModule, __FILE__, __LINE__, 1, "TRACK BEAUTY Item %s uncompressed beauty files finished",
             itemId.toUtf8().constData());
    return true;
}

namespace {

// Adds a folder's own icons first, then those of its subfolders, each level by name. This order
// gives the column numbers used by GetImagePath.
void collectIcons(const QString &folder, QStringList &row)
{
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (entry.fileName().contains(QLatin1String("@3x")))
            row << entry.absoluteFilePath();
    }
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        collectIcons(entry.absoluteFilePath(), row);
}

} // namespace

void TVCBeautyHelper::CheckImages()
{
    const QDir images(GetUserBeautyDir() + QStringLiteral("image/"));
    QList<QStringList> rows;
    // Names sort as text, so "beauty_10" comes before "beauty_2", just as "10.json" comes before
    // "2.json" in LoadBeautyConfig. Row and filterType agree as long as each loaded preset has its
    // folder.
    for (const QFileInfo &entry : images.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        QStringList row;
        collectIcons(entry.absoluteFilePath(), row);
        // A folder without icons still adds an empty row, which keeps the rows after it in place.
        rows << row;
    }
    // If no folder is found, the previous table stays in use.
    if (!rows.isEmpty())
        g_beautyImages = rows;
}

// An index outside the table gives an empty path, which CheckResources takes as a missing icon.
QString TVCBeautyHelper::GetImagePath(int row, int column)
{
    if (row < 0 || column < 0 || row >= g_beautyImages.size() || column >= g_beautyImages.at(row).size())
        return QString();
    return g_beautyImages.at(row).at(column);
}

// Replaces all presets of the data manager with those in dir; a file that cannot be opened or
// parsed is passed over and the rest still load.
void TVCBeautyHelper::LoadBeautyConfig(const QString &dir)
{
    TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
    manager->ClearBeautyPresetConfig();
    int counter = 0;
    const QDir folder(dir);
    for (const QString &name : presetFileNames(dir)) {
        // The downloaded catalogue lies beside the presets and is none of them.
        if (name == QLatin1String("beauty.json"))
            continue;
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            tvc_error(false, kBeautyModule, __FILE__, __LINE__, 1, "Load %s Failed.", name.toUtf8().constData());
            continue;
        }
        BeautyConfig config;
        if (!manager->ParsePresetJson(file.readAll(), config))
            continue;
        // Counts accepted presets only, so the numbers have no gaps: of three files with the
        // second unparsable, the first gets 0 and the third 1.
        config.filterType = counter++;
        manager->AddBeautyPresetConfig(config.filterId, config);
    }
}
