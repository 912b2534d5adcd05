#include "TVCMotionNetwork.h"

#include "frontkit.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The first array under `key`, depth first, object keys in sorted order.
QJsonArray findArray(const QJsonValue &value, const QString &key)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QStringList keys = object.keys();
        keys.sort();
        for (const QString &k : keys) {
            const QJsonValue child = object.value(k);
            if (k == key && child.isArray())
                return child.toArray();
            const QJsonArray found = findArray(child, key);
            if (!found.isEmpty())
                return found;
        }
    } else if (value.isArray()) {
        for (const QJsonValue &child : value.toArray()) {
            const QJsonArray found = findArray(child, key);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

// The first file in the folder whose name begins with the prefix.
QString fileStartingWith(const QDir &folder, const QString &prefix)
{
    const QFileInfoList files = folder.entryInfoList({prefix + QLatin1Char('*')}, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : files.first().absoluteFilePath();
}

void setFile(QString &path, int &state, const QString &found)
{
    path = found;
    state = found.isEmpty() ? MotionResourceState::NotTried : MotionResourceState::Ready;
}

} // namespace

TVCMotionNetwork *TVCMotionNetwork::instance()
{
    static TVCMotionNetwork network;
    return &network;
}

TVCMotionNetwork::TVCMotionNetwork()
{
    reloadCatalogue();
}

void TVCMotionNetwork::downloadList(const QString &categoryFile)
{
    Q_UNUSED(categoryFile)
    tvc_info(false, "main/motion", __FILE__, __LINE__, 0, "motion catalogue download not started: no resource service");
}

QString TVCMotionNetwork::catalogueFile()
{
    const QString user = tvc_get_user_path(QStringLiteral("TalvoCast/virtual/virtual_bg.json"));
    if (QFileInfo::exists(user))
        return user;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/talvo-studio/virtual_bg/virtual_bg.json");
}

QString TVCMotionNetwork::downloadFolder(const QString &itemId)
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/virtual/") + itemId);
}

void TVCMotionNetwork::reloadCatalogue()
{
    m_catalogue.clear();
    QFile file(catalogueFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return;
    QMap<QString, QJsonArray> groups;
    for (const QJsonValue &group : findArray(document.object(), QStringLiteral("group"))) {
        const QString groupId = group.toObject().value(QStringLiteral("groupId")).toString();
        if (groupId == QLatin1String("TALVO") || groupId == QLatin1String("FREE"))
            groups.insert(groupId, findArray(group, QStringLiteral("items"))); // the last one wins
    }
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        QList<MotionData> items;
        for (const QJsonValue &value : it.value()) {
            const QJsonObject item = value.toObject();
            MotionData md;
            md.dataType = it.key() == QLatin1String("TALVO") ? MotionDataType::Talvo : MotionDataType::Free;
            md.type = motionTypeFromString(item.value(QStringLiteral("type")).toString());
            md.version = item.value(QStringLiteral("version")).toInt();
            md.itemId = item.value(QStringLiteral("itemId")).toString();
            md.title = item.value(QStringLiteral("title")).toString();
            md.resourceUrl = item.value(QStringLiteral("resourceUrl")).toString();
            md.thumbnailUrl = item.value(QStringLiteral("thumbnailUrl")).toString();
            if (md.itemId.isEmpty() || md.itemId.contains(QLatin1Char('/')) || md.itemId.startsWith(QLatin1Char('.')))
                continue; // the id names a folder of ours
            const QDir folder(downloadFolder(md.itemId));
            if (md.type == MotionType::Static) {
                const QString still = fileStartingWith(folder, QStringLiteral("background_static"));
                setFile(md.resourcePath, md.resourceState, still);
                setFile(md.staticImgPath, md.staticImgState, still);
            } else {
                setFile(md.resourcePath, md.resourceState, fileStartingWith(folder, QStringLiteral("background_motion")));
                setFile(md.staticImgPath, md.staticImgState, fileStartingWith(folder, QStringLiteral("background_static")));
                setFile(md.foregroundPath, md.foregroundState, fileStartingWith(folder, QStringLiteral("foreground_motion")));
                setFile(md.foregroundStaticImgPath, md.foregroundStaticImgState,
                        fileStartingWith(folder, QStringLiteral("foreground_static")));
            }
            setFile(md.thumbnailPath, md.thumbnailState, fileStartingWith(folder, QStringLiteral("thumbnail")));
            items.append(md);
        }
        m_catalogue.insert(it.key(), items);
    }
}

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

bool TVCMotionNetwork::isCatalogueItem(const MotionData &md) const
{
    if (md.dataType == MotionDataType::Talvo || md.dataType == MotionDataType::Free)
        return true;
    if (md.dataType == MotionDataType::My)
        return false;
    MotionData found;
    return findResource(found, md.itemId);
}
