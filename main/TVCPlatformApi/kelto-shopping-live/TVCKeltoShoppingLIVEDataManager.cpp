#include "TVCKeltoShoppingLIVEDataManager.h"

#include "TVCDpiHelper.h"
#include "TVCKeltoShoppingLIVEAPI.h"
#include "TVCKeltoShoppingLIVEProductItemView.h"
#include "TVCKeltoShoppingLIVESearchKeywordItemView.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductItemView.h"
#include "UserDataProtection.h"
#include "frontkit-callbacks.h"
#include "log-setup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const char *kModule = "KeltoShoppingLIVE/DataManager";

const char *kDownloadCacheFile = "download_image_cache.json";
const char *kRecentProductsFile = "recent_products.json";
const char *kSearchKeywordsFile = "search_keywords.json";
const char *kOtherInfosFile = "other_infos.json";
const char *kStalloInfoFile = "stallo_info.json";

QString folder()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/kelto_shopping"));
}

// The file's JSON, or nullopt-like: ok false with no message for a missing file, with the
// parser's text for a broken one.
QJsonDocument readJson(const char *name, bool &readable, QString &error)
{
    readable = false;
    QFile file(TVCKeltoShoppingLIVEDataManager::getFilePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    readable = true;
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError)
        error = parse.errorString();
    return document;
}

// Whole or not at all: a reader never finds half a file, even when the writer dies.
bool writeJson(const char *name, const QJsonDocument &document)
{
    QSaveFile file(TVCKeltoShoppingLIVEDataManager::getFilePath(QString::fromLatin1(name)));
    return file.open(QIODevice::WriteOnly) && file.write(document.toJson(QJsonDocument::Indented)) >= 0 && file.commit();
}

QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 6);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

qint64 numberOf(const QJsonValue &value, qint64 fallback)
{
    switch (value.type()) {
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return fallback;
        return static_cast<qint64>(number);
    }
    case QJsonValue::String: {
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok, 10);
        return ok ? number : 0;
    }
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return fallback;
    }
}

// Receivers alive now, each with the serial it was given: an answer for a receiver that is gone,
// or for an earlier one at the same address, is dropped.
QMutex &receiversMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<const TVCKeltoShoppingLIVEImageProcessFinished *, quint64> &receivers()
{
    static QHash<const TVCKeltoShoppingLIVEImageProcessFinished *, quint64> map;
    return map;
}

bool isReceiverAlive(const TVCKeltoShoppingLIVEImageProcessFinished *receiver, quint64 serial)
{
    QMutexLocker locker(&receiversMutex());
    return receivers().value(receiver, 0) == serial && serial != 0;
}

QImage roundedOver(const QSize &size, int radius, const QImage &content, const QRect &target)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addRoundedRect(QRectF(target), radius, radius);
    painter.setClipPath(path);
    painter.fillRect(target, QColor(30, 30, 31, 255));
    painter.drawImage(target, content);
    return image;
}

} // namespace

TVCKeltoShoppingLIVEImageProcessFinished::TVCKeltoShoppingLIVEImageProcessFinished()
{
    static quint64 next = 0;
    QMutexLocker locker(&receiversMutex());
    serial = ++next;
    receivers().insert(this, serial);
}

TVCKeltoShoppingLIVEImageProcessFinished::~TVCKeltoShoppingLIVEImageProcessFinished()
{
    QMutexLocker locker(&receiversMutex());
    receivers().remove(this);
}

void TVCTVCKeltoShoppingLIVEImageLoadThread::process()
{
    while (running) {
        TVCKeltoShoppingLIVEImageLoadJob job;
        if (!takeJob(job) || !running)
            continue;
        const auto &[receiver, serial, url, path] = job;
        // A receiver gone before its turn costs nothing.
        if (!isReceiverAlive(receiver, serial))
            continue;
        TVCKeltoShoppingLIVEDataManager::ImageSet set;
        const bool ok = manager->processImage(url, path, set);
        manager->deliver(receiver, serial, ok, url, set);
    }
}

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
    loadSearchKeywords();
    loadDownloadCache();
    trimDownloadFolder();
    loadRecentProducts();
    loadStalloInfo();
    loadOtherInfos();
    loadingRenderer.load(QStringLiteral(":/images/keltoshopping/img-kshopping-loading.svg"));
    liveBadgeRenderer.load(QStringLiteral(":/images/keltoshopping/badge-kshoppinglive.svg"));
    // Rows and buttons made once, so that filling a list makes none (widgets need a GUI application).
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        TVCLiveInfoKeltoShoppingLIVEProductItemViewPool::instance().preallocate(30, false);
        TVCKeltoShoppingLIVEProductItemViewPool::instance().preallocate(20, false);
        TVCKeltoShoppingLIVESearchKeywordItemViewPool::instance().preallocate(15, false);
    }
    imageLoadThread = new TVCTVCKeltoShoppingLIVEImageLoadThread(this);
    imageLoadThread->setRunning(true);
    imageLoadThread->start(QThread::InheritPriority);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TVCKeltoShoppingLIVEDataManager::shutdown,
                Qt::DirectConnection);
}

