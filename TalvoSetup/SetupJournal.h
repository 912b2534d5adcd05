#pragma once
// The journal of an install, update or uninstall run, and of the launcher's rollback of an update
// (restore) and its drop of the kept version: one small file beside the installation folder,
// written in one piece before each step acts. A run that was killed is completed or reversed by
// whoever starts next (the installer, the uninstaller, the launcher): afterwards the folder holds
// one whole version, or nothing, and no staging or side folder is left.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

class SetupJournal {
public:
    enum class Operation { Install, Update, Uninstall, Restore, Drop };
    // What a start found beside the folder: nothing to do, a run settled, a run still at work
    // (an installer, or a studio of the folder), or a run that could not be settled.
    enum class Recovery { None, Recovered, Busy, Failed };
    using Log = std::function<void(const QString &)>;

    // Where the journal of an installation folder lies: "<parent>/.TalvoCast.journal".
    static QString pathBeside(const QString &installDir);
    // The file that marks a staged folder as complete, holding the run's id.
    static QString markerName() { return QStringLiteral(".talvocast-install"); }
    // Inside the earlier version an update keeps: the records it replaced.
    static QString previousRecordsName() { return QStringLiteral(".previous-records.json"); }

    SetupJournal() = default;
    // A new journal of this process for the installation folder (written by the first step).
    SetupJournal(Operation operation, const QString &installDir);
    bool isNull() const { return m_path.isEmpty(); }

    Operation operation() const;
    QString id() const;
    QString target() const;
    QString staging() const;
    // Where the earlier version waits while the new one is put in place.
    QString aside() const;
    // Where an update keeps the earlier version until the new studio has shown itself.
    QString previous() const;
    // Where an uninstall moves the folder before it deletes it.
    QString removing() const;
    QString step() const;

    void setStaging(const QString &path);
    void setVersion(const QString &version, int languageLcid);
    void setSavedRecords(const QJsonArray &records);
    void setSavedEntries(const QJsonObject &entries);
    void setRemoveUserConfig(const QString &folder);

    // Names the step about to act and writes the journal; false when it could not be written.
    bool beginStep(const QString &step);
    bool remove();

    // Whether the folder holds this run's new version.
    bool newVersionInTarget() const;
    // The installation folder holds the earlier version again (or nothing after a first
    // install), with its records and entries; staging and side folders are gone.
    bool reverse(const Log &log);
    // The new version stays: the earlier one is kept as the update's previous version (with the
    // records it had) or deleted, and the new one's records and entries are written.
    bool complete(const Log &log);
    // The first half of that: the earlier version kept or deleted.
    bool keepOrDropEarlier(const Log &log);

    // The unfinished journal beside the folder, when its run has ended without finishing:
    // completed when the new version stands in the folder, reversed otherwise. False when there
    // was none, or when its installer still runs.
    static bool recoverBeside(const QString &installDir, const Log &log);
    static Recovery recover(const QString &installDir, const Log &log);
    // What every start of the launcher, the installer and the uninstaller does before anything
    // else: the journal settled, then (when no installer or other launcher runs) the side folders
    // no journal names, the "<folder>.failed*" ones, and the update files a killed update left.
    // On Failed, *left says what is left and where.
    static Recovery recoverAtStart(const QString &installDir, const Log &log, QString *left = nullptr);

    // The update's earlier version put back in place of the new one: one swap (two journalled
    // renames where the file system cannot swap), the new one moved aside and deleted, the
    // earlier records restored and the note for the earlier studio written. Once the journal is
    // written it is carried through, also by the next start after a kill. False, with nothing
    // moved, when the earlier version cannot be put back (*why says why).
    struct RestoreNote {
        QString path; // updateRestored.ini
        int exitCode = 0;
        QString reason; // why the new version failed, in plain words
    };
    static bool restorePrevious(const QString &installDir, const RestoreNote &note, const Log &log, QString *why);
    // The kept version is no longer needed: moved aside, then deleted (retried at the next start).
    static bool dropPrevious(const QString &installDir, const Log &log);
    // Whether a running process's program lies in the folder.
    static bool programRunsFrom(const QString &folder);
    // The user's update files: "<config>/TalvoCast/updates".
    static QString updatesFolder();
    // fsync of a folder, so that the renames inside it survive a power cut.
    static bool syncFolder(const QString &folder);
    // Test builds end the process with SIGKILL at the point named by TVC_SETUP_KILL_AT.
    static void testPoint(const char *point);

    // The run is over: the journal goes, or stays naming what could not be deleted, for the
    // next start to retry.
    bool finish(const Log &log);

private:
    bool write();
    bool runRestore(const Log &log);
    bool runDrop(const Log &log);
    bool removeLeftovers(const Log &log);
    void noteLeftover(const QString &path);
    QString text(const char *key) const;

    QString m_path;
    QJsonObject m_data;
};
