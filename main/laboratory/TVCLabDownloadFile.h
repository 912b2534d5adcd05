#pragma once
// The unzip task of a downloaded lab package: checks the package's digest and the maker's
// signature (an entry without both is refused), unpacks it strictly
// into a staging folder and builds the lab's download record. It works only on the copies it
// was given and never touches the manager or the plug-in folders.

#include <QObject>
#include <QRunnable>
#include <QString>
#include <QVariantMap>

struct LabUnzipJob {
    QString labId;
    QString name;    // plug-in name for a plug-in lab, title otherwise
    QString version;
    QString type;
    bool useState = false;
    QString sha256;          // expected digest in hex
    QString signature;       // the maker's Ed25519 signature of the package in hex
    QString downloadedZip;   // where the package was downloaded
    QString stagingFolder;   // unpacked here
    QString zipFilePath;     // the record's paths, where the lab lives once installed
    QString unzipFolderPath;
};

class TVCLabDownloadFile : public QObject, public QRunnable {
    Q_OBJECT

public:
    explicit TVCLabDownloadFile(const LabUnzipJob &job);
    ~TVCLabDownloadFile() override;

    void run() override;

    // The staged copy of the package folder for a job (staging folder and the folder's name).
    static QString stagedPackageFolder(const LabUnzipJob &job);
    static bool sha256Matches(const QString &path, const QString &expectedHex);
    // Whether the package matches its digest and the maker's signature (both are needed); then
    // unpacks it strictly into the staging folder. Logs why not. Any thread.
    static bool checkAndUnpack(const QString &labId, const QString &zipPath, const QString &sha256,
                               const QString &signature, const QString &stagingFolder, const QString &zipName);

signals:
    void taskSucceeded(const QVariantMap &downloadMap);
    void taskFailed();
    void taskRelease();

private:
    bool writeDownloadMap();

    LabUnzipJob m_job;
    QVariantMap downloadMap;
};
