/*
 * Tests events within one process: how the two reset modes differ, which event waitAny picks, and
 * how a blocked thread is woken. waitAny gives the position of a set event in its list, or
 * TimedOut; a timeout of 0 makes it a poll, so the first two tests need no second thread.
 */
#include "LocalEvent.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <atomic>
#include <thread>

using tvc::platform::LocalEvent;

class TstLocalEvent : public QObject {
    Q_OBJECT

private slots:
    void resetModes();
    void lowestIndexFirst();
    void wakesAnotherThread();
};

void TstLocalEvent::resetModes()
{
    LocalEvent manual(LocalEvent::ResetMode::Manual);
    LocalEvent automatic(LocalEvent::ResetMode::Auto);
    QCOMPARE(LocalEvent::waitAny({&manual, &automatic}, 0), LocalEvent::TimedOut);

    manual.set();
    manual.set();
    QVERIFY(manual.wait(0));
    QVERIFY(manual.wait(0)); // stays set until reset
    manual.reset();
    QVERIFY(!manual.wait(0));

    automatic.set();
    automatic.set(); // several sets before a wait wake it once
    QVERIFY(automatic.wait(0));
    QVERIFY(!automatic.wait(0));
    QVERIFY(!automatic.isSet());
}

void TstLocalEvent::lowestIndexFirst()
{
    LocalEvent stop(LocalEvent::ResetMode::Auto);
    LocalEvent a, b;
    b.set();
    a.set();
    QCOMPARE(LocalEvent::waitAny({&stop, &a, &b}, 0), 1);
    a.reset();
    // A null entry is skipped but keeps its place, so b is still reported as 2.
    QCOMPARE(LocalEvent::waitAny({&stop, nullptr, &b}, 0), 2);
    stop.set();
    QCOMPARE(LocalEvent::waitAny({&stop, &a, &b}, 0), 0);
    // The wait before consumed stop, which resets itself; b stays set, so the same list now gives
    // 2.
    QCOMPARE(LocalEvent::waitAny({&stop, &a, &b}, 0), 2);
}

void TstLocalEvent::wakesAnotherThread()
{
    LocalEvent stop(LocalEvent::ResetMode::Auto);
    LocalEvent work;
    std::atomic<int> rounds{0};
    std::thread waiter([&]() {
        for (;;) {
            const int index = LocalEvent::waitAny({&stop, &work});
            if (index == 0)
                return;
            // Without this reset work would stay set, and the loop would go round again at once
            // and count past 1.
            work.reset();
            ++rounds;
        }
    });
    work.set();
    // The round must be counted before stop is set: stop has the lower index and would win over
    // work.
    QTRY_COMPARE(rounds.load(), 1);
    stop.set();
    waiter.join();
    QVERIFY(!stop.isSet());
}

TVC_TEST_GUILESS_MAIN(TstLocalEvent)
#include "tst_local_event.moc"
