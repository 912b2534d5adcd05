// The live-status client against a real mosquitto with a password file and an ACL: topics by
// the statistics flag, delivery, refused logins, the client account's read-only rights, the
// subscriptions after a broker restart and a stop that ends and deletes the client.
#include "LogCapture.h"
#include "MosquittoBroker.h"
#include "TVCMosquitto.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "application.h"
#include "tracelog.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QHostAddress>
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

} // namespace

class tst_mosquitto : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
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

    // TLS with the broker's CA file gets through; with the system's CAs it is refused and the
    // loop ends by itself.
    void tls_data()
    {
        QTest::addColumn<bool>("ownCa");
        QTest::newRow("broker's CA file") << true;
        QTest::newRow("system CAs") << false;
    }
    void tls()
    {
        QFETCH(bool, ownCa);
        MosquittoBroker broker;
        QVERIFY2(broker.startTls(), qPrintable(broker.error()));
        broker.writeClientSettings();
        QSettings ini(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Services/MqttServerTls"), QStringLiteral("true"));
        ini.setValue(QStringLiteral("Services/MqttServerCaFile"), ownCa ? broker.caFile() : QString());
        ini.sync();
        LogCapture log;
        Received received;
        QPointer<TVCMosquitto> client = startClient(8, true, received, this);
        if (ownCa) {
            QVERIFY(waitSubscribed(broker, 8, received));
        } else {
            QVERIFY(waitFor([&] { return log.contains(QStringLiteral("loop.end"), "mqtt"); }));
            QVERIFY(!log.contains(QStringLiteral("subscribe all"), "mqtt"));
        }
        QVERIFY(stopAndDeleted(client));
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
    MosquittoBroker m_broker;
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, tst_mosquitto)
#include "tst_mosquitto.moc"
