// The studio's launcher check at start-up, run in a child process beside a stand-in launcher,
// and the forced close of the launcher, which ends only listed processes that run it.
#include "LogCapture.h"
#include "NamedEvent.h"
#include "TVCLauncherHandle.h"
#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <vector>

namespace {

// The real launcher, used by the forced-close test. The start-up rows use a shell script of the
// same name instead.
QString launcherProgram()
{
    return tvc::test::treePath(TVC_LAUNCHER_PROGRAM);
}
// Only the presence of this variable counts, not its value: main() then runs the launcher check
// instead of the tests.
const char *kChildMode = "TVC_LAUNCHER_HANDLE_CHILD";

// Runs the check inside the test process, with a made-up program name in front as argv[0].
int checkWithArguments(const QStringList &arguments)
{
    std::vector<QByteArray> storage {QByteArrayLiteral("TalvoCast")};
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    // The pointers refer to the bytes in storage, so they are taken only once storage has stopped
    // growing, and storage has to outlive the call.
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    return TVCLauncherHandle::startUpToCheckLauncher(int(argv.size()), argv.data());
}

bool writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\n" + body);
    // Closed before anyone runs it: the text must be on disk, and Linux refuses to execute a file
    // that is still open for writing.
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool running(qint64 pid)
{
    // Signal 0 sends nothing and only asks whether the process exists. The test for a positive id
    // matters, since kill() takes 0 and negative numbers as process groups, and startLauncher can
    // leave an id at 0.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

class tst_launcher_handle : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir {tvc::test::TestEnvironment::root() + QStringLiteral("/launcher-XXXXXX")};
    QString m_child;
    QString m_record;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A real TALVOLauncher with its own runtime folder, whose studio only sleeps.
    std::unique_ptr<QProcess> startLauncher(const QString &name, qint64 *studioPid)
    {
        // Each launcher gets a runtime folder named after it, so that two can run side by side.
        const QString runtime = path(name + QStringLiteral("-run"));
        QDir().mkpath(runtime);
        // The XDG rules ask for a runtime folder that only its owner can enter.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString studio = path(name + QStringLiteral("-studio"));
        const QString pidFile = path(name + QStringLiteral("-studio.pid"));
        // exec replaces the shell with sleep under the same process id, so the number written by
        // echo $$ stays the id of the running studio.
        if (!writeScript(studio, "echo $$ > '" + pidFile.toLocal8Bit() + "'\nexec sleep 60\n"))
            return nullptr;
        auto launcher = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.remove(QStringLiteral("TVC_IPCBUS_MAIN"));
        launcher->setProcessEnvironment(env);
        launcher->setProcessChannelMode(QProcess::MergedChannels);
        launcher->start(launcherProgram(), {QStringLiteral("--studio-program=") + studio});
        if (!launcher->waitForStarted(5000))
            return nullptr;
        // One budget of ten seconds for both loops below; the timer is not restarted between them.
        QElapsedTimer timer;
        timer.start();
        QByteArray output;
        while (!output.contains("studio started") && timer.elapsed() < 10000) {
            launcher->waitForReadyRead(100);
            // Collected rather than checked piece by piece, because the message may be split over
            // two reads.
            output += launcher->readAll();
        }
        QFile pids(pidFile);
        // The shell creates the file before it writes the id, so existing is not enough; the file
        // must have content.
        while (timer.elapsed() < 10000 && !(pids.exists() && pids.size() > 0))
            QTest::qWait(20);
        if (pids.open(QIODevice::ReadOnly))
            *studioPid = pids.readAll().trimmed().toLongLong();
        // Without the message the result is null, and the QProcess is destroyed here, which kills
        // the launcher.
        return output.contains("studio started") ? std::move(launcher) : nullptr;
    }

private slots:
    void initTestCase()
    {
        // The child is this program, copied beside a stand-in TALVOLauncher that records its
        // arguments: the handle starts the launcher from the program's own folder.
        QVERIFY(m_dir.isValid());
        m_child = path(QStringLiteral("TalvoCast"));
        m_record = path(QStringLiteral("launcher-arguments.txt"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), m_child));
        QVERIFY(QFile::setPermissions(m_child, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(writeScript(path(QStringLiteral("TALVOLauncher")),
                            "for a in \"$@\"; do echo \"$a\" >> '" + m_record.toLocal8Bit() + "'; done\n"));
    }

    // launcherRuns says whether the launcher's event exists, signalled whether the check sets it,
    // and started which argument a newly started launcher receives, empty for none. With the exact
    // marker the result is 0 and the launcher is left alone. Without it the result is -1, and a
    // running launcher is signalled while a missing one is started.
    void startUpCheck_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("launcherRuns");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("signalled");
        QTest::addColumn<QString>("started");

        const QString marker = QStringLiteral("--from-type=launcher");
        const QString normal = QStringLiteral("--from-type=normal-start");
        QTest::newRow("marker, launcher runs") << QStringList{QStringLiteral("-p"), marker} << true << 0 << false << "";
        QTest::newRow("marker, no launcher") << QStringList{marker} << false << 0 << false << "";
        QTest::newRow("no marker, launcher runs") << QStringList{} << true << -1 << true << "";
        QTest::newRow("no marker, no launcher") << QStringList{} << false << -1 << false << normal;
        QTest::newRow("capital L") << QStringList{QStringLiteral("--from-type=Launcher")} << false << -1 << false
                                   << normal;
        QTest::newRow("marker as a prefix") << QStringList{marker + QStringLiteral("x")} << true << -1 << true << "";
    }
    void startUpCheck()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, launcherRuns);
        QFETCH(int, result);
        QFETCH(bool, signalled);
        QFETCH(QString, started);

