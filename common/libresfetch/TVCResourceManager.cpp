#include "TVCResourceManager.h"

#include "ResLog_p.h"
#include "ResSafePaths.h"
#include "ResServiceSettings.h"
#include "TVCResCommonFuns.h"

#include "file-helpers.h"
#include "live-objects.h"
#include "paths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonParseError>
#include <QMetaEnum>
#include <QPointer>
#include <QRandomGenerator64>
#include <QThread>

#include <algorithm>

QHash<QString, QVariant> TVCResourceManager::m_paramData;

namespace {

const QString kResourceUrl = QStringLiteral("resourceUrl");
const QString kVersion = QStringLiteral("version");
const QString kCategoryFile = QStringLiteral("category.json");

QString lastUrlSegment(const QString &url)
{
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

QJsonValue valueAt(const QJsonArray &array, int index)
{
    return index >= 0 && index < array.size() ? array.at(index) : QJsonValue(QJsonValue::Undefined);
}

QJsonValue valueOrNull(const QJsonObject &object, const QString &key)
{
    return object.contains(key) ? object.value(key) : QJsonValue(QJsonValue::Null);
}

QString withoutArrayMark(QString key)
{
    if (key.endsWith(QLatin1String("[]"))) {
        key.chop(2);
    }
    return key;
}

QJsonDocument parseFile(const QString &path, bool *ok = nullptr)
{
    QByteArray data;
    QJsonParseError error{};
    const QJsonDocument document =
        tvc_read_data(data, path) ? QJsonDocument::fromJson(data, &error) : QJsonDocument();
    if (ok) {
        *ok = !data.isEmpty() && error.error == QJsonParseError::NoError && !document.isNull();
    }
    return document;
}

// A catalogue that can replace the last good one: a JSON array.
bool isCatalogueFile(const QString &path)
{
    bool ok = false;
    const QJsonDocument document = parseFile(path, &ok);
    return ok && document.isArray();
}

bool isJsonFile(const QString &path)
{
    bool ok = false;
    parseFile(path, &ok);
    return ok;
}

QJsonArray toJsonArray(const QVariant &value)
{
    if (value.userType() == QMetaType::QJsonArray) {
        return value.toJsonArray();
    }
    return QJsonArray::fromVariantList(value.toList());
}

QString libraryItemId()
{
    return tvc_talvo_is_dev() ? QStringLiteral("LIBRARY_1452") : QStringLiteral("LIBRARY_1225");
}

} // namespace

TVCResourceManager *TVCResourceManager::instance()
{
    static TVCResourceManager manager;
    return &manager;
}

TVCResourceManager::TVCResourceManager()
{
    m_libDataDir = tvc_get_dll_dir(QStringLiteral("libresfetch")) + QStringLiteral("/data/libresfetch");
    m_userBaseDir = QDir::cleanPath(tvc_get_app_data_dir(QString()) + QStringLiteral("secret"));
    m_resourcesDir = makePath(QStringLiteral("%1/resources").arg(m_libDataDir));
    m_resTemplateDir = makePath(QStringLiteral("%1/res_template").arg(m_libDataDir));
    m_resCacheDir = makePath(QStringLiteral("%1/res_cache").arg(m_userBaseDir));
    m_tempDir = makePath(QStringLiteral("%1/temp").arg(m_userBaseDir));
    getOldResCahe();
    getLocalCategoriesJson();
    // Queued slots and hops must reach a thread that runs an event loop, whichever thread asked first.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        moveToThread(app->thread());
    }
}

TVCResourceManager::~TVCResourceManager() = default;

