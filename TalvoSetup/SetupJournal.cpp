/*
 * Keeps a JSON record beside the installation folder of the run at work on it, and settles a run
 * that was cut short. The setters and beginStep() fill one map, m_data, which reaches the disk
 * only through write(); finish() ends the record or turns it into a reminder of folders still to
 * delete. recover() reads it back, refuses foreign paths, and picks reverse(), complete(),
 * runRestore() or runDrop() from the operation, the recorded step and which folder holds the run's
 * id in its marker file. Folders are changed by renames or a swap inside one parent folder, and
 * deletions that fail are noted and retried. recoverAtStart() adds a sweep for side folders that
 * no journal covers.
 */
#include "SetupJournal.h"

#include "DesktopEntries.h"
#include "SetupRecords.h"

#include "NamedEvent.h"
#include "PathExchange.h"
#include "PerfCounters.h"
#include "ProcessControl.h"
#include "ProcessPaths.h"
#include "Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSettings>
#include <QUuid>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

// The order must match the Operation enum: the constructor indexes this list with the enum value
// and operation() casts the index back. The words are stored in journals on disk, so after
// renaming one, a journal already written with the old word would be read as an install.
const char *const kOperations[] = {"install", "update", "uninstall", "restore", "drop"};
constexpr int kOperationCount = 5;

// A link to a folder is not counted as a folder, so removeTree() deletes the link itself and
// leaves what it points to alone.
bool isFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// An empty or missing path counts as removed, which lets every cleanup be repeated after a kill
// without reporting a failure.
bool removeTree(const QString &path)
{
    if (path.isEmpty())
        return true;
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link is asked about
    // separately; otherwise it would be left behind as already gone.
    if (!info.exists() && !info.isSymLink())
        return true;
    return isFolder(path) ? QDir(path).removeRecursively() : QFile::remove(path);
}

// Reads the run id a version's folder carries. A missing or unreadable marker gives an empty
// string, so callers must not take two empty values for a match. 64 bytes are enough for the 36
// characters of a UUID without braces.
QString markerIn(const QString &folder)
{
    QFile marker(folder + QLatin1Char('/') + SetupJournal::markerName());
    return marker.open(QIODevice::ReadOnly) ? QString::fromUtf8(marker.read(64)).trimmed() : QString();
}

void say(const SetupJournal::Log &log, const QString &text)
{
    if (log)
        log(text);
}

// Tells the earlier version from the new one during a rollback: keepOrDropEarlier() puts this file
// into the version it keeps.
bool hasPreviousRecords(const QString &folder)
{
    return QFileInfo::exists(folder + QLatin1Char('/') + SetupJournal::previousRecordsName());
}

// The one-step swap; test builds can make it fail as a file system without it does.
tvc::platform::ExchangeResult exchange(const QString &first, const QString &second)
{
#ifdef TVC_TEST_HOOKS
    if (qEnvironmentVariableIsSet("TVC_SETUP_NO_EXCHANGE"))
        return tvc::platform::ExchangeResult::Unsupported;
#endif
    return tvc::platform::exchangePaths(first, second);
}

// A rename that commits a step, made durable in the folder that holds both names.
bool renameDurably(const QString &from, const QString &to)
{
    // QDir::rename() does not replace an existing name, so the destination has to be cleared first
    // by the caller.
    if (!QDir().rename(from, to))
        return false;
    // The result of the sync is not passed on: the rename has already happened, and reporting
    // failure would make callers act as if nothing had moved.
    SetupJournal::syncFolder(QFileInfo(to).absolutePath());
    return true;
}

// The running processes other than this one, with their programs. Only the program's link of each
// is read: a process whose link cannot be read is not one of ours to wait for.
QList<QPair<qint64, QString>> otherPrograms()
{
    QList<QPair<qint64, QString>> found;
    const qint64 self = QCoreApplication::applicationPid();
    for (const std::uint32_t id : tvc::platform::listProcessIds()) {
        const qint64 pid = id;
        // This process is left out, since it would otherwise count as a program still running from
        // a folder it works on. recoverAtStart() checks its own program separately.
        if (pid == self)
            continue;
        const QString exe = tvc::platform::processExecutablePath(pid);
        if (!exe.isEmpty())
            found.append({pid, exe});
    }
    return found;
}

} // namespace

// Cleaning the path first gives every spelling of a folder the same journal: "/opt/TalvoCast/" and
// "/opt/TalvoCast" both lead to "/opt/.TalvoCast.journal". Without it a later start could miss the
// record.
QString SetupJournal::pathBeside(const QString &installDir)
{
    const QFileInfo target(QDir::cleanPath(QDir::fromNativeSeparators(installDir)));
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".journal");
}

