#pragma once
// The installer's work without its window: the install and uninstall step lists over the
// runner, with questions and alerts handed to whoever shows them.

#include "SetupRunner.h"

#include <QJsonArray>
#include <QStringList>

#include <functional>

class SetupCore : public SetupRunner {
    Q_OBJECT
public:
    enum { AnswerYes = 5, AnswerNo = 6 };
    // (title, text, accept text, decline text) -> 5 or 6
    using AskFunction = std::function<int(const QString &, const QString &, const QString &, const QString &)>;
    using AlertFunction = std::function<void(const QString &, const QString &)>;

    explicit SetupCore(QObject *parent = nullptr);

    void setMode(int mode);
    int mode() const { return m_mode; }
    void setArgumentPath(const QString &path) { m_argumentPath = path; }
    QString argumentPath() const { return m_argumentPath; }
    // An install started by the launcher with a folder inside the user configuration: no
    // reinstall question, and the earlier installation is kept beside the new one.
    bool isUpdateRun() const;
    // Where an update run keeps the earlier installation, and the records it replaced inside.
    QString previousDir() const;
    static QString previousRecordsName() { return QStringLiteral(".previous-records.json"); }
    // Where the installer's payload (app.7z, 7z, the uninstaller, kill lists) lies.
    void setPayloadDir(const QString &dir) { m_payloadDir = dir; }
    QString payloadDir() const;
    void setAskFunction(AskFunction ask) { m_ask = std::move(ask); }
    void setAlertFunction(AlertFunction alert) { m_alert = std::move(alert); }
    void setLanguageLcid(int lcid) { m_lcid = lcid; }
    int languageLcid() const { return m_lcid; }
    void setVersion(const QString &version) { m_version = version; }

    // A folder named "TalvoCast", appended when the chosen one is named otherwise; trailing "/".
    static QString normalizeInstallDir(const QString &path);
    void setInstallDir(const QString &path) { m_installDir = normalizeInstallDir(path); }
    QString getInstallDir() const { return m_installDir; }
    QString getLastInstallPath() const;

    // Builds the list and runs its first step.
    void startInstall();
    // Asks once whether the user configuration goes too (No by default), then runs the list.
    void startUninstall();
    void cancelAndClose();

    int askUser(const QString &title, const QString &text, const QString &yes, const QString &no);

public slots:
    // steps shared by both lists
    void searchApp();
    void checkAppIsOpen(const QString &line);
    void killTalvoLogger();
    void killApps();
    void writeCheck();
    void removeFireWallInfo();
    void removeShortCuts();
    void unRegisterVirtualCamDll();
    void removeOld();
    // install
    void checkReInstall();
    void getFileCountCMD();
    void parserFilesCount(const QString &line);
    void extractFilesTo();
    void parserProgress(const QString &line);
    void placeInstallation();
    void copyUninstaller();
    void copyLibraries();
    void createShortCuts();
    void writeRegister();
    void registerVirtualCamDll();
    void addFirewallInfo();
    // uninstall
    void removeUserConfig();
    void removeRegister();

    void removeDirWithProgress(const QString &path);

signals:
    void writableCheckFinished(const QString &path, bool isOK);

private slots:
    void onCheckFinished(const QString &path, bool isOK);

private:
    void createInstallTasks();
    void creatUninstallTasks();
    void writeCheckPath(const QString &path);
    // Ends a failed install: the earlier installation back in its place, exit code 2.
    void failInstall(const QString &reason);
    void keepPrevious();
    QString sevenZipProgram() const;
    QString payloadFile() const;
    QString sideFolder(const QString &tag) const;
    bool mayEnd(qint64 pid, const QString &name) const;

    int m_mode = 0;
    QString m_argumentPath;
    QString m_payloadDir;
    QString m_installDir;
    QString m_lastInstallPath;
    QString m_version = QStringLiteral("3.0.1.283");
    int m_lcid = 1033;
    AskFunction m_ask;
    AlertFunction m_alert;

    QStringList m_writableQueue;
    QStringList m_holderApps;
    int m_writableRetries = 0;

    int m_listedFiles = -1;
    int m_lastProgressTicks = 0;
    bool m_extractionOk = false;
    QString m_stagingDir;
    QString m_asideDir;
    QJsonArray m_replacedRecords;
    bool m_placed = false;
    bool m_removeUserConfig = false;
    bool m_userAgreedToClose = false;
};