        // The script appends to the record, so lines from an earlier row would otherwise be read
        // as this row's.
        QFile::remove(m_record);
        std::unique_ptr<tvc::platform::NamedEvent> event;
        if (launcherRuns) {
            // Kept until the end of the row: while the event exists, the child takes the launcher
            // as running.
            event = tvc::platform::NamedEvent::create(QStringLiteral("TALVOLauncher"));
            QVERIFY(event);
        }

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildMode), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(m_child, arguments);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // main() adds 10 because an exit code on Unix keeps only eight bits and -1 would come back
        // as 255. So 0 arrives as 10 and -1 as 9.
        QCOMPARE(child.exitCode(), result + 10);
        // The check prints none of the arguments on the console.
        const QByteArray console = child.readAllStandardOutput() + child.readAllStandardError();
        QVERIFY2(!console.contains("from-type"), console.constData());

        if (event)
            QCOMPARE(event->wait(200) == tvc::platform::NamedEvent::WaitResult::Signalled, signalled);
        if (started.isEmpty()) {
            // A launcher started by mistake could write its record after the child has ended, so
            // the absence is checked only after a pause.
            QTest::qWait(300);
            QVERIFY(!QFile::exists(m_record));
        } else {
            QFile record(m_record);
            QTRY_VERIFY_WITH_TIMEOUT(record.exists() && record.size() > 0, 5000);
            QVERIFY(record.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromLocal8Bit(record.readAll()), started + '\n');
        }
    }

    void logProcessIdsKeepEmptyParts()
    {
        // The launcher marker makes the check return 0 without starting or signalling anything, so
        // only the reading of the ids is left to test.
        QCOMPARE(checkWithArguments({QStringLiteral("--log-process-ids=12,,34"),
                                     QStringLiteral("--from-type=launcher")}),
                 0);
        QCOMPARE(TVCLauncherHandle::logProcessIds(), (QStringList{"12", "", "34"}));
        // A later argument replaces the list; the prefix is case-sensitive.
        QCOMPARE(checkWithArguments({QStringLiteral("--from-type=launcher"), QStringLiteral("--log-process-ids=5"),
                                     QStringLiteral("--LOG-process-ids=6")}),
                 0);
        QCOMPARE(TVCLauncherHandle::logProcessIds(), QStringList{"5"});
    }

    void forcedCloseEndsOnlyListedLaunchers()
    {
        qint64 listedStudio = 0;
        qint64 otherStudio = 0;
        auto listed = startLauncher(QStringLiteral("listed"), &listedStudio);
        QVERIFY(listed);
        auto other = startLauncher(QStringLiteral("other"), &otherStudio);
        QVERIFY(other);
        QProcess standIn;
        standIn.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(standIn.waitForStarted(5000));

        // The order is deliberate input: a foreign program first, then an empty part, then the
        // real launcher. The launcher is reached only if the two entries before it are skipped
        // rather than ending the loop.
        QCOMPARE(checkWithArguments({QStringLiteral("--from-type=launcher"),
                                     QStringLiteral("--log-process-ids=%1,,%2")
                                         .arg(standIn.processId())
                                         .arg(listed->processId())}),
                 0);
        // Created after the check, so it holds only what the forced close logs.
        tvc::test::LogCapture log;
        QVERIFY(TVCLauncherHandle::forceCloseLauncher());

        QVERIFY(listed->waitForFinished(5000));
        // Neither another program under a listed id nor a launcher that was not listed is ended.
        QCOMPARE(standIn.state(), QProcess::Running);
        QCOMPARE(other->state(), QProcess::Running);
        QVERIFY(log.contains(QStringLiteral("skip log process id '': not a process id")));
        QVERIFY(log.contains(QStringLiteral("log process id:%1 is not TALVOLauncher, left alone")
                                 .arg(standIn.processId())));
        QVERIFY(log.contains(QStringLiteral("closeLauncher : force to close launcher: 0")));

        // Cleans up what the forced close leaves: both studios are separate processes and may
        // outlive their launcher. Ids that are 0 or already gone are passed over by running().
        for (const qint64 pid : {listedStudio, otherStudio, other->processId(), standIn.processId()}) {
            if (running(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
        other->waitForFinished(5000);
        standIn.waitForFinished(5000);
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildMode)) {
        // The child keeps its parent's folders, so that it sees the parent's launcher event.
        QCoreApplication app(argc, argv);
        return TVCLauncherHandle::startUpToCheckLauncher(argc, argv) + 10;
    }
    // Created before the fixture, whose temporary folder is placed below TestEnvironment::root()
    // as soon as the object is constructed.
    tvc::test::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    tst_launcher_handle tc;
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_launcher_handle.moc"