// Only fills the map; nothing is on disk until write() or beginStep(). For /opt/TalvoCast and
// process 4321 the staging folder is /opt/.TalvoCast-staging-4321, the aside folder
// /opt/.TalvoCast-previous-4321 and the kept version /opt/TalvoCast.previous. All share the
// target's parent, so they can be moved by plain renames, and recover() accepts only names of this
// form.
SetupJournal::SetupJournal(Operation operation, const QString &installDir) : m_path(pathBeside(installDir))
{
    const QString target = QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(installDir))).absoluteFilePath();
    const QString side = QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName();
    const qint64 pid = QCoreApplication::applicationPid();
    // The id is new for each run and is what the marker file is compared with. The pid and program
    // together let recover() see whether the process that wrote the journal is still alive.
    m_data = {{QStringLiteral("operation"), QLatin1String(kOperations[int(operation)])},
              {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
              {QStringLiteral("pid"), pid},
              {QStringLiteral("program"), tvc::platform::executablePath()},
              {QStringLiteral("target"), target},
              {QStringLiteral("staging"), side + QStringLiteral("-staging-%1").arg(pid)},
              {QStringLiteral("aside"), side + QStringLiteral("-previous-%1").arg(pid)},
              {QStringLiteral("previous"), target + QStringLiteral(".previous")},
              {QStringLiteral("removing"), side + QStringLiteral("-removing-%1").arg(pid)}};
}

QString SetupJournal::text(const char *key) const
{
    return m_data.value(QLatin1String(key)).toString();
}

SetupJournal::Operation SetupJournal::operation() const
{
    const QString name = text("operation");
    for (int i = 0; i < kOperationCount; ++i) {
        if (name == QLatin1String(kOperations[i]))
            return Operation(i);
    }
    // An unknown or missing name is treated as an install, the case in which recover() decides by
    // the marker and the folders on disk.
    return Operation::Install;
}

QString SetupJournal::id() const { return text("id"); }
QString SetupJournal::target() const { return text("target"); }
QString SetupJournal::staging() const { return text("staging"); }
QString SetupJournal::aside() const { return text("aside"); }
QString SetupJournal::previous() const { return text("previous"); }
QString SetupJournal::removing() const { return text("removing"); }
QString SetupJournal::step() const { return text("step"); }

// The path must keep the form ".<folder>-staging-<something>" beside the target. recover()
// discards a journal with any other staging path, and the run could then be neither finished nor
// reversed.
void SetupJournal::setStaging(const QString &path)
{
    m_data.insert(QStringLiteral("staging"), path);
}

// complete() needs both values to write the installation records when a later start finishes the
// run, so they have to be set before the step is recorded.
void SetupJournal::setVersion(const QString &version, int languageLcid)
{
    m_data.insert(QStringLiteral("version"), version);
    m_data.insert(QStringLiteral("lcid"), languageLcid);
}

// The records as they were before the run. reverse() writes them back, and an update also stores
// them inside the version it keeps, where restorePrevious() looks for them.
void SetupJournal::setSavedRecords(const QJsonArray &records)
{
    m_data.insert(QStringLiteral("records"), records);
}

void SetupJournal::setSavedEntries(const QJsonObject &entries)
{
    m_data.insert(QStringLiteral("entries"), entries);
}

// Remembers the choice to delete the user configuration, so that a resumed uninstall need not ask
// again. With no folder set, complete() leaves the configuration alone.
void SetupJournal::setRemoveUserConfig(const QString &folder)
{
    m_data.insert(QStringLiteral("userConfig"), folder);
}

// QSaveFile writes to a temporary file and renames it on commit, so a kill in the middle leaves
// the former journal whole. The folder sync then makes that rename durable; if only the sync
// fails, the result is false although the new journal already stands.
bool SetupJournal::write()
{
    QSaveFile file(m_path);
    const QByteArray text = QJsonDocument(m_data).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return false;
    return syncFolder(QFileInfo(m_path).absolutePath());
}

// Call this before the change the step stands for, and do not make the change when it returns
// false. The step in memory moves on even when the write fails, while the disk may still hold the
// former one; restorePrevious() relies on the step in memory to tell how far it got.
bool SetupJournal::beginStep(const QString &step)
{
    m_data.insert(QStringLiteral("step"), step);
    return write();
}

