/*
 * Drives NetworkState through the application callbacks: tvc_qapp_construct starts it,
 * tvc_qapp_deconstruct stops it, and ConnectivityWatcher injects connectivity values or makes a
 * chosen start step fail. The outcome is read from the stateChanged signal, from isAvailable and
 * from the log lines that capture collects in g_lines. All tests share one instance whose last
 * value outlives a stop, so a test that depends on the earlier value has to set it first. Log
 * lines are often compared as a whole list, so clearLines has to follow any set-up start or stop.
 */
#include "TestEnvironment.h"

#include <Connectivity.h>
#include <NetworkState.h>
#include <live-objects.h>
#include <log-callbacks.h>

#include <QSignalSpy>
#include <QThread>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

using tvc::NetworkState;
using Watcher = tvc::platform::ConnectivityWatcher;

namespace {

struct LogLine {
    QString level;
    QString module;
    QString file;
    QString text;
};

// Held by capture, texts and clearLines, since signalOnInstanceThread injects a change from a
// second thread and a log call may come from there.
std::mutex g_linesMutex;
QList<LogLine> g_lines;

// A log callback gets no argument that names its level, so the level is a template parameter and
// each instantiation is a separate function to register.
template<char Level>
void capture(bool, const char *module, const char *file, int, int, const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Formatted before the lock is taken, so the lock covers just the append. Text beyond 1023
    // bytes is cut off, not written past the buffer.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Warnings alone are told apart; lines of the 'e' and 'd' instantiations are stored as "info"
    // as well.
    const QString level = Level == 'w' ? QStringLiteral("warn") : QStringLiteral("info");
    const std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.append({level, QString::fromUtf8(module), QString::fromUtf8(file), QString::fromUtf8(text)});
}

QStringList texts()
{
    const std::lock_guard<std::mutex> lock(g_linesMutex);
    QStringList result;
    for (const LogLine &line : g_lines)
        result << line.text;
    return result;
}

void clearLines()
{
    const std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.clear();
}

// Works on the copy that texts() returns. It must not hold g_linesMutex itself, as texts() locks
// it and a std::mutex cannot be locked twice by one thread.
int countStartingWith(const QString &prefix)
{
    int n = 0;
    for (const QString &text : texts())
        n += text.startsWith(prefix) ? 1 : 0;
    return n;
}

// The log of stopping a live subscription, in order. After a failed start the two Unadvise() lines
// are absent, because there is nothing to unsubscribe.
const QStringList stopLines = {QStringLiteral("To clear NetworkState"),
                               QStringLiteral("Before invoke Unadvise()"),
                               QStringLiteral("Finish invoke Unadvise()"),
                               QStringLiteral("Finish clear NetworkState")};

} // namespace

class TestNetworkState : public QObject {
    Q_OBJECT

private:
    // Started with the given system value, with the first signal already delivered.
    void startWith(quint32 connectivity)
    {
        // The value has to be injected before the start, which queries it. The event loop pass
        // then delivers a signal the start queued, so a spy made afterwards begins at 0, and the
        // init line is dropped last.
        tvc_qapp_deconstruct();
        Watcher::injectConnectivity(connectivity);
        tvc_qapp_construct();
        QCoreApplication::processEvents();
        clearLines();
    }

private slots:
    void initTestCase()
    {
        tvc::set_log_cbs(&capture<'e'>, &capture<'w'>, &capture<'i'>, &capture<'d'>);
        // The tests deliver signals by running this thread's event loop, which works only if the
        // instance lives here.
        QCOMPARE(NetworkState::instance()->thread(), QThread::currentThread());
    }

    // Qt Test calls this after each test function and data row, also a failed one, so no
    // subscription is carried into the next.
    void cleanup() { tvc_qapp_deconstruct(); }