void TVCResourceManager::onManagerThread(const std::function<void()> &fn)
{
    // Download callbacks come on worker threads; the manager's state is touched on its own.
    QPointer<TVCResourceManager> self(this);
    tvc_async_invoke(this, [self, fn] {
        if (self) {
            fn();
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Parameters, module table and folders

void TVCResourceManager::setParams(const QHash<QString, QVariant> &params)
{
    m_paramData = params;
    TVCResCommonFuns::setGcc(m_paramData.value(QStringLiteral("gcc")).toString());
}

QHash<QString, QVariant> &TVCResourceManager::getParams()
{
    return m_paramData;
}

TVCResourceManager::resource_modules TVCResourceManager::getModuleId(const QString &name)
{
    bool ok = false;
    const int value = QMetaEnum::fromType<resource_modules>().keyToValue(name.toUtf8().constData(), &ok);
    return ok ? resource_modules(value) : resource_modules(-1);
}

QString TVCResourceManager::getmoduleName(resource_modules module)
{
    const char *key = QMetaEnum::fromType<resource_modules>().valueToKey(int(module));
    return key ? QString::fromLatin1(key).toLower() : QString();
}

QString TVCResourceManager::resourceModuleTocategoryId(resource_modules module)
{
    switch (module) {
    case resource_modules::Textmotion:
        return QStringLiteral("template");
    case resource_modules::Virtual:
        return QStringLiteral("virtual_bg");
    case resource_modules::Music:
        return QStringLiteral("music");
    case resource_modules::Library:
        return QStringLiteral("library");
    case resource_modules::Beauty:
        return QStringLiteral("beauty");
    case resource_modules::Color_Filter:
        return QStringLiteral("color");
    case resource_modules::Reaction:
        return QStringLiteral("reaction");
    default:
        return QString();
    }
}

QString TVCResourceManager::makePath(const QString &path) const
{
    const QDir dir(path);
    const bool ok = dir.exists() || QDir().mkpath(path);
    const char *outcome = ok ? "Success" : "Failed";
    RES_INFO(true, RES_MODULE_DOWNLOAD, "resDir = %s,make path is %s", qUtf8Printable(path), outcome);
    RES_INFO(false, RES_MODULE_DOWNLOAD, "make path is %s", outcome);
    return dir.path();
}

bool TVCResourceManager::isExistPath(const QString &path) const
{
    const bool ok = QDir(path).exists() || QDir().mkpath(path);
    RES_INFO(false, RES_MODULE_DOWNLOAD, "make path is %s", ok ? "Success" : "Failed");
    return ok;
}

bool TVCResourceManager::isFileExist(const QString &path)
{
    return QFileInfo::exists(path);
}

QStringList TVCResourceManager::getFiles(const QString &folder, const QStringList &nameFilters)
{
    return QDir(folder).entryList(nameFilters, QDir::Files, QDir::Name);
}

QString TVCResourceManager::getResourceTmpFilePath(const QString &name) const
{
    return m_tempDir + QLatin1Char('/') + name;
}

QString TVCResourceManager::serviceBaseUrl() const
{
    const bool dev = tvc_talvo_is_dev();
    const QString base = ResServiceSettings::gatewayBase(dev);
    if (base.isEmpty()) {
        RES_ERROR(false, RES_MODULE_DOWNLOAD, "resource service address is not set (%s, [resources] %s)",
                  qUtf8Printable(ResServiceSettings::filePath()), qUtf8Printable(ResServiceSettings::gatewayBaseKey(dev)));
        return QString();
    }
    return QStringLiteral("%1/%2").arg(base, dev ? QStringLiteral("talvo_pc/sync-api")
                                                 : QStringLiteral("talvo_pc/talvo-sync-api"));
}

QString TVCResourceManager::appCataloguePath() const
{
    return TVCResCommonFuns::getAppLocationPath() + QStringLiteral("/resources/") + kCategoryFile;
}

QString TVCResourceManager::defaultCataloguePath() const
{
    return QDir(tvc_get_dll_dir(QStringLiteral("libresfetch")))
        .absoluteFilePath(QStringLiteral("data/talvo-studio/user/%1").arg(kCategoryFile));
}

// ---------------------------------------------------------------------------------------------
// Category catalogue and module catalogues

void TVCResourceManager::startCheckResource()
{
    RES_INFO(false, RES_MODULE_MGR, "TVCResourceManager::startCheckResource");
    const QString base = serviceBaseUrl();
    const QString url = base.isEmpty() ? QString() : QStringLiteral("%1%2").arg(base, QStringLiteral("/resource/v3/latest/categories"));
    RES_INFO(false, RES_MODULE_DOWNLOAD, "start request new category.json");
    TVCResCommonFuns::downloadResource(
        url,
        [this](TVCResEvents event, const QString &) {
            onManagerThread([this, event] { onCategoryDownloaded(event); });
        },
        m_userBaseDir + QLatin1Char('/') + kCategoryFile, false, true, false, 15000);
}

void TVCResourceManager::onCategoryDownloaded(TVCResEvents event)
{
    const QString downloaded = m_userBaseDir + QLatin1Char('/') + kCategoryFile;
    const QString appCatalogue = appCataloguePath();
    QString chosen;
    if (event == DownloadFailed) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "category.json download failed and use local category");
        if (isCatalogueFile(appCatalogue)) {
            chosen = appCatalogue;
        }
    } else if (event == DownloadSuccess) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "category.json download success and use new category");
        // Only a catalogue replaces the last good one; a failed copy keeps it too.
        if (!isCatalogueFile(downloaded)) {
            RES_WARN(false, RES_MODULE_DOWNLOAD, "the new category.json is no catalogue, the local one is kept");
        } else if (TVCResCommonFuns::copyFile(downloaded, appCatalogue)) {
            chosen = appCatalogue;
        }
        if (chosen.isEmpty() && isCatalogueFile(appCatalogue)) {
            chosen = appCatalogue;
        }
    }
    if (chosen.isEmpty()) {
        chosen = defaultCataloguePath();
    }
    parseResourceJson(m_fetchedCategories, TVCResCommonFuns::readFile(chosen));
    addProgressStep(10);
    checkResourceUpdate();
}

void TVCResourceManager::parseResourceJson(Catalogue &map, const QByteArray &json) const
{
    // The catalogue read replaces the earlier one: a category it no longer lists is gone.
    map.clear();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "category json parse error code = %d", int(error.error));
        return;
    }
    for (const QJsonValue &value : document.array()) {
        const QJsonObject element = value.toObject();
        QMap<QString, QVariant> entry;
        entry.insert(kResourceUrl, element.value(kResourceUrl).toString());
        entry.insert(kVersion, element.value(kVersion).toInt());
        map.insert(element.value(QStringLiteral("categoryId")).toString(), entry);
    }
}

void TVCResourceManager::getLocalCategoriesJson()
{
    RES_INFO(false, RES_MODULE_DOWNLOAD, "get local category json");
    QString path = appCataloguePath();
    if (!QFileInfo::exists(path)) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "local category json not exist, will use app data dir.");
        path = defaultCataloguePath();
    }
    parseResourceJson(m_localCategories, TVCResCommonFuns::readFile(path));
}