bool SetupJournal::remove()
{
    // A journal that is already gone counts as removed, so error paths may call this without
    // knowing whether one was written.
    if (!QFileInfo::exists(m_path))
        return true;
    if (!QFile::remove(m_path))
        return false;
    syncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

// Sets only a flag, not the path: removeLeftovers() goes through the staging, aside and removing
// folders again. A path outside those three would therefore not be retried by it.
void SetupJournal::noteLeftover(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        m_data.insert(QStringLiteral("leftovers"), true);
}

// With nothing left to delete the journal goes. Otherwise it stays with the step "leftovers",
// which makes the next recover() only delete folders instead of repeating the operation. Both
// outcomes return true, because the run itself is settled.
bool SetupJournal::finish(const Log &log)
{
    if (!m_data.value(QStringLiteral("leftovers")).toBool())
        return remove();
    say(log, QStringLiteral("what could not be deleted beside %1 is tried again at the next start").arg(target()));
    return beginStep(QStringLiteral("leftovers"));
}

// Goes on after a failure so that as much as possible is deleted. The flag is cleared only when
// all three folders are gone, and that is what lets the following finish() remove the journal.
bool SetupJournal::removeLeftovers(const Log &log)
{
    bool ok = true;
    for (const QString &path : {staging(), aside(), removing()}) {
        if (!removeTree(path)) {
            say(log, QStringLiteral("still cannot be deleted: ") + path);
            ok = false;
        }
    }
    if (ok) {
        m_data.remove(QStringLiteral("leftovers"));
        say(log, QStringLiteral("what an earlier run left beside %1 is deleted").arg(target()));
    }
    return ok;
}

// Syncing a folder makes the names in it durable, which syncing a file alone does not promise.
// Without it a power cut could undo a rename that the journal already counts as done.
bool SetupJournal::syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void SetupJournal::testPoint(const char *point)
{
#ifdef TVC_TEST_HOOKS
    // SIGKILL cannot be caught, so no destructor or cleanup runs and the disk stays exactly as a
    // real kill at this point would leave it.
    if (qgetenv("TVC_SETUP_KILL_AT") == point)
        std::raise(SIGKILL);
#else
    Q_UNUSED(point)
#endif
}

QString SetupJournal::updatesFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored as if it were unset, as the XDG base directory
    // specification asks; the folder is then ~/.config/TalvoCast/updates.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/TalvoCast/updates"));
}

bool SetupJournal::programRunsFrom(const QString &folder)
{
    // The closing slash keeps neighbours apart: a program in /opt/TalvoCast.previous/ does not
    // count as running from /opt/TalvoCast.
    const QString inside = QDir::cleanPath(folder) + QLatin1Char('/');
    for (const auto &program : otherPrograms()) {
        if (program.second.startsWith(inside))
            return true;
    }
    return false;
}

bool SetupJournal::newVersionInTarget() const
{
    // The id must not be empty: a folder without a marker also reads as empty, and the two would
    // compare equal, making an earlier version pass for the new one.
    return !id().isEmpty() && markerIn(target()) == id();
}

