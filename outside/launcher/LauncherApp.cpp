#include "LauncherApp.h"

#include "ProcessPaths.h"
#include "Registry.h"
#include "SetupJournal.h"
#include "SetupRecords.h"
#include "TaskProcess.h"
#include "UpdateDownload.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const QString kLauncherEvent = QStringLiteral("TALVOLauncher");
const QString kStudioOption = QStringLiteral("--studio-program=");
// Runs the resource check and download tasks before the studio.
const QString kResourcesOption = QStringLiteral("--check-resources");
constexpr int kResourceTaskTimeoutMs = 120000;
// The studio tells that its main window is shown.
constexpr int kStudioShownMessage = 7;
// After an update the earlier version stays until the new studio has run cleanly once: shown its
// main window and ended normally, or kept running this long after it. One that crashes or ends
// with an error before, or shows nothing within the bound, is rolled back.
constexpr int kCleanRunMs = 180000;
constexpr int kShowBoundMs = 120000;
// Beside the installation after an update, with the records it replaced inside.
const QString kPreviousSuffix = QStringLiteral(".previous");
// In the user configuration folder: why the earlier version came back, read once by its studio.
const QString kRestoredNote = QStringLiteral("updateRestored.ini");
// The launcher's own values in the registry (SetupRecords::launcherKey): a failure of the version
// an update brought is told once, until it runs cleanly or an update comes.
const QString kUpdatedVersion = QLatin1String(SetupRecords::kUpdatedVersion);
const QString kFailureTold = QLatin1String(SetupRecords::kFailureTold);