TVCKeltoShoppingLIVEDataManager::~TVCKeltoShoppingLIVEDataManager()
{
    shutdown();
}

void TVCKeltoShoppingLIVEDataManager::shutdown()
{
    delete imageLoadThread;
    imageLoadThread = nullptr;
    clearImageCache();
}

QString TVCKeltoShoppingLIVEDataManager::getFilePath(const QString &fileName)
{
    QDir().mkpath(folder());
    return folder() + QLatin1Char('/') + fileName;
}

QString TVCKeltoShoppingLIVEDataManager::getCacheDirPath()
{
    QDir().mkpath(folder());
    return folder() + QStringLiteral("/Cache");
}

// ---- loading

void TVCKeltoShoppingLIVEDataManager::loadSearchKeywords()
{
    bool readable = false;
    QString error;
    const QJsonDocument document = readJson(kSearchKeywordsFile, readable, error);
    if (!error.isEmpty()) {
        TVC_ERROR(kModule, "kelto shopping live load seach keywords failed. reason: %s", error.toUtf8().constData());
        return;
    }
    for (const QJsonValue &value : document.array()) {
        if (searchKeywords.size() >= kMaxSearchKeywords)
            break;
        searchKeywords.append(value.toString());
    }
}

void TVCKeltoShoppingLIVEDataManager::loadDownloadCache()
{
    bool readable = false;
    QString error;
    const QJsonDocument document = readJson(kDownloadCacheFile, readable, error);
    if (!error.isEmpty()) {
        TVC_ERROR(kModule, "kelto shopping live load download image cache failed. reason: %s",
                  error.toUtf8().constData());
        return;
    }
    QWriteLocker locker(&downloadCacheLock);
    // Files of the first releases held one object of url to path.
    const QJsonObject older = document.object();
    for (auto it = older.begin(); it != older.end(); ++it)
        downloadCache.insert(it.key(), it.value().toString());
    for (const QJsonValue &value : document.array()) {
        const QJsonObject entry = value.toObject();
        downloadCache.insert(textOf(entry.value(QStringLiteral("url"))), textOf(entry.value(QStringLiteral("path"))));
    }
}