// Puts the earlier state back by looking at what stands where, not at the recorded step. Folders
// come first, then shortcuts and records. Each part is tried even if one before it failed, and a
// false result keeps the journal for another try.
bool SetupJournal::reverse(const Log &log)
{
    const QString target = this->target();
    bool ok = true;
    if (operation() == Operation::Uninstall) {
        // The folder was not yet taken away: only its entries went.
        ok &= DesktopEntries::restoreEntries(m_data.value(QStringLiteral("entries")).toObject());
        say(log, QStringLiteral("the uninstall was reversed: %1 stays").arg(target));
        return ok;
    }
    if (newVersionInTarget()) {
        // The earlier version can be in two places. After two renames it lies in the aside folder;
        // after a one-step swap it lies under the staging name. A staging folder that carries this
        // run's id is the new copy and must not be taken for it.
        QString earlier;
        if (isFolder(aside()))
            earlier = aside();
        else if (isFolder(staging()) && markerIn(staging()) != id())
            earlier = staging();
        if (earlier.isEmpty()) {
            ok &= removeTree(target); // a first install leaves nothing
        } else {
            switch (exchange(target, earlier)) {
            case tvc::platform::ExchangeResult::Exchanged:
                syncFolder(QFileInfo(target).absolutePath());
                // After the swap this name holds the new version, so the deletion hits that one. A
                // failure is only noted, because the earlier version is already back in place.
                if (!removeTree(earlier))
                    noteLeftover(earlier);
                break;
            case tvc::platform::ExchangeResult::Unsupported: {
                // Without a one-step swap the new version steps aside under "<target>.failed" and
                // the earlier one takes its place. If the copy cannot be deleted, the sweep in
                // recoverAtStart() finds it by that name.
                const QString failed = target + QStringLiteral(".failed");
                removeTree(failed);
                if (renameDurably(target, failed) && renameDurably(earlier, target)) {
                    if (!removeTree(failed))
                        say(log, QStringLiteral("the new version could not be deleted entirely: ") + failed);
                } else {
                    ok = false;
                }
                break;
            }
            case tvc::platform::ExchangeResult::Failed: ok = false; break;
            }
        }
    } else if (!QFileInfo::exists(target) && isFolder(aside())) {
        // Killed between the two renames: the earlier version goes back.
        ok &= renameDurably(aside(), target);
    }
    // The side folders go only once the target is seen to hold something other than this run's
    // version. If the way back failed, one of them may be the sole copy of the earlier version.
    if (QFileInfo::exists(target) && markerIn(target) != id()) {
        for (const QString &side : {staging(), aside()}) {
            if (!removeTree(side))
                noteLeftover(side);
        }
        // keepOrDropEarlier() may have put this file there before the run was cut short. Left in
        // the installed folder, it would make a later rollback take that folder for the kept
        // version.
        QFile::remove(target + QLatin1Char('/') + previousRecordsName());
    } else if (!QFileInfo::exists(target) && !removeTree(staging())) {
        noteLeftover(staging());
    }
    ok &= DesktopEntries::restoreEntries(m_data.value(QStringLiteral("entries")).toObject());
    ok &= SetupRecords::restoreRecords(m_data.value(QStringLiteral("records")).toArray());
    say(log, ok ? QStringLiteral("the unfinished run was reversed: the earlier state of %1 is back").arg(target)
                : QStringLiteral("the unfinished run could not be reversed entirely: %1").arg(target));
    return ok;
}

// Carries a run forward from whatever is already done. For an install or update the new version
// must stand in the target; when this returns false, recover() turns to reverse().
bool SetupJournal::complete(const Log &log)
{
    const QString target = this->target();
    if (operation() == Operation::Uninstall) {
        DesktopEntries::removeEntries();
        // The folder moved away is deleted first, and the target only if that worked. The
        // configuration and the records are still handled after a failure here, and the false
        // result keeps the journal.
        bool ok = removeTree(removing()) && removeTree(target);
        const QString config = text("userConfig");
        if (!config.isEmpty())
            ok &= removeTree(config);
        ok &= SetupRecords::removeRecords();
        say(log, QStringLiteral("the unfinished uninstall was completed: %1").arg(target));
        return ok;
    }
    // As a run does it: entries and records first, the earlier version last, so that a failure
    // still finds the earlier version to go back to.
    const QString dir = target + QLatin1Char('/');
    const QStringList failedEntries = DesktopEntries::createEntries(dir);
    // A shortcut that cannot be made is only logged, while missing records, checked next, make the
    // run count as not completed.
    for (const QString &entry : failedEntries)
        say(log, QStringLiteral("create short cut failed ") + entry);
    if (!SetupRecords::writeRecords(dir, text("version"), m_data.value(QStringLiteral("lcid")).toInt())) {
        say(log, QStringLiteral("the installation records could not be written"));
        return false;
    }
    if (!keepOrDropEarlier(log))
        return false;
    say(log, QStringLiteral("the unfinished run was completed: %1 holds the new version").arg(target));
    return true;
}

// An update keeps the replaced version as "<target>.previous" with its records inside; other runs
// delete it. False means the earlier version could not be kept and still lies in its side folder,
// where reverse() can find it.
bool SetupJournal::keepOrDropEarlier(const Log &log)
{
    QString earlier;
    if (isFolder(aside()))
        earlier = aside();
    else if (isFolder(staging()) && markerIn(staging()) != id())
        earlier = staging();
    if (!earlier.isEmpty()) {
        if (operation() == Operation::Update) {
            // The records are written before the rename, so a folder named as the kept version has
            // them from its first moment. restorePrevious() refuses to go back without them.
            QSaveFile records(earlier + QLatin1Char('/') + previousRecordsName());
            const QByteArray saved = QJsonDocument(m_data.value(QStringLiteral("records")).toArray()).toJson();
            if (!records.open(QIODevice::WriteOnly) || records.write(saved) < 0 || !records.commit()) {
                say(log, QStringLiteral("the earlier version's records cannot be kept: ") + records.errorString());
                return false;
            }
            // An earlier update's kept version is older still.
            if (isFolder(previous()) && !removeTree(previous()))
                say(log, QStringLiteral("an older kept version could not be removed: ") + previous());
            // The rename does not overwrite, so an older kept version that could not be removed
            // makes this fail as well.
            if (!renameDurably(earlier, previous())) {
                say(log, QStringLiteral("the earlier version cannot be kept as ") + previous());
                // The file would otherwise travel back into the target when the run is reversed,
                // and mark the installed folder as a kept version.
                QFile::remove(earlier + QLatin1Char('/') + previousRecordsName());
                return false;
            }
            say(log, QStringLiteral("earlier installation kept in ") + previous());
        } else if (!removeTree(earlier)) {
            say(log, QStringLiteral("the earlier version could not be removed: ") + earlier);
            noteLeftover(earlier);
        }
    }
    if (!removeTree(staging()))
        noteLeftover(staging());
    return true;
}

