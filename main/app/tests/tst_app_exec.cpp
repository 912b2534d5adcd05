// TVCApp's main-thread runner: an empty function is ignored, and libobs tasks from another
// thread run on the main thread, the waiting ones before the caller goes on.
#include "LogCapture.h"
#include "TVCApp.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

// Atomic because the test reads the record while another thread may be involved in the call.
struct TaskRecord {
    std::atomic<int> calls{0};
    std::atomic<QThread *> thread{nullptr};
};

void recordTask(void *param)
{
    auto *record = static_cast<TaskRecord *>(param);
    // Stored before the count goes up, so whoever sees the call counted also sees its thread.
    record->thread = QThread::currentThread();
    ++record->calls;
}

} // namespace

class tst_app_exec : public QObject {
    Q_OBJECT

private slots:
    void emptyFunctionIsIgnored()
    {
        tvc::test::LogCapture log;
        TVCApp *app = App();
        QVERIFY(app);
        app->Exec(VoidFunc());
        QVERIFY(log.contains(QStringLiteral("Exec: empty function ignored")));

        int calls = 0;
        app->Exec([&calls]() { ++calls; });
        QCOMPARE(calls, 1);
    }

    void tasksFromAnotherThreadRunOnTheMainThread_data()
    {
        QTest::addColumn<bool>("wait");
        QTest::newRow("waiting") << true;
        QTest::newRow("queued") << false;
    }
    void tasksFromAnotherThreadRunOnTheMainThread()
    {
        QFETCH(bool, wait);
        TaskRecord record;
        // Count of finished tasks as the worker saw it once the handler returned.
        std::atomic<int> callsWhenReturned{-1};
        std::thread worker([&]() {
            ui_task_handler(recordTask, &record, wait);
            callsWhenReturned = record.calls.load();
        });
        // Runs the event loop while it polls, which lets the main thread take the task. Joining
        // first would block that thread, and the waiting row would never end.
        QTRY_COMPARE(record.calls.load(), 1);
        worker.join();
        QCOMPARE(record.thread.load(), qApp->thread());
        // A queued task may run before or after the handler returns, so only the waiting row has a
        // fixed count.
        if (wait)
            QCOMPARE(callsWhenReturned.load(), 1);
    }

    void taskFromTheMainThreadRunsAtOnce()
    {
        TaskRecord record;
        // No event loop runs before the check, so the task must be called directly.
        ui_task_handler(recordTask, &record, true);
        QCOMPARE(record.calls.load(), 1);
    }
};

TVC_TEST_MAIN_STUDIO(tst_app_exec)

#include "tst_app_exec.moc"
