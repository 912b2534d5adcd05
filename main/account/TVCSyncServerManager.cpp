/*
 * Reads the policy files of the local library into maps and lists that the rest of the program
 * queries. The constructor loads the outro, watermark, publish and shopping data once, on the
 * first call of instance(); the resolution guide and sticker reactions are read when first asked
 * for. Paths go through libraryPath, which matches names regardless of letter case. Outro and
 * watermark entries receive the local path of their media at once, while downloadMissing fetches
 * absent files in the background, so a path in a map may name a file that isn't there yet.
 */
#include "TVCSyncServerManager.h"

#include "channel-files.h"
#include "account-helpers.h"
#include "TVCResCommonFuns.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit.h"
#include "log-setup.h"
#include "tvc-version.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

#include <mutex>


namespace {

const char *kModule = "SyncServer";

// Guards only the source function below. The policy maps have no lock of their own.
std::mutex g_sourceMutex;
std::function<QList<bool>()> g_shoppingLiveQuality;
// Files being fetched: two entries naming one file start one download.
std::mutex g_downloadMutex;
QSet<QString> g_downloading;

// The entry of folder named name ignoring letter case; name itself when none is.
QString entryIgnoringCase(const QString &folder, const QString &name)
{
    // An exact match wins and saves listing the folder. On a case-sensitive file system this also
    // settles which of two names differing only in case is taken.
    if (QFileInfo::exists(folder + QLatin1Char('/') + name))
        return name;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    // Empty means not found, and libraryPath then keeps the name it was given.
    return {};
}

// "TalvoCast/library/" followed by relative, each name matched ignoring case; a name not found
// stays as written (the package's own lower-case form for the policy folder).
QString libraryPath(const QString &relative)
{
    QString path = tvc_get_user_path(QStringLiteral("TalvoCast/library"));
    const QStringList names = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        const QString found = entryIgnoringCase(path, name);
        path += QLatin1Char('/') + (found.isEmpty() ? name : found);
    }
    return QFileInfo(path).absoluteFilePath();
}

const QString kPolicyFolder = QStringLiteral("library_policy_pc");

QByteArray readLibraryFile(const QString &name)
{
    QByteArray data;
    tvc_read_file_data(data, libraryPath(kPolicyFolder + QLatin1Char('/') + name));
    return data;
}

QString publishPolicyName()
{
    // Takes the first three parts of the version, so 2.6.0 gives Policy_Publish_v2.6.0.json and a
    // fourth part would be ignored. value() yields an empty string for a missing part where
    // indexing would go out of range.
    const QStringList parts = QString::fromLatin1(tvc_version_text()).split(QLatin1Char('.'));
    return QStringLiteral("Policy_Publish_v%1.%2.%3.json").arg(parts.value(0), parts.value(1), parts.value(2));
}

// A table of the array's objects by their "name", the name left out.
QMap<QString, QVariantMap> tableByName(const QByteArray &data, const QString &key)
{
    QMap<QString, QVariantMap> table;
    QVariantList list;
    tvc_json_bytes_find_list(data, key, list);
    for (const QVariant &element : qAsConst(list)) {
        QVariantMap map = element.toMap();
        // take removes the name from the map, so that merging the map into a policy entry later
        // doesn't add a stray "name". If two objects share a name, the later one replaces the
        // earlier.
        const QString name = map.take(QStringLiteral("name")).toString();
        table.insert(name, map);
    }
    return table;
}

} // namespace

TVCSyncServerManager::TVCSyncServerManager()
{
    loadOutroPolicyFile(libraryPath(kPolicyFolder + QStringLiteral("/Policy_Outro_PC_v2.6.0.json")));
    loadWatermarkPolicyFile(libraryPath(kPolicyFolder + QStringLiteral("/Policy_Watermark_PC_2.6.0.json")));
    loadPublishPolicy();
    loadShoppingCategory();
}

TVCSyncServerManager *TVCSyncServerManager::instance()
{
    // The local static is constructed once even with concurrent first callers. That first call
    // pays for the file reads of the constructor and may start downloads.
    static TVCSyncServerManager manager;
    return &manager;
}

QString TVCSyncServerManager::libraryFolder()
{
    return libraryPath(kPolicyFolder);
}

QString TVCSyncServerManager::libraryFilePath(const QString &name)
{
    // Without this check an empty name would resolve to the policy folder itself, and callers
    // would take a folder for a file. Callers test for the empty path instead.
    if (name.isEmpty())
        return {};
    return libraryPath(kPolicyFolder + QLatin1Char('/') + name);
}

