/*
 * Carries out an install, update or uninstall as a queue of weighted steps. A step hands on with
 * nextStep(); listing and unpacking instead start a child process whose output lines go to a
 * parser method. A refused question ends the run in cancelAndClose(), an error in failInstall(),
 * which reverses the run from its journal. A new version is unpacked into a staging folder,
 * checked against the listing and then swapped with the earlier one. Steps that change the
 * installation call journalStep() first and return when it fails.
 */
#include "SetupCore.h"

#include "CommonFunctions.h"
#include "DesktopEntries.h"
#include "SetupRecords.h"

#include "PathExchange.h"
#include "ProcessControl.h"
#include "Registry.h"

#include <tracelog.h>
#include <tvc-version.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <csignal>

namespace {

void logInfo(const QString &text)
{
    CommonFunctions::writeLog(QStringLiteral("INFO"), text);
}

// Programs of the product a folder must hold to count as staged.
const char *const kRequiredPrograms[] = {"TALVOSetupLauncher", "TalvoCast"};

// Gives the number that checkStaging() sets against the archive listing: hidden files and files in
// subfolders count, folders do not.
int countFiles(const QString &folder)
{
    int count = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

bool removeTree(const QString &path)
{
    // A path that is empty or not there counts as removed. The empty case is settled before QDir
    // sees it, because QDir takes an empty path for the working folder.
    return path.isEmpty() || !QFileInfo::exists(path) || QDir(path).removeRecursively();
}

// Test builds end themselves at the named point with SIGKILL (TVC_SETUP_KILL_AT), as a user's
// kill or a power cut would: nothing of the installer runs afterwards.
void testPoint(const char *point)
{
    SetupJournal::testPoint(point);
}

void journalLog(const QString &text)
{
    CommonFunctions::writeLog(QStringLiteral("INFO"), text);
}

// The writable check of one folder, on a pool thread: a file that cannot be opened for writing,
// or that another process has open or mapped, fails it. Folders named in skip are passed over.
// self: this program's own file, which cannot be opened for writing while it runs. The
// uninstaller of the menu entry runs from inside the folder it removes; Linux unlinks it all the same.
bool folderIsWritable(const QString &path, const QStringList &skip, const QString &self, QStringList *holders)
{
    // Maps a file path to one program name; when several programs hold the same file, the last one
    // listed is kept.
    QHash<QString, QString> held;
    for (const auto &holder : CommonFunctions::findHeldFiles(path))
        held.insert(holder.filePath, holder.programName);
    QStringList queue;
    const auto entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : entries)
        queue.append(info.absoluteFilePath());
    while (!queue.isEmpty()) {
        const QFileInfo info(queue.takeFirst());
        if (info.isDir() && !info.isSymLink()) {
            // Compares the bare folder name, so a folder of that name is passed over at whatever
            // depth it lies.
            if (skip.contains(info.fileName()))
                continue;
            const auto children = QDir(info.absoluteFilePath())
                                      .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            for (const QFileInfo &child : children)
                queue.append(child.absoluteFilePath());
            continue;
        }
        // Links are not tested and not followed, so nothing outside the folder can fail the check.
        if (info.isSymLink() || info.canonicalFilePath() == self)
            continue;
        QFile file(info.absoluteFilePath());
        const auto holder = held.constFind(info.absoluteFilePath());
        // ReadWrite tests the write permission without emptying the file, which WriteOnly would
        // do.
        if (holder != held.cend() || !file.open(QIODevice::ReadWrite)) {
            logInfo(info.fileName() + QStringLiteral(" file is holding "));
            if (holder != held.cend())
                holders->append(*holder);
            // The first file that fails ends the search. A holder is added just when another
            // program is known to have the file; a file that merely lacks write permission adds
            // none.
            return false;
        }
        file.close();
    }
    return true;
}

} // namespace


SetupCore::SetupCore(QObject *parent)
    : SetupRunner(parent), m_installDir(CommonFunctions::getDefaultInstallDir()),
      m_version(QString::fromLatin1(tvc_version_text()))
{
    // Queued, because writeCheckPath() emits at once for a missing folder: the slot then runs from
    // the event loop and not nested inside the method that started the check.
    connect(this, &SetupCore::writableCheckFinished, this, &SetupCore::onCheckFinished, Qt::QueuedConnection);
}

void SetupCore::setMode(int mode)
{
    // Set before the calls below, as getLastInstallPath() reads m_mode.
    m_mode = mode;
    if (mode == 0)
        addLog(QStringLiteral("Install Mode"));
    else if (mode == 1)
        addLog(QStringLiteral("Uninstall Mode"));
    // The page starts at the earlier folder, when there is one.
    if (mode == 0 && !getLastInstallPath().isEmpty())
        m_installDir = getLastInstallPath();
}

// An install counts as an update when its argument path lies inside the user's configuration
// folder. The slash added to the folder keeps a neighbour whose name merely begins the same from
// matching.
bool SetupCore::isUpdateRun() const
{
    if (m_mode != 0 || m_argumentPath.isEmpty())
        return false;
    const QString config = QDir::cleanPath(CommonFunctions::getUserConfigDir()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(m_argumentPath).absoluteFilePath()).startsWith(config);
}

QString SetupCore::previousDir() const
{
    // The trailing slash has to go first: "/opt/TalvoCast/" gives "/opt/TalvoCast.previous", a
    // folder beside the installation and not one inside it.
    return QDir::cleanPath(m_installDir) + QStringLiteral(".previous");
}

QString SetupCore::payloadDir() const
{
    return m_payloadDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_payloadDir;
}