void TVCKeltoShoppingLIVEDataManager::trimDownloadFolder()
{
    // Oldest files go first until the folder fits; entries whose file is gone go with them.
    QFileInfoList files = QDir(getCacheDirPath()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    qint64 total = 0;
    for (const QFileInfo &file : files)
        total += file.size();
    for (const QFileInfo &file : files) {
        if (total <= kMaxCacheBytes)
            break;
        if (QFile::remove(file.absoluteFilePath()))
            total -= file.size();
    }
    QWriteLocker locker(&downloadCacheLock);
    bool changed = false;
    for (auto it = downloadCache.begin(); it != downloadCache.end();) {
        if (it.value().isEmpty() || !QFileInfo::exists(it.value())) {
            it = downloadCache.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed)
        saveDownloadCache();
}

void TVCKeltoShoppingLIVEDataManager::loadRecentProducts()
{
    bool readable = false;
    QString error;
    const QJsonDocument document = readJson(kRecentProductsFile, readable, error);
    if (!error.isEmpty()) {
        TVC_ERROR(kModule, "kelto shopping live load recent products failed. reason: %s", error.toUtf8().constData());
        return;
    }
    for (const QJsonValue &value : document.array()) {
        if (recentProductNos.size() >= kMaxRecentProducts)
            break;
        recentProductNos.append(numberOf(value, 0));
    }
}

void TVCKeltoShoppingLIVEDataManager::loadStalloInfo()
{
    bool readable = false;
    QString error;
    const QJsonDocument document = readJson(kStalloInfoFile, readable, error);
    if (!error.isEmpty()) {
        TVC_ERROR(kModule, "kelto shopping live load stallo info failed. reason: %s", error.toUtf8().constData());
        return;
    }
    const QJsonObject object = document.object();
    storeId = textOf(object.value(QStringLiteral("storeId")));
    storeName = textOf(object.value(QStringLiteral("storeName")));
    // A plain token of an older file reads as it is and is protected at the next save; one that
    // cannot be opened (another user's key) is dropped.
    const QString token = textOf(object.value(QStringLiteral("accessToken")));
    accessToken = token.isEmpty() ? QString() : tvc::platform::unprotectTextForUser(token).value_or(QString());
}

void TVCKeltoShoppingLIVEDataManager::loadOtherInfos()
{
    bool readable = false;
    QString error;
    const QJsonDocument document = readJson(kOtherInfosFile, readable, error);
    if (!error.isEmpty()) {
        TVC_ERROR(kModule, "kelto shopping live load other info failed. reason: %s", error.toUtf8().constData());
        return;
    }
    const QJsonObject object = document.object();
    latestUseTab = static_cast<int>(numberOf(object.value(QStringLiteral("latestUseTab")), -1));
    latestStoreId = textOf(object.value(QStringLiteral("latestStoreId")));
}

// ---- saving

void TVCKeltoShoppingLIVEDataManager::saveDownloadCache()
{
    QJsonArray array;
    for (auto it = downloadCache.cbegin(); it != downloadCache.cend(); ++it)
        array.append(QJsonObject{{QStringLiteral("url"), it.key()}, {QStringLiteral("path"), it.value()}});
    if (!writeJson(kDownloadCacheFile, QJsonDocument(array)))
        TVC_ERROR(kModule, "%s", "kelto shopping live save download image cache failed.");
}

void TVCKeltoShoppingLIVEDataManager::saveRecentProducts()
{
    QJsonArray array;
    for (qint64 number : qAsConst(recentProductNos))
        array.append(static_cast<double>(number));
    if (!writeJson(kRecentProductsFile, QJsonDocument(array)))
        TVC_ERROR(kModule, "%s", "kelto shopping live save recent products failed.");
}

void TVCKeltoShoppingLIVEDataManager::saveSearchKeywords()
{
    if (!writeJson(kSearchKeywordsFile, QJsonDocument(QJsonArray::fromStringList(searchKeywords))))
        TVC_ERROR(kModule, "%s", "kelto shopping live save seach keywords failed.");
}

void TVCKeltoShoppingLIVEDataManager::saveOtherInfos()
{
    const QJsonObject object{{QStringLiteral("latestUseTab"), latestUseTab},
                             {QStringLiteral("latestStoreId"), latestStoreId}};
    if (!writeJson(kOtherInfosFile, QJsonDocument(object)))
        TVC_ERROR(kModule, "%s", "kelto shopping live save other infos failed.");
}

void TVCKeltoShoppingLIVEDataManager::saveStalloInfo()
{
    QJsonObject object{{QStringLiteral("storeId"), storeId}, {QStringLiteral("storeName"), storeName}};
    if (!accessToken.isEmpty()) {
        // Never in the clear: without a Secret Service the token lasts this run only.
        const std::optional<QString> token = tvc::platform::protectForUser(accessToken);
        if (token)
            object.insert(QStringLiteral("accessToken"), *token);
        else
            TVC_WARN(kModule, "%s", "kelto shopping live store token not saved: no Secret Service to protect it");
    } else {
        object.insert(QStringLiteral("accessToken"), QString());
    }
    if (!writeJson(kStalloInfoFile, QJsonDocument(object)))
        TVC_ERROR(kModule, "%s", "kelto shopping live save stallo info failed.");
}

// ---- downloads

bool TVCKeltoShoppingLIVEDataManager::getCachedImagePath(QString &path, const QString &url) const
{
    QReadLocker locker(&downloadCacheLock);
    const QString found = downloadCache.value(url);
    if (found.isEmpty() || !QFileInfo::exists(found))
        return false;
    path = found;
    return true;
}

void TVCKeltoShoppingLIVEDataManager::addDownloadImageCache(const QString &url, const QString &path)
{
    QWriteLocker locker(&downloadCacheLock);
    downloadCache.insert(url, path);
    saveDownloadCache();
}

namespace {

// A saved download is kept only when it is an image of a sane size.
bool acceptDownload(const QString &path)
{
    const QFileInfo info(path);
    bool ok = info.exists() && info.size() <= TVCKeltoShoppingLIVEDataManager::kMaxImageBytes;
    if (ok) {
        QImageReader reader(path);
        ok = reader.canRead();
    }
    if (!ok && !path.isEmpty()) {
        TVC_WARN(kModule, "kelto shopping live image refused: %lld bytes or not an image",
                 static_cast<long long>(info.size()));
        QFile::remove(path);
    }
    return ok;
}

} // namespace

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
            ok = ok && acceptDownload(saved);
            if (ok)
                addDownloadImageCache(url, saved);
            if (callback)
                callback(ok, ok ? saved : QString());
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
                if (!files.at(i).first || !acceptDownload(files.at(i).second))
                    continue;
                addDownloadImageCache(missing.at(i), files.at(i).second);
                found.insert(missing.at(i), files.at(i).second);
            }
            if (callback)
                callback(found);
        },
        receiver, check, timeoutMs);
}

