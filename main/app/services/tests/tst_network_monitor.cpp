#include "TestEnvironment.h"

#include "Connectivity.h"
#include "LogCapture.h"
#include "tracelog.h"
#include "TVCNetworkMonitor.h"

#include <QSignalSpy>

using tvc::platform::ConnectivityWatcher;

class TestNetworkMonitor : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ConnectivityWatcher::clearInjectedConnectivity(); }

    void connectivityTest_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<bool>("connected");
        QTest::newRow("none") << 0x0u << false;
        QTest::newRow("local networks only") << 0x0233u << false;
        QTest::newRow("IPv4 Internet") << 0x40u << true;
        QTest::newRow("IPv6 Internet") << 0x400u << true;
        QTest::newRow("both with local bits") << 0x0771u << true;
    }
    void connectivityTest()
    {
        QFETCH(quint32, value);
        QFETCH(bool, connected);
        QCOMPARE(TVCNetworkMonitor::IsConnected(value), connected);
    }

    // Before Init the Internet counts as there; Clear with nothing held logs nothing.
    void idle()
    {
        tvc::test::LogCapture log;
        TVCNetworkMonitor monitor;
        QVERIFY(monitor.IsInternetAvailable());
        monitor.Clear();
        QVERIFY(log.messages("networkEnvironment").isEmpty());
    }

    // Each failing step is logged with its code and the monitor never claims to be online.
    void failedStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("warning");
        QTest::newRow("open") << int(ConnectivityWatcher::OpenStep) << "Failed to init networkListManager, 0X1234";
        QTest::newRow("bind") << int(ConnectivityWatcher::BindStep) << "Failed to init connectContainer, 0X1234";
        QTest::newRow("subscribe") << int(ConnectivityWatcher::SubscribeStep) << "Failed to init connectPoint, 0X1234";
        QTest::newRow("advise") << int(ConnectivityWatcher::AdviseStep) << "Failed to invoke Advise(), 0X1234";
    }
    void failedStep()
    {
        QFETCH(int, step);
        QFETCH(QString, warning);
        ConnectivityWatcher::injectConnectivity(0x40);
        tvc::test::LogCapture log;
        TVCNetworkMonitor monitor;
        QSignalSpy changes(&monitor, &TVCNetworkMonitor::OnNetWorkStateChanged);
        ConnectivityWatcher::failNextStep(ConnectivityWatcher::Step(step), 0x1234);
        QVERIFY(!monitor.Init());
        QCOMPARE(log.messages("networkEnvironment"), QStringList{warning});
        QCOMPARE(log.lines("networkEnvironment").front().level, int(TVC_LOG_WARN));
        QVERIFY(!monitor.IsInternetAvailable());
        ConnectivityWatcher::injectConnectivity(0x40);
        QTest::qWait(100);
        QCOMPARE(changes.count(), 0);
        QVERIFY(!monitor.IsInternetAvailable());
    }

    // The state read at Init, the first event always forwarded, repeats dropped, every change
    // announced on the main thread; Clear unsubscribes and keeps the last state.
    void events()
    {
        ConnectivityWatcher::injectConnectivity(0x40);
        tvc::test::LogCapture log;
        TVCNetworkMonitor monitor;
        QSignalSpy changes(&monitor, &TVCNetworkMonitor::OnNetWorkStateChanged);
        QVERIFY(monitor.Init());
        QVERIFY(monitor.IsInternetAvailable());
        QVERIFY(log.contains("Successed to init TVCNetworkMonitor. Internet state : CONNECTED"));

        ConnectivityWatcher::injectConnectivity(0x40);
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toBool(), true);
        ConnectivityWatcher::injectConnectivity(0x40);
        ConnectivityWatcher::injectConnectivity(0x440);
        QTest::qWait(100);
        QCOMPARE(changes.count(), 1);

        ConnectivityWatcher::injectConnectivity(0x20);
        QTRY_COMPARE(changes.count(), 2);
        QCOMPARE(changes.at(1).at(0).toBool(), false);
        QVERIFY(!monitor.IsInternetAvailable());
        QVERIFY(log.contains("Internet state is changed : DISCONNECTED"));
        ConnectivityWatcher::injectConnectivity(0x400);
        QTRY_COMPARE(changes.count(), 3);
        QVERIFY(monitor.IsInternetAvailable());
        QVERIFY(log.contains("Internet state is changed : CONNECTED"));

        ConnectivityWatcher::injectConnectivity(0x0);
        QTRY_COMPARE(changes.count(), 4);
        log.clear();
        monitor.Clear();
        QCOMPARE(log.messages("networkEnvironment"),
                 (QStringList{"To clear TVCNetworkMonitor", "Before invoke Unadvise()", "Finish invoke Unadvise()",
                              "Finish clear TVCNetworkMonitor"}));
        ConnectivityWatcher::injectConnectivity(0x40);
        QTest::qWait(100);
        QCOMPARE(changes.count(), 4);
        QVERIFY(!monitor.IsInternetAvailable());
        log.clear();
        monitor.Clear();
        QVERIFY(log.messages("networkEnvironment").isEmpty());
    }

    // A failing state read at Init keeps the previous state, without a log line of its own.
    void failedQueryKeepsState()
    {
        ConnectivityWatcher::injectConnectivity(0x0);
        tvc::test::LogCapture log;
        TVCNetworkMonitor monitor;
        ConnectivityWatcher::failNextStep(ConnectivityWatcher::QueryStep, 0x5);
        QVERIFY(monitor.Init());
        QVERIFY(monitor.IsInternetAvailable());
        QCOMPARE(log.messages("networkEnvironment"),
                 QStringList{"Successed to init TVCNetworkMonitor. Internet state : CONNECTED"});
    }

    // Destroying a subscribed monitor with an event still queued is safe: the event goes to no
    // one, while a monitor that lives on gets the same change, and later ones, as usual.
    void destroyedWithQueuedEvent()
    {
        ConnectivityWatcher::injectConnectivity(0x40);
        tvc::test::LogCapture log;
        TVCNetworkMonitor living;
        QSignalSpy changes(&living, &TVCNetworkMonitor::OnNetWorkStateChanged);
        QVERIFY(living.Init());
        auto *monitor = new TVCNetworkMonitor;
        QVERIFY(monitor->Init());
        ConnectivityWatcher::injectConnectivity(0x20);
        delete monitor;
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toBool(), false);
        ConnectivityWatcher::injectConnectivity(0x40);
        QTRY_COMPARE(changes.count(), 2);
        QCOMPARE(log.count("Internet state is changed : DISCONNECTED", "networkEnvironment"), 1);
        QCOMPARE(log.count("Internet state is changed : CONNECTED", "networkEnvironment"), 1);
    }
};

TVC_TEST_GUILESS_MAIN(TestNetworkMonitor)
#include "tst_network_monitor.moc"