// Turns what the user chose into the form the other methods expect, ending in "TalvoCast/":
// "/opt/apps" becomes "/opt/apps/TalvoCast/", while "/opt/TalvoCast" just gains the slash. The
// name is compared with case. A blank path gives an empty string.
QString SetupCore::normalizeInstallDir(const QString &path)
{
    QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path.trimmed()));
    if (clean.isEmpty())
        return {};
    if (QFileInfo(clean).fileName() != QLatin1String("TalvoCast"))
        clean += QStringLiteral("/TalvoCast");
    return clean + QLatin1Char('/');
}

QString SetupCore::getLastInstallPath() const
{
    // The argument path is handed on for an uninstall alone; in an install it may point to an
    // update package's place and is no installation folder.
    return SetupRecords::lastInstallPath(m_mode == 1 ? m_argumentPath : QString());
}

bool SetupCore::recoverUnfinishedRuns()
{
    bool found = false;
    // An unfinished run may belong to the recorded folder, the default one or the one now chosen.
    // They are often the same, hence the removal of duplicates.
    QStringList folders{getLastInstallPath(), CommonFunctions::getDefaultInstallDir(), m_installDir};
    folders.removeAll(QString());
    folders.removeDuplicates();
    m_recoveryLeft.clear();
    for (const QString &folder : qAsConst(folders)) {
        QString left;
        const SetupJournal::Recovery result = SetupJournal::recoverAtStart(folder, journalLog, &left);
        if (result == SetupJournal::Recovery::Recovered)
            found = true;
        else if (result == SetupJournal::Recovery::Failed)
            m_recoveryLeft = left;
    }
    return found;
}

int SetupCore::askUser(const QString &title, const QString &text, const QString &yes, const QString &no)
{
    // Without a callback the answer is No, so a run with nobody to ask keeps the user's settings
    // and does not reinstall.
    return m_ask ? m_ask(title, text, yes, no) : AnswerNo;
}

QStringList SetupCore::getDumpAppList() const
{
    return QStringList{QStringLiteral("TalvoSetup")} + CommonFunctions::getKillList();
}

void SetupCore::cancelAndClose()
{
    // Code 1 stands for a run the user ended; failures end with 2.
    finishSetUp(1);
}

// Prefers the 7z that lies beside the payload, then one on the PATH. When there is neither, the
// bare name is returned, so starting it fails and the caller sees an ordinary process error.
QString SetupCore::sevenZipProgram() const
{
    const QFileInfo beside(payloadDir() + QStringLiteral("/7z"));
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("7z"));
    return onPath.isEmpty() ? QStringLiteral("7z") : onPath;
}

QString SetupCore::payloadFile() const
{
    return payloadDir() + QStringLiteral("/app.7z");
}

// Records the step before the caller acts, so that a killed run can be settled from the journal.
// On false, failInstall() has already ended the run: the caller must return without touching
// anything and without calling nextStep().
bool SetupCore::journalStep(const QString &step)
{
    if (m_journal.beginStep(step))
        return true;
    failInstall(QStringLiteral("the run's journal cannot be written beside ") + QDir::cleanPath(m_installDir));
    return false;
}

// Tells whether a process runs from a folder this run replaces or removes. The slash after the
// folder matters: "/opt/TalvoCast/TalvoCast" matches, "/opt/TalvoCast.previous/TalvoCast" does
// not. A process whose path cannot be read counts as foreign and is left running.
bool SetupCore::runsFromReplacedInstallation(qint64 pid) const
{
    const QString exe = tvc::platform::processExecutablePath(pid);
    if (exe.isEmpty())
        return false;
    QStringList folders{m_lastInstallPath};
    // Covers a chosen folder that holds an installation other than the recorded one.
    if (m_mode == 0 && SetupRecords::isInstallationFolder(QDir::cleanPath(m_installDir)))
        folders << m_installDir;
    for (const QString &folder : qAsConst(folders)) {
        if (!folder.isEmpty() && exe.startsWith(QDir::cleanPath(folder) + QLatin1Char('/')))
            return true;
    }
    return false;
}

void SetupCore::startInstall()
{
    // A killed run of this folder is settled before a new one starts.
    SetupJournal::recoverBeside(m_installDir, journalLog);
    // Has to follow the recovery, since it reads the last install path and a recovered run may
    // have changed it.
    createInstallTasks();
    nextStep();
}

void SetupCore::startUninstall()
{
    m_lastInstallPath = getLastInstallPath();
    if (!m_lastInstallPath.isEmpty() && SetupJournal::recoverBeside(m_lastInstallPath, journalLog))
        m_lastInstallPath = getLastInstallPath();
    // Asked before the tasks are built, because both the write check and the removal of the
    // configuration depend on the answer.
    const int answer = askUser(tr("Question"),
                               tr("Do you also want to remove your settings, scene collections and profiles? "
                                  "This cannot be undone."),
                               tr("Yes"), tr("No"));
    m_removeUserConfig = answer == AnswerYes;
    logInfo(m_removeUserConfig ? QStringLiteral("user chose to remove the user configuration")
                               : QStringLiteral("user chose to keep the user configuration"));
    m_journal = {};
    // Without a known installation the journal stays null; the uninstall steps test for that and
    // then work without one.
    if (!m_lastInstallPath.isEmpty()) {
        m_journal = SetupJournal(SetupJournal::Operation::Uninstall, m_lastInstallPath);
        if (m_removeUserConfig)
            m_journal.setRemoveUserConfig(CommonFunctions::getUserConfigDir());
        // Entries and records are saved before a step removes them; afterwards there would be
        // nothing left to put back.
        m_journal.setSavedEntries(DesktopEntries::saveEntries());
        m_journal.setSavedRecords(SetupRecords::saveRecords());
    }
    creatUninstallTasks();
    nextStep();
}