QString TVCResourceManager::getModuleJsonUrl(resource_modules module)
{
    getLocalCategoriesJson();
    return m_localCategories.value(resourceModuleTocategoryId(module)).value(kResourceUrl).toString();
}

void TVCResourceManager::checkResourceUpdate()
{
    RES_INFO(false, RES_MODULE_DOWNLOAD, "start check resource whther need update or not.");
    const QString appLocation = TVCResCommonFuns::getAppLocationPath();
    QMap<QString, QString> finalPaths;
    QMap<QString, QString> tempPaths;
    const QMetaEnum modules = QMetaEnum::fromType<resource_modules>();
    for (int i = 0; i < modules.keyCount(); ++i) {
        const auto module = resource_modules(modules.value(i));
        const QString id = resourceModuleTocategoryId(module);
        RES_INFO(false, RES_MODULE_DOWNLOAD, "current select resource module is %s", qUtf8Printable(id));
        const QMap<QString, QVariant> entry = m_fetchedCategories.value(id);
        if (entry.isEmpty()) {
            RES_INFO(false, RES_MODULE_DOWNLOAD,
                     "current select resource module not found ,please check category.json and module name");
            continue;
        }
        const QString name = getmoduleName(module);
        const QString folder = makePath(appLocation + QLatin1Char('/') + name);
        RES_INFO(true, RES_MODULE_DOWNLOAD, "make dir %s success.", qUtf8Printable(name));
        RES_INFO(false, RES_MODULE_DOWNLOAD, "make dir success.");
        const QString url = entry.value(kResourceUrl).toString();
        finalPaths.insert(url, appLocation + QLatin1Char('/') + name + QLatin1Char('/') + name + QStringLiteral(".json"));
        tempPaths.insert(url, m_userBaseDir + QLatin1Char('/') + name + QStringLiteral(".json"));
    }
    if (tempPaths.isEmpty()) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "resouce module is empty  can not download res");
        emit resCheckFinished();
        return;
    }
    addProgressStep(10);
    TVCResCommonFuns::downloadResources(
        tempPaths,
        [this, finalPaths, tempPaths](const QMap<QString, bool> &results, TVCResEvents) {
            onManagerThread([this, results, finalPaths, tempPaths] {
                onModuleCataloguesDownloaded(results, finalPaths, tempPaths);
            });
        },
        false);
}

void TVCResourceManager::onModuleCataloguesDownloaded(const QMap<QString, bool> &results,
                                                      const QMap<QString, QString> &finalPaths,
                                                      const QMap<QString, QString> &tempPaths)
{
    QSet<QString> stored;
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        const QString &url = it.key();
        if (!it.value()) {
            RES_INFO(true, RES_MODULE_DOWNLOAD, "resourceJson = %s, downlaod failed", qUtf8Printable(url));
            continue;
        }
        RES_INFO(true, RES_MODULE_DOWNLOAD, "resourceJson = %s, downlaod success", qUtf8Printable(url));
        // A body that is no JSON must not replace the module's catalogue.
        if (!isJsonFile(tempPaths.value(url))) {
            RES_WARN(false, RES_MODULE_DOWNLOAD, "resourceJson = %s is no JSON, the module keeps its catalogue",
                     qUtf8Printable(url));
        } else if (TVCResCommonFuns::copyFile(tempPaths.value(url), finalPaths.value(url))) {
            stored.insert(url);
        }
    }
    const QStringList urls = results.keys();
    const auto library = std::find_if(urls.cbegin(), urls.cend(),
                                      [](const QString &url) { return url.contains(QLatin1String("library")); });
    if (library != urls.cend() && stored.contains(*library)) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "start request sub module in library module");
        QMetaObject::invokeMethod(this, "getLibraryJsons", Qt::QueuedConnection, Q_ARG(QString, finalPaths.value(*library)),
                                  Q_ARG(QString, libraryItemId()));
    } else {
        QMetaObject::invokeMethod(this, "parseResTemplates", Qt::QueuedConnection);
    }
    addProgressStep(10);
}

// ---------------------------------------------------------------------------------------------
// Templates, the path query and cache entries

void TVCResourceManager::getBasePathValue(QJsonArray &out, const QJsonDocument &document, QStringList path)
{
    if (path.isEmpty()) {
        out = document.array();
        return;
    }
    const QString first = path.takeFirst();
    if (first == QLatin1String("[]")) {
        if (path.isEmpty()) {
            RES_WARN(false, RES_MODULE_DOWNLOAD, "res template query names nothing after []");
            return;
        }
        const QString key = path.takeFirst();
        getBasePathValue(out, document.array(), path, key);
        return;
    }
    getBasePathValue(out, document.object(), path, first);
}

void TVCResourceManager::getBasePathValue(QJsonArray &out, const QJsonArray &array, QStringList path, QString key)
{
    if (path.isEmpty()) {
        key = withoutArrayMark(key);
        for (const QJsonValue &element : array) {
            out.append(valueOrNull(element.toObject(), key));
        }
        return;
    }
    const QString next = path.takeFirst();
    if (key.endsWith(QLatin1String("[]"))) {
        key = withoutArrayMark(key);
        for (const QJsonValue &element : array) {
            getBasePathValue(out, element.toObject().value(key).toArray(), path, next);
        }
        return;
    }
    for (const QJsonValue &element : array) {
        getBasePathValue(out, element.toObject().value(key).toObject(), path, next);
    }
}

