#pragma once
// The shopping-live caches in the user folder's "TalvoCast/kelto_shopping/": downloaded images
// (kept across runs), the four ready-to-paint variants of each product image (made on a load
// thread of its own), the seller's recent products, keywords, last tab and store, the seller's
// own store, and the price formats of the product rows.

#include "TVCResourcesProcessThread.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QMargins>
#include <QObject>
#include <QPixmap>
#include <QReadWriteLock>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>

#include <functional>
#include <tuple>

// Receives the variants of an image. Answers always arrive on the manager's (main) thread and
// only while the receiver exists: a receiver destroyed with jobs queued is never called.
class TVCKeltoShoppingLIVEImageProcessFinished {
public:
    TVCKeltoShoppingLIVEImageProcessFinished();
    virtual ~TVCKeltoShoppingLIVEImageProcessFinished();
    TVCKeltoShoppingLIVEImageProcessFinished(const TVCKeltoShoppingLIVEImageProcessFinished &) = delete;
    TVCKeltoShoppingLIVEImageProcessFinished &operator=(const TVCKeltoShoppingLIVEImageProcessFinished &) = delete;

    virtual void processFinished(bool ok, QThread *thread, const QString &url, const QPixmap &normal,
                                 const QPixmap &hovered, const QPixmap &living, const QPixmap &livingHovered) = 0;

    // Tells this receiver apart from a later one made at the same address.
    quint64 receiverSerial() const { return serial; }

private:
    quint64 serial = 0;
};

class TVCKeltoShoppingLIVEDataManager;

class TVCTVCKeltoShoppingLIVEImageLoadProcessor : public QObject {
    Q_OBJECT
};

// receiver, its serial, url, image path
using TVCKeltoShoppingLIVEImageLoadJob =
    std::tuple<TVCKeltoShoppingLIVEImageProcessFinished *, quint64, QString, QString>;

class TVCTVCKeltoShoppingLIVEImageLoadThread
    : public TVCResourcesProcessThread<TVCTVCKeltoShoppingLIVEImageLoadProcessor, TVCKeltoShoppingLIVEImageLoadJob> {
public:
    explicit TVCTVCKeltoShoppingLIVEImageLoadThread(TVCKeltoShoppingLIVEDataManager *manager_) : manager(manager_) {}
    ~TVCTVCKeltoShoppingLIVEImageLoadThread() override { stop(); }

protected:
    void process() override;

private:
    TVCKeltoShoppingLIVEDataManager *manager;
};

class TVCKeltoShoppingLIVEDataManager : public QObject {
    Q_OBJECT
    friend class TVCTVCKeltoShoppingLIVEImageLoadThread;
    friend class tst_shopping_data_manager;

public:
    using ReceiverCheck = std::function<bool(const QObject *)>;

    // The four variants in the order the views paint them from, with the source they came from.
    struct ImageSet {
        QImage livingHovered;
        QImage living;
        QImage hovered;
        QImage normal;
        QImage source;
    };

    // A download larger than this is refused and its file removed.
    static constexpr qint64 kMaxImageBytes = 10 * 1024 * 1024;
    // The download folder is cut to this at start-up, oldest files first.
    static constexpr qint64 kMaxCacheBytes = 200 * 1024 * 1024;
    static constexpr int kMaxRecentProducts = 30;
    static constexpr int kMaxSearchKeywords = 15;

    static TVCKeltoShoppingLIVEDataManager *instance();
    ~TVCKeltoShoppingLIVEDataManager() override;

    // A cached file answers at once on the caller's thread; else the download answers on the main
    // thread while the receiver lives. A file over 10 MB or not an image counts as failed.
    void downloadImage(const QString &url, const std::function<void(bool ok, const QString &path)> &callback,
                       QObject *receiver, const ReceiverCheck &check, int timeoutMs);
    // URL to file of every image found or downloaded; failed ones are absent.
    void downloadImages(const QStringList &urls, const std::function<void(const QMap<QString, QString> &)> &callback,
                        QObject *receiver, const ReceiverCheck &check, int timeoutMs);
    bool getCachedImagePath(QString &path, const QString &url) const;
    void addDownloadImageCache(const QString &url, const QString &path);
    // The download folder "Cache"; its parent is made when missing.
    static QString getCacheDirPath();
    static QString getFilePath(const QString &fileName);

