#pragma once
// The installer's work without its window: the install and uninstall step lists over the
// runner, with questions and alerts handed to whoever shows them. Every step that changes the
// disk is written to the run's journal first (SetupJournal), so that a killed run is finished or
// reversed by the next start.

#include "SetupJournal.h"
#include "SetupRunner.h"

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
    static QString previousRecordsName() { return SetupJournal::previousRecordsName(); }
    // Where the installer's payload (app.7z, 7z, the uninstaller, kill lists) lies.
    void setPayloadDir(const QString &dir) { m_payloadDir = dir; }
    QString payloadDir() const;
    void setAskFunction(AskFunction ask) { m_ask = std::move(ask); }
    void setAlertFunction(AlertFunction alert) { m_alert = std::move(alert); }
    void setLanguageLcid(int lcid) { m_lcid = lcid; }
    int languageLcid() const { return m_lcid; }
    // The version this installer carries (the build's, unless a test says otherwise).
    void setVersion(const QString &version) { m_version = version; }
    QString version() const { return m_version; }

    // A folder named "TalvoCast", appended when the chosen one is named otherwise; trailing "/".
    static QString normalizeInstallDir(const QString &path);
    void setInstallDir(const QString &path) { m_installDir = normalizeInstallDir(path); }
    QString getInstallDir() const { return m_installDir; }
    QString getLastInstallPath() const;

    // Finishes or reverses the unfinished runs beside the recorded, the default and the chosen
    // installation folder; true when there was one.
    bool recoverUnfinishedRuns();
    // What the last recovery could not settle, and where; empty when it settled everything.
    QString recoveryLeft() const { return m_recoveryLeft; }

    // Builds the list and runs its first step.
    void startInstall();
    // Asks once whether the user configuration goes too (No by default), then runs the list.
    void startUninstall();
    void cancelAndClose();

    int askUser(const QString &title, const QString &text, const QString &yes, const QString &no);
    // Why the run did not end well, in plain words, for the note an update leaves the studio.
    void setEndReason(const QString &reason) { m_endReason = reason; }
    QString endReason() const { return m_endReason; }
    // What an uninstall could not remove.
    QStringList leftovers() const { return m_leftovers; }
    // The unpacked size of the payload (its listing's total), -1 when it cannot be listed.
    qint64 payloadUnpackedBytes() const;
    // The free space a run needs beside the installation: the unpacked size with a margin.
    static qint64 requiredFreeBytes(qint64 unpackedBytes);
    // The programs whose crash dumps the installation cares for: the installer and the kill list.
    QStringList getDumpAppList() const;

public slots:
    // steps shared by both lists
    void searchApp();
    void checkAppIsOpen(const QString &line);
    int showTipForcloseApp();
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
    void copyUninstaller();
    void copyLibraries();
    void placeInstallation();
    void createShortCuts();
    void writeRegister();
    bool writeUninstallInfo();
    bool writeInstallInfo();
    void writeApplicationDumpInfo(const QString &appExeName);
    void registerVirtualCamDll();
    void addFirewallInfo();
    // uninstall
    void removeUserConfig();
    void removeRegister();

    // The files and folders it could not remove.
    QStringList removeDirWithProgress(const QString &path);
    // left: where the files and folders that could not be removed are added.
    bool removeDirRecursively(const QString &path, QStringList *left = nullptr);

signals:
    void writableCheckFinished(const QString &path, bool isOK);

private slots:
    void onCheckFinished(const QString &path, bool isOK);

private:
    void createInstallTasks();
    void creatUninstallTasks();
    void writeCheckPath(const QString &path);
    // Checks the unpacked folder once 7z has ended: its exit, the listing's file count and the
    // programs every installation holds.
    void checkStaging();
    // Ends a failed install: the earlier installation, its records and entries back in place,
    // exit code 2; the alert says "kept" only when they are. A failed reverse keeps the journal
    // for the next start.
    void failInstall(const QString &reason);
    bool journalStep(const QString &step);
    // Whether the process runs a program of the installation this run replaces or removes.
    bool runsFromReplacedInstallation(qint64 pid) const;
    QString sevenZipProgram() const;
    QString payloadFile() const;

    int m_mode = 0;
    QString m_argumentPath;
    QString m_payloadDir;
    QString m_installDir;
    QString m_lastInstallPath;
    QString m_version;
    int m_lcid = 1033;
    AskFunction m_ask;
    AlertFunction m_alert;

    QStringList m_writableQueue;
    QStringList m_holderApps;
    int m_writableRetries = 0;

    int m_listedFiles = -1;
    int m_lastProgressTicks = 0;
    bool m_stagedOk = false;
    SetupJournal m_journal;
    QString m_recoveryLeft;
    bool m_removeUserConfig = false;
    bool m_userAgreedToClose = false;
    QString m_endReason;
    QStringList m_leftovers;
};