    // Each row fails the start at a different step. The code appears in the warning as upper-case
    // hex: 24 gives 0X18 and 98 gives 0X62.
    void failedStartStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("warning");
        QTest::newRow("manager") << int(Watcher::OpenStep) << 24 << "Failed to init INetworkListManager, 0X18";
        QTest::newRow("container") << int(Watcher::BindStep) << 98 << "Failed to init IConnectionPointContainer, 0X62";
        QTest::newRow("point") << int(Watcher::SubscribeStep) << 1 << "Failed to init IConnectionPoint, 0X1";
        QTest::newRow("advise") << int(Watcher::AdviseStep) << 0x16 << "Failed to invoke Advise(), 0X16";
    }

    // A failed step logs its warning and the stop lines, and the state claims no connection,
    // not even one left from an earlier start.
    void failedStartStep()
    {
        QFETCH(int, step);
        QFETCH(int, code);
        QFETCH(QString, warning);

        // Makes the state available first. A stop alone keeps the last value, so the later check
        // proves that the failed start itself cleared it.
        startWith(tvc::platform::ConnectivityIpv4Internet);
        QVERIFY(NetworkState::instance()->isAvailable());
        tvc_qapp_deconstruct();
        clearLines();

        // Made before the failing start, so the count of 0 below also covers the silent drop from
        // available to unavailable.
        QSignalSpy spy(NetworkState::instance(), &NetworkState::stateChanged);
        Watcher::failNextStep(Watcher::Step(step), code);
        tvc_qapp_construct();

        QCOMPARE(texts(), QStringList({warning, QStringLiteral("To clear NetworkState"),
                                       QStringLiteral("Finish clear NetworkState")}));
        QCOMPARE(g_lines.first().level, QStringLiteral("warn"));
        QVERIFY(!NetworkState::instance()->isAvailable());

        // Nothing listens: a system change reaches no one.
        Watcher::injectConnectivity(tvc::platform::ConnectivityIpv6Internet);
        // An event that does not come can only be shown by giving it time to arrive.
        QTest::qWait(20);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!NetworkState::instance()->isAvailable());
    }

    // Starting connected: one init line, the signal on the next pass of the event loop.
    void startConnected()
    {
        // This start uses up the armed failure, so the one below runs through.
        Watcher::failNextStep(Watcher::OpenStep, 1); // leaves the state not yet reported
        tvc_qapp_construct();
        tvc_qapp_deconstruct();
        clearLines();

        QSignalSpy spy(NetworkState::instance(), &NetworkState::stateChanged);
        Watcher::injectConnectivity(tvc::platform::ConnectivityIpv4Internet | tvc::platform::ConnectivityIpv6Subnet);
        tvc_qapp_construct();

        QCOMPARE(texts(), QStringList{QStringLiteral("Successed to init NetworkState. network state : Connected")});
        QCOMPARE(g_lines.first().level, QStringLiteral("info"));
        QCOMPARE(g_lines.first().module, QStringLiteral("libcommonutil/network-state"));
        QVERIFY(g_lines.first().file.contains(QStringLiteral("network-state")));
        // The value is readable as soon as the start returns, while the signal still waits for the
        // event loop.
        QVERIFY(NetworkState::instance()->isAvailable());
        QCOMPARE(spy.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toBool(), true);
        // The first report is not a change: the init line has already told it.
        QCOMPARE(countStartingWith(QStringLiteral("Network state is changed")), 0);
    }

    // A failed query of the current value is not logged and leaves the state unreported.
    void failedQueryStillStarts()
    {
        Watcher::failNextStep(Watcher::OpenStep, 1);
        tvc_qapp_construct();
        tvc_qapp_deconstruct();
        clearLines();

        QSignalSpy spy(NetworkState::instance(), &NetworkState::stateChanged);
        Watcher::injectConnectivity(tvc::platform::ConnectivityIpv4Internet);
        // The query fails but the subscription is still made, so the init line says Disconnected
        // although the injected value has internet.
        Watcher::failNextStep(Watcher::QueryStep, 5);
        tvc_qapp_construct();
        QCOMPARE(texts(), QStringList{QStringLiteral("Successed to init NetworkState. network state : Disconnected")});
        QVERIFY(!NetworkState::instance()->isAvailable());
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);

        // The first event sets the state, unlogged.
        Watcher::injectConnectivity(tvc::platform::ConnectivityIpv4Internet);
        // The value is the same one as before the start, yet it gives a signal, because the failed
        // query kept the state from learning it.
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(NetworkState::instance()->isAvailable());
        QCOMPARE(countStartingWith(QStringLiteral("Network state is changed")), 0);
    }

    // Availability needs an internet bit, 0x40 for IPv4 or 0x400 for IPv6. So 0x420, which is
    // 0x400 with the local bit 0x20, is available, while 0x110 and 0x3 have neither bit and are
    // not.
    void availability_data()
    {
        QTest::addColumn<quint32>("connectivity");
        QTest::addColumn<bool>("available");
        QTest::newRow("ipv4 local network") << quint32(0x20) << false;
        QTest::newRow("ipv6 local network") << quint32(0x200) << false;
        QTest::newRow("subnets") << quint32(0x110) << false;
        QTest::newRow("no traffic") << quint32(0x3) << false;
        QTest::newRow("disconnected") << quint32(0) << false;
        QTest::newRow("ipv4 internet") << quint32(0x40) << true;
        QTest::newRow("ipv6 internet") << quint32(0x400) << true;
        QTest::newRow("ipv6 internet, ipv4 local") << quint32(0x420) << true;
    }

    // Each change gives one signal and one change line; a repeat of the same availability
    // gives neither.
    void availability()
    {
        QFETCH(quint32, connectivity);
        QFETCH(bool, available);
        // Starts from the opposite availability, so that the first injection is a real change: the
        // 0x420 row starts at 0x20, the 0x110 row at 0x40.
        startWith(available ? 0x20 : 0x40);
        QCOMPARE(NetworkState::instance()->isAvailable(), !available);

        QSignalSpy spy(NetworkState::instance(), &NetworkState::stateChanged);
        Watcher::injectConnectivity(connectivity);
        Watcher::injectConnectivity(connectivity);
        QTRY_COMPARE(spy.count(), 1);
        // Leaves time for a second signal from the repeated injection, which the first check could
        // have missed.
        QTest::qWait(20);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toBool(), available);
        QCOMPARE(NetworkState::instance()->isAvailable(), available);
        const QString expected = QStringLiteral("Network state is changed : ")
            + (available ? QStringLiteral("Connected") : QStringLiteral("Disconnected"));
        QCOMPARE(texts(), QStringList{expected});
    }

    // After the stop the last value stays and no signal comes, also for an event queued just
    // before it.
    void afterStop()
    {
        startWith(0x40);
        QSignalSpy spy(NetworkState::instance(), &NetworkState::stateChanged);
        // The event loop does not run between this and the stop, so the event is still pending
        // when the subscription ends.
        Watcher::injectConnectivity(0x20);
        tvc_qapp_deconstruct();
        QCOMPARE(texts(), stopLines);

        Watcher::injectConnectivity(0);
        QTest::qWait(20);
        QCOMPARE(spy.count(), 0);
        // Still the value of 0x40: neither the pending 0x20 nor the later 0 was taken over.
        QVERIFY(NetworkState::instance()->isAvailable());
    }

    // A second start without a stop replaces the first subscription: one stop ends all.
    void startWhileStarted()
    {
        startWith(0x40);
        tvc_qapp_construct();
        // The second start logs the stop of the first before its own lines, so just the first four
        // are compared.
        QCOMPARE(texts().mid(0, 4), stopLines);
        QCoreApplication::processEvents();
        QSignalSpy spy(NetworkState::instance(), &NetworkState::stateChanged);
        tvc_qapp_deconstruct();
        // Had the first subscription survived the stop, this value would give a signal and make
        // the state unavailable.
        Watcher::injectConnectivity(0);
        QTest::qWait(20);
        QCOMPARE(spy.count(), 0);
        QVERIFY(NetworkState::instance()->isAvailable());
    }

    // Whatever thread the system change comes from, the signal arrives on the instance's thread.
    void signalOnInstanceThread()
    {
        startWith(0x40);
        QThread *signalThread = nullptr;
        // A direct connection runs the lambda on the emitting thread. An automatic one would move
        // the call to the thread of this object and hide a signal emitted elsewhere.
        connect(NetworkState::instance(), &NetworkState::stateChanged, this,
                [&signalThread] { signalThread = QThread::currentThread(); }, Qt::DirectConnection);
        std::thread other([] { Watcher::injectConnectivity(0x200); });
        // Joining does not run the event loop, so the signal is delivered during the QTRY_VERIFY
        // below.
        other.join();
        QTRY_VERIFY(signalThread);
        QCOMPARE(signalThread, NetworkState::instance()->thread());
        // The lambda refers to a local variable, so it must be disconnected before the function
        // returns.
        disconnect(NetworkState::instance(), nullptr, this, nullptr);
    }

    // Without an injected value the start watches the real system.
    void startsOnThisSystem()
    {
        Watcher::clearInjectedConnectivity();
        clearLines();
        tvc_qapp_construct();
        // The prefix stops before the state word, which depends on the machine's own connection.
        QCOMPARE(countStartingWith(QStringLiteral("Successed to init NetworkState. network state : ")), 1);
        QCOMPARE(countStartingWith(QStringLiteral("Failed")), 0);
        tvc_qapp_deconstruct();
        // Looks at the last four lines alone, as a real network change may have logged a line
        // before the stop.
        QCOMPARE(texts().mid(texts().size() - 4), stopLines);
    }
};

TVC_TEST_GUILESS_MAIN(TestNetworkState)

#include "tst_network_state.moc"