// ---- image variants

void TVCKeltoShoppingLIVEDataManager::answer(TVCKeltoShoppingLIVEImageProcessFinished *receiver, QThread *thread,
                                             bool ok, const QString &url, const ImageSet &set)
{
    // Pixmaps are made here, on the main thread.
    const auto pixmap = [ok](const QImage &image) { return ok ? QPixmap::fromImage(image) : QPixmap(); };
    receiver->processFinished(ok, thread, url, pixmap(set.normal), pixmap(set.hovered), pixmap(set.living),
                              pixmap(set.livingHovered));
}

void TVCKeltoShoppingLIVEDataManager::loadImage(TVCKeltoShoppingLIVEImageProcessFinished *receiver, const QString &url,
                                                const QString &path, const QSize &size, double dpi)
{
    if (!receiver)
        return;
    const int scaledRadius = TVCDpiHelper::calculate(dpi, 3);
    if (url.isEmpty() || path.isEmpty() || size.isEmpty() || scaledRadius <= 0 || !imageLoadThread) {
        answer(receiver, thread(), false, url, ImageSet());
        return;
    }
    {
        QWriteLocker locker(&scaleParamLock);
        const QSize scaledBadge = TVCDpiHelper::calculate(dpi, QSize(49, 17));
        if (scaledBadge != badgeSize || badgeImage.isNull()) {
            badgeImage = QImage(scaledBadge, QImage::Format_ARGB32_Premultiplied);
            badgeImage.fill(Qt::transparent);
            QPainter painter(&badgeImage);
            liveBadgeRenderer.render(&painter);
        }
        imageSize = size;
        margins = TVCDpiHelper::calculate(dpi, QMargins(2, 2, 2, 2));
        radius = scaledRadius;
        badgeSize = scaledBadge;
    }
    {
        QReadLocker locker(&imageCacheLock);
        const auto it = imageCache.constFind(url);
        if (it != imageCache.cend()) {
            const ImageSet &set = it.value();
            const bool ready = !set.normal.isNull() && !set.hovered.isNull() && !set.living.isNull()
                               && !set.livingHovered.isNull() && set.normal.size() == size
                               && set.hovered.size() == size && set.living.size() == size
                               && set.livingHovered.size() == size;
            if (ready) {
                const ImageSet copy = set;
                locker.unlock();
                answer(receiver, thread(), true, url, copy);
                return;
            }
        }
    }
    imageLoadThread->postJob(std::make_tuple(receiver, receiver->receiverSerial(), url, path));
}

void TVCKeltoShoppingLIVEDataManager::deliver(TVCKeltoShoppingLIVEImageProcessFinished *receiver, quint64 serial,
                                              bool ok, const QString &url, const ImageSet &set)
{
    // The receiver is touched on its own thread only, and only while it (this one) exists.
    QMetaObject::invokeMethod(
        this,
        [this, receiver, serial, ok, url, set]() {
            if (isReceiverAlive(receiver, serial))
                answer(receiver, thread(), ok, url, set);
        },
        Qt::QueuedConnection);
}

