#pragma once
// The laboratory manager: the lab catalogue, the user's download records and plug-in version
// files, the start-up checks, downloads and installs of lab packages, the per-module load
// decision and the use state of every lab.

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QThreadPool;
class TVCCancel;

namespace tvc::http {
struct Request;
}

class TVCLaboratoryManage : public QObject {
    Q_OBJECT

public:
    enum DownloadZipErrorType {
        NoError = 0,
        InvalidLabId = 1,
        DownloadFailed = 2,
        UnzipFailed = 3,
        CopyPluginFailed = 4,
    };
    using LabDownloadCallback = std::function<void(bool success, DownloadZipErrorType error)>;

    static TVCLaboratoryManage *instance();
    ~TVCLaboratoryManage() override;

    // ---- start-up
    void initLaboratoryData();
    void checkDownloadedLabs();
    void checkDownloadedDllLabs();
    bool checkLabNeedInstall(const QString &id);
    void checkDownloadedLab(const QString &id);
    static int compareVersion(const QString &a, const QString &b);
    bool labRequiresNewerApp(const QString &id);

    // ---- catalogue
    QStringList getLabIds();
    QString getLabString(const QString &id, const QString &key);
    bool getLabBool(const QString &id, const QString &key);
    QString getLabSettingsString(const QString &id, const QString &key);
    int getLabSettingsInt(const QString &id, const QString &key);
    bool isDllTypeLab(const QString &id);
    QString getLabPluginName(const QString &id);
    bool hasLab(const QString &id);

    // ---- paths
    static QString getUrlFileName(const QString &url);
    QString getUserLabFilePath(const QString &name) const;
    QString getLabZipPath(const QString &id);
    QString getLabUnzipFolderPath(const QString &id);
    // The detail page is installed from its signed package (the entry's "detailPackage": "url",
    // "sha256", "signature") with the files it loads, in a folder of its own named after the
    // package; the path is empty for an entry without a usable package.
    QString getLabDetailPageFolder(const QString &id);
    QString getLabDetailPagePath(const QString &id);
    QString getAppLabDetailPagePath(const QString &id);
    QString getLabDownloadFilePath(const QString &url) const;
    QString getAppPluginDir() const;
    QString getAppPluginDataDir() const;
    QString getPluginDataPath(const QString &name) const;
    QString getLabPluginDataPath(const QString &id);
    QString getLabPluginDllPath(const QString &id);
    static void listFilesRecursively(const QString &folder, QStringList &list);

    // ---- files
    void initLaboratoryJson();
    bool ensureUserLaboratoryJson(const QString &path);
    QString getAppLaboratoryJsonPath() const;
    void initDownloadLabJson();
    void saveDownloadLabJson();
    void saveDownloadLabJsonIfIdle();
    void saveLabDllInfo(const QString &id);
    QString readLabDllInfo(const QString &folder, const QString &key) const;
    QString readLabDllInfoByName(const QString &name, const QString &key) const;
    QString readLabDllInfoById(const QString &id, const QString &key);
    // A copy of the lab's download record; empty without one.
    QVariantMap getDownloadRecord(const QString &id) const;

    // ---- download and installation
    void downloadLab(TVCCancel *cancel, QObject *receiver, const QString &id, const LabDownloadCallback &callback);
    // Whether a lab package may be fetched from url: https, or plain http to this machine.
    static bool isAllowedPackageUrl(const QString &url);
    // True while a download or unzip of the lab runs.
    bool isLabBusy(const QString &id) const;
    // Downloads the lab's detail page package, checks it like a lab package and puts its folder
    // in place of the one installed before (which stays when anything fails).
    void downloadLabDetailPage(const QString &id);
    // True while a detail page package of the lab is downloaded or unpacked.
    bool isLabDetailPageBusy(const QString &id) const { return m_pageRequests.contains(id) || m_pageUnpacking.contains(id); }

    // ---- plug-in loading and use state
    bool loadLabPlugins(const QString &binPath);
    void refreshLoadedModules();
    bool isLabPluginLoaded(const QString &id);
    bool checkLabDownloaded(const QString &id);
    bool isLabValidForFunction(const QString &id);
    bool getLabUseState(const QString &id) const;
    void saveLabUseState(const QString &id, bool checked);

    // ---- file operations
    bool copyLabPluginFiles(const QString &id);
    bool copyFolderFiles(const QString &source, const QString &destination, const QString &baseName = QString());
    bool copyFolderRecursively(const QString &source, const QString &destination);
    void deletePluginByName(const QString &name);
    void deletePluginById(const QString &id);
    void deleteLocalPath(const QString &path);
    void deleteLabZipFiles(const QString &id);
    bool isLabDllInstalled(const QString &name);
    bool checkFileList(const QStringList &list);

    // Tests only: the program folder (plug-in folders, packaged files) in place of the
    // application's; empty restores it. And a replacement of the load decision.
    void setProgramFolderForTest(const QString &folder);
    void setLoadCheckForTest(std::function<bool(const QString &binPath)> check);
    // Tests only: forgets the catalogue and the records, as a new start would.
    void resetForTest();

private:
    TVCLaboratoryManage();

    void dropDownload(const QString &id, const QVariantMap &record);
    void startUnzipTask(QObject *receiver, const QString &id, const QString &zipPath, const LabDownloadCallback &callback);
    void installDownloadedLab(const QString &id, const QVariantMap &record, const QString &staging,
                              const LabDownloadCallback &callback);
    void downloadLabSucceeded(const QVariantMap &record, const QString &id, const LabDownloadCallback &callback);
    void downloadLabFailed(const QString &id, const LabDownloadCallback &callback, DownloadZipErrorType error,
                           const QString &zipPath, const QString &staging);
    void installLabDetailPage(const QString &id, bool unpacked, const QString &download, const QString &staging);
    // Puts the staged folder where the target is; an old target waits aside and comes back when
    // that fails.
    static bool putFolderInPlace(const QString &staged, const QString &target, const QString &aside, bool &hadOld);
    // A name of letters, digits, '_', '-' and '.' that does not start with '.': no way out of a folder.
    static bool isPlainFileName(const QString &name);
    QString programFolder() const;
    bool isSafeLabPath(const QString &path) const;
    bool isModuleOfOtherLab(const QString &binPath) const;

    QStringList m_labIds;
    QMap<QString, QVariantMap> m_catalogue;
    QMap<QString, QVariantMap> downloadLabCache;
    QThreadPool *m_pool = nullptr;
    QStringList m_loadedModules;
    QMap<QString, std::shared_ptr<tvc::http::Request>> m_requests;
    QStringList m_unzipping;
    QMap<QString, std::shared_ptr<tvc::http::Request>> m_pageRequests;
    QStringList m_pageUnpacking;
    TVCCancel *m_cancel = nullptr;
    // The records were read at this start: only then may they be written back.
    bool m_recordsLoaded = false;
    QString m_programFolder;
    std::function<bool(const QString &binPath)> m_testCheck;
};

using DownloadZipErrorType = TVCLaboratoryManage::DownloadZipErrorType;

// One laboratory line: module "LaboratoryModule", "laboratory status: " and the text; the path
// form sets the logger's flag for lines that carry local paths.
void tvc_laboratory_log(const QString &text);
void tvc_laboratory_log_path(const QString &text);