void say(const QString &text)
{
    std::printf("TALVOLauncher: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// The test build waits less (TVC_LAUNCHER_SHOW_BOUND_MS, TVC_LAUNCHER_CLEAN_RUN_MS); a user's
// build holds not even the variables' names.
#ifdef TVC_TEST_HOOKS
#define TVC_TEST_VARIABLE(name) name
#else
#define TVC_TEST_VARIABLE(name) nullptr
#endif
int boundMs(const char *testVariable, int ms)
{
#ifdef TVC_TEST_HOOKS
    bool ok = false;
    const int test = qEnvironmentVariableIntValue(testVariable, &ok);
    if (ok && test > 0)
        return test;
#else
    Q_UNUSED(testVariable)
#endif
    return ms;
}

// A signal the user or the system sends to end a program: no verdict on the new version.
bool endedFromOutside(int signal)
{
    return signal == SIGTERM || signal == SIGINT || signal == SIGHUP;
}

// Why the new studio failed, in plain words, for the note the studio shows.
QString failureReason(QProcess::ExitStatus status, int code, bool shown, bool boundKilled, int boundMs)
{
    if (boundKilled)
        return QStringLiteral("it showed no window within %1 s").arg(boundMs / 1000.0);
    if (code < 0)
        return QStringLiteral("it did not start");
    const QString how = status == QProcess::CrashExit ? QStringLiteral("signal %1").arg(code)
                                                      : QStringLiteral("code %1").arg(code);
    if (!shown)
        return QStringLiteral("it ended before its window showed (%1)").arg(how);
    return status == QProcess::CrashExit ? QStringLiteral("it crashed (signal %1) after its window showed").arg(code)
                                         : QStringLiteral("it exited with code %1").arg(code);
}

QString newSessionId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

LauncherApp::LauncherApp(const QStringList &arguments, QObject *parent) : QObject(parent), m_arguments(arguments)
{
    m_studioProgram = QFileInfo(tvc::platform::executablePath()).absolutePath() + QStringLiteral("/TalvoCast");
    for (const QString &argument : arguments.mid(1)) {
        if (argument.startsWith(kStudioOption))
            m_studioProgram = argument.mid(kStudioOption.size());
        else if (argument == kResourcesOption)
            m_checkResources = true;
    }
}

LauncherApp::~LauncherApp()
{
    stopEventThread();
    // A studio that still runs is left to itself: deleting its process object would kill it.
    if (m_studio && m_studio->state() == QProcess::NotRunning)
        delete m_studio;
}

int LauncherApp::start()
{
    m_session = newSessionId();
    // An install, update, uninstall or rollback that was killed is finished or reversed, and what
    // killed runs left is deleted, before anything of the folder starts.
    QString left;
    if (SetupJournal::recoverAtStart(QFileInfo(m_studioProgram).absolutePath(), say, &left)
        == SetupJournal::Recovery::Failed) {
        say(QStringLiteral("nothing started: ") + left);
        return 2;
    }
    // ---- an update start: the offered package is fetched, checked and its installer started;
    // when any of that fails, the installed studio starts as usual.
    if (m_arguments.contains(QStringLiteral("--from-type=update"))) {
        QStringList update;
        QString url;
        QString version;
        for (const QString &argument : m_arguments.mid(1)) {
            for (const char *key : {"--update-file-url=", "--update--version=", "--gcc="})
                if (argument.startsWith(QLatin1String(key)))
                    update << argument;
            if (argument.startsWith(QLatin1String("--update-file-url=")))
                url = argument.section(QLatin1Char('='), 1);
            else if (argument.startsWith(QLatin1String("--update--version=")))
                version = argument.section(QLatin1Char('='), 1);
        }
        say(QStringLiteral("update requested ") + update.join(QLatin1Char(' ')));
        if (!url.isEmpty()) {
            auto *update = new UpdateDownload(QUrl(url), version, m_session, this);
            connect(update, &UpdateDownload::finished, this, [this, update](bool ok, const QString &why) {
                update->deleteLater();
                if (ok) {
                    say(QStringLiteral("update installer started"));
                    finish(0);
                    return;
                }
                say(QStringLiteral("update not installed: ") + why + QStringLiteral("; starting the installed version"));
                const int early = startNormally();
                if (early >= 0)
                    finish(early);
            });
            update->start();
            return -1;
        }
    }
    return startNormally();
}

int LauncherApp::startNormally()
{
    bool alreadyExists = false;
    m_event = tvc::platform::NamedEvent::create(kLauncherEvent, &alreadyExists);
    if (alreadyExists) {
        // One launcher per user: show the running one instead.
        if (auto running = tvc::platform::NamedEvent::open(kLauncherEvent))
            running->set();
        say(QStringLiteral("already running"));
        return 0;
    }
    if (!m_event)
        say(QStringLiteral("no launcher event: it cannot be raised"));

    tvc::ipc::mainproc::Params params;
    params.listen(this, [this](tvc::ipc::mainproc::Mainproc link, tvc::ipc::Event event,
                               const QHash<QString, QVariant> &map) { onLinkEvent(link, event, map); });
    m_link = tvc::ipc::mainproc::init(params);
    if (!m_link.isListening())
        say(QStringLiteral("the link cannot listen"));

    if (m_event) {
        tvc::platform::NamedEvent *event = m_event.get();
        m_eventThread = QThread::create([this, event] {
            while (!m_stopping) {
                const auto result = event->wait();
                if (result == tvc::platform::NamedEvent::WaitResult::Failed || m_stopping)
                    break;
                event->reset();
                QMetaObject::invokeMethod(this, [this] { raiseStudio("event"); }, Qt::QueuedConnection);
            }
        });
        m_eventThread->start();
    }

    m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdin, &QSocketNotifier::activated, this, &LauncherApp::onCommand);

    if (m_checkResources) {
        // The studio finds the resources in place when it starts.
        runResourceTasks([this] {
            if (!startStudio())
                finish(1);
        });
        return -1;
    }
    return startStudio() ? -1 : 1;
}

void LauncherApp::dropPrevious()
{
    m_watchPrevious = false;
    m_previousDropped = true;
    // From now on a failure of this version has nothing to go back to.
    if (!tvc::platform::setRegistryValue(SetupRecords::launcherKey(), kUpdatedVersion, installedVersion())
        || !tvc::platform::removeRegistryValue(SetupRecords::launcherKey(), kFailureTold))
        say(QStringLiteral("the updated version could not be recorded: a failure at a later start is told as any crash"));
    if (SetupJournal::dropPrevious(m_installFolder, say))
        say(QStringLiteral("earlier version removed"));
    else
        say(QStringLiteral("earlier version could not be removed entirely: ") + m_installFolder + kPreviousSuffix);
}

void LauncherApp::restorePrevious(int studioCode, const QString &reason)
{
    m_watchPrevious = false;
    say(QStringLiteral("the new version failed (code=%1): %2; putting the earlier version back").arg(studioCode).arg(reason));
    QString why;
    if (!SetupJournal::restorePrevious(m_installFolder, {restoredNotePath(), studioCode, reason}, say, &why)) {
        say(QStringLiteral("earlier version not restored: ") + why);
        return;
    }
    // The earlier launcher is the only one: ours lets go of the launcher event first.
    stopEventThread();
    m_event.reset();
    const QString program = m_installFolder + QStringLiteral("/TALVOSetupLauncher");
    if (QProcess::startDetached(program, {}, m_installFolder))
        say(QStringLiteral("earlier version restored and started"));
    else
        say(QStringLiteral("earlier version restored; it did not start: ") + program);
}

QString LauncherApp::installedVersion()
{
    return tvc::platform::registryValue(SetupRecords::uninstallKey(), QStringLiteral("DisplayVersion")).toString();
}

bool LauncherApp::isUpdatedVersion()
{
    const QString version = installedVersion();
    return !version.isEmpty() && tvc::platform::registryValue(SetupRecords::launcherKey(), kUpdatedVersion).toString() == version;
}

void LauncherApp::noteFailureWithoutPrevious(QProcess::ExitStatus status, int code)
{
    const QString version = installedVersion();
    if (tvc::platform::registryValue(SetupRecords::launcherKey(), kFailureTold).toString() == version) {
        say(QStringLiteral("the new version failed again; the studio was told already"));
        return;
    }
    const int studioCode = status == QProcess::NormalExit ? code : 1;
    const QString why = (status == QProcess::CrashExit ? QStringLiteral("it crashed (signal %1)").arg(code)
                                                       : QStringLiteral("it exited with code %1").arg(code))
                        + QStringLiteral(" after it had run cleanly; no earlier version is kept");
    say(QStringLiteral("the new version failed (code=%1): %2; noted for the studio").arg(studioCode).arg(why));
    const QString path = restoredNotePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings note(path, QSettings::IniFormat);
    note.clear();
    note.setValue(QStringLiteral("restored/failedVersion"), version);
    note.setValue(QStringLiteral("restored/exitCode"), studioCode);
    note.setValue(QStringLiteral("restored/reason"), why);
    note.setValue(QStringLiteral("restored/earlierKept"), false);
    note.sync();
    if (note.status() != QSettings::NoError) {
        say(QStringLiteral("the note for the studio could not be written: ") + path);
        return;
    }
    if (!tvc::platform::setRegistryValue(SetupRecords::launcherKey(), kFailureTold, version))
        say(QStringLiteral("the told failure could not be recorded: it is told again at the next one"));
}

QString LauncherApp::restoredNotePath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/TalvoCast/") + kRestoredNote;
}