bool TVCKeltoShoppingLIVEDataManager::makeVariants(ImageSet &set) const
{
    QReadLocker locker(&scaleParamLock);
    const QSize size = imageSize;
    if (size.width() < 2 || size.height() < 2 || radius <= 0 || set.source.isNull() || set.source.size().isEmpty())
        return false;
    const QImage &source = set.source;
    QImage fitted;
    if (double(source.width()) / source.height() >= double(size.width()) / size.height()) {
        const QImage scaled = source.scaledToHeight(size.height(), Qt::FastTransformation);
        fitted = scaled.copy((scaled.width() - size.width()) / 2, 0, size.width(), size.height());
    } else {
        const QImage scaled = source.scaledToWidth(size.width(), Qt::FastTransformation);
        fitted = scaled.copy(0, (scaled.height() - size.height()) / 2, size.width(), size.height());
    }
    const QRect whole(QPoint(0, 0), size);
    set.normal = roundedOver(size, radius, fitted, whole);
    set.living = set.normal;
    {
        QPainter painter(&set.living);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(whole), radius, radius);
        painter.setClipPath(path);
        painter.drawImage(QRect(QPoint(0, 0), badgeSize), badgeImage);
    }
    const QRect inner = whole.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    const auto hover = [&](const QImage &from) {
        const QImage piece = from.copy(inner);
        QImage framed(size, QImage::Format_ARGB32_Premultiplied);
        framed.fill(Qt::transparent);
        QPainter painter(&framed);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::yellow);
        painter.drawRoundedRect(QRectF(whole), radius, radius);
        painter.drawImage(inner, roundedOver(piece.size(), radius, piece, QRect(QPoint(0, 0), piece.size())));
        return framed;
    };
    set.hovered = hover(set.normal);
    set.livingHovered = hover(set.living);
    return true;
}

bool TVCKeltoShoppingLIVEDataManager::processImage(const QString &url, const QString &path, ImageSet &result)
{
    QSize size;
    {
        QReadLocker locker(&scaleParamLock);
        if (imageSize.width() < 2 || imageSize.height() < 2 || radius <= 0)
            return false;
        size = imageSize;
    }
    ImageSet set;
    bool loaded = false;
    {
        QReadLocker locker(&imageCacheLock);
        const auto it = imageCache.constFind(url);
        if (it != imageCache.cend()) {
            set = it.value();
            if (!set.normal.isNull() && set.normal.size() == size && set.hovered.size() == size
                && set.living.size() == size && set.livingHovered.size() == size) {
                result = set;
                return true;
            }
        }
    }
    if (set.source.isNull()) {
        if (!set.source.load(path) || set.source.isNull() || set.source.size().isEmpty())
            return false;
        loaded = true;
    }
    if (!makeVariants(set))
        return false;
    QWriteLocker locker(&imageCacheLock);
    ImageSet &stored = imageCache[url];
    if (loaded)
        stored.source = set.source;
    stored.normal = set.normal;
    stored.hovered = set.hovered;
    stored.living = set.living;
    stored.livingHovered = set.livingHovered;
    result = stored;
    return true;
}

void TVCKeltoShoppingLIVEDataManager::setImage(const QString &url, const QPixmap &pixmap)
{
    ImageSet set;
    set.source = pixmap.toImage();
    {
        QWriteLocker locker(&imageCacheLock);
        imageCache.insert(url, set);
    }
    if (pixmap.isNull() || pixmap.size().isEmpty() || !makeVariants(set))
        return;
    QWriteLocker locker(&imageCacheLock);
    imageCache.insert(url, set);
}

bool TVCKeltoShoppingLIVEDataManager::hasImage(const QString &url) const
{
    QReadLocker locker(&imageCacheLock);
    return !imageCache.value(url).source.isNull();
}

void TVCKeltoShoppingLIVEDataManager::removeImage(const QString &url)
{
    QWriteLocker locker(&imageCacheLock);
    imageCache.remove(url);
}

void TVCKeltoShoppingLIVEDataManager::clearImageCache()
{
    QWriteLocker locker(&imageCacheLock);
    imageCache.clear();
}

// ---- recent products and keywords

bool TVCKeltoShoppingLIVEDataManager::addRecentProduct(qint64 productNo)
{
    if (!recentProductNos.isEmpty() && recentProductNos.first() == productNo)
        return false;
    recentProductNos.removeOne(productNo);
    recentProductNos.prepend(productNo);
    while (recentProductNos.size() > kMaxRecentProducts)
        recentProductNos.removeLast();
    saveRecentProducts();
    return true;
}

void TVCKeltoShoppingLIVEDataManager::addRecentProducts(const QList<qint64> &productNos)
{
    for (qint64 number : productNos)
        addRecentProduct(number);
}

void TVCKeltoShoppingLIVEDataManager::removeRecentProduct(qint64 productNo)
{
    if (recentProductNos.removeOne(productNo))
        saveRecentProducts();
}