void TVCResourceManager::getBasePathValue(QJsonArray &out, const QJsonObject &object, QStringList path, QString key)
{
    if (path.isEmpty()) {
        out.append(valueOrNull(object, withoutArrayMark(key)));
        return;
    }
    const QString next = path.takeFirst();
    if (key.endsWith(QLatin1String("[]"))) {
        getBasePathValue(out, object.value(withoutArrayMark(key)).toArray(), path, next);
        return;
    }
    getBasePathValue(out, object.value(key).toObject(), path, next);
}

QStringList TVCResourceManager::toQStringList(const QJsonArray &array) const
{
    QStringList list;
    for (const QJsonValue &value : array) {
        list << value.toVariant().toString();
    }
    return list;
}

void TVCResourceManager::delInvalidPath(QString &path) const
{
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
}

QString TVCResourceManager::claimLocalPath(const QString &folder, const QString &name) const
{
    const QString wanted = folder + QLatin1Char('/') + name;
    QString path = wanted;
    for (int n = 1; m_claimedPaths.contains(path); ++n) {
        path = folder + QLatin1Char('/') + ResSafePaths::numberedName(name, n);
    }
    if (path != wanted) {
        RES_WARN(false, RES_MODULE_DOWNLOAD, "resource path %s is taken by another item, %s is used",
                 qUtf8Printable(wanted), qUtf8Printable(path));
    }
    m_claimedPaths.insert(path);
    return path;
}

void TVCResourceManager::getJsonCaheFiles(const QString &templatePath)
{
    bool ok = false;
    const QJsonDocument templateDocument = parseFile(templatePath, &ok);
    if (!ok || templateDocument.isEmpty()) {
        RES_INFO(true, RES_MODULE_DOWNLOAD, "the res template is empty, path = %s", qUtf8Printable(templatePath));
        RES_INFO(false, RES_MODULE_DOWNLOAD, "the res template is empty");
        return;
    }
    const QJsonObject resTemplate = templateDocument.object();
    const QString moduleName = resTemplate.value(QStringLiteral("moduleName")).toString();
    const QString saveDir = resTemplate.value(QStringLiteral("saveDir")).toString();
    const QString moduleJson = resTemplate.value(QStringLiteral("moduleJson")).toString();
    const QJsonArray rules = resTemplate.value(QStringLiteral("files")).toArray();
    const QString appLocation = TVCResCommonFuns::getAppLocationPath();
    const QString cataloguePath = appLocation + QLatin1Char('/') + moduleJson;

    const resource_modules module = getModuleId(moduleName);
    // A name outside the table has no catalogue entry, not the one stored under the empty id.
    const QMap<QString, QVariant> category = int(module) < 0
        ? QMap<QString, QVariant>() : m_fetchedCategories.value(resourceModuleTocategoryId(module));
    const QFileInfo catalogueFile(cataloguePath);
    QJsonObject catalogueEntry;
    catalogueEntry.insert(QStringLiteral("resource_name"), moduleName + QStringLiteral(".json"));
    catalogueEntry.insert(QStringLiteral("resource_path"), cataloguePath);
    catalogueEntry.insert(QStringLiteral("resource_url"), category.value(kResourceUrl).toString());
    catalogueEntry.insert(QStringLiteral("type"), QStringLiteral("json"));
    catalogueEntry.insert(kVersion, category.value(kVersion).toInt());
    catalogueEntry.insert(QStringLiteral("resource_size"), catalogueFile.lastModified().toString(Qt::TextDate));
    catalogueEntry.insert(QStringLiteral("resource_time"), double(catalogueFile.size()));

    const QJsonDocument catalogue = parseFile(cataloguePath, &ok);
    if (!ok || catalogue.isEmpty()) {
        RES_INFO(true, RES_MODULE_DOWNLOAD, "the res  is empty, path = %s", qUtf8Printable(cataloguePath));
        RES_INFO(false, RES_MODULE_DOWNLOAD, "the res  is empty.");
        return;
    }

    QJsonArray entries;
    entries.append(catalogueEntry);
    for (const QJsonValue &value : rules) {
        const QJsonObject rule = value.toObject();
        const QStringList basePath = toQStringList(rule.value(QStringLiteral("basePath")).toArray());
        const QJsonObject renameRule = rule.value(QStringLiteral("renameRule")).toObject();
        const QStringList prefix = toQStringList(renameRule.value(QStringLiteral("prefix")).toArray());
        const QStringList suffix = toQStringList(renameRule.value(QStringLiteral("suffix")).toArray());
        // A pair without its replacement text would be read past its end.
        if (prefix.size() == 1 || suffix.size() == 1) {
            RES_WARN(false, RES_MODULE_DOWNLOAD, "res template %s has a rename pair with one text, rule skipped",
                     qUtf8Printable(moduleName));
            continue;
        }
        QJsonArray versions;
        QJsonArray urls;
        QJsonArray titles;
        getBasePathValue(versions, catalogue, basePath + toQStringList(rule.value(kVersion).toArray()));
        getBasePathValue(urls, catalogue, basePath + toQStringList(rule.value(QStringLiteral("url")).toArray()));
        const QStringList title = toQStringList(rule.value(QStringLiteral("title")).toArray());
        if (!title.isEmpty()) {
            getBasePathValue(titles, catalogue, basePath + title);
        }
        getJsonCaheFile(urls, versions, rule.value(QStringLiteral("copys")).toArray(),
                        rule.value(QStringLiteral("type")).toString(), saveDir, prefix, suffix, titles, entries);
    }
    m_newResCache.insert(moduleName.toLower(), entries);
}

