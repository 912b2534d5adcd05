#pragma once
// The one object per process that checks the resource service's catalogues, keeps the resource
// caches and need lists, and downloads resource packages into the user's folders.
//
// The service's address is a setting: "TalvoCast/services.ini" in the user folder, group
// "[resources]", key "gateway_base" (production) or "gateway_base_dev" (development, while
// tvc_talvo_is_dev()), an origin such as "https://gateway.example". Without it the catalogue
// and banner requests fail at once with a log line (see TVCResCommonFuns.h for the keys).
//
// A check records in the module cache files only what is in place: entries that still have to
// be downloaded carry version -1 there until the download has put them in place, so an update
// that failed is needed again at the next check.

#include "libresfetch_global.h"
#include "TVCResEvents.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>

class LIBRESFETCH_API TVCResourceManager : public QObject {
    Q_OBJECT

public:
    enum class resource_modules : int {
        None = 0,
        Textmotion = 1,
        Virtual = 2,
        TalvoSticker = 3,
        Music = 4,
        Library = 5,
        Beauty = 6,
        Color_Filter = 7,
        Reaction = 8,
    };
    Q_ENUM(resource_modules)

    // Made on first use; it lives on the application's thread.
    static TVCResourceManager *instance();

    static void setParams(const QHash<QString, QVariant> &params);
    static QHash<QString, QVariant> &getParams();
    // The value of a key name (case-sensitive); resource_modules(-1) for no key.
    static resource_modules getModuleId(const QString &name);
    // The key in lower case, the module's folder name; empty for no member.
    static QString getmoduleName(resource_modules module);
    static QString resourceModuleTocategoryId(resource_modules module);

    QString makePath(const QString &path) const;
    bool isExistPath(const QString &path) const;
    QString getResourceTmpFilePath(const QString &name) const;

    // Starts a check; resCheckFinished tells its end. One check at a time.
    void startCheckResource();
    // The catalogue URL of a module from the local catalogue, read afresh.
    QString getModuleJsonUrl(resource_modules module);
    // The entries of the module's cache file that are missing on disk.
    QJsonArray getNeedDownloadResInfo(const QString &moduleName) const;
    // {"resCheck": module name -> need list} of the last check; writes the need files.
    QHash<QString, QVariant> getALLNeedDownloadResInfo() const;
    // Downloads the need lists (module name -> QJsonArray).
    void startDownloadResources(const QHash<QString, QVariant> &needLists);
    qint64 getTotalDownloadNum() const;
    // Never above the total while a download runs, never above 100 otherwise.
    qint64 getCurrentDownloadNum() const;

public slots:
    void downloadedZipHandle(QString zipFilePath, QString zipName, QJsonArray fileListInfo) const;
    void appendResourceNum(qlonglong resourceNum);
    void appendResourceDownloadedNum(qlonglong downloadedNum);
    // Fetches the banner file; bannerJsonDownloaded follows, once per call.
    void getBannerJson();

signals:
    void resCheckFinished();
    void bannerJsonDownloaded();

private slots:
    void parseResTemplates();
    void getLibraryJsons(QString path, QString itemId);

private:
    using Catalogue = QMap<QString, QMap<QString, QVariant>>;

    TVCResourceManager();
    ~TVCResourceManager() override;

    // Folders and service addresses.
    QString serviceBaseUrl() const;
    QString appCataloguePath() const;
    QString defaultCataloguePath() const;
    static bool isFileExist(const QString &path);
    static QStringList getFiles(const QString &folder, const QStringList &nameFilters);

    // Catalogues.
    void getLocalCategoriesJson();
    void parseResourceJson(Catalogue &map, const QByteArray &json) const;
    void onCategoryDownloaded(TVCResEvents event);
    void checkResourceUpdate();
    void onModuleCataloguesDownloaded(const QMap<QString, bool> &results, const QMap<QString, QString> &finalPaths,
                                      const QMap<QString, QString> &tempPaths);

    // Templates and cache entries.
    void getJsonCaheFiles(const QString &templatePath);
    void getJsonCaheFile(const QJsonArray &urls, const QJsonArray &versions, const QJsonArray &copys,
                         const QString &type, const QString &saveDir, const QStringList &prefix,
                         const QStringList &suffix, const QJsonArray &titles, QJsonArray &out) const;
    QJsonArray getzipCaheJson(const QJsonArray &copys, const QString &baseName, const QString &saveDir) const;
    void getBasePathValue(QJsonArray &out, const QJsonDocument &document, QStringList path);
    void getBasePathValue(QJsonArray &out, const QJsonArray &array, QStringList path, QString key);
    void getBasePathValue(QJsonArray &out, const QJsonObject &object, QStringList path, QString key);
    void delInvalidPath(QString &path) const;
    QStringList toQStringList(const QJsonArray &array) const;
    // folder + "/" + name, numbered when an earlier item of this check took that path.
    QString claimLocalPath(const QString &folder, const QString &name) const;

    // Caches and need lists.
    void saveNewCahe();
    void getOldResCahe();
    void getNeedDownloadFileList();
    QJsonArray findNeedDownloadCaheInfo(const QJsonArray &oldEntries, const QJsonArray &newEntries) const;
    void findZipSubCaheInfo(QJsonArray &out, const QJsonObject &zipEntry) const;
    void saveCaheJsonNeed() const;
    bool isEntryInPlace(const QJsonArray &oldEntries, const QJsonObject &entry) const;
    // Marks in the module's cache file the entries of a need list that the download put in place.
    void recordDownloaded(const QString &moduleName, const QMap<QString, bool> &results, const QJsonArray &items);

    // Library policy package.
    void onDownloadLibrary(TVCResEvents event, const QString &fileName, const QString &filePath, const QString &url);
    void onBannerDownloaded(TVCResEvents event, const QString &target);

    // Runs fn later on the manager's thread, unless the manager is gone by then.
    void onManagerThread(const std::function<void()> &fn);

    // Progress.
    void addProgressStep(qint64 low);
    static void addCapped(std::atomic<qint64> &counter, qint64 amount, qint64 cap);

    std::atomic<qint64> m_totalNum{0};
    std::atomic<qint64> m_downloadedNum{0};
    Catalogue m_localCategories;
    Catalogue m_fetchedCategories;
    QString m_resTemplateDir;
    QString m_resCacheDir;
    QString m_resourcesDir;
    QString m_tempDir;
    QMap<QString, QJsonArray> m_newResCache;
    QMap<QString, QJsonArray> m_oldResCache;
    QMap<QString, QJsonArray> m_needResCache;
    QString m_userBaseDir;
    QString m_libDataDir;
    // Local paths given out by the running check, so that no two items share one.
    mutable QSet<QString> m_claimedPaths;
    // Sub files that package hand-offs have put in place and no download record has read yet.
    mutable QSet<QString> m_placedSubFiles;
    int m_pendingLibraryPackages = 0;

    static QHash<QString, QVariant> m_paramData;
};