void SetupCore::createInstallTasks()
{
    clearTasks();
    // Stays null until extractFilesTo() makes the run's journal, so a failure before that has
    // nothing to reverse.
    m_journal = {};
    m_lastInstallPath = getLastInstallPath();
    // Binds a member function to this object, giving the plain callable that addTask() takes; the
    // next helper does the same for methods that receive a line of output.
    const auto step = [this](void (SetupCore::*slot)()) { return [this, slot] { (this->*slot)(); }; };
    const auto lines = [this](void (SetupCore::*slot)(const QString &)) {
        return [this, slot](const QVariant &line) { (this->*slot)(line.toString()); };
    };
    addTask(step(&SetupCore::checkReInstall), {}, 1);
    addTask(step(&SetupCore::searchApp), lines(&SetupCore::checkAppIsOpen), 10);
    addTask(step(&SetupCore::killTalvoLogger), {}, 5);
    addTask(step(&SetupCore::killApps), {}, 5);
    // The steps up to this one delete no files, so a user who cancels at one of their questions
    // keeps the installation as it was.
    addTask(step(&SetupCore::writeCheck), {}, 5);
    addTask(step(&SetupCore::removeFireWallInfo), {}, 5);
    addTask(step(&SetupCore::removeShortCuts), {}, 5);
    addTask(step(&SetupCore::unRegisterVirtualCamDll), {}, 5);
    // Must come before the unpacking, whose result is compared with the count found here.
    addTask(step(&SetupCore::getFileCountCMD), lines(&SetupCore::parserFilesCount), 30);
    addTask(step(&SetupCore::extractFilesTo), lines(&SetupCore::parserProgress), 100);
    // The uninstaller joins the unpacked folder before it is put in place: a whole version
    // moves in at once.
    addTask(step(&SetupCore::copyUninstaller), {}, 5);
    addTask(step(&SetupCore::copyLibraries), {}, 5);
    addTask(step(&SetupCore::placeInstallation), {}, 50);
    addTask(step(&SetupCore::createShortCuts), {}, 5);
    // Entries and records are written after the folder is in place, since they point into it.
    addTask(step(&SetupCore::writeRegister), {}, 10);
    addTask(step(&SetupCore::registerVirtualCamDll), {}, 5);
    addTask(step(&SetupCore::addFirewallInfo), {}, 5);
    updateMaxProgress();
}

void SetupCore::creatUninstallTasks()
{
    clearTasks();
    const auto step = [this](void (SetupCore::*slot)()) { return [this, slot] { (this->*slot)(); }; };
    addTask(step(&SetupCore::searchApp),
            [this](const QVariant &line) { checkAppIsOpen(line.toString()); }, 10);
    addTask(step(&SetupCore::killTalvoLogger), {}, 20);
    addTask(step(&SetupCore::killApps), {}, 20);
    addTask(step(&SetupCore::writeCheck), {}, 5);
    addTask(step(&SetupCore::removeFireWallInfo), {}, 5);
    addTask(step(&SetupCore::removeShortCuts), {}, 5);
    addTask(step(&SetupCore::unRegisterVirtualCamDll), {}, 5);
    // Removals start after the write check has passed. The records go last, in the step that also
    // closes the journal and reports what could not be removed.
    addTask(step(&SetupCore::removeUserConfig), {}, 40);
    addTask(step(&SetupCore::removeOld), {}, 80);
    addTask(step(&SetupCore::removeRegister), {}, 10);
    updateMaxProgress();
}

// ---- shared clean-up steps

void SetupCore::searchApp()
{
    addLog(QStringLiteral("search app"));
    // Only the studio of the installation being replaced is in the way; another build elsewhere
    // is not asked about.
    for (qint64 pid : CommonFunctions::findProcesses(QStringLiteral("TalvoCast"))) {
        if (runsFromReplacedInstallation(pid)) {
            // Passes the program name as if it were a line of output, so the question is asked in
            // one place. checkAppIsOpen() then moves on or cancels, hence the return.
            checkAppIsOpen(QStringLiteral("TalvoCast"));
            return;
        }
    }
    nextStep();
}

void SetupCore::checkAppIsOpen(const QString &line)
{
    logInfo(QStringLiteral("Check if app openned"));
    const auto task = currentTask();
    if (!task)
        return;
    // The old state is kept because the task is marked before the question: a second matching line
    // finds state 1 and does not ask again.
    const int previous = task->state;
    const bool seen = line.contains(QLatin1String("TalvoCast"));
    if (seen)
        task->state = 1;
    if (previous == 0 && seen) {
        if (showTipForcloseApp() == AnswerYes) {
            logInfo(QStringLiteral("user agree close app"));
            m_userAgreedToClose = true;
            nextStep();
        } else {
            logInfo(QStringLiteral("user reject close app"));
            cancelAndClose();
        }
    }
}

int SetupCore::showTipForcloseApp()
{
    return askUser(tr("Tip"), tr("You should save and close your Talvo Cast!"), tr("Yes"), tr("No"));
}

void SetupCore::killTalvoLogger()
{
    // Loggers reported by tvc_get_logger_pids() are spared, even when they run from the
    // installation being replaced.
    QList<qint64> keep;
    for (auto pid : tvc_get_logger_pids())
        keep.append(pid);
    logInfo(QStringLiteral("Kill loggers"));
    for (qint64 pid : CommonFunctions::findProcesses(QStringLiteral("TALVOLogger"))) {
        if (!keep.contains(pid) && runsFromReplacedInstallation(pid))
            CommonFunctions::killProcess(pid);
    }
    nextStep();
}

void SetupCore::killApps()
{
    QStringList names = CommonFunctions::getKillList();
    // Loggers were dealt with in the step before; left in the list, the spared ones would be ended
    // here after all.
    const int removed = names.removeAll(QStringLiteral("TALVOLogger"));
    logInfo(QStringLiteral("remove logger exe %1").arg(removed));
    // Only programs of the installation being replaced; a running studio there was agreed to.
    QList<qint64> ending;
    for (const QString &name : qAsConst(names)) {
        for (qint64 pid : CommonFunctions::findProcesses(name)) {
            if (runsFromReplacedInstallation(pid))
                ending.append(pid);
            else
                logInfo(QStringLiteral("left running: %1 pid %2, not of this installation").arg(name).arg(pid));
        }
    }
    // The processes are gathered first and ended in one call, which with nothing found gets an
    // empty list.
    CommonFunctions::killProcesses(ending);
    logInfo(QStringLiteral("Kill apps"));
    nextStep();
}