void TVCResourceManager::getJsonCaheFile(const QJsonArray &urls, const QJsonArray &versions, const QJsonArray &copys,
                                         const QString &type, const QString &saveDir, const QStringList &prefix,
                                         const QStringList &suffix, const QJsonArray &titles, QJsonArray &out) const
{
    const QString appLocation = TVCResCommonFuns::getAppLocationPath();
    for (int i = 0; i < urls.size(); ++i) {
        const QString url = urls.at(i).toString();
        const QString webName = lastUrlSegment(url);
        QJsonObject entry;
        entry.insert(QStringLiteral("resource_url"), url);
        entry.insert(kVersion, valueAt(versions, i).toInt());
        entry.insert(QStringLiteral("type"), type);
        if (type == QLatin1String("zip")) {
            const int dot = webName.indexOf(QLatin1Char('.'));
            entry.insert(QStringLiteral("resource_sub_files"),
                         getzipCaheJson(copys, dot < 0 ? webName : webName.left(dot), saveDir));
            out.append(entry);
            continue;
        }
        entry.insert(QStringLiteral("resource_web_name"), webName);
        QString name = webName;
        if (!prefix.isEmpty() && name.startsWith(prefix.at(0))) {
            name.replace(0, prefix.at(0).size(), prefix.at(1));
        }
        if (!suffix.isEmpty() && name.endsWith(suffix.at(0))) {
            name.replace(name.lastIndexOf(suffix.at(0)), suffix.at(0).size(), suffix.at(1));
        }
        // An item beyond the titles has no title: giving it an empty one would name every such
        // item alike.
        const QJsonValue title = valueAt(titles, i);
        if (!title.isNull() && !title.isUndefined() && !prefix.isEmpty()) {
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            name = QStringLiteral("%1%2.%3").arg(prefix.at(1), title.toVariant().toString(),
                                                 dot < 0 ? name : name.mid(dot + 1));
        }
        // Names come from the service: they stay one file name inside saveDir.
        name = ResSafePaths::safeFileName(ResSafePaths::namePart(name));
        if (name.isEmpty()) {
            RES_WARN(false, RES_MODULE_DOWNLOAD, "resource %s has no usable local name, skipped", qUtf8Printable(url));
            continue;
        }
        const QString path = claimLocalPath(QStringLiteral("%1/%2").arg(appLocation, saveDir), name);
        entry.insert(QStringLiteral("resource_name"), path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        entry.insert(QStringLiteral("resource_path"), path);
        out.append(entry);
    }
}

QJsonArray TVCResourceManager::getzipCaheJson(const QJsonArray &copys, const QString &baseName, const QString &saveDir) const
{
    QJsonArray subFiles;
    const QString appLocation = TVCResCommonFuns::getAppLocationPath();
    for (const QJsonValue &value : copys) {
        const QJsonObject copy = value.toObject();
        const QJsonArray fileList = copy.value(QStringLiteral("fileList")).toArray();
        if (fileList.isEmpty()) {
            RES_INFO(false, RES_MODULE_DOWNLOAD, "zip file template error, please add sub file info");
            continue;
        }
        QString dst = copy.value(QStringLiteral("dst")).toString();
        if (dst.isEmpty()) {
            dst = copy.value(QStringLiteral("src")).toString();
        }
        for (const QJsonValue &fileValue : fileList) {
            const QJsonObject file = fileValue.toObject();
            const QString srcName = file.value(QStringLiteral("srcFileName")).toString();
            QString dstName = file.value(QStringLiteral("dstFileName")).toString();
            QString path = QStringLiteral("%1/%2/%3/%4/%5")
                               .arg(appLocation, saveDir, baseName, dst, dstName.isEmpty() ? srcName : dstName);
            delInvalidPath(path);
            const int slash = path.lastIndexOf(QLatin1Char('/'));
            const QString claimed = claimLocalPath(path.left(slash), path.mid(slash + 1));
            if (claimed != path) {
                dstName = claimed.mid(slash + 1);
            }
            QJsonObject subFile;
            subFile.insert(QStringLiteral("resource_web_name"), srcName);
            subFile.insert(QStringLiteral("resource_name"), dstName);
            subFile.insert(QStringLiteral("resource_path"), claimed);
            subFiles.append(subFile);
        }
    }
    return subFiles;
}

// ---------------------------------------------------------------------------------------------
// Caches and need lists

void TVCResourceManager::parseResTemplates()
{
    RES_INFO(false, RES_MODULE_DOWNLOAD, "start parse resource template json");
    const QStringList templates = getFiles(m_resTemplateDir, {QStringLiteral("*.json")});
    if (templates.isEmpty()) {
        RES_ERROR(false, RES_MODULE_DOWNLOAD, "res template is empty please check!");
        emit resCheckFinished();
        return;
    }
    // Compared with the cache files as they are now: a download in this process updates them.
    m_oldResCache.clear();
    getOldResCahe();
    m_claimedPaths.clear();
    for (const QString &name : templates) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "start parse resource template json template name = %s", qUtf8Printable(name));
        getJsonCaheFiles(QDir(m_resTemplateDir).absoluteFilePath(name));
    }
    addProgressStep(10);
    saveNewCahe();
    addProgressStep(10);
    RES_INFO(false, RES_MODULE_DOWNLOAD, "get need download cache file list");
    getNeedDownloadFileList();
    addCapped(m_downloadedNum, 10, 100);
    RES_INFO(false, RES_MODULE_DOWNLOAD, "res check finished.start request download res");
    emit resCheckFinished();
}

