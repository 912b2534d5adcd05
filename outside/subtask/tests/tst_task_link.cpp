#include "TaskProcess.h"

#include <QSignalSpy>
#include <QTest>

using tvc::task::mainproc::TaskProcess;

class TestTaskLink : public QObject {
    Q_OBJECT

private slots:
    void attributesProgressAndReportArriveBeforeTheEnd();
    void nestedHashesConvertBack();
    void aProgramThatNeverBindsEndsWithoutReport();
};

void TestTaskLink::attributesProgressAndReportArriveBeforeTheEnd()
{
    TaskProcess task;
    QSignalSpy progress(&task, &TaskProcess::progress);
    QSignalSpy reported(&task, &TaskProcess::reported);
    QSignalSpy finished(&task, &TaskProcess::finished);
    const QHash<QString, QVariant> attrs{{QStringLiteral("resCheck"), QStringLiteral("x")}, {QStringLiteral("n"), 4}};
    QVERIFY2(task.start(QStringLiteral(SUBTASK_CHILD), {QStringLiteral("echo")}, attrs), qPrintable(task.error()));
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

void TestTaskLink::nestedHashesConvertBack()
{
    QHash<QString, QVariant> nested{{QStringLiteral("list"), QVariantList{1, QStringLiteral("two")}}};
    TaskProcess task;
    QSignalSpy progress(&task, &TaskProcess::progress);
    QSignalSpy finished(&task, &TaskProcess::finished);
    QVERIFY(task.start(QStringLiteral(SUBTASK_CHILD), {QStringLiteral("hash")}, {{QStringLiteral("nested"), nested}}));
    QVERIFY(finished.wait(20000));
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.at(0).at(0).toInt(), 1);
}

void TestTaskLink::aProgramThatNeverBindsEndsWithoutReport()
{
    TaskProcess task;
    QSignalSpy reported(&task, &TaskProcess::reported);
    QSignalSpy finished(&task, &TaskProcess::finished);
    QVERIFY(task.start(QStringLiteral(SUBTASK_CHILD), {QStringLiteral("silent")}, {}));
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.at(0).at(0).toInt(), 5);
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(reported.size(), 0);
}

QTEST_GUILESS_MAIN(TestTaskLink)
#include "tst_task_link.moc"
