#include "TVCMotionFileManager.h"

#include "TVCMotionNetwork.h"

#include "frontkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

constexpr int kMaxRecent = 30;
const QString kPropertyRecent = QStringLiteral("propertyRecentList");
const QString kVirtualRecent = QStringLiteral("virtualRecentList");
const QString kMyFiles = QStringLiteral("myFileList");

bool present(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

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

QList<MotionData> fromJson(const QJsonArray &array, int dataType)
{
    QList<MotionData> list;
    for (const QJsonValue &value : array) {
        const QJsonObject o = value.toObject();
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

bool removeById(QList<MotionData> &list, const QString &itemId)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).itemId == itemId) {
            list.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace

TVCMotionFileManager *TVCMotionFileManager::instance()
{
    static TVCMotionFileManager manager;
    return &manager;
}

TVCMotionFileManager::TVCMotionFileManager()
{
    loadCacheFile();
}

QString TVCMotionFileManager::cacheFile()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/virtual/cache.json"));
}

void TVCMotionFileManager::loadCacheFile()
{
    QFile file(cacheFile());
    QJsonObject document;
    if (file.open(QIODevice::ReadOnly))
        document = QJsonDocument::fromJson(file.readAll()).object();
    propertyRecentList = fromJson(document.value(kPropertyRecent).toArray(), MotionDataType::PropertyRecent);
    virtualRecentList = fromJson(document.value(kVirtualRecent).toArray(), MotionDataType::VirtualRecent);
    myFileList = fromJson(document.value(kMyFiles).toArray(), MotionDataType::My);
}

void TVCMotionFileManager::saveCacheFile()
{
    auto array = [](const QList<MotionData> &list) {
        QJsonArray out;
        for (const MotionData &md : list)
            out.append(toJson(md));
        return out;
    };
    QDir().mkpath(QFileInfo(cacheFile()).absolutePath());
    QSaveFile file(cacheFile());
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QJsonObject document {{kPropertyRecent, array(propertyRecentList)},
                                {kVirtualRecent, array(virtualRecentList)},
                                {kMyFiles, array(myFileList)}};
    file.write(QJsonDocument(document).toJson(QJsonDocument::Indented));
    file.commit();
}

QList<MotionData> &TVCMotionFileManager::recentList(const QString &key)
{
    return key == kPropertyRecent ? propertyRecentList : virtualRecentList;
}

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
    removeById(*list, md.itemId);
    MotionData copy = md;
    copy.canDelete = true;
    copy.dataType = dataType;
    list->prepend(copy);
    if (list != &myFileList && list->size() > kMaxRecent)
        list->removeLast();
    return true;
}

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

bool TVCMotionFileManager::isResourceValid(const MotionData &md, bool allowAnySource) const
{
    if (md.itemId.isEmpty() || md.type == MotionType::None || md.title.isEmpty() || !present(md.resourcePath)
        || !present(md.thumbnailPath))
        return false;
    if (!md.staticImgPath.isEmpty() && md.staticImgPath != md.resourcePath && md.staticImgPath != md.thumbnailPath
        && !present(md.staticImgPath))
        return false;
    if (allowAnySource || TVCMotionNetwork::instance()->isCatalogueItem(md))
        return true;
    MotionData own;
    return findMyResource(own, md.itemId);
}

bool TVCMotionFileManager::checkResources(QList<MotionData> &valid, const QList<MotionData> &old,
                                          const QList<MotionData> &input, QList<MotionData> *removed) const
{
    for (const MotionData &md : input) {
        if (isResourceValid(md, false))
            valid.append(md);
        else if (removed)
            removed->append(md);
    }
    if (valid.size() != old.size())
        return true;
    for (int i = 0; i < valid.size(); ++i) {
        if (valid.at(i).itemId != old.at(i).itemId)
            return true;
    }
    return false;
}

void TVCMotionFileManager::deleteAllMyResources(QObject *sourceUi)
{
    Q_UNUSED(sourceUi)
    emit deleteMyResources();
    const QString folder = QFileInfo(cacheFile()).absolutePath();
    for (const MotionData &md : qAsConst(myFileList)) {
        removeById(propertyRecentList, md.itemId);
        removeById(virtualRecentList, md.itemId);
        // Only thumbnails of ours; the user's own files are never touched.
        if (!md.thumbnailPath.isEmpty() && QFileInfo(md.thumbnailPath).absolutePath() == folder)
            QFile::remove(md.thumbnailPath);
    }
    myFileList.clear();
    saveCacheFile();
}

void TVCMotionFileManager::setCategoryIndex(const QString &key, int index)
{
    (key == QLatin1String("propertyCategoryIndex") ? propertyCategoryIndex : virtualCategoryIndex) = QString::number(index);
}

int TVCMotionFileManager::categoryIndex(const QString &key) const
{
    const QString &value = key == QLatin1String("propertyCategoryIndex") ? propertyCategoryIndex : virtualCategoryIndex;
    return value.isEmpty() ? -1 : value.toInt();
}