bool TVCResourceManager::isEntryInPlace(const QJsonArray &oldEntries, const QJsonObject &entry) const
{
    const QString type = entry.value(QStringLiteral("type")).toString();
    const int version = entry.value(kVersion).toInt();
    if (type == QLatin1String("zip")) {
        const QString url = entry.value(QStringLiteral("resource_url")).toString();
        for (const QJsonValue &value : oldEntries) {
            const QJsonObject old = value.toObject();
            if (old.value(kVersion).toInt() == version && old.value(QStringLiteral("resource_url")).toString() == url) {
                return true;
            }
        }
        return false;
    }
    const QString webName = entry.value(QStringLiteral("resource_web_name")).toString();
    bool known = false;
    for (const QJsonValue &value : oldEntries) {
        const QJsonObject old = value.toObject();
        if (old.value(kVersion).toInt() == version && old.value(QStringLiteral("resource_web_name")).toString() == webName) {
            known = true;
            break;
        }
    }
    return known && isFileExist(entry.value(QStringLiteral("resource_path")).toString());
}

void TVCResourceManager::saveNewCahe()
{
    if (m_newResCache.isEmpty()) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "res fileList cache empty");
        return;
    }
    for (auto it = m_newResCache.cbegin(); it != m_newResCache.cend(); ++it) {
        const auto old = m_oldResCache.constFind(it.key());
        // What is not in place yet is written without its version, so the next check needs it
        // again unless the download records it.
        QJsonArray entries;
        for (const QJsonValue &value : it.value()) {
            QJsonObject entry = value.toObject();
            if (old == m_oldResCache.cend() || !isEntryInPlace(*old, entry)) {
                entry.insert(kVersion, -1);
            }
            entries.append(entry);
        }
        TVCResCommonFuns::saveFile(QStringLiteral("%1/%2.json").arg(m_resCacheDir, it.key()),
                                   QJsonDocument(entries).toJson(QJsonDocument::Indented));
        RES_INFO(false, RES_MODULE_DOWNLOAD, "save new %s resource cache file list. ", qUtf8Printable(it.key()));
    }
}

void TVCResourceManager::getOldResCahe()
{
    for (const QString &name : getFiles(m_resCacheDir, {QStringLiteral("*.json")})) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "get old res cache file name = %s", qUtf8Printable(name));
        const QJsonDocument document = parseFile(QDir(m_resCacheDir).absoluteFilePath(name));
        m_oldResCache.insert(name.left(name.indexOf(QLatin1Char('.'))), document.isArray() ? document.array() : QJsonArray());
    }
}

void TVCResourceManager::getNeedDownloadFileList()
{
    if (m_oldResCache.isEmpty()) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "old cache file list is empty");
        m_needResCache = m_newResCache;
        return;
    }
    for (auto it = m_newResCache.cbegin(); it != m_newResCache.cend(); ++it) {
        const auto old = m_oldResCache.constFind(it.key());
        m_needResCache.insert(it.key(), old == m_oldResCache.cend() ? it.value() : findNeedDownloadCaheInfo(*old, it.value()));
    }
}

QJsonArray TVCResourceManager::findNeedDownloadCaheInfo(const QJsonArray &oldEntries, const QJsonArray &newEntries) const
{
    QJsonArray need;
    for (const QJsonValue &value : newEntries) {
        const QJsonObject entry = value.toObject();
        const bool inPlace = isEntryInPlace(oldEntries, entry);
        if (entry.value(QStringLiteral("type")).toString() == QLatin1String("zip")) {
            if (inPlace) {
                findZipSubCaheInfo(need, entry);
            } else {
                need.append(entry);
            }
        } else if (!inPlace) {
            need.append(entry);
        }
    }
    return need;
}

void TVCResourceManager::findZipSubCaheInfo(QJsonArray &out, const QJsonObject &zipEntry) const
{
    QJsonArray missing;
    for (const QJsonValue &value : zipEntry.value(QStringLiteral("resource_sub_files")).toArray()) {
        if (!isFileExist(value.toObject().value(QStringLiteral("resource_path")).toString())) {
            missing.append(value);
        }
    }
    if (!missing.isEmpty()) {
        QJsonObject reduced = zipEntry;
        reduced.insert(QStringLiteral("resource_sub_files"), missing);
        out.append(reduced);
    }
}

void TVCResourceManager::saveCaheJsonNeed() const
{
    // The folder "need" is not made here: the need files are written only where it exists.
    if (m_needResCache.isEmpty() || !QFileInfo(m_resCacheDir + QStringLiteral("/need")).isDir()) {
        return;
    }
    for (auto it = m_needResCache.cbegin(); it != m_needResCache.cend(); ++it) {
        TVCResCommonFuns::saveFile(QStringLiteral("%1/need/_need_%3.json").arg(m_resCacheDir, it.key()),
                                   QJsonDocument(it.value()).toJson(QJsonDocument::Indented));
        RES_INFO(false, RES_MODULE_DOWNLOAD, "save need %s resource cache file. ", qUtf8Printable(it.key()));
    }
}

