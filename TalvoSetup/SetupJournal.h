#pragma once
// The journal of an install, update or uninstall run: one small file beside the installation
// folder, written in one piece before each step acts. A run that was killed is completed or
// reversed by whoever starts next (the installer, the uninstaller, the launcher): afterwards the
// folder holds one whole version, or nothing, and no staging or side folder is left.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

class SetupJournal {
public:
    enum class Operation { Install, Update, Uninstall };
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

private:
    bool write();
    QString text(const char *key) const;

    QString m_path;
    QJsonObject m_data;
};
