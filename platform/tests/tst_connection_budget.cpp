/*
 * Checks how open sockets are counted per peer and how the allowed number follows the process's
 * limit of open files. An address is first reduced to a key, so different spellings of one host,
 * or hosts of one IPv6 /64, share a count. Each take must be matched by a give. The descriptor
 * test changes the limit of the whole process, so the limit is read before every test and put back
 * after it.
 */
#include "ConnectionBudget.h"
#include "OpenFileLimit.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <sys/resource.h>

using tvc::platform::ConnectionBudget;

class TestConnectionBudget : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &m_limit), 0);
    }
    void cleanup()
    {
        ::setrlimit(RLIMIT_NOFILE, &m_limit);
    }

    void peerKeys_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::newRow("ipv4") << "192.168.1.20" << "192.168.1.20";
        QTest::newRow("mapped ipv4 is the same peer") << "::ffff:192.168.1.20" << "192.168.1.20";
        // The first 64 bits are the first four groups, here 2001:db8:1:2; the rest is dropped.
        QTest::newRow("ipv6 by its /64") << "2001:db8:1:2:aaaa::1" << "2001:db8:1:2::/64";
        QTest::newRow("another host of that /64") << "2001:db8:1:2:ffff:1:2:3" << "2001:db8:1:2::/64";
        QTest::newRow("link-local scope dropped") << "fe80::1234%eth0" << "fe80::/64";
        // Loopback keeps its full address instead of becoming a /64.
        QTest::newRow("ipv6 loopback") << "::1" << "::1";
        QTest::newRow("no address") << "" << "";
    }
    void peerKeys()
    {
        QFETCH(QString, address);
        QFETCH(QString, key);
        QCOMPARE(QString::fromStdString(ConnectionBudget::peerKey(address.toStdString())), key);
    }

    // Every socket counts until it is given back: the total first, then each peer's cap.
    void boundsAndCaps()
    {
        ConnectionBudget budget(5, 2);
        using V = ConnectionBudget::Verdict;
        QCOMPARE(budget.take("10.0.0.1"), V::Taken);
        QCOMPARE(budget.take("::ffff:10.0.0.1"), V::Taken);
        QCOMPARE(budget.take("10.0.0.1"), V::AddressFull);
        QCOMPARE(budget.take("10.0.0.2"), V::Taken);
        QCOMPARE(budget.take("2001:db8::1"), V::Taken);
        QCOMPARE(budget.take("2001:db8::2"), V::Taken);
        QCOMPARE(budget.held(), 5);
        // This peer holds nothing, so the refusal comes from the total of 5, not from the cap of
        // 2.
        QCOMPARE(budget.take("10.0.0.3"), V::Full);
        // An address that never took a socket still reports 2, those of ::1 and ::2 in its /64.
        QCOMPARE(budget.heldBy("2001:db8::77"), 2);

        budget.give("10.0.0.1");
        QCOMPARE(budget.take("10.0.0.1"), V::Taken);
        // Giving back what was never taken changes nothing.
        budget.give("10.9.9.9");
        QCOMPARE(budget.held(), 5);
        for (const char *peer : {"10.0.0.1", "10.0.0.1", "10.0.0.2", "2001:db8::1", "2001:db8::2"})
            budget.give(peer);
        QCOMPARE(budget.held(), 0);
        QCOMPARE(budget.heldBy("10.0.0.1"), 0);
    }

    // No listener may hold more than its share of the descriptors, whatever it asks for; the
    // studio's start raises the soft limit to the hard one.
    void shareOfTheDescriptorLimit()
    {
        rlimit low = m_limit;
        // Only the soft limit is lowered, so it can be raised again without privileges. With a
        // hard limit of 256 or more, the share is 256 / 8 = 32, and the 1000 asked for below is
        // cut to 32.
        low.rlim_cur = std::min<rlim_t>(256, m_limit.rlim_max);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
        QCOMPARE(tvc::platform::listenerSocketShare(), int(low.rlim_cur / 8));
        ConnectionBudget budget(1000, 4);
        QCOMPARE(budget.total(), int(low.rlim_cur / 8));

        const long raised = tvc::platform::raiseOpenFileLimit();
        rlimit now {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &now), 0);
        QCOMPARE(raised, long(now.rlim_cur));
        QCOMPARE(now.rlim_cur, m_limit.rlim_max);
    }

private:
    rlimit m_limit {};
};

TVC_TEST_GUILESS_MAIN(TestConnectionBudget)
#include "tst_connection_budget.moc"