QHash<QString, QVariant> TVCResourceManager::getALLNeedDownloadResInfo() const
{
    saveCaheJsonNeed();
    QHash<QString, QVariant> needs;
    for (auto it = m_needResCache.cbegin(); it != m_needResCache.cend(); ++it) {
        needs.insert(it.key(), QVariant::fromValue(it.value()));
    }
    return {{QStringLiteral("resCheck"), needs}};
}

QJsonArray TVCResourceManager::getNeedDownloadResInfo(const QString &moduleName) const
{
    QJsonArray entries;
    if (!tvc_read_json(entries, QStringLiteral("%1/%2.json").arg(m_resCacheDir, moduleName))) {
        return QJsonArray();
    }
    QJsonArray need;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("type")).toString().contains(QLatin1String("zip"))) {
            findZipSubCaheInfo(need, entry);
        } else if (!isFileExist(entry.value(QStringLiteral("resource_path")).toString())) {
            need.append(entry);
        }
    }
    return need;
}

// ---------------------------------------------------------------------------------------------
// Package downloads and progress

void TVCResourceManager::startDownloadResources(const QHash<QString, QVariant> &needLists)
{
    RES_INFO(false, RES_MODULE_MANAGER, "TVCResourceManager::startDownloadResources");
    m_totalNum.exchange(0);
    m_downloadedNum.exchange(0);
    for (auto it = needLists.cbegin(); it != needLists.cend(); ++it) {
        const QJsonArray items = toJsonArray(it.value());
        m_totalNum.fetch_add(items.size());
        const QString module = it.key();
        TVCResCommonFuns::downloadResources(
            items,
            [this, module](const QMap<QString, bool> &results, bool, const QJsonArray &list) {
                // Queued behind the package hand-offs of the same batch.
                onManagerThread([this, module, results, list] { recordDownloaded(module, results, list); });
            },
            true, false);
    }
}

void TVCResourceManager::recordDownloaded(const QString &moduleName, const QMap<QString, bool> &results,
                                          const QJsonArray &items)
{
    QSet<QString> inPlace;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QString url = item.value(QStringLiteral("resource_url")).toString();
        bool ok = results.value(url, false);
        if (item.value(QStringLiteral("type")).toString() == QLatin1String("zip")) {
            for (const QJsonValue &sub : item.value(QStringLiteral("resource_sub_files")).toArray()) {
                ok = m_placedSubFiles.remove(sub.toObject().value(QStringLiteral("resource_path")).toString()) && ok;
            }
        }
        if (ok) {
            inPlace.insert(url);
        }
    }
    RES_INFO(false, RES_MODULE_MANAGER, "%s: %d of %d downloaded resources are in place", qUtf8Printable(moduleName),
             int(inPlace.size()), int(items.size()));
    const QString cachePath = QStringLiteral("%1/%2.json").arg(m_resCacheDir, moduleName);
    QJsonArray cache;
    if (inPlace.isEmpty() || !tvc_read_json(cache, cachePath)) {
        return;
    }
    bool changed = false;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QString url = item.value(QStringLiteral("resource_url")).toString();
        if (!inPlace.contains(url)) {
            continue;
        }
        const QString type = item.value(QStringLiteral("type")).toString();
        const QString path = item.value(QStringLiteral("resource_path")).toString();
        for (int i = 0; i < cache.size(); ++i) {
            QJsonObject entry = cache.at(i).toObject();
            if (entry.value(QStringLiteral("type")).toString() == type
                && entry.value(QStringLiteral("resource_url")).toString() == url
                && (type == QLatin1String("zip") || entry.value(QStringLiteral("resource_path")).toString() == path)
                && entry.value(kVersion) != item.value(kVersion)) {
                entry.insert(kVersion, item.value(kVersion));
                cache.replace(i, entry);
                changed = true;
            }
        }
    }
    if (changed) {
        TVCResCommonFuns::saveFile(cachePath, QJsonDocument(cache).toJson(QJsonDocument::Indented));
    }
}

void TVCResourceManager::downloadedZipHandle(QString zipFilePath, QString zipName, QJsonArray fileListInfo) const
{
    const int dot = zipName.indexOf(QLatin1Char('.'));
    const QString folderName = dot < 0 ? zipName : zipName.left(dot);
    if (fileListInfo.isEmpty() || !QFileInfo(zipFilePath).isFile() || folderName.isEmpty()) {
        ResSafePaths::releaseTempPath(zipFilePath);
        return;
    }
    const QString unpacked = m_tempDir + QLatin1Char('/') + folderName;
    // Files left by an earlier package of this name must not be placed as this one's.
    QDir(unpacked).removeRecursively();
    const bool ok = TVCResCommonFuns::unZip(m_tempDir, zipFilePath, zipName, true);
    ResSafePaths::releaseTempPath(zipFilePath);
    QList<QFileInfo> files;
    if (ok) {
        TVCResCommonFuns::findAllFiles(unpacked, files);
    }
    for (const QJsonValue &value : fileListInfo) {
        const QJsonObject subFile = value.toObject();
        const QString webName = subFile.value(QStringLiteral("resource_web_name")).toString();
        const auto found = std::find_if(files.cbegin(), files.cend(),
                                        [&webName](const QFileInfo &file) { return file.fileName() == webName; });
        if (found == files.cend()) {
            continue;
        }
        const QString target = subFile.value(QStringLiteral("resource_path")).toString();
        if (TVCResCommonFuns::copyFile(found->absoluteFilePath(), target)) {
            m_placedSubFiles.insert(target);
        }
    }
}

