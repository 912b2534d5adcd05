#pragma once
// The reaction stickers' records, package formats and file operations: the folder layout under
// "TalvoCast/talvo_sticker/", the two config formats, unpacking, clips made from the image
// sequences, the poster image, the preparation of a package and the repair of sources whose clips
// are missing.

#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

#include <obs.hpp>

struct StickerData {
    QString id;
    qint64 version = 0;
    QString title;
    QString thumbnailUrl;
    QString resourceUrl;
    QString category;
};
Q_DECLARE_METATYPE(StickerData)

// The outcome of preparing one sticker.
struct StickerHandleResult {
    bool success = false;
    bool needDownload = false;
    QString landscapeVideo;
    QString landscapeImage;
    QString portraitVideo;
    QString portraitImage;
    StickerData data;
};
Q_DECLARE_METATYPE(StickerHandleResult)

struct StickerItem {
    QString resourceDirectory;
    int frameCount = 0;
    int fps = 0;
    bool landscape = false;
};

class StickerParamWrapper {
public:
    virtual ~StickerParamWrapper() = default;
    // False only when the file cannot be read.
    virtual bool ParseConfig(const QString &path) = 0;

    QVector<StickerItem> items;
    QString stickerId;
    QString name;
};

class Touch2DStickerParamWrapper : public StickerParamWrapper {
public:
    bool ParseConfig(const QString &path) override;
};

class RandowTouch3DParamWrapper : public StickerParamWrapper {
public:
    bool ParseConfig(const QString &path) override;
};

struct MissingStickerRecord {
    OBSWeakSource source;
    QString resourceId;
    qint64 version = 0;
    QString resourceUrl;
    QString category;
};

class TVCStickerDataHandler : public QObject {
    Q_OBJECT

public:
    // Queues the packages of reaction sources whose clips are missing; always true.
    static bool RedownloadMissingStickers();
    // Sets the cleared flag and deletes "recent_used.json"; whether the file was removed.
    static bool ClearRecentUsed();
    static bool IsRecentUsedCleared();
    static void SetRecentUsedCleared(bool cleared);

    static std::unique_ptr<StickerParamWrapper> CreateParamWrapper(const QString &category);

    static QString StickerFolder();
    // An id or a package base names a path only when it is of [A-Za-z0-9_-] and not "." or "..".
    static bool IsSafeName(const QString &name);
    static QString GetZipFilePath(const QString &id, const QString &resourceUrl);
    static QString GetUnzipFolder(const QString &id, const QString &resourceUrl);
    static QString GetResourceFolder(const QString &id, const QString &resourceUrl);
    static QString GetConfigFileName(const QString &id, const QString &resourceUrl);

    // Extracts every entry inside destination (names are confined to it); any failed entry fails.
    static bool UnzipFile(const QString &zipPath, const QString &destinationFolder, QString &error);
    static bool RemuxFile(const QString &sourcePath, const QString &outputPath, int fps);
    static bool ReadJsonFile(const QString &path, QJsonObject &object);
    static bool ReadDownloadCache(QJsonObject &cache);
    static bool SaveDownloadCache(const QJsonObject &cache);
    static void UpdateDownloadCache(const QString &id, qint64 version, QJsonObject &cache);
    // The still image of a sequence: the frame that the remote reaction list names, 1-based.
    static QString GetStickerImagePath(const QString &framesFolder, const QString &category, const QString &id,
                                       bool landscape);

    // Prepares a sticker's package as far as it can: unpacks a downloaded zip, reads the config
    // and makes the missing clips. A missing zip or config calls download and sets needDownload.
    // Preparations of one package never run at the same time.
    static StickerHandleResult HandleSticker(const StickerData &data, const std::function<void()> &download);
    // After a package download: unpacks the zip into its folder and deletes it, serialised with
    // the package's preparation. False with the error text when the unpack fails.
    static bool UnpackDownloadedPackage(const StickerData &data, QString &error);
    // After a re-download: unpacks, remakes the clips and, on the main thread, points the source
    // (when it still exists) at them.
    static void HandleRedownloadedSticker(const MissingStickerRecord &record);

private:
    static void fillPairs(StickerHandleResult &result);
};