// Starts a full check after one second, which gives programs just ended time to let go of their
// files. Retries come through here too, so the queue and the list of holders are built anew.
void SetupCore::writeCheck()
{
    QTimer::singleShot(1000, this, [this] {
        m_holderApps.clear();
        m_writableQueue.clear();
        // May be empty on a first install; writeCheckPath() reports such a path as writable.
        m_writableQueue.append(m_lastInstallPath);
        if (m_mode == 1 && m_removeUserConfig)
            m_writableQueue.append(CommonFunctions::getUserConfigDir());
        writeCheckPath(m_writableQueue.takeFirst());
        addLog(QStringLiteral("check writable"));
    });
}

void SetupCore::writeCheckPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        emit writableCheckFinished(path, true);
        return;
    }
    QPointer<SetupCore> guard(this);
    // Whatever the pool task needs is copied into it here, so the task touches no member of this
    // object.
    const QStringList skip = CommonFunctions::getUpdateFolderNames();
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    QThreadPool::globalInstance()->start([guard, path, skip, self] {
        QStringList holders;
        const bool ok = folderIsWritable(path, skip, self, &holders);
        // The result is posted to the application object, so the guard is tested in the main
        // thread. Testing it on the pool thread would not stop the object from being deleted right
        // afterwards.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, path, ok, holders] {
                if (!guard)
                    return;
                // Added before the signal, because onCheckFinished() names the first holder in its
                // question.
                guard->m_holderApps += holders;
                emit guard->writableCheckFinished(path, ok);
            },
            Qt::QueuedConnection);
    });
}

// Takes the result for one folder: a pass goes on to the next folder in the queue or the next
// step, a failure leads to a retry or a question.
void SetupCore::onCheckFinished(const QString &, bool isOK)
{
    // A result that arrives after the run has ended, for example in cancelAndClose(), must not
    // start another step.
    if (exitCode() != 3)
        return;
    if (isOK) {
        if (m_writableQueue.isEmpty())
            nextStep();
        else
            writeCheckPath(m_writableQueue.takeFirst());
        return;
    }
    // Counting from 0, three failed checks are repeated silently and the fourth asks the user. A
    // Yes sets the count back, which allows the same number again before the next question.
    if (m_writableRetries < 3) {
        ++m_writableRetries;
        writeCheck();
        return;
    }
    QString holder = m_holderApps.isEmpty() ? QStringLiteral("Other Apps") : m_holderApps.first();
    // The test runs the other way round on purpose of matching: a holder name that is a part of
    // "TALVOLauncher", such as the shortened "TALVOLaunch", is shown under the product's name too.
    if (QStringLiteral("TALVOLauncher").contains(holder, Qt::CaseInsensitive))
        holder = QStringLiteral("TalvoCast");
    const int answer =
        askUser(tr("Question"),
                tr("Do you want to continue while files are holding by %1? Retry(Yes)/Cancel(No)").arg(holder),
                tr("Yes(Retry)"), tr("No(Cancel)"));
    // A variable of its own keeps the bytes alive while the log call uses the pointer to them.
    const QByteArray holderUtf8 = holder.toUtf8();
    tvc_logex(false, TVC_LOG_INFO, "SRI-Holding-app", __FILE__, __LINE__, {{"SRI-Holding-app", holderUtf8.constData()}},
              0, "app holding file");
    if (answer == AnswerYes) {
        m_writableRetries = 0;
        writeCheck();
    } else {
        cancelAndClose();
    }
}

void SetupCore::removeFireWallInfo()
{
    // Linux has no per-program rule that a user may add; the step keeps its weight.
    logInfo(QStringLiteral("remove firewall info: no per-program firewall rule on this system"));
    nextStep();
}

void SetupCore::removeShortCuts()
{
    if (m_mode == 0) {
        // The entries stay until the new version stands in their folder; they are written anew then.
        addLog(QStringLiteral(" remove short cut: kept until the new version is in place"));
        nextStep();
        return;
    }
    if (!m_journal.isNull() && !journalStep(QStringLiteral("removeShortCuts")))
        return;
    // Files that cannot be removed do not stop the uninstall; they are collected in m_leftovers
    // and reported by removeRegister().
    m_leftovers += DesktopEntries::removeEntries();
    testPoint("uninstallEntries");
    addLog(QStringLiteral(" remove short cut"));
    CommonFunctions::unpinFromStartMenu(m_lastInstallPath + QStringLiteral("TalvoCast"));
    nextStep();
}

void SetupCore::unRegisterVirtualCamDll()
{
    // Programs load the virtual camera's library by path: there is nothing to register.
    logInfo(QStringLiteral("run register virtual cam dll error for no dll: no system registration on this system"));
    nextStep();
}

void SetupCore::removeOld()
{
    // With no recorded folder, or one already gone, the step passes without an error.
    if (!m_lastInstallPath.isEmpty() && QFileInfo::exists(m_lastInstallPath)) {
        QString folder = QDir::cleanPath(m_lastInstallPath);
        // Moved aside in one step first: a kill while it is deleted leaves no half installation.
        if (!m_journal.isNull()) {
            if (!journalStep(QStringLiteral("removeOld")))
                return;
            // When the rename fails, folder keeps its old value and the installation is deleted
            // where it stands.
            if (QDir().rename(folder, m_journal.removing())) {
                // The rename changes the parent folder, so the parent is what gets synced.
                SetupJournal::syncFolder(QFileInfo(folder).absolutePath());
                folder = m_journal.removing();
            }
            testPoint("uninstallFolder");
        }
        m_leftovers += removeDirWithProgress(folder);
    }
    addLog(QStringLiteral("remove old "));
    nextStep();
}