QList<qint64> TVCKeltoShoppingLIVEDataManager::getRecentProductNos(int page, int pageSize, bool &hasMore) const
{
    hasMore = false;
    if (page < 0 || pageSize <= 0)
        return {};
    const qint64 from = qint64(page) * pageSize;
    const qint64 to = from + pageSize;
    hasMore = to < recentProductNos.size();
    if (from >= recentProductNos.size())
        return {};
    return recentProductNos.mid(static_cast<int>(from), pageSize);
}

void TVCKeltoShoppingLIVEDataManager::clearRecentProducts()
{
    if (recentProductNos.isEmpty())
        return;
    recentProductNos.clear();
    saveRecentProducts();
}

QStringList TVCKeltoShoppingLIVEDataManager::addSearchKeyword(const QString &keyword)
{
    if (keyword.startsWith(QLatin1String("http://")) || keyword.startsWith(QLatin1String("https://")))
        return searchKeywords;
    if (!searchKeywords.isEmpty() && searchKeywords.first() == keyword)
        return searchKeywords;
    searchKeywords.removeOne(keyword);
    searchKeywords.prepend(keyword);
    while (searchKeywords.size() > kMaxSearchKeywords)
        searchKeywords.removeLast();
    saveSearchKeywords();
    return searchKeywords;
}

void TVCKeltoShoppingLIVEDataManager::removeSearchKeyword(const QString &keyword)
{
    if (searchKeywords.removeOne(keyword))
        saveSearchKeywords();
}

void TVCKeltoShoppingLIVEDataManager::clearSearchKeywords()
{
    if (searchKeywords.isEmpty())
        return;
    searchKeywords.clear();
    saveSearchKeywords();
}

// ---- other infos and the store

void TVCKeltoShoppingLIVEDataManager::setLatestUseTab(int tab)
{
    if (tab == latestUseTab)
        return;
    latestUseTab = tab;
    saveOtherInfos();
}

void TVCKeltoShoppingLIVEDataManager::setLatestStoreId(const QString &id)
{
    if (id == latestStoreId)
        return;
    latestStoreId = id;
    saveOtherInfos();
}

void TVCKeltoShoppingLIVEDataManager::clearLatestUseTab(bool save)
{
    latestUseTab = -1;
    if (save)
        saveOtherInfos();
}

void TVCKeltoShoppingLIVEDataManager::clearLatestStoreId(bool save)
{
    latestStoreId.clear();
    if (save)
        saveOtherInfos();
}

bool TVCKeltoShoppingLIVEDataManager::isStalloInfoValid() const
{
    return !storeId.isEmpty() && !storeName.isEmpty() && !accessToken.isEmpty();
}

void TVCKeltoShoppingLIVEDataManager::setStalloInfo(const QString &id, const QString &name)
{
    storeId = id;
    storeName = name;
    saveStalloInfo();
}

void TVCKeltoShoppingLIVEDataManager::setStalloAccessToken(const QString &token)
{
    accessToken = token;
    saveStalloInfo();
}

void TVCKeltoShoppingLIVEDataManager::clearStalloInfo()
{
    storeId.clear();
    storeName.clear();
    accessToken.clear();
    saveStalloInfo();
}

void TVCKeltoShoppingLIVEDataManager::clearAll()
{
    clearRecentProducts();
    clearSearchKeywords();
    clearLatestUseTab(false);
    clearLatestStoreId(false);
    saveOtherInfos();
    clearStalloInfo();
    clearImageCache();
    TVC_INFO(kModule, "%s", "Kelto Shopping LIVE data manager cleared");
}

// ---- formats and ids

namespace {

QString numberText(double value)
{
    const bool whole = static_cast<qint64>(value) * 100 == static_cast<qint64>(value * 100);
    return whole ? QString::number(static_cast<qint64>(value)) : QString::number(value, 'f', 2);
}

} // namespace

QString TVCKeltoShoppingLIVEDataManager::formatPrice(double value)
{
    QString text = numberText(value);
    int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = text.size();
    const int first = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (int at = point - 3; at > first; at -= 3)
        text.insert(at, QLatin1Char(','));
    return text;
}

QString TVCKeltoShoppingLIVEDataManager::formatDiscountRate(double value)
{
    return numberText(value) + QLatin1Char('%');
}

qint64 TVCKeltoShoppingLIVEDataManager::toHundredths(double value)
{
    return static_cast<qint64>(value * 100);
}

qint64 TVCKeltoShoppingLIVEDataManager::nextItemId()
{
    static qint64 next = 0;
    const qint64 id = next;
    next = next >= std::numeric_limits<qint64>::max() - 1 ? 0 : next + 1;
    return id;
}