void TVCResourceManager::appendResourceNum(qlonglong resourceNum)
{
    m_totalNum.fetch_add(resourceNum);
}

void TVCResourceManager::appendResourceDownloadedNum(qlonglong downloadedNum)
{
    const qint64 total = m_totalNum.load();
    addCapped(m_downloadedNum, downloadedNum, total > 0 ? total : 100);
}

qint64 TVCResourceManager::getTotalDownloadNum() const
{
    return m_totalNum.load();
}

qint64 TVCResourceManager::getCurrentDownloadNum() const
{
    return m_downloadedNum.load();
}

void TVCResourceManager::addProgressStep(qint64 low)
{
    addCapped(m_downloadedNum, low + qint64(QRandomGenerator64::global()->bounded(10u)), 100);
}

void TVCResourceManager::addCapped(std::atomic<qint64> &counter, qint64 amount, qint64 cap)
{
    // Progress is reported as this value (or as its share of the total): it never passes the cap.
    qint64 current = counter.load();
    for (;;) {
        const qint64 next = std::max(current, std::min(current + amount, cap));
        if (counter.compare_exchange_weak(current, next)) {
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Library policy package and banner

void TVCResourceManager::getLibraryJsons(QString path, QString itemId)
{
    const QJsonArray items = QJsonDocument::fromJson(TVCResCommonFuns::readFile(path))
                                 .object()
                                 .value(QStringLiteral("items"))
                                 .toArray();
    struct Selection {
        QString url;
        QString fileName;
        QString target;
    };
    QList<Selection> selected;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        if (item.value(QStringLiteral("itemId")).toString() != itemId) {
            continue;
        }
        const QString url = item.value(kResourceUrl).toString();
        const QString fileName = ResSafePaths::safeFileName(lastUrlSegment(url));
        if (fileName.isEmpty()) {
            RES_WARN(false, RES_MODULE_DOWNLOAD, "library package url %s names no usable file, skipped",
                     qUtf8Printable(url));
            continue;
        }
        selected.append({url, fileName, ResSafePaths::claimTempPath(m_tempDir, fileName)});
    }
    if (selected.isEmpty()) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "parse library json failed");
        QMetaObject::invokeMethod(this, "parseResTemplates", Qt::QueuedConnection);
        addProgressStep(20);
        return;
    }
    m_pendingLibraryPackages = selected.size();
    for (const Selection &s : selected) {
        RES_INFO(true, RES_MODULE_DOWNLOAD, "set %s path = %s", qUtf8Printable(s.fileName), qUtf8Printable(s.target));
        TVCResCommonFuns::downloadResource(
            s.url,
            [this, s](TVCResEvents event, const QString &) {
                onManagerThread([this, s, event] { onDownloadLibrary(event, s.fileName, s.target, s.url); });
            },
            s.target, false, false, false, 15000);
    }
}

void TVCResourceManager::onDownloadLibrary(TVCResEvents event, const QString &fileName, const QString &filePath,
                                           const QString &url)
{
    addProgressStep(10);
    if (event == DownloadFailed) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "resource failed file = %s,url = %s", qUtf8Printable(fileName),
                 qUtf8Printable(url));
    } else {
        const QString destination = TVCResCommonFuns::getAppLocationPath() + QLatin1Char('/')
                                    + getmoduleName(resource_modules::Library);
        RES_INFO(false, RES_MODULE_DOWNLOAD, "set copy dst  library_policy_pc.zip.");
        RES_INFO(true, RES_MODULE_DOWNLOAD, "set copy dst  library_policy_pc.zip path = %s", qUtf8Printable(destination));
        if (!TVCResCommonFuns::unZip(destination, filePath, fileName, true)) {
            RES_INFO(false, RES_MODULE_DOWNLOAD, "library res uzip failed. File = %s, url = %s", qUtf8Printable(fileName),
                     qUtf8Printable(url));
        }
    }
    ResSafePaths::releaseTempPath(filePath);
    // The templates are read once, after the last package is in place.
    m_pendingLibraryPackages = std::max(0, m_pendingLibraryPackages - 1);
    if (m_pendingLibraryPackages > 0) {
        return;
    }
    QMetaObject::invokeMethod(this, "parseResTemplates", Qt::QueuedConnection);
    addProgressStep(10);
}

void TVCResourceManager::getBannerJson()
{
    const QString base = serviceBaseUrl();
    const QString url = base.isEmpty() ? QString() : base + QStringLiteral("/pc-banner");
    RES_INFO(false, RES_MODULE_DOWNLOAD, "start request new banner json");
    const QString target = tvc_get_talvo_subpath(QStringLiteral("library/library_policy_pc/banner_resources.json"));
    TVCResCommonFuns::downloadResource(
        url,
        [this, target](TVCResEvents event, const QString &) {
            onManagerThread([this, event, target] { onBannerDownloaded(event, target); });
        },
        target + QStringLiteral(".tmp"), false, true, false, 15000);
}

void TVCResourceManager::onBannerDownloaded(TVCResEvents event, const QString &target)
{
    const QString temp = target + QStringLiteral(".tmp");
    // The earlier banner stays until a new one takes its place.
    if (event == DownloadSuccess && tvc_rename_file(temp, target)) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, " request new banner json ok");
    } else {
        QFile::remove(temp);
        RES_INFO(false, RES_MODULE_DOWNLOAD, " request new banner json falied");
    }
    emit bannerJsonDownloaded();
}