// Empties and removes a folder while advancing the current task's progress, and returns the paths
// that are still there. Without a current task nothing is deleted and the whole path is returned
// as left.
QStringList SetupCore::removeDirWithProgress(const QString &path)
{
    const QDir dir(path);
    logInfo(QStringLiteral("begin remove directory ") + dir.dirName());
    QStringList left;
    const auto task = currentTask();
    if (!task)
        return {path};
    getDirInfo(path);
    // The names are read in full before the first deletion, so the iterator does not walk a folder
    // that is changing; their number is also needed for the progress.
    QStringList entries;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext())
        entries.append(it.next());
    const int n = entries.size();
    int c = 0;
    for (const QString &entry : qAsConst(entries)) {
        ++c;
        // c counts the entries since the last tick. With weight 80 and 200 entries, 1 and 2 give
        // 0, and 3 gives 240 / 200 = 1 tick, after which c starts again. With no entries the loop
        // does not run, so n is never 0 here.
        const int ticks = c * task->weight / n;
        if (ticks > 0) {
            addTick(ticks);
            c = 0;
        }
        // Lets the window repaint during a long removal; user input is held back so that no click
        // acts in the middle of it.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QFileInfo info(entry);
        if (info.isDir() && !info.isSymLink()) {
            if (!removeDirRecursively(entry, &left))
                logInfo(QStringLiteral("remove dir %1 result %2").arg(info.fileName(), QStringLiteral("failed")));
        } else {
            QFile::setPermissions(entry, QFile::permissions(entry) | QFile::ReadOwner | QFile::WriteOwner);
            if (!QFile::remove(entry)) {
                logInfo(QStringLiteral("remove file %1 result %2").arg(info.fileName(), QStringLiteral("failed")));
                left.append(entry);
            }
        }
    }
    if (!QDir().rmdir(path)) {
        logInfo(QStringLiteral("remove dir %1 result %2").arg(dir.dirName(), QStringLiteral("failed")));
        // The folder itself is named just when nothing inside it was, as the files left already
        // explain why it stays.
        if (left.isEmpty())
            left.append(path);
    }
    addTick(1);
    task->done = true;
    return left;
}

// Removes the tree depth first and goes on after a failure, so as much as possible is deleted.
// True means that the folder and everything in it is gone; left may be null when the caller needs
// no names.
bool SetupCore::removeDirRecursively(const QString &path, QStringList *left)
{
    bool ok = true;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // A link is removed itself, never followed.
        if (info.isDir() && !info.isSymLink()) {
            const bool removed = removeDirRecursively(info.absoluteFilePath(), left);
            logInfo(QStringLiteral("remove dir %1 result %2").arg(info.fileName()).arg(removed ? 1 : 0));
            ok &= removed;
        } else {
            QFile::setPermissions(info.absoluteFilePath(),
                                  QFile::permissions(info.absoluteFilePath()) | QFile::ReadOwner | QFile::WriteOwner);
            const bool removed = QFile::remove(info.absoluteFilePath());
            logInfo(QStringLiteral("remove file %1 result %2").arg(info.fileName()).arg(removed ? 1 : 0));
            if (!removed && left)
                left->append(info.absoluteFilePath());
            ok &= removed;
        }
    }
    // A folder left because of what it holds is named by its contents.
    const bool gone = QDir().rmdir(path);
    // When ok is false, the entries further down are already in the list.
    if (!gone && ok && left)
        left->append(path);
    return gone && ok;
}

// ---- install

void SetupCore::checkReInstall()
{
    const QString last = m_lastInstallPath;
    if (last.isEmpty()) {
        logInfo(QStringLiteral("First install"));
        nextStep();
        return;
    }
    // The user is not asked about an update, which is meant to replace the version found.
    if (isUpdateRun()) {
        logInfo(QStringLiteral("last install path is valid,to be updating "));
        nextStep();
        return;
    }
    logInfo(QStringLiteral("ask reinstall"));
    if (askUser(tr("Question"), tr("Do you wan't to reinstall!"), tr("Yes"), tr("No")) == AnswerYes) {
        logInfo(QStringLiteral("user agree reinstall"));
        nextStep();
    } else {
        logInfo(QStringLiteral("user reject reinstall"));
        cancelAndClose();
    }
}

// Runs the archive listing and waits up to 60 seconds for it, blocking the calling thread. Returns
// -1 when the program fails or no summary line is found, which requiredFreeBytes() answers with
// its fixed amount.
qint64 SetupCore::payloadUnpackedBytes() const
{
    QProcess listing;
    listing.start(sevenZipProgram(), {QStringLiteral("l"), payloadFile()});
    if (!listing.waitForFinished(60000) || listing.exitStatus() != QProcess::NormalExit || listing.exitCode() != 0)
        return -1;
    // The summary line: "[date time] <size> [<packed>] N files[, M folders]".
    static const QRegularExpression summary(QStringLiteral("(\\d+)\\s+(?:\\d+\\s+)?\\d+ files"));
    qint64 size = -1;
    for (const QByteArray &line : listing.readAllStandardOutput().split('\n')) {
        const auto match = summary.match(QString::fromUtf8(line));
        // For "5000 2000 12 files" the first number, 5000, is taken. A later matching line
        // replaces an earlier one, so the last one counts.
        if (match.hasMatch())
            size = match.captured(1).toLongLong();
    }
    return size;
}

qint64 SetupCore::requiredFreeBytes(qint64 unpackedBytes)
{
    // Without a listing, the rule of old: 600 MB.
    if (unpackedBytes < 0)
        return qint64(600) << 20;
    // The unpacked size plus a tenth and 16 MB: for 1000 MB that is 1000 + 100 + 16 = 1116 MB.
    return unpackedBytes + unpackedBytes / 10 + (qint64(16) << 20);
}

