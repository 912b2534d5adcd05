#pragma once
// The downloadable virtual backgrounds: the groups "TALVO" and "FREE" of the catalogue
// virtual_bg.json, fetched once per start, and each item's zip archive and thumbnail, unpacked
// into "TalvoCast/virtual/<itemId>/". What was delivered is remembered in download_cache.json,
// so an unchanged item whose files are in place is never fetched again.

#include "MotionData.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class TVCMotionNetwork : public QObject {
    Q_OBJECT

public:
    using ItemCallback = std::function<void(const MotionData &)>;

    static TVCMotionNetwork *instance();

    // Finds the catalogue address in the category index and fetches the catalogue; the groups
    // are rebuilt afterwards, whatever the outcome.
    void downloadList(const QString &categoryIndexPath);
    // Rebuilds one group from the catalogue file; only when it is finished, or with force.
    void refreshTalvoList(bool force);
    void refreshFreeList(bool force);
    // Fetches one item again; nothing while a download of it runs.
    void downloadTalvoItem(const MotionData &md, bool update, const ItemCallback &onOk = {},
                           const ItemCallback &onFail = {});
    void downloadFreeItem(const MotionData &md, bool update, const ItemCallback &onOk = {},
                          const ItemCallback &onFail = {});

    // The first record of that id in any group ("FREE" first); false when none.
    bool findResource(MotionData &md, const QString &itemId) const;
    QList<MotionData> talvoItems() const { return m_catalogue.value(QStringLiteral("TALVO")); }
    QList<MotionData> freeItems() const { return m_catalogue.value(QStringLiteral("FREE")); }
    bool isTalvoListFinished() const { return m_talvoListFinished; }
    bool isFreeListFinished() const { return m_freeListFinished; }
    // dataType 3 or 4, or (other than 5) an id that one of the groups lists.
    bool isCatalogueItem(const MotionData &md) const;

    // Reads download_cache.json and the catalogue file again, as at construction (tests and a
    // user folder that changed); no signal, no download.
    void reloadCatalogue();

    // The user's catalogue copy when it exists, else the one installed with the program.
    static QString catalogueFile();
    static QString userCatalogueFile();
    static QString downloadCacheFile();
    // "TalvoCast/virtual/<itemId>" under the user folder.
    static QString downloadFolder(const QString &itemId);
    // Both files of the background or of the foreground pair, and the thumbnail, in place.
    static bool isItemComplete(const MotionData &md);
    // Unpacks the item archive beside itself (confined) and fills the file slots of md; true when
    // the item is complete. Any thread.
    static bool extractItem(MotionData &md, const QString &zipPath, const QString &thumbnailPath);
    // A catalogue name usable as one file or folder name of ours: no separator, not "." or "..".
    static bool isPlainFileName(const QString &name);

signals:
    void talvoResourceDownloadFinished(MotionData data, bool update = false);
    void freeResourceDownloadFinished(MotionData data, bool update = false);
    void talvoListStartedSignal();
    void freeListStartedSignal();
    void talvoListFinishedSignal();
    void freeListFinishedSignal();

private:
    TVCMotionNetwork();
    ~TVCMotionNetwork() override;

    void loadDownloadCache();
    void saveDownloadCache() const;
    MotionData recordOf(const QVariantMap &item, const QString &group) const;
    bool mergeFromCache(MotionData &md, const QString &group);
    void refreshList(const QString &group, bool force);
    void downloadItem(const QString &group, const MotionData &md, bool update, const ItemCallback &onOk,
                      const ItemCallback &onFail);
    // An item of a catalogue whose addresses are file names beside it: copied, then unpacked.
    void copyLocalItem(const QString &group, const MotionData &md, bool update, const ItemCallback &onOk,
                       const ItemCallback &onFail);
    void applyItemResult(const QString &group, const MotionData &md, bool update);
    void checkGroupFinished(const QString &group);
    void emitItemFinished(const QString &group, const MotionData &md, bool update);

    QMap<QString, QList<MotionData>> m_catalogue;
    QMap<QString, QList<MotionData>> m_downloadCache;
    bool m_talvoListFinished = false;
    bool m_freeListFinished = false;
};
