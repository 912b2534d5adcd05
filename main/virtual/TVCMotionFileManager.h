#pragma once
// The user-side motion records: the two recent lists (source properties, virtual-background
// dialog) and the user's own files, kept in "TalvoCast/virtual/cache.json"; adding own files
// (checked, probed and thumbnailed on a worker thread), deleting them, whether a record is
// usable, and the add and delete worker threads, started on first use (the tiles' thumbnails
// have their own cache, TVCMotionThumbnailCache).

#include "MotionData.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <functional>

struct obs_source;
typedef struct obs_source obs_source_t;
class TVCAddMyResourcesThread;
class TVCDeleteResourcesThread;

class TVCMotionFileManager : public QObject {
    Q_OBJECT

public:
    static TVCMotionFileManager *instance();

    // "propertyRecentList" gives the properties' recent list, anything else the dialog's.
    QList<MotionData> &recentList(const QString &key);
    QList<MotionData> &myList() { return myFileList; }

    // A copy of md at the front of the named list (its id removed first), deletable, with the
    // list's dataType; a recent list keeps at most 30. Does not save. Always true.
    bool addToList(const MotionData &md, const QString &key);
    // Removes a record at the user's request; an own file also leaves the recent lists and its
    // thumbnail (ours only) is deleted. False for an unknown key.
    bool deleteResource(QObject *sourceUi, const QString &itemId, const QString &key, bool isVbUsed, bool isSourceUsed);
    // Empties the own-file list (its ids leave the recent lists too) and saves; the thumbnails are
    // deleted on the delete thread.
    void deleteAllMyResources(QObject *sourceUi);
    void saveCacheFile();
    // Reads cache.json again into the three lists; false when it cannot be read.
    bool loadCacheFile();

    bool findMyResource(MotionData &md, const QString &itemId) const;
    static bool takeFromList(MotionData &md, QList<MotionData> &list, const QString &itemId);
    static bool removeFromListById(QList<MotionData> &list, const QString &itemId);
    bool isResourceValid(const MotionData &md, bool allowAnySource) const;
    // valid gets the usable records of input, removed (when given) the others; true when valid
    // differs from old in length or in an id at any position.
    bool checkResources(QList<MotionData> &valid, const QList<MotionData> &old, const QList<MotionData> &input,
                        QList<MotionData> *removed = nullptr) const;
    // The same, but a record whose source thumbnail is cached is kept too; others are dropped.
    bool checkResourcesWithThumbnail(QList<MotionData> &valid, const QList<MotionData> &old,
                                     const QList<MotionData> &input) const;
    // Appends to out each record of input that existing lacks (removing matches from existing);
    // true when anything was appended.
    static bool collectNew(QList<MotionData> &out, const QList<MotionData> &input, QList<MotionData> &existing);
    // Tells the listeners about records a validity check dropped, then resets the templates.
    void notifyCheckedRemoved(const QList<MotionData> &removed);
    // Clears the item of every background template source that shows one of the ids.
    static void resetBackgroundTemplateSources(const QStringList &itemIds);

    QString lastFolder() const { return m_lastFolder; }
    // Queues the files on the add thread; results arrive by addResourceFinished and
    // addResourcesFinished.
    void addMyResources(QObject *sourceUi, const QStringList &paths);

    // "propertyCategoryIndex" or "virtualCategoryIndex"; empty until set.
    QString categoryIndex(const QString &key) const;
    void setCategoryIndex(int index, const QString &key);

    // The raw items of the local catalogue's groups "TALVO" and "FREE".
    static QVariantList talvoGroupResources();
    static QVariantList freeGroupResources();
    static QVariantList groupResources(const QString &groupId);
    // "TalvoCast/virtual/<itemId>/<last URL segment>" under the user folder.
    static QString downloadPath(const MotionData &md, const QString &url);
    // Fetches a catalogue item again (dataType 3 or 4) through the catalogue downloader.
    void downloadCatalogueResource(const MotionData &md, const std::function<void(const MotionData &)> &onOk,
                                   const std::function<void(const MotionData &)> &onFail);
    // Sign-out: deletes cache.json and the own thumbnails, empties the lists.
    void deleteAllCacheFiles();

    static QString motionFolder();
    static QString cacheFile();
    // The thumbnail path of an own file of that id.
    static QString thumbnailPathOf(const QString &itemId);
    // True when path names a file directly in the motion folder named "<id>_thunmb.png".
    static bool isOwnThumbnailPath(const QString &path, const QString &itemId);

    // The virtual background side answers whether an id is in use and hears of ids that are
    // gone; its manager sets these at start-up. Without them nothing is in use.
    using ResourceUsedQuery = std::function<void(const QString &itemId, bool &usedByCamera, bool &usedByTemplate)>;
    void setResourceUsedQuery(const ResourceUsedQuery &query) { m_usedQuery = query; }

    // Stops the worker threads (the application's about-to-quit, or the end of the process);
    // they are not started again.
    void stopThreads();
    // The add thread, started with the delete thread on first use; null once stopped.
    TVCAddMyResourcesThread *addThread();
    // Fills the tile pool for the catalogue and the own files, a few tiles per pass of the event
    // loop (once; the start-up calls it after the main view's first show).
    void reserveTilesWhenIdle();

signals:
    void addResourceFinished(QObject *sourceUi, MotionData md, bool isLast);
    void addResourcesFinished(QObject *sourceUi, int error);
    void deleteResourceFinished(QObject *sourceUi, QString itemId, bool isVbUsed, bool isSourceUsed);
    void checkedRemoved(MotionData md, bool isVbUsed, bool isSourceUsed);
    // Before the own-file list is emptied: the pickers take the ids out of their lists.
    void deleteMyResources();
    // Ids that can no longer be used (id, when not empty, and ids); the virtual background side
    // resets what shows them.
    void resourcesInvalid(QString itemId, QStringList itemIds);

private:
    TVCMotionFileManager();
    ~TVCMotionFileManager() override;
    void onAboutToQuit();
    void startThreads();
    void reserveTileSlice();

    QList<MotionData> virtualRecentList;
    QList<MotionData> propertyRecentList;
    QList<MotionData> myFileList;
    QString virtualCategoryIndex;
    QString propertyCategoryIndex;
    TVCAddMyResourcesThread *m_addThread = nullptr;
    TVCDeleteResourcesThread *m_deleteThread = nullptr;
    bool m_threadsStopped = false;
    bool m_tilesReserved = false;
    int m_tilesLeft = 0;
    QString m_lastFolder;
    ResourceUsedQuery m_usedQuery;
};

// Calls fn for every background template source whose "item_id" passes match (none without
// libobs).
void tvc_motion_for_template_sources(const std::function<bool(const QString &)> &match,
                                     const std::function<void(obs_source_t *)> &fn);