void SetupCore::getFileCountCMD()
{
    // Stays at -1 when the listing has no summary line, and checkStaging() then rejects the
    // package.
    m_listedFiles = -1;
    startChild(sevenZipProgram(), {QStringLiteral("l"), payloadFile()});
}

void SetupCore::parserFilesCount(const QString &line)
{
    // The listing's summary: "<size> <packed> N files[, M folders]".
    static const QRegularExpression summary(QStringLiteral("(\\d+) files(?:, (\\d+) folders)?\\s*$"));
    const auto match = summary.match(line);
    if (match.hasMatch()) {
        // "12 files, 3 folders" gives 12. The folders are left out, as countFiles() does not count
        // them either.
        m_listedFiles = match.captured(1).toInt();
        addLog(QStringLiteral("captured files count: ") + line);
    }
}

void SetupCore::extractFilesTo()
{
    m_lastProgressTicks = 0;
    m_stagedOk = false;
    // From here on there is something to reverse, so this is where the journal of an install
    // begins.
    m_journal = SetupJournal(isUpdateRun() ? SetupJournal::Operation::Update : SetupJournal::Operation::Install,
                             m_installDir);
    m_journal.setVersion(m_version, m_lcid);
    // Written before the staging folder exists: a kill during the unpacking leaves nothing behind.
    if (!journalStep(QStringLiteral("extractFilesTo")))
        return;
    // Files left in the staging folder by an earlier run would make the count in checkStaging()
    // too high.
    removeTree(m_journal.staging());
    QDir().mkpath(m_journal.staging());
    // -bsp1 sends the progress to standard output, where parserProgress() reads it; -aoa
    // overwrites without a question that nobody could answer; -o takes its folder without a space.
    startChild(sevenZipProgram(), {QStringLiteral("x"), payloadFile(), QStringLiteral("-bsp1"), QStringLiteral("-aoa"),
                                   QStringLiteral("-o") + m_journal.staging()});
    testPoint("unpacking");
}

void SetupCore::parserProgress(const QString &line)
{
    // This line marks the end of the child process, when its result can be checked.
    if (line == QLatin1String("finish")) {
        checkStaging();
        return;
    }
    static const QRegularExpression percent(QStringLiteral("(\\d+)%"));
    const auto match = percent.match(line);
    const auto task = currentTask();
    if (!match.hasMatch() || !task)
        return;
    // Turns the percentage into a share of the task's weight and adds just the difference: with
    // weight 100, 25% and then 50% add 25 and another 25. A repeated or smaller value adds
    // nothing.
    const int ticks = int(task->weight * (qMin(match.captured(1).toInt(), 100) / 100.0));
    if (ticks - m_lastProgressTicks > 0) {
        addTick(ticks - m_lastProgressTicks);
        m_lastProgressTicks = ticks;
    }
    task->done = true;
}

// Compares the child's result, the number of files and the required programs, and sets m_stagedOk
// when all of them agree. It must run before copyUninstaller(), whose added files are not in the
// listing.
void SetupCore::checkStaging()
{
    // The unpacked folder must be complete before anything of the earlier installation moves.
    const QProcess *p = childProcess();
    // UnknownError is the value QProcess has when no error occurred, so any other value is a
    // failure.
    if (p->exitStatus() != QProcess::NormalExit || p->error() != QProcess::UnknownError || p->exitCode() != 0)
        return failInstall(QStringLiteral("extraction failed"));
    const int staged = countFiles(m_journal.staging());
    if (m_listedFiles < 0 || staged != m_listedFiles)
        return failInstall(QStringLiteral("staged %1 files, the listing has %2").arg(staged).arg(m_listedFiles));
    for (const char *program : kRequiredPrograms) {
        // Also false for a program that is missing altogether.
        if (!QFileInfo(m_journal.staging() + QLatin1Char('/') + QLatin1String(program)).isExecutable())
            return failInstall(QStringLiteral("the package lacks ") + QLatin1String(program));
    }
    m_stagedOk = true;
}

void SetupCore::copyUninstaller()
{
    const QString staging = m_journal.staging() + QLatin1Char('/');
    const QString from = payloadDir() + QStringLiteral("/TalvoCast_Uninstall");
    const QString to = staging + QStringLiteral("TalvoCast_Uninstall");
    // QFile::copy() does not overwrite, so a file of that name from the package has to go first.
    QFile::remove(to);
    const bool ok = QFile::copy(from, to);
    addLog(QStringLiteral(" copy uninstaller  %1").arg(ok ? 1 : 0));
    // An installation without its uninstaller could not be removed from the menu.
    if (!ok)
        return failInstall(QStringLiteral("the uninstaller could not be copied into the new version"));
    // The uninstaller speaks the language of the installation: its translations go with it.
    const QDir translations(payloadDir() + QStringLiteral("/translations"));
    QDir().mkpath(staging + QStringLiteral("translations"));
    for (const QString &qm : translations.entryList({QStringLiteral("*.qm")}, QDir::Files)) {
        const QString target = staging + QStringLiteral("translations/") + qm;
        QFile::remove(target);
        // A missing translation or icon is merely logged, unlike the uninstaller above, since the
        // installation works without it.
        if (!QFile::copy(translations.filePath(qm), target))
            addLog(QStringLiteral(" copy translation failed ") + qm);
    }
    // The entries' icon.
    if (!CommonFunctions::writeProductIcon(staging + QStringLiteral("TalvoCast.png")))
        addLog(QStringLiteral(" the entries' icon could not be written"));
    nextStep();
}

void SetupCore::copyLibraries()
{
    // The program folder is relocatable and carries its own libraries.
    addLog(QStringLiteral(" copy libraries finished "));
    nextStep();
}

