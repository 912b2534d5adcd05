#pragma once
// The user-side motion lists: the two recent lists (source properties, virtual-background
// dialog) and the user's own files, kept in "TalvoCast/virtual/cache.json"; it tells whether a
// record can be used. Adding own files (probing and thumbnailing them) comes with the virtual
// background dialog; the lists here are read, changed and saved.

#include "MotionData.h"

#include <QObject>
#include <QStringList>

class TVCMotionFileManager : public QObject {
    Q_OBJECT

public:
    static TVCMotionFileManager *instance();

    // "propertyRecentList" gives the properties' recent list, anything else the dialog's.
    QList<MotionData> &recentList(const QString &key);
    QList<MotionData> &myList() { return myFileList; }

    // A copy of md at the front of the named list (its id removed first), deletable, with the
    // list's dataType; a recent list keeps at most 30. Does not save.
    bool addToList(const MotionData &md, const QString &key);
    void saveCacheFile();
    // Reads cache.json again (tests and a user folder that changed).
    void loadCacheFile();

    bool findMyResource(MotionData &md, const QString &itemId) const;
    bool isResourceValid(const MotionData &md, bool allowAnySource) const;
    // valid gets the usable records of input, removed (when given) the others; true when valid
    // differs from old in length or in an id at any position.
    bool checkResources(QList<MotionData> &valid, const QList<MotionData> &old, const QList<MotionData> &input,
                        QList<MotionData> *removed = nullptr) const;
    // Empties the own-file list (its ids leave the recent lists too) and saves; own thumbnails in
    // the motion folder are deleted.
    void deleteAllMyResources(QObject *sourceUi);

    void setCategoryIndex(const QString &key, int index);
    int categoryIndex(const QString &key) const;

    static QString cacheFile();

signals:
    // Before the own-file list is emptied: the pickers take the ids out of their lists.
    void deleteMyResources();
    void checkedRemoved(const MotionData &md, bool isVbUsed, bool isSourceUsed);

private:
    TVCMotionFileManager();

    QList<MotionData> virtualRecentList;
    QList<MotionData> propertyRecentList;
    QList<MotionData> myFileList;
    QString virtualCategoryIndex;
    QString propertyCategoryIndex;
};