// False covers no journal, a busy installer and a failed recovery alike; use recover() where the
// difference matters.
bool SetupJournal::recoverBeside(const QString &installDir, const Log &log)
{
    return recover(installDir, log) == Recovery::Recovered;
}

// Checks in a fixed order: whether a journal exists, whether its paths belong to this folder,
// whether its process still works, and only then what to do. Nothing on disk is moved or deleted
// on its word before the path and process checks have passed.
SetupJournal::Recovery SetupJournal::recover(const QString &installDir, const Log &log)
{
    SetupJournal journal;
    journal.m_path = pathBeside(installDir);
    QFile file(journal.m_path);
    if (!file.open(QIODevice::ReadOnly))
        return Recovery::None;
    // Broken JSON gives an empty object, whose empty target fails the path check below, so a
    // damaged journal is removed without acting on any folder.
    journal.m_data = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // A journal names only the folder it lies beside and that folder's own side folders: one that
    // names any other path is never acted on.
    const QString target = QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(installDir))).absoluteFilePath();
    const QString side = QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName()
        + QLatin1Char('-');
    // For /opt/TalvoCast, "/opt/.TalvoCast-staging-4321" passes. "/opt/.TalvoCast-staging-1/data"
    // does not, because of the slash after the prefix, which also shuts out paths that climb with
    // "..".
    const auto beside = [&side](const QString &path, const char *kind) {
        return path.startsWith(side + QLatin1String(kind) + QLatin1Char('-'))
            && path.indexOf(QLatin1Char('/'), side.size()) < 0 && QDir::cleanPath(path) == path;
    };
    if (journal.target() != target || !beside(journal.staging(), "staging") || !beside(journal.aside(), "previous")
        || !beside(journal.removing(), "removing") || journal.previous() != target + QStringLiteral(".previous")) {
        say(log, QStringLiteral("an unreadable journal was removed: ") + journal.m_path);
        journal.remove();
        return Recovery::None;
    }
    // A pid can be given to another process after a kill or a restart, so the program path must
    // match too before the run counts as alive. A journal with this process's own pid is treated
    // as unfinished, since this process is here to recover it.
    const qint64 pid = qint64(journal.m_data.value(QStringLiteral("pid")).toDouble());
    if (pid != QCoreApplication::applicationPid() && tvc::platform::processIsRunning(pid)
        && tvc::platform::processExecutablePath(pid) == journal.text("program")) {
        say(log, QStringLiteral("an installer is still at work on %1").arg(journal.target()));
        return Recovery::Busy;
    }
    // The launcher never moves a folder from under a running studio.
    if (journal.operation() == Operation::Restore && journal.step() != QLatin1String("leftovers")
        && (programRunsFrom(journal.target()) || programRunsFrom(journal.previous()))) {
        say(log, QStringLiteral("a program of %1 still runs: its rollback waits for the next start").arg(journal.target()));
        return Recovery::Busy;
    }
    say(log, QStringLiteral("an unfinished %1 of %2 was found (step %3)")
                 .arg(journal.text("operation"), journal.target(), journal.step()));
    // The step "leftovers" is tested first because by then only deletion remains, whatever the
    // operation was. Rollbacks and drops resume from their step, while installs, updates and
    // uninstalls are judged by the folders. A first install whose staged copy carries the id, with
    // no target and no aside folder, is moved into place and completed.
    bool ok = false;
    if (journal.step() == QLatin1String("leftovers")) {
        ok = journal.removeLeftovers(log);
    } else if (journal.operation() == Operation::Restore) {
        ok = journal.runRestore(log);
    } else if (journal.operation() == Operation::Drop) {
        ok = journal.runDrop(log);
    } else if (journal.operation() == Operation::Uninstall) {
        // A folder not yet taken away stays; one being removed goes.
        if (isFolder(journal.target()) && !isFolder(journal.removing()))
            ok = journal.reverse(log);
        else
            ok = journal.complete(log);
    } else if (journal.newVersionInTarget()
               || (!QFileInfo::exists(journal.target()) && !isFolder(journal.aside()) && !journal.id().isEmpty()
                   && markerIn(journal.staging()) == journal.id()
                   && renameDurably(journal.staging(), journal.target()))) {
        // The new version stands in the folder (a first install's whole staged copy is put there).
        ok = journal.complete(log) || journal.reverse(log);
    } else {
        // The new version never reached the target, so the earlier state is restored and the
        // staged copy goes.
        ok = journal.reverse(log);
    }
    // A journal goes only once its run is settled; otherwise it is tried again at the next start.
    if (ok && journal.finish(log))
        return Recovery::Recovered;
    say(log, QStringLiteral("the unfinished %1 of %2 could not be settled: its journal %3 stays and is tried again "
                            "at the next start")
                 .arg(journal.text("operation"), journal.target(), journal.m_path));
    return Recovery::Failed;
}

