// Hand-overs inside Qt Core that the ThreadSanitizer tree's lock shim (tests/support/tsan) makes
// seen. In that tree a report fails the program; in the others these check only the deliveries.
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>

class Emitter : public QObject {
    Q_OBJECT
signals:
    void changed(const QString &text);
};

// A subclass outside Qt Core, as every object of ours is: its end reaches QObject's destructor
// through the exported symbol.
class Ending : public QObject {
    Q_OBJECT
};

class TstTsanLocks : public QObject {
    Q_OBJECT
private slots:
    void queuedCallsBesideADirectReceiver();
    void pooledTasksThatQtCopies();
    void endsToldToAnotherThread();
};

// A signal with a direct receiver (a spy, so the activation is in the record) and a queued one on
// another thread: bursts of calls regrow the receiving thread's list of posted events while that
// thread takes calls out of it.
void TstTsanLocks::queuedCallsBesideADirectReceiver()
{
    QThread worker;
    worker.start();
    auto *receiver = new QObject;
    receiver->moveToThread(&worker);
    Emitter emitter;
    QSignalSpy spy(&emitter, &Emitter::changed);
    std::atomic<int> delivered{0};
    QString last;
    connect(
        &emitter, &Emitter::changed, receiver,
        [&](const QString &text) {
            last = text;
            delivered.fetch_add(1, std::memory_order_release);
        },
        Qt::QueuedConnection);
    constexpr int kRounds = 20;
    constexpr int kBurst = 50;
    for (int round = 1; round <= kRounds; ++round) {
        for (int i = 0; i < kBurst; ++i)
            emit emitter.changed(QString::number(i));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.load(std::memory_order_acquire), round * kBurst, 60000);
    }
    QCOMPARE(spy.count(), kRounds * kBurst);
    QCOMPARE(last, QString::number(kBurst - 1));
    worker.quit();
    QVERIFY(worker.wait(60000));
    delete receiver;
}

// Tasks started on a pool: Qt copies each into a block of its own and runs it on a pooled thread.
void TstTsanLocks::pooledTasksThatQtCopies()
{
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    std::atomic<int> sum{0};
    for (int i = 1; i <= 100; ++i)
        pool.start([&sum, i] { sum.fetch_add(i, std::memory_order_relaxed); });
    QVERIFY(pool.waitForDone(60000));
    QCOMPARE(sum.load(), 5050);
}

// Objects whose ends are told to another thread: destroyed() is activated inside Qt Core, which
// makes each queued call there and posts it; the receiving thread deletes it after the call.
void TstTsanLocks::endsToldToAnotherThread()
{
    QThread worker;
    worker.start();
    auto *receiver = new QObject;
    receiver->moveToThread(&worker);
    std::atomic<int> ended{0};
    constexpr int kObjects = 200;
    for (int i = 0; i < kObjects; ++i) {
        auto *object = new Ending;
        connect(
            object, &QObject::destroyed, receiver, [&ended] { ended.fetch_add(1, std::memory_order_release); },
            Qt::QueuedConnection);
        delete object;
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended.load(std::memory_order_acquire), kObjects, 60000);
    worker.quit();
    QVERIFY(worker.wait(60000));
    delete receiver;
}

TVC_TEST_GUILESS_MAIN(TstTsanLocks)
#include "tst_tsan_locks.moc"