bool LauncherApp::startStudio()
{
    QStringList studioArguments {
        QStringLiteral("--from-type=launcher"),
        QStringLiteral("--log-talvo-session=") + m_session,
        QStringLiteral("--log-talvo-sub-session=") + newSessionId(),
        // The launcher logs in-process, so it is its own log process.
        QStringLiteral("--log-process-ids=%1").arg(QCoreApplication::applicationPid()),
    };
    // The user's own options (--startrecording …) go on to the studio.
    for (const QString &argument : m_arguments.mid(1)) {
        say(QStringLiteral("start type argument ") + argument.section('=', 0, 0));
        if (!argument.startsWith(kStudioOption) && argument != kResourcesOption)
            studioArguments << argument;
    }

    m_studio = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    m_link.addToEnvironment(environment);
    m_studio->setProcessEnvironment(environment);
    m_studio->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_studio, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus status) {
                const int result = status == QProcess::NormalExit ? code : 1;
                say(QStringLiteral("studio ended code=%1").arg(result));
                // On a crash exit the code is the signal that ended it.
                if (status == QProcess::CrashExit)
                    writeDumpInfo(code, m_studioPid);
                if (m_watchPrevious) {
                    if (status == QProcess::CrashExit && endedFromOutside(code) && !m_boundKilled)
                        say(QStringLiteral("the new version was ended from outside: the earlier version stays "
                                           "until it has run cleanly once"));
                    else if (status == QProcess::CrashExit || result != 0 || !m_shown)
                        restorePrevious(result, failureReason(status, code, m_shown, m_boundKilled, m_showBoundMs));
                    else
                        dropPrevious(); // shown and closed normally: a good version
                } else if (status == QProcess::CrashExit ? !endedFromOutside(code) : result != 0) {
                    // The version an update brought fails with no earlier one kept: told once,
                    // in the run that dropped it or at any later start.
                    if (m_previousDropped || isUpdatedVersion())
                        noteFailureWithoutPrevious(status, code);
                } else if (status == QProcess::NormalExit && m_shown) {
                    // A clean run: a later failure is told again.
                    tvc::platform::removeRegistryValue(SetupRecords::launcherKey(), kFailureTold);
                }
                finish(result);
            });
    m_installFolder = QFileInfo(m_studioProgram).absolutePath();
    m_watchPrevious = QFileInfo(m_installFolder + kPreviousSuffix).isDir();
    m_shown = false;
    m_boundKilled = false;
    m_previousDropped = false;
    m_showBoundMs = boundMs(TVC_TEST_VARIABLE("TVC_LAUNCHER_SHOW_BOUND_MS"), kShowBoundMs);
    if (m_watchPrevious && SetupJournal::programRunsFrom(m_installFolder)) {
        // A studio this launcher did not start runs from the folder: nothing is moved under it,
        // and the next start watches again.
        say(QStringLiteral("a program of the installation still runs: the earlier version stays as it is"));
        m_watchPrevious = false;
    }
    if (m_watchPrevious) {
        say(QStringLiteral("earlier version kept until the new version has run cleanly once"));
        // An update came: what was told of the version before it no longer holds.
        tvc::platform::removeRegistryValue(SetupRecords::launcherKey(), kUpdatedVersion);
        tvc::platform::removeRegistryValue(SetupRecords::launcherKey(), kFailureTold);
        const int bound = m_showBoundMs;
        QTimer::singleShot(bound, this, [this, bound] {
            if (!m_watchPrevious || m_shown || !m_studio || m_studio->state() == QProcess::NotRunning)
                return;
            say(QStringLiteral("the new version showed no window within %1 s: ending it").arg(bound / 1000.0));
            m_boundKilled = true;
            m_studio->kill();
        });
    }
    m_studio->start(m_studioProgram, studioArguments);
    if (!m_studio->waitForStarted(10000)) {
        say(QStringLiteral("studio did not start: ") + m_studio->errorString());
        if (m_watchPrevious)
            restorePrevious(-1, failureReason(QProcess::NormalExit, -1, false, false, m_showBoundMs));
        return false;
    }
    m_studioPid = m_studio->processId();
    say(QStringLiteral("studio started pid=%1").arg(m_studioPid));
    return true;
}