SetupJournal::Recovery SetupJournal::recoverAtStart(const QString &installDir, const Log &log, QString *left)
{
    const Recovery result = recover(installDir, log);
    const QString target = QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(installDir))).absoluteFilePath();
    if (result == Recovery::Failed && left) {
        *left = QStringLiteral("an unfinished run of %1 could not be settled: its journal %2 and the folders beside "
                               "it are left as they are")
                    .arg(target, pathBeside(installDir));
    }
    // While a journal exists its side folders belong to it, even after a successful recovery that
    // left something to delete. The sweep below must not touch them.
    if (result == Recovery::Failed || result == Recovery::Busy || QFileInfo::exists(pathBeside(installDir)))
        return result;

    // Nothing is touched while another installer works (its single-instance event, which an
    // installer holds itself when it calls this), and the update files not while another
    // launcher runs; a folder a program still runs from stays.
    using tvc::platform::NamedEvent;
    const QString self = QFileInfo(tvc::platform::executablePath()).fileName();
    // An installer holds the single-instance event itself, so for these two programs the event
    // says nothing about another one.
    const bool selfInstaller = self == QLatin1String("TalvoSetup") || self == QLatin1String("TalvoCast_Uninstall");
    if (!selfInstaller && NamedEvent::exists(QStringLiteral("TalvoSetUpSharedMemory")))
        return result;
    // Listed once, and only when there is a leftover to weigh: most starts find none, and the
    // list reads every process of the machine.
    std::optional<QList<QPair<qint64, QString>>> programs;
    const auto inUse = [&programs](const QString &folder) {
        const QString inside = QDir::cleanPath(folder) + QLatin1Char('/');
        // otherPrograms() leaves this process out, so its own program is checked here; otherwise
        // it could delete the folder it runs from.
        if (tvc::platform::executablePath().startsWith(inside))
            return true;
        if (!programs)
            programs = otherPrograms();
        for (const auto &program : *programs) {
            if (program.second.startsWith(inside))
                return true;
        }
        return false;
    };
    const auto drop = [&log, &inUse](const QString &path) {
        if (!QFileInfo::exists(path) || inUse(path))
            return;
        say(log, (removeTree(path) ? QStringLiteral("left over, deleted: ") : QStringLiteral("left over, cannot be deleted: "))
                     + path);
    };
    // The side folders of runs whose journal is gone, and the launcher's earlier failed copies.
    const QFileInfo info(target);
    const QString name = info.fileName();
    // For TalvoCast these match ".TalvoCast-staging-4321" or "TalvoCast.failed" but not
    // "TalvoCast.previous", so the kept version survives the sweep.
    const QStringList sides{QStringLiteral(".%1-staging-*").arg(name), QStringLiteral(".%1-previous-*").arg(name),
                            QStringLiteral(".%1-removing-*").arg(name), QStringLiteral("%1.failed*").arg(name)};
    // Names that start with a dot are hidden on Linux and would not be listed without the Hidden
    // filter; System adds dangling links.
    for (const QString &entry : QDir(info.absolutePath()).entryList(sides, QDir::AllEntries | QDir::Hidden | QDir::System))
        drop(info.absolutePath() + QLatin1Char('/') + entry);
    // A killed update's package and its unpacked folder.
    const QString updates = updatesFolder();
    if (NamedEvent::exists(QStringLiteral("TALVOLauncher")))
        return result;
    drop(updates + QStringLiteral("/package"));
    drop(updates + QStringLiteral("/update-package.zip"));
    return result;
}