QString TVCSyncServerManager::getFileName(const QString &url)
{
    // Takes everything after the last slash: "media/outro.mp4" gives "outro.mp4". With no slash
    // lastIndexOf is -1, so mid starts at 0 and the whole text is the name.
    const QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    // A URL ending in "/" names no file, and a name must not leave the folder.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

QString TVCSyncServerManager::getLocalFilePath(const QString &url)
{
    return libraryFilePath(getFileName(url));
}

bool TVCSyncServerManager::isFileExists(const QString &url)
{
    const QString path = getLocalFilePath(url);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Keys already in target are overwritten, so in a chain of merges the last source wins.
void TVCSyncServerManager::mergeMap(QVariantMap &target, const QVariantMap &source)
{
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        target.insert(it.key(), it.value());
}

void TVCSyncServerManager::setShoppingLiveQualitySource(std::function<QList<bool>()> source)
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    g_shoppingLiveQuality = std::move(source);
}

// Does nothing for a URL without a file name, a file already on disk or one being fetched. The
// local path is the key, because different URLs ending in the same name would write the same file.
void TVCSyncServerManager::downloadMissing(const QString &url)
{
    const QString path = getLocalFilePath(url);
    if (path.isEmpty() || isFileExists(url))
        return;
    {
        // The lock covers only the check and the insert, which must be one step. It is released
        // before the download starts because the callback takes the same mutex, which isn't
        // recursive.
        std::lock_guard<std::mutex> lock(g_downloadMutex);
        if (g_downloading.contains(path))
            return;
        g_downloading.insert(path);
    }
    TVCResCommonFuns::downloadResource(
        url,
        [path](TVCResEvents event, const QString &) {
            {
                std::lock_guard<std::mutex> lock(g_downloadMutex);
                g_downloading.remove(path);
            }
            if (event != DownloadSuccess)
                TVC_INFO(kModule, "download outro failed ");
        },
        path, true, false, false, 15000);
}

bool TVCSyncServerManager::loadOutroPolicyFile(const QString &path)
{
    QByteArray data;
    tvc_read_file_data(data, path);
    if (data.isEmpty())
        return false;
    // Any region but KR uses "en" here, whereas the watermark file calls its fallback "others".
    // The two names follow the files and can't be swapped.
    const QString region = tvc_get_gcc_data() == QLatin1String("KR") ? QStringLiteral("kr") : QStringLiteral("en");
    const QJsonObject policies = QJsonDocument::fromJson(data).object();
    for (auto it = policies.begin(); it != policies.end(); ++it) {
        const QJsonObject policy = it.value().toObject();
        QVariantMap entry;
        QVariant timeout;
        tvc_json_find_value(policy, QStringLiteral("timeoutMs"), timeout);
        entry.insert(QStringLiteral("timeoutMs"), timeout);
        QVariantMap resources;
        tvc_json_find_map(policy, region, resources);
        for (auto r = resources.cbegin(); r != resources.cend(); ++r) {
            // Only "resource_portrait" is told apart; any other key in the region's map is stored
            // as the landscape clip.
            const QString key = r.key() == QLatin1String("resource_portrait") ? QStringLiteral("resourcePortraitPath")
                                                                             : QStringLiteral("resourceLandPath");
            const QString url = r.value().toString();
            entry.insert(key, getLocalFilePath(url));
            downloadMissing(url);
        }
        m_outroPolicyMap.insert(it.key(), entry);
    }
    return true;
}

bool TVCSyncServerManager::loadWatermarkPolicyFile(const QString &path)
{
    QByteArray data;
    tvc_read_file_data(data, path);
    if (data.isEmpty())
        return false;
    const QMap<QString, QVariantMap> schemas = tableByName(data, QStringLiteral("schemas"));
    const QMap<QString, QVariantMap> resources = tableByName(data, QStringLiteral("resource"));
    const QString region = tvc_get_gcc_data() == QLatin1String("KR") ? QStringLiteral("kr") : QStringLiteral("others");
    const QJsonObject platforms = QJsonDocument::fromJson(data)
                                      .object()
                                      .value(QStringLiteral("policy"))
                                      .toObject()
                                      .value(region)
                                      .toObject();
    for (auto it = platforms.begin(); it != platforms.end(); ++it) {
        QVariantMap entry = it.value().toObject().toVariantMap();
        // Both tables are read by the names in the platform's own entry. The resource is looked up
        // before the schema is merged, since the merge could overwrite the "resource" key. On
        // equal keys the schema beats the platform's values and the resource beats both.
        const QVariantMap resource = resources.value(entry.value(QStringLiteral("resource")).toString());
        mergeMap(entry, schemas.value(entry.value(QStringLiteral("schema")).toString()));
        mergeMap(entry, resource);
        const QString url = resource.value(QStringLiteral("resourceUrl")).toString();
        entry.insert(QStringLiteral("resourcePath"), getLocalFilePath(url));
        m_watermarkPolicyMap.insert(it.key(), entry);
        downloadMissing(url);
    }
    return true;
}

bool TVCSyncServerManager::loadPublishPolicy()
{
    const QByteArray data = readLibraryFile(publishPolicyName());
    if (data.isEmpty())
        return false;
    // A readable file without this section still counts as loaded and leaves the table empty. Only
    // a missing or empty file returns false.
    const QJsonValue supported = QJsonDocument::fromJson(data).object().value(QStringLiteral("supportedResolutionFPS"));
    if (!supported.isObject())
        return true;
    const QJsonObject platforms = supported.toObject();
    for (auto it = platforms.begin(); it != platforms.end(); ++it) {
        const QJsonObject platform = it.value().toObject();
        // Platforms without a resolution limit are left out, so absence from
        // m_supportedResolutionFPS means that no limit was read, not that nothing is supported.
        if (!it.value().isObject() || !platform.value(QStringLiteral("hasResolutionLimit")).toBool())
            continue;
        QVariantMap resolutions;
        tvc_json_find_map(platform, QStringLiteral("resolutionFps"), resolutions);
        m_supportedResolutionFPS.insert(it.key(), resolutions);
    }
    return true;
}

void TVCSyncServerManager::loadShoppingCategory()
{
    QByteArray data = readLibraryFile(QStringLiteral("keltoshoppingCategory.json"));
    // The copy in the library takes precedence; the built-in one serves only when that gives no
    // bytes. If neither can be read, parsing yields an empty array and getShoppingCategoryList
    // tries again on its next call.
    if (data.isEmpty()) {
        const QString builtIn = ChannelData::findFileInDir(channel_data::defaultSourcePath, QStringLiteral("keltoshoppingCategory"));
        if (!builtIn.isEmpty())
            tvc_read_file_data(data, builtIn);
    }
    m_shoppingCategoryList = QJsonDocument::fromJson(data).array();
}

QJsonArray &TVCSyncServerManager::getShoppingCategoryList()
{
    if (m_shoppingCategoryList.isEmpty())
        loadShoppingCategory();
    return m_shoppingCategoryList;
}

// Returns the cached list by reference, so a caller's change is seen by later callers. While the
// list is empty each call reads the file again, which lets a file that arrives later be picked up.
// The folder's different spelling here is evened out by libraryPath.
QVariantList &TVCSyncServerManager::getResolutionGuide()
{
    if (m_resolutionGuide.isEmpty()) {
        QByteArray data;
        if (tvc_read_file_data(data, libraryPath(QStringLiteral("Library_Policy_PC/ResolutionGuide.json")))) {
            const QJsonDocument document = QJsonDocument::fromJson(data);
            if (!document.isNull())
                m_resolutionGuide = document.array().toVariantList();
        }
    }
    return m_resolutionGuide;
}

QMap<QString, QVariantList> &TVCSyncServerManager::getStickerReaction()
{
    if (!m_stickerReactionMap.isEmpty())
        return m_stickerReactionMap;
    const QByteArray data = readLibraryFile(QStringLiteral("Talvo_Sticker_Reaction.json"));
    if (data.isEmpty())
        return m_stickerReactionMap;
    QVariantMap reaction;
    tvc_json_bytes_find_map(data, QStringLiteral("reaction"), reaction);
    // Only the keys of "reaction" are used: each names a list that is then searched for in the
    // whole file. A key without a list is stored with an empty one.
    for (auto it = reaction.cbegin(); it != reaction.cend(); ++it) {
        QVariantList list;
        tvc_json_bytes_find_list(data, it.key(), list);
        m_stickerReactionMap.insert(it.key(), list);
    }
    return m_stickerReactionMap;
}

QVariantMap TVCSyncServerManager::getActivePlatformsResolutionFPS()
{
    // Called outside the lock: the source takes the coordinator's own.
    std::function<QList<bool>()> source;
    {
        std::lock_guard<std::mutex> lock(g_sourceMutex);
        source = g_shoppingLiveQuality;
    }
    const QList<bool> shopping = source ? source() : QList<bool>();
    // Works on a copy, so the substitution below lasts for this result only and the loaded policy
    // stays intact for the next call.
    QVariantMap map = m_supportedResolutionFPS;
    if (shopping.isEmpty())
        return map;
    const QVariant high = map.value(QStringLiteral("keltoshoppingliveSlvHigh"));
    // Only the first flag counts. With [true, false] the "keltoshoppinglive" entry takes the
    // limits of "keltoshoppingliveSlvHigh"; with [false, true] or an empty list it keeps its own.
    if (shopping.first())
        map.insert(QStringLiteral("keltoshoppinglive"), high);
    return map;
}
