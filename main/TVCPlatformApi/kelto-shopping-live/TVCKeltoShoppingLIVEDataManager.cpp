#include "TVCKeltoShoppingLIVEDataManager.h"

#include "TVCKeltoShoppingLIVEAPI.h"
#include "frontkit-callbacks.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const char *kModule = "KeltoShoppingLIVE/DataManager";

QString folder()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/kelto_shopping"));
}

QString cacheFile()
{
    return folder() + QStringLiteral("/download_image_cache.json");
}

} // namespace

TVCKeltoShoppingLIVEDataManager *TVCKeltoShoppingLIVEDataManager::instance()
{
    // Made on the main thread at first use and kept until the process ends.
    static TVCKeltoShoppingLIVEDataManager *manager = new TVCKeltoShoppingLIVEDataManager;
    return manager;
}

TVCKeltoShoppingLIVEDataManager::TVCKeltoShoppingLIVEDataManager()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
    loadDownloadCache();
}

void TVCKeltoShoppingLIVEDataManager::loadDownloadCache()
{
    QFile file(cacheFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    QWriteLocker locker(&m_downloadLock);
    for (auto it = object.begin(); it != object.end(); ++it)
        m_downloads.insert(it.key(), it.value().toString());
}

void TVCKeltoShoppingLIVEDataManager::saveDownloadCache() const
{
    QJsonObject object;
    for (auto it = m_downloads.cbegin(); it != m_downloads.cend(); ++it)
        object.insert(it.key(), it.value());
    QDir().mkpath(folder());
    QSaveFile file(cacheFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) < 0
        || !file.commit())
        TVC_WARN(kModule, "%s", "Kelto Shopping LIVE download cache not saved");
}

bool TVCKeltoShoppingLIVEDataManager::getCachedImagePath(QString &path, const QString &url) const
{
    QReadLocker locker(&m_downloadLock);
    const QString found = m_downloads.value(url);
    if (found.isEmpty() || !QFileInfo::exists(found))
        return false;
    path = found;
    return true;
}

void TVCKeltoShoppingLIVEDataManager::addDownloadImageCache(const QString &url, const QString &path)
{
    QWriteLocker locker(&m_downloadLock);
    m_downloads.insert(url, path);
    saveDownloadCache();
}

QString TVCKeltoShoppingLIVEDataManager::getCacheDirPath()
{
    QDir().mkpath(folder());
    return folder() + QStringLiteral("/Cache");
}

void TVCKeltoShoppingLIVEDataManager::downloadImage(const QString &url,
                                                    const std::function<void(bool, const QString &)> &callback,
                                                    QObject *receiver, const ReceiverCheck &check, int timeoutMs)
{
    QString path;
    if (getCachedImagePath(path, url)) {
        if (callback)
            callback(true, path);
        return;
    }
    TVCKeltoShoppingLIVEAPI::downloadImage(
        url,
        [this, url, callback](bool ok, const QString &saved) {
            if (ok)
                addDownloadImageCache(url, saved);
            if (callback)
                callback(ok, saved);
        },
        receiver, check, timeoutMs);
}

void TVCKeltoShoppingLIVEDataManager::downloadImages(const QStringList &urls,
                                                     const std::function<void(const QMap<QString, QString> &)> &callback,
                                                     QObject *receiver, const ReceiverCheck &check, int timeoutMs)
{
    QMap<QString, QString> found;
    QStringList missing;
    for (const QString &url : urls) {
        QString path;
        if (getCachedImagePath(path, url))
            found.insert(url, path);
        else
            missing.append(url);
    }
    if (missing.isEmpty()) {
        if (callback)
            callback(found);
        return;
    }
    TVCKeltoShoppingLIVEAPI::downloadImages(
        missing,
        [this, missing, found, callback](const QList<QPair<bool, QString>> &files) mutable {
            for (int i = 0; i < files.size() && i < missing.size(); ++i) {
                if (!files.at(i).first)
                    continue;
                addDownloadImageCache(missing.at(i), files.at(i).second);
                found.insert(missing.at(i), files.at(i).second);
            }
            if (callback)
                callback(found);
        },
        receiver, check, timeoutMs);
}

void TVCKeltoShoppingLIVEDataManager::clearAll()
{
    // least form until the product lists land: nothing else is kept per account.
    TVC_INFO(kModule, "%s", "Kelto Shopping LIVE data manager cleared");
}