    // The four variants of an image at a size: at once when they exist, else from the load
    // thread. After shutdown it answers false at once.
    void loadImage(TVCKeltoShoppingLIVEImageProcessFinished *receiver, const QString &url, const QString &path,
                   const QSize &size, double dpi);
    QSvgRenderer *getLoadingRenderer() { return &loadingRenderer; }
    QSvgRenderer *getLiveBadgeRenderer() { return &liveBadgeRenderer; }
    void setImage(const QString &url, const QPixmap &pixmap);
    bool hasImage(const QString &url) const;
    void removeImage(const QString &url);
    void clearImageCache();
    bool isShutdown() const { return imageLoadThread == nullptr; }

    bool addRecentProduct(qint64 productNo);
    void addRecentProducts(const QList<qint64> &productNos);
    void removeRecentProduct(qint64 productNo);
    QList<qint64> getRecentProductNos(int page, int pageSize, bool &hasMore) const;
    QList<qint64> getAllRecentProductNos() const { return recentProductNos; }
    bool hasRecentProducts() const { return !recentProductNos.isEmpty(); }
    void clearRecentProducts();

    QStringList addSearchKeyword(const QString &keyword);
    void removeSearchKeyword(const QString &keyword);
    QStringList getSearchKeywords() const { return searchKeywords; }
    void clearSearchKeywords();

    int getLatestUseTab() const { return latestUseTab; }
    void setLatestUseTab(int tab);
    QString getLatestStoreId() const { return latestStoreId; }
    void setLatestStoreId(const QString &storeId);
    void clearLatestUseTab(bool save);
    void clearLatestStoreId(bool save);

    QString getStalloStoreId() const { return storeId; }
    QString getStalloStoreName() const { return storeName; }
    QString getStalloAccessToken() const { return accessToken; }
    bool isStalloInfoValid() const;
    void setStalloInfo(const QString &storeId, const QString &storeName);
    void setStalloAccessToken(const QString &accessToken);
    void clearStalloInfo();

    // Forgets the account's data; the download cache stays.
    void clearAll();

    static QString formatPrice(double value);
    static QString formatDiscountRate(double value);
    static qint64 toHundredths(double value);
    // One sequence for every pooled item view; main thread only.
    static qint64 nextItemId();

signals:
    void stalloInfoUpdated(bool ok, const QString &storeId, const QString &storeName);

private:
    TVCKeltoShoppingLIVEDataManager();
    void loadSearchKeywords();
    void loadDownloadCache();
    void trimDownloadFolder();
    void loadRecentProducts();
    void loadStalloInfo();
    void loadOtherInfos();
    void saveDownloadCache();
    void saveRecentProducts();
    void saveSearchKeywords();
    void saveOtherInfos();
    void saveStalloInfo();
    void shutdown();

    // Worker side: the variants of one job, on the load thread.
    bool processImage(const QString &url, const QString &path, ImageSet &result);
    bool makeVariants(ImageSet &set) const;
    void deliver(TVCKeltoShoppingLIVEImageProcessFinished *receiver, quint64 serial, bool ok, const QString &url,
                 const ImageSet &set);
    static void answer(TVCKeltoShoppingLIVEImageProcessFinished *receiver, QThread *thread, bool ok, const QString &url,
                       const ImageSet &set);

    QStringList searchKeywords;
    mutable QReadWriteLock downloadCacheLock{QReadWriteLock::Recursive};
    QMap<QString, QString> downloadCache;
    QList<qint64> recentProductNos;
    int latestUseTab = -1;
    QString latestStoreId;
    TVCTVCKeltoShoppingLIVEImageLoadThread *imageLoadThread = nullptr;
    QSvgRenderer loadingRenderer;
    QSvgRenderer liveBadgeRenderer;
    mutable QReadWriteLock imageCacheLock{QReadWriteLock::Recursive};
    QMap<QString, ImageSet> imageCache;
    mutable QReadWriteLock scaleParamLock{QReadWriteLock::Recursive};
    QSize imageSize;
    QSize badgeSize;
    QMargins margins;
    int radius = 0;
    // The badge drawn once per size on the main thread; the worker only copies it.
    QImage badgeImage;
    QString storeId;
    QString storeName;
    QString accessToken;
};