// The resource check, then the download of what it found, each a task of ours; whatever their
// outcome, `then` runs once both have ended (or the check gave nothing to download).
void LauncherApp::runResourceTasks(const std::function<void()> &then)
{
    const QString folder = QFileInfo(tvc::platform::executablePath()).absolutePath();
    const QStringList arguments {QStringLiteral("--talvo-session=") + m_session};
    auto runTask = [this, arguments](const QString &program, const QHash<QString, QVariant> &attrs,
                                     const std::function<void(bool, const QHash<QString, QVariant> &)> &done) {
        auto *task = new tvc::task::mainproc::TaskProcess(this);
        auto result = std::make_shared<QHash<QString, QVariant>>();
        connect(task, &tvc::task::mainproc::TaskProcess::reported, task,
                [result](int, const QHash<QString, QVariant> &hash, const QString &) { *result = hash; });
        connect(task, &tvc::task::mainproc::TaskProcess::finished, task, [task, program, result, done](int code, bool reported) {
            say(QStringLiteral("%1 ended code=%2 reported=%3").arg(QFileInfo(program).fileName()).arg(code).arg(reported ? "true" : "false"));
            task->deleteLater();
            done(reported, *result);
        });
        // A task that hangs is ended; its end then continues the chain.
        QTimer::singleShot(kResourceTaskTimeoutMs, task, [task] { task->kill(); });
        if (!task->start(program, arguments, attrs)) {
            say(task->error());
            task->deleteLater();
            done(false, {});
        }
    };
    runTask(folder + QStringLiteral("/TalvoResCheck"), {},
            [runTask, folder, then](bool reported, const QHash<QString, QVariant> &needs) {
                if (!reported) {
                    then();
                    return;
                }
                runTask(folder + QStringLiteral("/TalvoResDownload"), needs,
                        [then](bool, const QHash<QString, QVariant> &) { then(); });
            });
}