// Puts the checked folder in place of the installation. The order is the way back: mark the new
// version, save records and entries, journal, and then rename. A folder on the way holds either
// the old or the new version whole, because nothing is copied file by file.
void SetupCore::placeInstallation()
{
    // checkStaging() sets this flag after its last test, so an unchecked folder cannot get past
    // here.
    if (!m_stagedOk)
        return failInstall(QStringLiteral("the unpacked folder was not checked"));
    const QString staging = m_journal.staging();
    // The mark of a whole new version: recovery completes a run only when it stands in the folder.
    QFile marker(staging + QLatin1Char('/') + SetupJournal::markerName());
    // flush() is tested as well, since a full disk may show up when the buffered bytes are written
    // and not in write().
    if (!marker.open(QIODevice::WriteOnly) || marker.write(m_journal.id().toUtf8()) < 0 || !marker.flush())
        return failInstall(QStringLiteral("the unpacked folder cannot be marked"));
    marker.close();
    // What the run replaces, for the way back.
    m_journal.setSavedRecords(SetupRecords::saveRecords());
    // Set before the journal step, so that they are in the journal when it is written.
    m_journal.setSavedEntries(DesktopEntries::saveEntries());
    if (!journalStep(QStringLiteral("staged")))
        return;
    testPoint("staged");

    const QString target = QDir::cleanPath(m_installDir);
    if (QFileInfo::exists(target)) {
        // rmdir() removes an empty folder and fails on any other. An empty target is thus gone
        // afterwards and the simple rename below applies; one with foreign files ends the run
        // untouched.
        if (!SetupRecords::isInstallationFolder(target) && !QDir().rmdir(target))
            // A folder of the user's that is no installation is never replaced.
            return failInstall(QStringLiteral("the folder is not empty and holds no installation"));
    }
    if (!journalStep(QStringLiteral("swap")))
        return;
    // Nothing to replace: the parent folder is made if needed and one rename finishes the job.
    if (!QFileInfo::exists(target)) {
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QDir().rename(staging, target))
            return failInstall(QStringLiteral("the new installation could not be moved in"));
        SetupJournal::syncFolder(QFileInfo(target).absolutePath());
        testPoint("firstRename");
    } else {
        // The folder never stands empty where the file system swaps in one step.
        switch (tvc::platform::exchangePaths(staging, target)) {
        case tvc::platform::ExchangeResult::Exchanged:
            SetupJournal::syncFolder(QFileInfo(target).absolutePath());
            testPoint("firstRename");
            // After the exchange the staging path holds the earlier version, so that is what moves
            // aside here.
            if (!QDir().rename(staging, m_journal.aside()))
                return failInstall(QStringLiteral("the earlier installation could not be moved aside"));
            break;
        case tvc::platform::ExchangeResult::Unsupported:
            // Without an exchange it takes two renames, the old folder out and the new one in.
            // Between them the target does not exist, which is why the swap was journalled before.
            if (!QDir().rename(target, m_journal.aside()))
                return failInstall(QStringLiteral("the earlier installation could not be moved aside"));
            SetupJournal::syncFolder(QFileInfo(target).absolutePath());
            testPoint("firstRename");
            if (!QDir().rename(staging, target))
                return failInstall(QStringLiteral("the new installation could not be moved in"));
            break;
        case tvc::platform::ExchangeResult::Failed:
            return failInstall(QStringLiteral("the new installation could not be moved in"));
        }
        SetupJournal::syncFolder(QFileInfo(target).absolutePath());
        testPoint("secondRename");
    }
    addLog(QStringLiteral("installation placed in ") + target);
    nextStep();
}

void SetupCore::createShortCuts()
{
    logInfo(QStringLiteral("Create shortcuts"));
    if (!journalStep(QStringLiteral("createShortCuts")))
        return;
    // Writes over the entries of an earlier version, which removeShortCuts() left in place during
    // an install.
    const QStringList failed = DesktopEntries::createEntries(m_installDir);
    for (const QString &file : failed)
        logInfo(QStringLiteral("create short cut failed ") + file);
    // A version the menu cannot start or remove is no whole installation.
    if (!failed.isEmpty())
        return failInstall(QStringLiteral("the menu and desktop entries could not be written: ") + failed.join(QStringLiteral(", ")));
    testPoint("shortcuts");
    nextStep();
}

bool SetupCore::writeUninstallInfo()
{
    return SetupRecords::writeUninstallInfo(m_installDir, m_version, m_lcid);
}

bool SetupCore::writeInstallInfo()
{
    return SetupRecords::writeInstallInfo(m_installDir);
}

void SetupCore::writeRegister()
{
    if (!journalStep(QStringLiteral("writeRegister")))
        return;
    // The second record is not attempted when the first fails; failInstall() then has the saved
    // records to go back to.
    if (!writeUninstallInfo() || !writeInstallInfo())
        return failInstall(QStringLiteral("the installation records could not be written"));
    testPoint("records");
    for (const QString &name : getDumpAppList()) {
        logInfo(QStringLiteral("write dump info ") + name);
        writeApplicationDumpInfo(name);
    }
    nextStep();
    addLog(QStringLiteral("SetupMain::writeRegister"));
}

void SetupCore::writeApplicationDumpInfo(const QString &appExeName)
{
    // The crash reporter writes the dumps of the product's programs itself, into
    // <user folder>/crashDump: there is no machine-wide setting to make.
    logInfo(QStringLiteral("dump settings of %1: none on this system, its crash reporter writes to %2")
                .arg(appExeName, QDir::cleanPath(CommonFunctions::getUserConfigDir() + QStringLiteral("/crashDump"))));
}

void SetupCore::registerVirtualCamDll()
{
    logInfo(QStringLiteral("run register virtual cam dll: programs load the virtual camera by path, "
                           "no system registration"));
    logInfo(QStringLiteral("32-bit camera module: none on this system"));
    nextStep();
}

