#pragma once
// The process-wide store of the free music library's catalogue and of the library songs picked
// but not yet added, with the audio-file and duration-text rules the music views share.

#include "TVCBgmItemData.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

class TVCBgmDataManager {
public:
    using Songs = QMap<QString, TVCBgmItemData>; // by title
    using Groups = QList<QPair<QString, Songs>>;

    static TVCBgmDataManager *Instance();

    // The catalogue file "TalvoCast/music/music.json" of the user folder; false (logged) when it
    // cannot be read.
    bool LoadMusicJson(QByteArray &out);

    void AddLibraryGroup(const QString &groupId, const Songs &songs);
    void InsertLibraryGroupFront(const QString &groupId, const Songs &songs);
    Songs GetLibraryGroup(const QString &groupId) const;
    QString GetFirstLibraryGroupName() const;
    Groups &GetLibraryGroups() { return groups; }

    // The songs ticked in the library dialog, the last ticked first; one per title and cut.
    void InsertCachePlayList(const TVCBgmItemData &item);
    bool IsInCachePlayList(const TVCBgmItemData &item) const;
    void RemoveCachePlayList(const TVCBgmItemData &item);
    void ClearCachePlayList();
    QVector<TVCBgmItemData> GetCachePlayList() const { return cachePlayList; }
    int GetCachePlayListCount() const { return cachePlayList.size(); }

    // Whether the path ends in mp3, aac, ogg or wav, in any case.
    static bool IsSupportAudioFormat(const QString &path);
    static bool HasSupportAudioFile(const QList<QUrl> &urls);
    // The local paths among urls that name existing files of a supported format, in order.
    static QStringList SupportAudioFiles(const QList<QUrl> &urls);
    // "mm:ss", or "hh:mm:ss" from 3600 s on; empty from 24 hours on.
    static QString FormatDuration(int seconds);

private:
    TVCBgmDataManager() = default;
    int CacheIndex(const TVCBgmItemData &item) const;

    Groups groups;
    QVector<TVCBgmItemData> cachePlayList;
};
