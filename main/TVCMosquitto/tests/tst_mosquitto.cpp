// The live-status client against a real mosquitto with a password file and an ACL: topics by
// the statistics flag, delivery, refused logins, the client account's read-only rights, TLS and
// the refusal of a plain connection to another host, the password kept protected (a private
// keyring), the subscriptions after a broker restart and a stop that ends and deletes the client.
#include "LogCapture.h"
#include "MosquittoBroker.h"
#include "SecretServiceSession.h"
#include "TVCMosquitto.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "UserDataProtection.h"
#include "application.h"
#include "tracelog.h"
#include "TestSkip.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QSettings>
#include <QTcpServer>

#include <mosquittopp.h>

using tvc::test::LogCapture;
using tvc::test::MosquittoBroker;
using tvc::test::waitFor;

namespace {

struct Received {
    QList<QPair<QString, QString>> messages;
    bool has(const QString &topic, const QString &payload) const
    {
        return messages.contains(qMakePair(topic, payload));
    }
    bool hasTopic(const QString &topic) const
    {
        for (const auto &message : messages)
            if (message.first == topic)
                return true;
        return false;
    }
};

// A started client whose messages land in received, on this thread as the coordinator gets them.
QPointer<TVCMosquitto> startClient(int videoSeq, bool stat, Received &received, QObject *context)
{
    auto *client = new TVCMosquitto;
    QObject::connect(client, &TVCMosquitto::onMessage, context,
                     [&received](const QString &topic, const QString &payload) {
                         received.messages.append({topic, payload});
                     });
    client->start(videoSeq, stat);
    return client;
}

// Publishes probes on the chat topic, the last one subscribed, until one arrives: then every
// subscription of the client is in place at the broker.
bool waitSubscribed(const MosquittoBroker &broker, int videoSeq, Received &received)
{
    const QString topic = QStringLiteral("talvo/live/%1/pub/chat").arg(videoSeq);
    for (int probe = 0; probe < 100; ++probe) {
        const QString payload = QStringLiteral("probe %1").arg(probe);
        if (!broker.publishAsService(topic, payload.toUtf8()))
            return false;
        if (waitFor([&] { return received.has(topic, payload); }, 200))
            return true;
    }
    return false;
}

// deleteLater reaches objects only from the event loop, which a test's wait stands in for.
bool deleted(const QPointer<TVCMosquitto> &client)
{
    return waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return client.isNull();
    });
}

bool stopAndDeleted(QPointer<TVCMosquitto> client)
{
    client->stop();
    return deleted(client);
}

// An address of this machine outside loopback that a server can listen on (traffic to it stays
// on the machine); null when it has none.
QHostAddress nonLoopbackAddress()
{
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol || address.isLinkLocal())
            continue;
        QTcpServer probe;
        if (probe.listen(address, 0))
            return address;
    }
    return QHostAddress();
}

void setTls(const QString &caFile)
{
    QSettings ini(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Services/MqttServerTls"), QStringLiteral("true"));
    ini.setValue(QStringLiteral("Services/MqttServerCaFile"), caFile);
    ini.sync();
}

} // namespace