// Swaps the kept version back in and returns true once it stands in the target, even if later
// steps remain for the next start. On false, why holds the reason; it is written without a check,
// so it must not be null.
bool SetupJournal::restorePrevious(const QString &installDir, const RestoreNote &note, const Log &log, QString *why)
{
    SetupJournal journal(Operation::Restore, installDir);
    QFile records(journal.previous() + QLatin1Char('/') + previousRecordsName());
    QJsonArray saved;
    if (records.open(QIODevice::ReadOnly))
        saved = QJsonDocument::fromJson(records.readAll()).array();
    records.close();
    if (saved.isEmpty()) {
        *why = QStringLiteral("its records are missing");
        return false;
    }
    // The versions, for the note the earlier studio shows.
    QString failedVersion;
    QString earlierVersion;
    for (const QJsonValue &item : saved) {
        const QJsonObject entry = item.toObject();
        if (entry.value(QStringLiteral("name")).toString() == QLatin1String("DisplayVersion")) {
            // The failed version's number is read from the live records now, because runRestore()
            // overwrites them with the saved ones.
            failedVersion = tvc::platform::registryValue(entry.value(QStringLiteral("key")).toString(),
                                                         QStringLiteral("DisplayVersion"))
                                .toString();
            earlierVersion = entry.value(QStringLiteral("value")).toString();
        }
    }
    journal.setSavedRecords(saved);
    // The note is stored in the journal so that a later start can still write it if this process
    // is killed before the records step.
    journal.m_data.insert(QStringLiteral("note"),
                          QJsonObject{{QStringLiteral("path"), note.path},
                                      {QStringLiteral("failedVersion"), failedVersion},
                                      {QStringLiteral("restoredVersion"), earlierVersion},
                                      {QStringLiteral("exitCode"), note.exitCode},
                                      {QStringLiteral("reason"), note.reason}});
    if (!journal.beginStep(QStringLiteral("exchange"))) {
        *why = QStringLiteral("its journal cannot be written: ") + journal.m_path;
        // write() can fail after the file was already put in place, so the journal is removed here
        // to keep the next start from rolling back on its own.
        journal.remove();
        return false;
    }
    testPoint("restoreJournal");
    if (journal.runRestore(log)) {
        journal.finish(log);
        return true;
    }
    // A step still at "exchange" means the swap did not succeed. With the target missing, the
    // first rename was done and could not be undone, so the journal must stay as the only guide
    // back.
    if (journal.step() == QLatin1String("exchange") && !QFileInfo::exists(journal.target())) {
        *why = QStringLiteral("neither version stands in %1; the next start tries again").arg(journal.target());
        return false;
    }
    if (journal.step() == QLatin1String("exchange")) {
        // Nothing moved: the new version stays where it is.
        *why = QStringLiteral("the two versions cannot be exchanged in ") + QFileInfo(journal.target()).absolutePath();
        journal.remove();
        return false;
    }
    // The earlier version is in place; what failed after it is tried again at the next start.
    return true;
}