void LauncherApp::onLinkEvent(tvc::ipc::mainproc::Mainproc link, tvc::ipc::Event event,
                              const QHash<QString, QVariant> &params)
{
    switch (event) {
    case tvc::ipc::EventConnected:
        say(QStringLiteral("linked pid=%1").arg(params.value("pid").toLongLong()));
        break;
    case tvc::ipc::EventDisconnected: say(QStringLiteral("unlinked")); break;
    // The launcher has no window of its own: the studio is what it shows.
    case tvc::ipc::EventRaiseRequested: say(QStringLiteral("raise requested: no window to show")); break;
    case tvc::ipc::EventMessage: {
        const int type = params.value("type").toInt();
        say(QStringLiteral("message type=%1 %2").arg(type).arg(QString::fromUtf8(
                QJsonDocument(params.value("msg").toJsonObject()).toJson(QJsonDocument::Compact))));
        if (type == kStudioShownMessage) {
            say(QStringLiteral("studio shown"));
            const bool first = !m_shown;
            m_shown = true;
            if (m_watchPrevious && first) {
                // Still running a good while after its window: the new version runs cleanly.
                QTimer::singleShot(boundMs(TVC_TEST_VARIABLE("TVC_LAUNCHER_CLEAN_RUN_MS"), kCleanRunMs), this, [this] {
                    if (m_watchPrevious && m_studio && m_studio->state() == QProcess::Running)
                        dropPrevious();
                });
            }
        }
        break;
    }
    case tvc::ipc::EventCloseRequested:
        link.answerClose(params.value("requestId").toLongLong(), true);
        say(QStringLiteral("close confirmed"));
        if (m_studio && m_studio->state() != QProcess::NotRunning) {
            // The studio closes after asking us: we end with it and pass its exit code on (a hung
            // exit ends with its own code). Meanwhile we are gone for a new launcher.
            stopEventThread();
            m_event.reset();
        } else {
            finish(0);
        }
        break;
    }
}

// Commands on standard input, one a line, to drive the studio from the launcher's side.
void LauncherApp::onCommand()
{
    char buffer[1024];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        m_stdin->setEnabled(false); // end of input
        return;
    }
    m_commandBuffer.append(buffer, static_cast<int>(n));
    int end;
    while ((end = m_commandBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_commandBuffer.left(end)).trimmed();
        m_commandBuffer.remove(0, end + 1);
        if (line == QLatin1String("raise-studio")) {
            say(QStringLiteral("raise-studio sent=%1").arg(m_link.raiseSub()));
        } else if (line == QLatin1String("close-studio")) {
            say(QStringLiteral("close-studio confirmed=%1").arg(m_link.closeSub(5000, tvc::ipc::WaitConfirm)));
        } else if (line.startsWith(QLatin1String("message "))) {
            const int type = line.section(' ', 1, 1).toInt();
            const QJsonObject body = QJsonDocument::fromJson(line.section(' ', 2).toUtf8()).object();
            say(QStringLiteral("message sent=%1").arg(m_link.send(type, body)));
        }
    }
}

void LauncherApp::raiseStudio(const char *how)
{
    // Before the studio runs (the resource tasks) it comes to the front as it starts.
    const bool raised = m_studio && m_studio->state() == QProcess::Running && m_link.raiseSub();
    say(QStringLiteral("raised by %1 studio=%2").arg(QLatin1String(how)).arg(raised ? 1 : 0));
}

void LauncherApp::writeDumpInfo(int signal, qint64 studioPid)
{
    // Only the signals of a crash; a studio ended by the user or the system leaves nothing.
    if (signal != SIGSEGV && signal != SIGABRT && signal != SIGBUS && signal != SIGFPE && signal != SIGILL)
        return;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    const QString folder = config + QStringLiteral("/TalvoCast/crashDump");
    if (!QDir().mkpath(folder)) {
        say(QStringLiteral("dump info not written: no folder ") + folder);
        return;
    }
    // The core dump the studio's crash handler wrote for this process, when there is one.
    const QStringList dumps = QDir(folder).entryList({QStringLiteral("*.%1.*.dmp").arg(studioPid)}, QDir::Files, QDir::Time);
    const QString context = dumps.isEmpty() ? QStringLiteral("No crash report was written.")
                                            : QStringLiteral("Crash report: %1").arg(folder + QLatin1Char('/') + dumps.first());
    const QJsonObject info{
        {QStringLiteral("location"), QStringLiteral("%1 stopped unexpectedly (signal %2, %3)")
                                         .arg(QFileInfo(m_studioProgram).fileName())
                                         .arg(signal)
                                         .arg(QString::fromLocal8Bit(strsignal(signal)))},
        {QStringLiteral("context"), context},
        {QStringLiteral("timestamp"), double(QDateTime::currentMSecsSinceEpoch())}};
    QSaveFile file(folder + QStringLiteral("/dumpInfo-%1.json").arg(studioPid));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(info).toJson()) < 0 || !file.commit()) {
        say(QStringLiteral("dump info not written: ") + file.errorString());
        return;
    }
    say(QStringLiteral("dump info written ") + file.fileName());
}

void LauncherApp::finish(int code)
{
    if (m_finishing.exchange(true))
        return;
    stopEventThread();
    QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
}

void LauncherApp::stopEventThread()
{
    m_stopping = true;
    if (m_event)
        m_event->close(); // ends the wait
    if (m_eventThread) {
        m_eventThread->wait();
        delete m_eventThread;
        m_eventThread = nullptr;
    }
}