void SetupCore::addFirewallInfo()
{
    logInfo(QStringLiteral(" add firewall info: no per-program firewall rule on this system"));
    // Every step is done: an update keeps the earlier version until the new studio has shown
    // itself, any other run no longer needs it. Without that fallback the update fails.
    if (!journalStep(QStringLiteral("keepPrevious")))
        return;
    // Tested before the journal is finished, because failInstall() can reverse the run just as
    // long as the journal exists.
    if (!m_journal.keepOrDropEarlier(journalLog))
        return failInstall(QStringLiteral("the earlier installation could not be kept"));
    testPoint("done");
    m_journal.finish(journalLog);
    // A null journal makes a later failInstall() skip the reversal, so a finished installation is
    // not undone.
    m_journal = {};
    nextStep();
}

// Ends a failed run of either mode: it reverses what the journal holds, composes the reason, ends
// the run with code 2 and then tells the user. Callers must return right after it and not call
// nextStep().
void SetupCore::failInstall(const QString &reason)
{
    CommonFunctions::writeLog(QStringLiteral("Error"), QStringLiteral("install failed: ") + reason);
    const bool hadEarlier = !m_lastInstallPath.isEmpty();
    const QString beside = QFileInfo(QDir::cleanPath(m_installDir)).absolutePath();
    // Stays true without a journal, when there is nothing to put back.
    bool reversed = true;
    if (!m_journal.isNull()) {
        // Only a reverse that put everything back ends the journal; otherwise the next start of
        // the installer, the uninstaller or the launcher tries again from it.
        reversed = m_journal.reverse(journalLog);
        if (reversed)
            m_journal.remove();
        else
            CommonFunctions::writeLog(QStringLiteral("Error"),
                                      QStringLiteral("the run could not be reversed; its journal stays beside ") + beside);
        m_journal = {};
    }
    // The reason and the notice below depend on the mode and on whether the reversal was complete,
    // so that the user is not told the earlier version is kept when it is not.
    if (m_mode == 1)
        m_endReason = QStringLiteral("the uninstall failed: ") + reason;
    else if (!reversed)
        m_endReason = QStringLiteral("the installation failed (%1) and the earlier version could not be put back "
                                     "completely; the next start tries again")
                          .arg(reason);
    else
        m_endReason = QStringLiteral("the installation failed (%1); the earlier version was kept").arg(reason);
    finishSetUp(2);
    // Without a callback the result remains in the exit code, the log and m_endReason.
    if (!m_alert)
        return;
    if (m_mode == 1 && reversed)
        m_alert(tr("Notice"), tr("%1 could not be removed. Nothing was changed.").arg(QStringLiteral("Talvo Cast")));
    else if (!reversed && m_mode == 1)
        m_alert(tr("Notice"), tr("%1 could not be removed, and what was changed could not be put back completely. "
                                 "What is left lies in %2; the next start of the installer or of %1 tries again.")
                                  .arg(QStringLiteral("Talvo Cast"), beside));
    else if (!reversed)
        m_alert(tr("Notice"), tr("The installation failed, and the earlier state of %1 could not be put back "
                                 "completely. What is left lies in %2; the next start of the installer or of %1 "
                                 "tries again.")
                                  .arg(QStringLiteral("Talvo Cast"), beside));
    else
        m_alert(tr("Notice"), hadEarlier ? tr("The installation failed. The earlier version of %1 is kept.")
                                               .arg(QStringLiteral("Talvo Cast"))
                                         : tr("The installation failed."));
}

// ---- uninstall

void SetupCore::removeUserConfig()
{
    const QString config = CommonFunctions::getUserConfigDir();
    // An empty path or a missing folder is passed over. The folder is deleted in place and not
    // moved aside first, unlike the installation in removeOld().
    if (m_removeUserConfig && !config.isEmpty() && QFileInfo::exists(config)) {
        if (!m_journal.isNull() && !journalStep(QStringLiteral("removeUserConfig")))
            return;
        m_leftovers += removeDirWithProgress(config);
        testPoint("uninstallConfig");
    } else if (!m_removeUserConfig) {
        logInfo(QStringLiteral("user configuration kept"));
    }
    addLog(QStringLiteral("remove config"));
    nextStep();
}

void SetupCore::removeRegister()
{
    logInfo(QStringLiteral("Remove register"));
    if (!m_journal.isNull() && !journalStep(QStringLiteral("removeRegister")))
        return;
    // A failure is collected like the files left by earlier steps and does not undo the uninstall,
    // whose files are already deleted.
    if (!SetupRecords::removeRecords()) {
        logInfo(QStringLiteral("the installation records could not be removed"));
        m_leftovers.append(tvc::platform::registryFilePath());
    }
    testPoint("uninstallRecords");
    if (!m_journal.isNull()) {
        // The journal goes even when something is left: the removal has run to its end, and a
        // later start must not take it for an interrupted one.
        m_journal.remove();
        m_journal = {};
    }
    if (m_leftovers.isEmpty()) {
        nextStep();
        return;
    }
    // Whatever could be removed is gone; the user learns what is left and where.
    CommonFunctions::writeLog(QStringLiteral("Error"),
                              QStringLiteral("uninstall left: ") + m_leftovers.join(QStringLiteral(", ")));
    m_endReason = QStringLiteral("the uninstall could not remove ") + m_leftovers.join(QStringLiteral(", "));
    // Leftovers end the run with code 2 in place of nextStep(), though the rest of the
    // installation is gone.
    finishSetUp(2);
    if (m_alert)
        m_alert(tr("Notice"), tr("%1 could not be removed completely. These are left: %2")
                                  .arg(QStringLiteral("Talvo Cast"), m_leftovers.join(QStringLiteral("\n"))));
}