// Runs through "exchange", "aside", "records" and "delete". Each block moves the step on, so a
// fresh run falls through all of them and a resumed one enters at the recorded step. Each block
// must therefore cope with its work being already done.
bool SetupJournal::runRestore(const Log &log)
{
    const QString target = this->target();
    const QString previous = this->previous();
    const QString removing = this->removing();
    const QString parent = QFileInfo(target).absolutePath();
    // The records file marks the earlier version, wherever it stands.
    if (step() == QLatin1String("exchange")) {
        // The records file shows that the swap has not happened yet: absent in the target, present
        // in the kept folder. If the target already has it, none of these branches applies and the
        // run goes on to the next step.
        if (isFolder(target) && !hasPreviousRecords(target) && isFolder(previous) && hasPreviousRecords(previous)) {
            switch (exchange(target, previous)) {
            case tvc::platform::ExchangeResult::Exchanged: syncFolder(parent); break;
            case tvc::platform::ExchangeResult::Unsupported:
                // Without a one-step swap the new version goes straight to the removing name, so
                // the "aside" step later finds no kept folder and has nothing to move.
                if (!renameDurably(target, removing)) {
                    say(log, QStringLiteral("the new version cannot be moved aside: ") + target);
                    return false;
                }
                testPoint("restoreFirstRename");
                if (!renameDurably(previous, target)) {
                    say(log, QStringLiteral("the earlier version cannot be moved back: ") + previous);
                    // Back as it was; where even that fails, the journal stays for the next start.
                    renameDurably(removing, target);
                    return false;
                }
                break;
            case tvc::platform::ExchangeResult::Failed:
                say(log, QStringLiteral("the two versions cannot be exchanged: %1, %2").arg(target, previous));
                return false;
            }
        } else if (!QFileInfo::exists(target) && isFolder(previous) && hasPreviousRecords(previous)) {
            // Killed between the two renames.
            if (!renameDurably(previous, target)) {
                say(log, QStringLiteral("the earlier version cannot be moved back: ") + previous);
                return false;
            }
        } else if (!hasPreviousRecords(target)) {
            say(log, QStringLiteral("no earlier version to put back beside %1: the folder stays as it is").arg(target));
            // True settles the run, since there is nothing to go back to; otherwise the journal
            // would be tried at each start without end.
            return true;
        }
        testPoint("restoreExchanged");
        if (!beginStep(QStringLiteral("aside")))
            return false;
    }
    if (step() == QLatin1String("aside")) {
        // After the swap the kept folder's name holds the new version.
        if (isFolder(previous) && !hasPreviousRecords(previous) && !renameDurably(previous, removing)) {
            say(log, QStringLiteral("the new version cannot be moved aside: ") + previous);
            return false;
        }
        testPoint("restoreAside");
        if (!beginStep(QStringLiteral("records")))
            return false;
    }
    if (step() == QLatin1String("records")) {
        // The records come from the journal, not from the file in the folder, so this step can be
        // repeated after a kill even when that file is already gone.
        if (!SetupRecords::restoreRecords(m_data.value(QStringLiteral("records")).toArray())) {
            say(log, QStringLiteral("the earlier version's records could not be written"));
            return false;
        }
        const QJsonObject note = m_data.value(QStringLiteral("note")).toObject();
        const QString path = note.value(QStringLiteral("path")).toString();
        if (!path.isEmpty()) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QSettings restored(path, QSettings::IniFormat);
            restored.clear();
            for (const char *key : {"failedVersion", "restoredVersion", "exitCode", "reason"})
                restored.setValue(QStringLiteral("restored/") + QLatin1String(key), note.value(QLatin1String(key)).toVariant());
            restored.sync();
            // A note that cannot be written is only logged: the earlier version is in place and
            // should not be held up by it.
            if (restored.status() != QSettings::NoError)
                say(log, QStringLiteral("the note for the earlier version could not be written: ") + path);
        }
        // The mark may go only now, because the two steps before use it to tell the versions
        // apart. From here on the folder is an ordinary installation.
        QFile::remove(target + QLatin1Char('/') + previousRecordsName());
        testPoint("restoreRecords");
        if (!beginStep(QStringLiteral("delete")))
            return false;
    }
    if (!removeTree(removing)) {
        say(log, QStringLiteral("the new version could not be deleted entirely: ") + removing);
        noteLeftover(removing);
    }
    say(log, QStringLiteral("the earlier version is back in ") + target);
    return true;
}

// With no kept version there is nothing to do and the answer is true. The constructor writes
// nothing, so no journal is left behind in that case.
bool SetupJournal::dropPrevious(const QString &installDir, const Log &log)
{
    SetupJournal journal(Operation::Drop, installDir);
    if (!isFolder(journal.previous()))
        return true;
    if (!journal.beginStep(QStringLiteral("aside"))) {
        say(log, QStringLiteral("the journal cannot be written: ") + journal.m_path);
        return false;
    }
    if (!journal.runDrop(log)) {
        journal.remove(); // nothing moved
        return false;
    }
    journal.finish(log);
    // A copy that could not be deleted gives false here, although finish() has kept the journal
    // and the next start tries again.
    return !QFileInfo::exists(journal.removing());
}

bool SetupJournal::runDrop(const Log &log)
{
    // A run killed after the rename but before the next step finds no kept folder, skips the move
    // and goes on to the deletion.
    if (step() == QLatin1String("aside")) {
        // Moved aside first, so that a half-deleted copy never passes for the kept version.
        if (isFolder(previous()) && !renameDurably(previous(), removing())) {
            say(log, QStringLiteral("the earlier version cannot be moved aside: ") + previous());
            return false;
        }
        testPoint("dropAside");
        if (!beginStep(QStringLiteral("delete")))
            return false;
    }
    if (!removeTree(removing())) {
        say(log, QStringLiteral("the earlier version could not be deleted entirely: ") + removing());
        noteLeftover(removing());
    }
    return true;
}
