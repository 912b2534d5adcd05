/*
 * Settles at start-up whether this process goes on or gives way to the launcher, and later closes,
 * kills or restarts that launcher. The start-up check runs first: it reads the command line into
 * two file-wide values, the log-process ids and the launcher session, which the forced close and
 * the restart use much later. A named event shows that a launcher is running, while the link held
 * by TVCIPCHandler serves the polite close. A restart falls back to killing by process id when the
 * link is absent or does not report the launcher closed.
 */
#include "TVCLauncherHandle.h"

#include "NamedEvent.h"
#include "ProcessControl.h"
#include "ProcessPaths.h"
#include "TVCIPCHandler.h"
#include "channel-data.h"
#include "log-setup.h"
#include "startup-state.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace {

constexpr const char *kModule = "talvoLauncher";
// The event and the executable share the same text but are separate lookups: this one is opened as
// a named event, the next is a file name compared with running processes.
const QString kLauncherEvent = QStringLiteral("TALVOLauncher");
const QString kLauncherProgram = QStringLiteral("TALVOLauncher");
constexpr int kLauncherRaiseMessage = 7;

// The function-local static is built on first use, so a handler can be registered without
// depending on the order in which globals are initialised.
TVCLauncherHandle::BringToFrontHandler &bringToFrontHandler()
{
    static TVCLauncherHandle::BringToFrontHandler handler;
    return handler;
}

// Written once by startUpToCheckLauncher, before any other reader exists.
QStringList g_logProcessIds;
// Stays empty when no session argument was given. restartLauncherApp hands it back to the launcher
// it starts.
QString g_startSession;

} // namespace

// The whole command line is read before anything is decided, so the ids and the session are kept
// whichever value is returned. An id argument ending in "12,34" gives the list "12", "34"; one
// with nothing after the prefix gives a single empty entry, which forceCloseLauncher skips as not
// a number. If an argument is repeated, the last one wins.
int TVCLauncherHandle::startUpToCheckLauncher(int argc, char *argv[])
{
    using namespace shared_values;
    const QString marker = k_launcher_command_type + k_launcher_command_launcher;
    bool fromLauncher = false;
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == marker)
            fromLauncher = true;
        else if (argument.startsWith(k_launcher_command_log_process_ids))
            g_logProcessIds = argument.mid(k_launcher_command_log_process_ids.size()).split(',');
        else if (argument.startsWith(k_launcher_command_log_talvo_session))
            g_startSession = argument.mid(k_launcher_command_log_talvo_session.size());
    }
    const bool exists = checkLuncherIsExist();
    TVC_INFO(kModule, "startUpToCheckLauncher isFromLauncher: %i isLauncherExist:%i ", fromLauncher, exists);
    if (fromLauncher)
        return 0;
    if (exists)
        signalLauncherEvent();
    else
        startLauncher({k_launcher_command_type + k_launcher_command_normal});
    return -1;
}

// The event stands for the launcher: if it can be opened, a launcher is taken to be running.
bool TVCLauncherHandle::checkLuncherIsExist()
{
    const bool exists = tvc::platform::NamedEvent::open(kLauncherEvent) != nullptr;
    TVC_INFO(kModule, "checkLuncherIsExist : %i", exists);
    return exists;
}

// Opens the event afresh, so when it has gone since the check this does nothing.
void TVCLauncherHandle::signalLauncherEvent()
{
    if (auto event = tvc::platform::NamedEvent::open(kLauncherEvent))
        event->set();
}

// Detached, so the launcher outlives this process. True means only that the process was started.
bool TVCLauncherHandle::startLauncher(const QStringList &arguments)
{
    const bool started = QProcess::startDetached(launcherProgramPath(), arguments);
    TVC_INFO(kModule, "start TALVOLauncher isSucceed:%s", started ? "true" : "false");
    return started;
}

void TVCLauncherHandle::bringLauncherToFront(QWidget *widget)
{
    TVC_INFO(kModule, "bringLauncherToFront the talvo is shown");
    if (const BringToFrontHandler &handler = bringToFrontHandler())
        handler(widget, kLauncherRaiseMessage);
}

void TVCLauncherHandle::setBringToFrontHandler(BringToFrontHandler handler)
{
    bringToFrontHandler() = std::move(handler);
}

