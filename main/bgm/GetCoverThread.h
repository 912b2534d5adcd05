#pragma once
// Worker of the music dock that takes the embedded cover out of a song, shrinks it to at most
// 390 pixels a side and keeps it as a PNG file in the dock's cover folder.

#include "TVCBgmItemData.h"

#include <QImage>
#include <QList>
#include <QObject>

#include <memory>

class GetCoverThread : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~GetCoverThread() override;

    // "$XDG_CACHE_HOME/TalvoCast/musicImages", made (owner only) when missing.
    static QString CoverFolder();
    // Whether path names a file directly inside the cover folder.
    static bool IsInCoverFolder(const QString &path);
    // "musicImages-<ms since the epoch>.png" in the cover folder; a name never repeats within the
    // process, so two covers of one millisecond keep both.
    static QString NewCoverPath();
    // The image of a cover object (mi_cover_obj_t); null without data or with fewer bytes than
    // width * height * 4.
    static QImage CoverImageFromData(const void *coverObj);

public slots:
    void GetCoverImage(TVCBgmItemData data);
    void NextTask();
    void SaveCoverToLocalPath(TVCBgmItemData data, QImage image);

signals:
    void Finished(TVCBgmItemData data);
    void GetPreviewImage(QImage image, TVCBgmItemData data);

private:
    QList<std::shared_ptr<TVCBgmItemData>> queue;
};
