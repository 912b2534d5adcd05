#include "LauncherApp.h"

#include "ProcessPaths.h"
#include "Registry.h"
#include "SetupJournal.h"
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
// After an update the earlier version stays until the new studio has shown its main window and
// kept running this long; one that shows nothing within the bound is ended and rolled back.
constexpr int kShownSettleMs = 5000;
constexpr int kShowBoundMs = 120000;
// Beside the installation after an update, with the records it replaced inside.
const QString kPreviousSuffix = QStringLiteral(".previous");
const QString kPreviousRecords = QStringLiteral(".previous-records.json");
// In the user configuration folder: why the earlier version came back, read once by its studio.
const QString kRestoredNote = QStringLiteral("updateRestored.ini");

void say(const QString &text)
{
    std::printf("TALVOLauncher: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

int showBoundMs()
{
#ifdef TVC_TEST_HOOKS
    // The test build waits less for a studio that never shows.
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TVC_LAUNCHER_SHOW_BOUND_MS", &ok);
    if (ok && ms > 0)
        return ms;
#endif
    return kShowBoundMs;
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
    // An install, update or uninstall that was killed is finished or reversed before anything
    // of the folder starts.
    SetupJournal::recoverBeside(QFileInfo(m_studioProgram).absolutePath(), say);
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
    const QString previous = m_installFolder + kPreviousSuffix;
    if (QDir(previous).removeRecursively())
        say(QStringLiteral("earlier version removed"));
    else
        say(QStringLiteral("earlier version could not be removed: ") + previous);
}

void LauncherApp::restorePrevious(int studioCode)
{
    m_watchPrevious = false;
    say(QStringLiteral("the new version ended before it started (code=%1): putting the earlier version back")
            .arg(studioCode));
    const QString previous = m_installFolder + kPreviousSuffix;
    const QString failed = m_installFolder + QStringLiteral(".failed-%1").arg(QCoreApplication::applicationPid());
    QFile records(previous + QLatin1Char('/') + kPreviousRecords);
    QJsonArray saved;
    if (records.open(QIODevice::ReadOnly))
        saved = QJsonDocument::fromJson(records.readAll()).array();
    records.close();
    if (saved.isEmpty()) {
        say(QStringLiteral("earlier version not restored: its records are missing"));
        return;
    }
    if (!QDir().rename(m_installFolder, failed)) {
        say(QStringLiteral("earlier version not restored: the new version cannot be moved aside"));
        return;
    }
    if (!QDir().rename(previous, m_installFolder)) {
        QDir().rename(failed, m_installFolder);
        say(QStringLiteral("earlier version not restored: it cannot be moved back"));
        return;
    }
    // The versions, for the note the earlier studio shows.
    QString failedVersion;
    QString earlierVersion;
    for (const QJsonValue &item : saved) {
        const QJsonObject entry = item.toObject();
        if (entry.value(QStringLiteral("name")).toString() == QLatin1String("DisplayVersion")) {
            failedVersion = tvc::platform::registryValue(entry.value(QStringLiteral("key")).toString(),
                                                         QStringLiteral("DisplayVersion")).toString();
            earlierVersion = entry.value(QStringLiteral("value")).toString();
        }
    }
    if (!tvc::platform::restoreRegistryValues(saved))
        say(QStringLiteral("the earlier version's records could not be written"));
    writeRestoredNote(failedVersion, earlierVersion, studioCode);
    QFile::remove(m_installFolder + QLatin1Char('/') + kPreviousRecords);
    QDir(failed).removeRecursively();
    // The earlier launcher is the only one: ours lets go of the launcher event first.
    stopEventThread();
    m_event.reset();
    const QString program = m_installFolder + QStringLiteral("/TALVOSetupLauncher");
    if (QProcess::startDetached(program, {}, m_installFolder))
        say(QStringLiteral("earlier version restored and started"));
    else
        say(QStringLiteral("earlier version restored; it did not start: ") + program);
}

void LauncherApp::writeRestoredNote(const QString &failedVersion, const QString &earlierVersion, int studioCode)
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    const QString path = config + QStringLiteral("/TalvoCast/") + kRestoredNote;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings note(path, QSettings::IniFormat);
    note.clear();
    note.setValue(QStringLiteral("restored/failedVersion"), failedVersion);
    note.setValue(QStringLiteral("restored/restoredVersion"), earlierVersion);
    note.setValue(QStringLiteral("restored/exitCode"), studioCode);
    note.sync();
    if (note.status() != QSettings::NoError)
        say(QStringLiteral("the note for the earlier version could not be written: ") + path);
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
                if (m_watchPrevious)
                    restorePrevious(result);
                finish(result);
            });
    m_installFolder = QFileInfo(m_studioProgram).absolutePath();
    m_watchPrevious = QFileInfo(m_installFolder + kPreviousSuffix).isDir();
    m_settling = false;
    if (m_watchPrevious) {
        say(QStringLiteral("earlier version kept until the studio has shown its window"));
        const int bound = showBoundMs();
        QTimer::singleShot(bound, this, [this, bound] {
            if (!m_watchPrevious || m_settling || !m_studio || m_studio->state() == QProcess::NotRunning)
                return;
            say(QStringLiteral("the new version showed no window within %1 s: ending it").arg(bound / 1000.0));
            m_studio->kill();
        });
    }
    m_studio->start(m_studioProgram, studioArguments);
    if (!m_studio->waitForStarted(10000)) {
        say(QStringLiteral("studio did not start: ") + m_studio->errorString());
        if (m_watchPrevious)
            restorePrevious(-1);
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
            if (m_watchPrevious && !m_settling) {
                // Still running after the settle time: the new version has really started.
                m_settling = true;
                QTimer::singleShot(kShownSettleMs, this, [this] {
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
