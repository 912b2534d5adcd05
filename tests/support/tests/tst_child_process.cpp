// A test's peers end with the test: a holder process starts a child through TestChildProcess and
// is killed; the child must not outlive it.

#include "ProcessIds.h"
#include "TestChildProcess.h"
#include "TestWait.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const char kHolderMode[] = "TVC_TEST_CHILD_HOLDER";

// The holder: starts `sleep`, prints its id and waits to be killed.
int runHolder()
{
    tvc::test::TestChildProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    if (!sleeper.waitForStarted())
        return 1;
    std::printf("%lld\n", static_cast<long long>(sleeper.processId()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

class tst_child_process : public QObject {
    Q_OBJECT

private slots:
    void childEndsWhenItsTestIsKilled()
    {
        const QString sleepProgram = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleepProgram.isEmpty());
        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHolderMode), QStringLiteral("1"));
        holder.setProcessEnvironment(env);
        holder.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(holder.waitForStarted());
        QVERIFY(tvc::test::waitFor([&] { return holder.canReadLine(); }, 20000));
        const qint64 child = holder.readLine().trimmed().toLongLong();
        QVERIFY(child > 0);
        const QString program = QFileInfo(sleepProgram).canonicalFilePath();
        QVERIFY(tvc::test::processRunsProgram(child, program));

        ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(20000));
        const bool ended = tvc::test::waitFor([&] { return !tvc::test::processRunsProgram(child, program); }, 20000);
        if (!ended)
            ::kill(static_cast<pid_t>(child), SIGKILL);
        QVERIFY(ended);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kHolderMode))
        return runHolder();
    tst_child_process test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_child_process.moc"
