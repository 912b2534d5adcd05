/*
 * Ends real child processes by id and expected program name, and checks the result reported for
 * each case. A process is ended only if its executable bears the given name; some ids and an empty
 * name are refused outright.
 */
#include "TestEnvironment.h"

#include "ProcessControl.h"

#include <QFileInfo>
#include <QProcess>

using tvc::platform::TerminateResult;
using namespace tvc::platform;

class TestProcessControl : public QObject {
    Q_OBJECT

private slots:
    void endsOnlyTheNamedProgram();
    void survivorOfTermIsKilled();
    void refusedIds_data();
    void refusedIds();
};

void TestProcessControl::endsOnlyTheNamedProgram()
{
    QProcess sleeper;
    sleeper.start("sleep", {"30"});
    QVERIFY(sleeper.waitForStarted());
    const qint64 pid = sleeper.processId();
    const QString program = QFileInfo(processExecutablePath(pid)).fileName();
    QCOMPARE(program, QStringLiteral("sleep"));
    QVERIFY(processIsRunning(pid));

    // The id is right but the name is not, so the process must survive, as the next line checks.
    QCOMPARE(terminateProcess(pid, "TALVOLauncher"), TerminateResult::OtherProgram);
    QVERIFY(processIsRunning(pid));
    QCOMPARE(terminateProcess(pid, program), TerminateResult::Ended);
    // Reaps the child, so that the id is really gone when it is asked for again below.
    QVERIFY(sleeper.waitForFinished(2000));
    QVERIFY(!processIsRunning(pid));
    QCOMPARE(terminateProcess(pid, program), TerminateResult::NotRunning);
}

void TestProcessControl::survivorOfTermIsKilled()
{
    QProcess stubborn;
    // "ready" is printed after the trap is set, so waiting for output ensures that TERM is already
    // ignored. The loop keeps the shell itself alive.
    stubborn.start("sh", {"-c", "trap '' TERM; echo ready; while :; do sleep 1; done"});
    QVERIFY(stubborn.waitForReadyRead(5000));
    const qint64 pid = stubborn.processId();
    // sh is often a link to another shell, so the name is taken from the running executable.
    const QString program = QFileInfo(processExecutablePath(pid)).fileName();
    QCOMPARE(terminateProcess(pid, program, 200), TerminateResult::Ended);
    QVERIFY(stubborn.waitForFinished(2000));
    // CrashExit means that a signal ended the shell, not an exit of its own.
    QCOMPARE(stubborn.exitStatus(), QProcess::CrashExit);
}

void TestProcessControl::refusedIds_data()
{
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("program");
    // For the system call kill, 0 and negative ids address whole process groups, not one process.
    QTest::newRow("zero") << qint64(0) << "x";
    QTest::newRow("init") << qint64(1) << "systemd";
    QTest::newRow("negative") << qint64(-5) << "x";
    // The name is the right one here, so the refusal can rest only on the id.
    QTest::newRow("this process") << QCoreApplication::applicationPid()
                                  << QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QTest::newRow("empty program name") << qint64(999999) << "";
}

void TestProcessControl::refusedIds()
{
    QFETCH(qint64, pid);
    QFETCH(QString, program);
    QCOMPARE(terminateProcess(pid, program), TerminateResult::Refused);
}

TVC_TEST_GUILESS_MAIN(TestProcessControl)
#include "tst_process_control.moc"
