#include "TestEnvironment.h"

#include <Connectivity.h>

#include <QNetworkInterface>
#include <QThread>

#include <fstream>
#include <sstream>

#include <cerrno>
#include <iterator>
#include <string>
#include <vector>
#include <thread>

using tvc::platform::ConnectivityWatcher;

namespace {

constexpr quint32 KnownFlags = 0x0773;

// Runs the four start steps; the first failing code, or 0.
int startWatcher(ConnectivityWatcher &watcher, const ConnectivityWatcher::Handler &handler, quint32 *cookie)
{
    if (const int code = watcher.open())
        return code;
    if (const int code = watcher.bind())
        return code;
    if (const int code = watcher.subscribe())
        return code;
    return watcher.advise(handler, cookie);
}

// Interfaces named by an active default route, read independently of the watcher.
QStringList defaultRouteInterfaces(bool ipv6)
{
    QStringList result;
    std::ifstream in(ipv6 ? "/proc/net/ipv6_route" : "/proc/net/route");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
        const bool isDefault = ipv6 ? f.size() >= 10 && f[0] == std::string(32, '0') && f[1] == "00"
                                    : f.size() >= 8 && f[1] == "00000000" && f[7] == "00000000";
        const std::string flags = ipv6 ? (isDefault ? f[8] : "") : (isDefault ? f[3] : "");
        const unsigned long value = flags.empty() ? 0 : std::stoul(flags, nullptr, 16);
        if (isDefault && (value & 0x1) && !(value & 0x200))
            result << QString::fromStdString(ipv6 ? f[9] : f[0]);
    }
    return result;
}

// Whether an up, running, non-loopback interface on a default route holds a global address.
bool expectInternet(bool ipv6)
{
    const QStringList defaults = defaultRouteInterfaces(ipv6);
    for (const QNetworkInterface &nif : QNetworkInterface::allInterfaces()) {
        const auto flags = nif.flags();
        if (!defaults.contains(nif.name()) || !(flags & QNetworkInterface::IsUp)
            || !(flags & QNetworkInterface::IsRunning) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : nif.addressEntries()) {
            const QHostAddress ip = entry.ip();
            const bool family = ipv6 ? ip.protocol() == QAbstractSocket::IPv6Protocol
                                     : ip.protocol() == QAbstractSocket::IPv4Protocol;
            if (family && !ip.isLoopback() && !ip.isLinkLocal())
                return true;
        }
    }
    return false;
}

} // namespace

class TestConnectivity : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ConnectivityWatcher::clearInjectedConnectivity(); }

    // The real system: a query and a full start work, with nothing but the known flags.
    void realSystem()
    {
        quint32 value = 0xFFFFFFFF;
        QCOMPARE(tvc::platform::queryConnectivity(&value), 0);
        QCOMPARE(value & ~KnownFlags, 0u);
        // Per family at most one of internet, local network, subnet and no traffic.
        for (const quint32 family : {quint32(0x71), quint32(0x702)})
            QVERIFY(qPopulationCount(value & family) <= 1);
        QCOMPARE(bool(value & tvc::platform::ConnectivityIpv4Internet), expectInternet(false));
        QCOMPARE(bool(value & tvc::platform::ConnectivityIpv6Internet), expectInternet(true));

        ConnectivityWatcher watcher;
        quint32 cookie = 0;
        QCOMPARE(startWatcher(watcher, [](quint32) {}, &cookie), 0);
        QVERIFY(cookie != 0);
        QCOMPARE(watcher.connectivity(&value), 0);
        QCOMPARE(watcher.unadvise(cookie + 1), EINVAL);
        QCOMPARE(watcher.unadvise(cookie), 0);
    }

    void failNextStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("open") << int(ConnectivityWatcher::OpenStep);
        QTest::newRow("bind") << int(ConnectivityWatcher::BindStep);
        QTest::newRow("subscribe") << int(ConnectivityWatcher::SubscribeStep);
        QTest::newRow("advise") << int(ConnectivityWatcher::AdviseStep);
    }

    // The chosen step fails once with the code; the next start goes through.
    void failNextStep()
    {
        QFETCH(int, step);
        ConnectivityWatcher::failNextStep(ConnectivityWatcher::Step(step), 0x1234);
        quint32 cookie = 0;
        {
            ConnectivityWatcher watcher;
            QCOMPARE(startWatcher(watcher, [](quint32) {}, &cookie), 0x1234);
            QCOMPARE(cookie, 0u);
        }
        ConnectivityWatcher watcher;
        QCOMPARE(startWatcher(watcher, [](quint32) {}, &cookie), 0);
    }

    // An injected value is the machine's value and reaches the handler on the watcher's thread,
    // never inline, every time; after unadvise nothing comes, not even what was queued.
    void injection()
    {
        ConnectivityWatcher watcher;
        QList<quint32> seen;
        QList<QThread *> threads;
        quint32 cookie = 0;
        QCOMPARE(startWatcher(watcher,
                              [&](quint32 value) {
                                  seen << value;
                                  threads << QThread::currentThread();
                              },
                              &cookie),
                 0);

        ConnectivityWatcher::injectConnectivity(0x40);
        std::thread([] { ConnectivityWatcher::injectConnectivity(0x40); }).join();
        QVERIFY(seen.isEmpty());
        quint32 value = 0;
        QCOMPARE(tvc::platform::queryConnectivity(&value), 0);
        QCOMPARE(value, 0x40u);
        QTRY_COMPARE(seen, (QList<quint32>{0x40, 0x40}));
        QCOMPARE(threads, (QList<QThread *>{QThread::currentThread(), QThread::currentThread()}));

        ConnectivityWatcher::injectConnectivity(0x20);
        QCOMPARE(watcher.unadvise(cookie), 0);
        QTest::qWait(20);
        QCOMPARE(seen.size(), 2);
    }

    // Advising needs an event loop on the calling thread.
    void adviseWithoutEventDispatcher()
    {
        int code = -1;
        std::thread([&code] {
            ConnectivityWatcher watcher;
            quint32 cookie = 0;
            code = startWatcher(watcher, [](quint32) {}, &cookie);
        }).join();
        QCOMPARE(code, EINVAL);
    }
};

TVC_TEST_GUILESS_MAIN(TestConnectivity)

#include "tst_connectivity.moc"