// False covers both a missing link and an unconfirmed close, so it does not prove that a launcher
// is still running.
bool TVCLauncherHandle::closeLauncher()
{
    tvc::ipc::subproc::Subproc *link = TVCIPCHandler::instance()->subproc;
    if (!link) {
        TVC_INFO(kModule, "closeLauncher : falied because the ipc is nullptr");
        return false;
    }
    const bool closed = link->closeMain(2000, tvc::ipc::WaitConfirm);
    TVC_INFO(kModule, "closeLauncher : %i", closed);
    return closed;
}

// Works in two passes, the log processes first and then the launcher itself. Only the second pass
// decides the result; with no launcher id found it returns true.
bool TVCLauncherHandle::forceCloseLauncher()
{
    using tvc::platform::TerminateResult;
    // The expected program name goes along with each id because the system may reuse an id after
    // its process ends.
    const auto endLauncher = [](qint64 pid) {
        return tvc::platform::terminateProcess(pid, kLauncherProgram, 1000);
    };

    for (const QString &id : qAsConst(g_logProcessIds)) {
        const QByteArray idText = id.toUtf8();
        TVC_INFO(kModule, "closeLauncher : force to close log process id:%s", idText.constData());
        bool isNumber = false;
        // The ids come from the command line as text: " 123 " is accepted as 123, while "12a", ""
        // and "0" are skipped. Zero and negative ids must not pass, since POSIX calls take them
        // for process groups.
        const qint64 pid = id.trimmed().toLongLong(&isNumber);
        if (!isNumber || pid <= 0) {
            TVC_WARN(kModule, "closeLauncher : skip log process id '%s': not a process id", idText.constData());
            continue;
        }
        const TerminateResult result = endLauncher(pid);
        if (result == TerminateResult::OtherProgram)
            TVC_WARN(kModule, "closeLauncher : log process id:%s is not TALVOLauncher, left alone", idText.constData());
    }

    // In place of ending every process of the launcher's name: the ids that are known to be it.
    QList<qint64> launchers;
    if (const tvc::ipc::subproc::Subproc *link = TVCIPCHandler::instance()->subproc; link && link->mainPid() > 0)
        launchers << link->mainPid();
    // Once the real parent has ended, getppid names whichever process adopted this one, so the
    // executable's name is checked first. The contains test keeps the link's peer from being ended
    // twice.
    const qint64 parent = ::getppid();
    if (!launchers.contains(parent) && QFileInfo(tvc::platform::processExecutablePath(parent)).fileName() == kLauncherProgram)
        launchers << parent;

    bool anyLeft = false;
    for (const qint64 pid : qAsConst(launchers)) {
        const TerminateResult result = endLauncher(pid);
        if (result == TerminateResult::StillRunning || result == TerminateResult::Refused)
            anyLeft = true;
    }
    // Logged as an exit code: 0 when no launcher is left.
    TVC_INFO(kModule, "closeLauncher : force to close launcher: %i", anyLeft ? 1 : 0);
    return !anyLeft;
}

// The new launcher gets its command type first, then the caller's arguments, then the session from
// start-up. The old one is dealt with before that, and the start goes ahead even if the forced
// close failed.
void TVCLauncherHandle::restartLauncherApp(bool isUpdate, const QStringList &extraArguments)
{
    using namespace shared_values;
    TVC_INFO(kModule, "prepare restartLauncherApp");
    tvc::ipc::subproc::Subproc *link = TVCIPCHandler::instance()->subproc;
    if (!link || !link->isMainClosed(2)) {
        const bool result = forceCloseLauncher();
        TVC_INFO(kModule, "force kill TALVOLauncher: return:%i", result);
    }
    QStringList arguments;
    arguments << k_launcher_command_type + (isUpdate ? k_launcher_command_update : k_launcher_command_restart);
    arguments << extraArguments;
    arguments << k_launcher_command_restarted_session + g_startSession;
    // The filter applies to the logged text only; startLauncher receives the unfiltered list.
    const QByteArray cmd = FilterSessionArguments(arguments.join(' ')).toUtf8();
    TVC_INFO(kModule, "restartLauncherApp with cmd:%s", cmd.constData());
    startLauncher(arguments);
}

QStringList TVCLauncherHandle::logProcessIds()
{
    return g_logProcessIds;
}

QString TVCLauncherHandle::startSession()
{
    return g_startSession;
}

QString TVCLauncherHandle::launcherProgramPath()
{
    // The executable, not the application object: a restart runs while that is being destroyed.
    return QFileInfo(tvc::platform::executablePath()).absolutePath() + '/' + kLauncherProgram;
}
