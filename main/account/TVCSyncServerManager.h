#pragma once
// The process-wide reader of the policy library "TalvoCast/library/library_Policy_PC/": the outro,
// watermark and publish policies, the shopping-live categories, the resolution guide and the
// sticker reactions, with the outro clips and watermark images fetched into the same folder.
// Folder and file names below "TalvoCast/library" are matched ignoring letter case, as the
// package's names come in either case.

#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class TVCSyncServerManager : public QObject {
public:
    static TVCSyncServerManager *instance();

    // False only when the file is missing or empty.
    bool loadOutroPolicyFile(const QString &path);
    bool loadWatermarkPolicyFile(const QString &path);
    bool loadPublishPolicy();
    void loadShoppingCategory();

    QMap<QString, QVariantMap> &getOutroPolicyMap() { return m_outroPolicyMap; }
    QMap<QString, QVariantMap> &getWatermarkPolicyMap() { return m_watermarkPolicyMap; }
    QVariantMap &getSupportedResolutionFPS() { return m_supportedResolutionFPS; }
    QVariantMap getActivePlatformsResolutionFPS();
    QJsonArray &getShoppingCategoryList();
    QVariantList &getResolutionGuide();
    QMap<QString, QVariantList> &getStickerReaction();

    // The library folder, and the absolute path of a name in it ("" for an empty name).
    static QString libraryFolder();
    static QString libraryFilePath(const QString &name);
    // The text after the last "/" of the URL; "" when that is empty, "." or "..".
    static QString getFileName(const QString &url);
    static QString getLocalFilePath(const QString &url);
    // A file (not a folder) at the URL's local path.
    static bool isFileExists(const QString &url);
    static void mergeMap(QVariantMap &target, const QVariantMap &source);

    // The high-quality flags of the active shopping-live platforms, in the coordinator's order,
    // from the source the go-live coordinator sets here; empty while none is set.
    static void setShoppingLiveQualitySource(std::function<QList<bool>()> source);

private:
    TVCSyncServerManager();
    // Starts the download of the URL's file unless it is in place or names no file.
    static void downloadMissing(const QString &url);

    QVariantMap m_supportedResolutionFPS;
    QMap<QString, QVariantMap> m_watermarkPolicyMap;
    QMap<QString, QVariantMap> m_outroPolicyMap;
    QVariantList m_resolutionGuide;
    QMap<QString, QVariantList> m_stickerReactionMap;
    QJsonArray m_shoppingCategoryList;
};
