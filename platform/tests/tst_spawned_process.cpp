/*
 * Exercises SpawnedProcess with real programs from /bin: exit codes, a failed start, the signal
 * mask a child begins with, and the end of a child that is still running. A test starts a child,
 * where 0 means success and an errno value means failure, and then polls it for its state. A poll
 * that finds the child ended has also reaped it, so a missing /proc entry afterwards shows that no
 * zombie remains.
 */
#include "TestEnvironment.h"
#include "TestWait.h"

#include "SpawnedProcess.h"

#include <QFileInfo>

#include <csignal>
#include <pthread.h>

using tvc::platform::SpawnedProcess;

namespace {

// Polls until the child is reaped; its exit code, or -1 when it did not end within the wait.
int waitForEnd(SpawnedProcess &child)
{
    int code = -1;
    tvc::test::waitFor([&] { return child.poll(&code) != SpawnedProcess::State::Running; }, 30000);
    return code;
}

} // namespace

class TestSpawnedProcess : public QObject {
    Q_OBJECT

private slots:
    void exitCodes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("code");
        QTest::newRow("success") << "exit 0" << 0;
        QTest::newRow("failure") << "exit 3" << 3;
        // $$ is the shell's own pid and SIGKILL is 9, so the expected code is 137.
        QTest::newRow("killed by a signal") << "kill -KILL $$" << 128 + SIGKILL;
    }
    void exitCodes()
    {
        QFETCH(QString, script);
        QFETCH(int, code);
        SpawnedProcess child;
        QCOMPARE(child.start("/bin/sh", {"sh", "-c", script.toStdString()}), 0);
        QVERIFY(child.pid() > 0);
        QCOMPARE(waitForEnd(child), code);
        // Reaped once: later polls answer the same.
        int again = -1;
        QCOMPARE(child.poll(&again), SpawnedProcess::State::Ended);
        QCOMPARE(again, code);
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(child.pid())));
    }

    void missingProgramIsAnError()
    {
        SpawnedProcess child;
        QCOMPARE(child.start("/nonexistent/program", {"program"}), ENOENT);
        QCOMPARE(child.poll(), SpawnedProcess::State::NotStarted);
    }

    void childStartsWithNoSignalBlocked()
    {
        // A blocked SIGUSR1 would stay pending in the child, which would then exit 0.
        sigset_t usr1, old;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        // A child inherits the signal mask of the thread that starts it. The old mask is put back
        // before the checks, because a failing QCOMPARE returns from the method at once.
        pthread_sigmask(SIG_BLOCK, &usr1, &old);
        SpawnedProcess child;
        const int error = child.start("/bin/sh", {"sh", "-c", "kill -USR1 $$; exit 0"});
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        QCOMPARE(error, 0);
        QCOMPARE(waitForEnd(child), 128 + SIGUSR1);
    }

    void runningChildIsEndedAndReaped()
    {
        pid_t pid = 0;
        {
            // The scope ends while sleep still has most of its 60 seconds left, so it falls to the
            // destructor to end the child.
            SpawnedProcess child;
            QCOMPARE(child.start("/bin/sleep", {"sleep", "60"}, true), 0);
            pid = child.pid();
            QCOMPARE(child.poll(), SpawnedProcess::State::Running);
        }
        // Not even a zombie is left.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));

        SpawnedProcess killed;
        QCOMPARE(killed.start("/bin/sleep", {"sleep", "60"}), 0);
        // No waiting follows: the very first poll after kill must already report the end.
        killed.kill();
        int code = -1;
        QCOMPARE(killed.poll(&code), SpawnedProcess::State::Ended);
        QCOMPARE(code, 128 + SIGKILL);
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(killed.pid())));
    }
};

TVC_TEST_GUILESS_MAIN(TestSpawnedProcess)
#include "tst_spawned_process.moc"