class tst_mosquitto : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Before anything asks for the Secret Service: one that failed stays unavailable.
        QVERIFY2(m_keyring.start(), qPrintable(m_keyring.error()));
        m_keyring.useInThisProcess();
        mosqpp::lib_init();
        QVERIFY2(m_broker.start(), qPrintable(m_broker.error()));
    }
    void init() { m_broker.writeClientSettings(); }

    void topicsAndPayloads_data()
    {
        QTest::addColumn<int>("videoSeq");
        QTest::addColumn<bool>("stat");
        QTest::newRow("with statistics") << 4711 << true;
        QTest::newRow("without statistics") << 12 << false;
        QTest::newRow("no video number") << 0 << true;
    }
    void topicsAndPayloads()
    {
        QFETCH(int, videoSeq);
        QFETCH(bool, stat);
        LogCapture log;
        Received received;
        QPointer<TVCMosquitto> client = startClient(videoSeq, stat, received, this);
        QVERIFY(waitSubscribed(m_broker, videoSeq, received));

        const QString base = QStringLiteral("talvo/live/%1/").arg(videoSeq);
        const QString otherSeq = QStringLiteral("talvo/live/%1/priv/status").arg(videoSeq + 1);
        QVERIFY(m_broker.publishAsService(base + QStringLiteral("pub/stat"), R"({"twitch":{"viewCount":3}})"));
        QVERIFY(m_broker.publishAsService(base + QStringLiteral("priv/status"), u8"{\"statusType\":\"ÄÖ\"}"));
        QVERIFY(m_broker.publishAsService(base + QStringLiteral("priv/status"), QByteArray()));
        QVERIFY(m_broker.publishAsService(otherSeq, "{}"));
        QVERIFY(m_broker.publishAsService(base + QStringLiteral("pub/chat"), "end"));
        QVERIFY(waitFor([&] { return received.has(base + QStringLiteral("pub/chat"), QStringLiteral("end")); }));

        QCOMPARE(received.has(base + QStringLiteral("pub/stat"), QStringLiteral(R"({"twitch":{"viewCount":3}})")), stat);
        QVERIFY(received.has(base + QStringLiteral("priv/status"), QString::fromUtf8(u8"{\"statusType\":\"ÄÖ\"}")));
        QVERIFY(received.has(base + QStringLiteral("priv/status"), QString()));
        QVERIFY(!received.hasTopic(otherSeq));

        QVERIFY(stopAndDeleted(client));
        QVERIFY(log.contains(QStringLiteral("MQTT status: mqtt start child thread loop.end"), "mqtt"));
        // The password is a setting and never written to the log.
        for (const auto &record : log.records())
            QVERIFY(!QString::fromStdString(record.message).contains(m_broker.clientPassword()));
        // Lines carry the video number only when there is one.
        bool seqField = false;
        for (const auto &record : log.lines("mqtt"))
            for (const auto &field : record.fields)
                seqField = seqField || (field.first == "videoSeq" && field.second == std::to_string(videoSeq));
        QCOMPARE(seqField, videoSeq > 0);
    }

    // A plain password in services.ini is replaced by its protected form at the first read and
    // logs in from then on; one this user cannot open is said so and logs in without it.
    void passwordKeptProtected()
    {
        const QString path = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QByteArray password = m_broker.clientPassword().toUtf8();
        LogCapture log;
        Received received;
        QPointer<TVCMosquitto> client = startClient(21, false, received, this);
        QVERIFY(waitSubscribed(m_broker, 21, received));
        QVERIFY(stopAndDeleted(client));
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.readAll().contains(password));
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QSettings ini(path, QSettings::IniFormat);
        QVERIFY(tvc::platform::isProtectedText(ini.value(QStringLiteral("Services/MqttServerPassword")).toString()));
        QCOMPARE(ini.value(QStringLiteral("Services/MqttServerPort")).toInt(), int(m_broker.port()));

        received.messages.clear();
        client = startClient(22, false, received, this);
        QVERIFY(waitSubscribed(m_broker, 22, received));
        QVERIFY(stopAndDeleted(client));

        ini.setValue(QStringLiteral("Services/MqttServerPassword"), QStringLiteral("tvcp1:bm90IG9wZW5hYmxlIGJ5IHRoaXMgdXNlcg=="));
        ini.sync();
        client = startClient(23, false, received, this);
        QVERIFY(waitFor([&] { return log.contains(QStringLiteral("on_connect refused"), "mqtt"); }));
        QCOMPARE(log.count(QStringLiteral("MqttServerPassword cannot be opened"), "mqtt"), 1);
        QVERIFY(stopAndDeleted(client));
        for (const auto &record : log.records())
            QVERIFY(!QString::fromStdString(record.message).contains(QString::fromUtf8(password)));
    }

    // The shared client account may read but not publish: an end request it sends never
    // reaches a follower of the broadcast.
    void clientAccountCannotPublish()
    {
        Received received;
        QPointer<TVCMosquitto> client = startClient(77, true, received, this);
        QVERIFY(waitSubscribed(m_broker, 77, received));
        const QString status = QStringLiteral("talvo/live/77/priv/status");
        const QByteArray end = R"({"statusType":"REQUEST_BROADCAST_END","statusList":[]})";
        QVERIFY(m_broker.publish(QStringLiteral("client"), m_broker.clientPassword(), status, end));
        QVERIFY(m_broker.publishAsService(status, "after"));
        QVERIFY(waitFor([&] { return received.has(status, QStringLiteral("after")); }));
        QVERIFY(!received.has(status, QString::fromUtf8(end)));
        QVERIFY(stopAndDeleted(client));
    }

    void refusedLoginSubscribesNothing()
    {
        MosquittoBroker::writeClientSettings(QStringLiteral("127.0.0.1"), m_broker.port(), QStringLiteral("wrong"));
        LogCapture log;
        Received received;
        QPointer<TVCMosquitto> client = startClient(5, true, received, this);
        QVERIFY(waitFor([&] { return log.contains(QStringLiteral("on_connect refused"), "mqtt"); }));
        QVERIFY(!log.contains(QStringLiteral("subscribe all"), "mqtt"));
        bool error = false;
        for (const auto &record : log.lines("mqtt"))
            error = error || (record.level == TVC_LOG_ERROR &&
                              QString::fromStdString(record.message).contains(QStringLiteral("refused")));
        QVERIFY(error);
        QVERIFY(stopAndDeleted(client));
    }

    // TLS: a broker certificate of the CA in MqttServerCaFile gets through, on loopback and on
    // another host; one of another CA, or the system's CAs for the test's own, are refused and
    // the loop ends by itself; a CA file that is not there is refused before any connection.
    void tls_data()
    {
        QTest::addColumn<bool>("otherHost");
        QTest::addColumn<bool>("foreignCertificate");
        QTest::addColumn<QString>("ca"); // "test", "system" or "missing"
        QTest::addColumn<QString>("outcome"); // "subscribed", "refused by TLS" or "refused at once"
        QTest::newRow("loopback, the test CA") << false << false << "test" << "subscribed";
        QTest::newRow("loopback, system CAs") << false << false << "system" << "refused by TLS";
        QTest::newRow("other host, the test CA") << true << false << "test" << "subscribed";
        QTest::newRow("other host, another CA's certificate") << true << true << "test" << "refused by TLS";
        QTest::newRow("other host, no CA file") << true << false << "missing" << "refused at once";
    }
    void tls()
    {
        QFETCH(bool, otherHost);
        QFETCH(bool, foreignCertificate);
        QFETCH(QString, ca);
        QFETCH(QString, outcome);
        MosquittoBroker::Options options;
        options.tls = true;
        options.foreignCertificate = foreignCertificate;
        if (otherHost) {
            options.address = nonLoopbackAddress();
            if (options.address.isNull())
                TVC_SKIP_NEEDS_HARDWARE("a network interface with an address outside loopback");
        }
        MosquittoBroker broker;
        QVERIFY2(broker.start(options), qPrintable(broker.error()));
        broker.writeClientSettings();
        setTls(ca == QLatin1String("test") ? broker.caFile()
               : ca == QLatin1String("missing") ? broker.caFile() + QStringLiteral(".missing")
                                                 : QString());
        LogCapture log;
        Received received;
        QPointer<TVCMosquitto> client = startClient(8, true, received, this);
        if (outcome == QLatin1String("subscribed")) {
            QVERIFY(waitSubscribed(broker, 8, received));
        } else if (outcome == QLatin1String("refused by TLS")) {
            QVERIFY(waitFor([&] { return log.contains(QStringLiteral("loop.end"), "mqtt"); }));
            QVERIFY(!log.contains(QStringLiteral("subscribe all"), "mqtt"));
        } else {
            QCOMPARE(log.count(QStringLiteral("TLS cannot be set up"), "mqtt"), 1);
            QVERIFY(!log.contains(QStringLiteral("child thread"), "mqtt"));
        }
        QVERIFY(stopAndDeleted(client));
    }

    // A broker on another host without TLS: no connection is attempted (the reason logged once);
    // with TLS switched on, the same address is reached.
    void plainToAnotherHostRefused()
    {
        const QHostAddress address = nonLoopbackAddress();
        if (address.isNull())
            TVC_SKIP_NEEDS_HARDWARE("a network interface with an address outside loopback");
        QTcpServer listener;
        QVERIFY(listener.listen(address, 0));
        MosquittoBroker::writeClientSettings(address.toString(), listener.serverPort(), m_broker.clientPassword());
        LogCapture log;
        Received received;
        QPointer<TVCMosquitto> plain = startClient(12, true, received, this);
        QCOMPARE(log.count(QStringLiteral("is not on this machine and MqttServerTls is off"), "mqtt"), 1);
        QVERIFY(!log.contains(QStringLiteral("child thread"), "mqtt"));
        QVERIFY(stopAndDeleted(plain));

        setTls(QString());
        QPointer<TVCMosquitto> secured = startClient(12, true, received, this);
        QVERIFY(listener.waitForNewConnection(30000));
        // The plain client's attempt would have come first: this one is the TLS client's, which
        // gives up when its handshake finds no TLS server.
        QTcpSocket *first = listener.nextPendingConnection();
        QVERIFY(first);
        QVERIFY(!listener.hasPendingConnections());
        first->abort();
        QVERIFY(stopAndDeleted(secured));
        QCOMPARE(log.count(QStringLiteral("is not on this machine"), "mqtt"), 1);
        for (const auto &record : log.records())
            QVERIFY(!QString::fromStdString(record.message).contains(m_broker.clientPassword()));
    }

    void loopbackHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("127.0.0.2") << "127.0.0.2" << true;
        QTest::newRow("::1") << "::1" << true;
        QTest::newRow("[::1]") << "[::1]" << true;
        QTest::newRow("mapped") << "::ffff:127.0.0.1" << true;
        QTest::newRow("localhost.") << "LocalHost." << true;
        QTest::newRow("another address") << "192.0.2.7" << false;
        QTest::newRow("mapped other") << "::ffff:192.0.2.7" << false;
        QTest::newRow("any") << "0.0.0.0" << false;
        QTest::newRow("a name") << "broker.example" << false;
        QTest::newRow("a name under localhost") << "localhost.example" << false;
    }
    void loopbackHosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, loopback);
        QCOMPARE(TVCMosquitto::isLoopbackHost(host), loopback);
    }

    void resubscribesAfterBrokerRestart()
    {
        LogCapture log;
        Received received;
        QPointer<TVCMosquitto> client = startClient(31, false, received, this);
        QVERIFY(waitSubscribed(m_broker, 31, received));
        QVERIFY2(m_broker.restart(), qPrintable(m_broker.error()));
        QVERIFY(waitFor([&] { return log.count(QStringLiteral("mqtt subscribe all"), "mqtt") >= 2; }, 30000));
        received.messages.clear();
        QVERIFY(waitSubscribed(m_broker, 31, received));
        QVERIFY(stopAndDeleted(client));
    }

    // No broker listening, a stop right after start, no host at all: stop returns within its
    // bound and the client is deleted.
    void stopIsBounded_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<bool>("waitForLoop");
        QTest::addColumn<bool>("frozen");
        QTest::newRow("unreachable") << QStringLiteral("127.0.0.1") << true << true << false;
        QTest::newRow("stop at once") << QStringLiteral("127.0.0.1") << false << false << false;
        QTest::newRow("broker frozen") << QStringLiteral("127.0.0.1") << false << true << true;
        QTest::newRow("no host") << QString() << false << false << false;
    }
    void stopIsBounded()
    {
        QFETCH(QString, host);
        QFETCH(bool, unreachable);
        QFETCH(bool, waitForLoop);
        QFETCH(bool, frozen);
        quint16 port = m_broker.port();
        if (unreachable) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        MosquittoBroker::writeClientSettings(host, port, m_broker.clientPassword());
        LogCapture log;
        Received received;
        QPointer<TVCMosquitto> client = startClient(9, true, received, this);
        if (frozen)
            m_broker.pause();
        if (waitForLoop) {
            QVERIFY(waitFor([&] { return log.contains(QStringLiteral("loop.start"), "mqtt"); }));
            QCOMPARE(log.contains(QStringLiteral("MQTT status: start connected mqtt error"), "PlatformService"), unreachable);
            QCOMPARE(log.contains(QStringLiteral("connect retCode: 0,"), "mqtt"), !unreachable);
        }
        QElapsedTimer timer;
        timer.start();
        client->stop();
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
        m_broker.resume();
        QVERIFY(deleted(client));
        if (host.isEmpty()) {
            QCOMPARE(log.count(QStringLiteral("no broker configured"), "mqtt"), 1);
            QVERIFY(!log.contains(QStringLiteral("child thread"), "mqtt"));
        }
    }

    // The broker gone for good: stop ends the reconnecting loop within its bound.
    void stopWhileReconnecting()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        broker.writeClientSettings();
        LogCapture log;
        Received received;
        QPointer<TVCMosquitto> client = startClient(10, false, received, this);
        QVERIFY(waitSubscribed(broker, 10, received));
        broker.kill();
        QVERIFY(waitFor([&] { return log.contains(QStringLiteral("mqtt on_disconnect"), "mqtt"); }));
        QElapsedTimer timer;
        timer.start();
        client->stop();
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(log.contains(QStringLiteral("loop.end"), "mqtt"));
        QVERIFY(deleted(client));
    }

private:
    tvc::test::SecretServiceSession m_keyring;
    MosquittoBroker m_broker;
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, tst_mosquitto)
#include "tst_mosquitto.moc"
