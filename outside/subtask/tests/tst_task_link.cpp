/*
 * Runs real child programs to check the link between TaskProcess and a task: attributes going
 * down, progress and the final report coming back, and the end of either side. The first three
 * cases attach their signal spies before start(), wait for finished and then check at once what
 * came before it. The last two use a bare QProcess instead, to lose the parent or to leave it out.
 * Reading /proc ties the lost-parent case to Linux.
 */
#include "TaskProcess.h"
#include "TestPaths.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using tvc::task::mainproc::TaskProcess;

class TestTaskLink : public QObject {
    Q_OBJECT

private slots:
    void attributesProgressAndReportArriveBeforeTheEnd();
    void nestedHashesConvertBack();
    void aProgramThatNeverBindsEndsWithoutReport();
    void aLostParentEndsTheTask();
    void withoutParentReportsGoToTheLog();
};

namespace {

// Gone or a zombie waiting for its new parent to reap it.
bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The program's name stands in parentheses and may itself hold spaces or a ')', so the last
    // one is sought: in "42 (a) b) S 1" it is at index 8 and the state letter at 10. An empty read
    // gives -1 and counts as not running.
    const int close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

} // namespace

// The child hands its attributes back as the result, so one run checks both directions: "n" leaves
// as 4 and must return as 4.
void TestTaskLink::attributesProgressAndReportArriveBeforeTheEnd()
{
    TaskProcess task;
    QSignalSpy progress(&task, &TaskProcess::progress);
    QSignalSpy reported(&task, &TaskProcess::reported);
    QSignalSpy finished(&task, &TaskProcess::finished);
    const QHash<QString, QVariant> attrs{{QStringLiteral("resCheck"), QStringLiteral("x")}, {QStringLiteral("n"), 4}};
    QVERIFY2(task.start(tvc::test::treePath(SUBTASK_CHILD), {QStringLiteral("echo")}, attrs), qPrintable(task.error()));
    QVERIFY(finished.wait(20000));

    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.at(0).at(0).toInt(), 7);
    QCOMPARE(progress.at(0).at(1).toString(), QStringLiteral("half"));
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.at(0).at(0).toInt(), 3);
    const auto result = reported.at(0).at(1).value<QHash<QString, QVariant>>();
    QCOMPARE(result.value(QStringLiteral("resCheck")).toString(), QStringLiteral("x"));
    QCOMPARE(result.value(QStringLiteral("n")).toInt(), 4);
    QCOMPARE(reported.at(0).at(2).toString(), QStringLiteral("done"));
    // exit() before the event loop ran still ended it, with the reported code.
    QCOMPARE(finished.at(0).at(0).toInt(), 3);
    QCOMPARE(finished.at(0).at(1).toBool(), true);
}

// The child answers 1 only if "nested" turns back into a hash whose "list" has two elements;
// otherwise it answers 0.
void TestTaskLink::nestedHashesConvertBack()
{
    QHash<QString, QVariant> nested{{QStringLiteral("list"), QVariantList{1, QStringLiteral("two")}}};
    TaskProcess task;
    QSignalSpy progress(&task, &TaskProcess::progress);
    QSignalSpy finished(&task, &TaskProcess::finished);
    QVERIFY(task.start(tvc::test::treePath(SUBTASK_CHILD), {QStringLiteral("hash")}, {{QStringLiteral("nested"), nested}}));
    QVERIFY(finished.wait(20000));
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.at(0).at(0).toInt(), 1);
}

// The child returns 5 before it creates an application or calls init(), so finished must come from
// the process's end alone.
void TestTaskLink::aProgramThatNeverBindsEndsWithoutReport()
{
    TaskProcess task;
    QSignalSpy reported(&task, &TaskProcess::reported);
    QSignalSpy finished(&task, &TaskProcess::finished);
    QVERIFY(task.start(tvc::test::treePath(SUBTASK_CHILD), {QStringLiteral("silent")}, {}));
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.at(0).at(0).toInt(), 5);
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(reported.size(), 0);
}

void TestTaskLink::aLostParentEndsTheTask()
{
    QProcess parent;
    parent.start(tvc::test::treePath(SUBTASK_PARENT), {tvc::test::treePath(SUBTASK_CHILD), QStringLiteral("linger")});
    QVERIFY(parent.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(parent.canReadLine(), 20000);
    const qint64 child = parent.readLine().trimmed().toLongLong();
    // Text that is no number converts to 0, and kill() with pid 0 would signal this test's own
    // process group, so the check comes before the guard.
    QVERIFY(child > 0);
    const auto endChild = qScopeGuard([child] {
        if (processRuns(child))
            ::kill(pid_t(child), SIGKILL);
    });
    // Positive control: the task waits while its parent lives.
    QVERIFY(processRuns(child));
    // QProcess::kill() sends SIGKILL here, so the parent's TaskProcess destructor never runs and
    // cannot kill the task; the task has to end because its link is lost.
    parent.kill();
    QVERIFY(parent.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(child), 10000);
}

void TestTaskLink::withoutParentReportsGoToTheLog()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The name matches kTaskEnvironmentVariable; an inherited value would point the child at a
    // parent's socket.
    environment.remove(QStringLiteral("TVC_SUBTASK_MAIN"));
    child.setProcessEnvironment(environment);
    child.start(tvc::test::treePath(SUBTASK_CHILD), {QStringLiteral("echo")});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitCode(), 3);
    const QByteArray log = child.readAllStandardError();
    QVERIFY2(log.contains("task progress 7 \"half\" (no parent)"), log.constData());
    QVERIFY2(log.contains("\"code\":3") && log.contains("\"message\":\"done\""), log.constData());
}

TVC_TEST_GUILESS_MAIN(TestTaskLink)
#include "tst_task_link.moc"
