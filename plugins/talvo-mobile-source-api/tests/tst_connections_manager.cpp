// The connection manager on its own thread against phones on loopback (each bound to its own
// 127.0.0.x): the dialogue and its headers, held sources, duplicate addresses, server removal.
#include "TestEnvironment.h"
#include "ConnectionsManager.h"
#include "PhoneSimulator.h"
#include "TestPaths.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace connection_space;

using Phone = tvc::test::PhoneSimulator;

// The manager's signals, queued to the test's thread: a spy on the manager itself would record on
// the manager's thread while the test reads it.
class Relay : public QObject {
    Q_OBJECT
public:
    explicit Relay(ConnectionsManager *manager)
    {
        connect(manager, &ConnectionsManager::sigDeviceInfoUpdated, this, &Relay::deviceInfoUpdated,
                Qt::QueuedConnection);
        connect(manager, &ConnectionsManager::sigStreamingStarted, this, &Relay::streamingStarted,
                Qt::QueuedConnection);
        connect(manager, &ConnectionsManager::clientInfoRemoved, this, &Relay::clientInfoRemoved,
                Qt::QueuedConnection);
    }
signals:
    void deviceInfoUpdated(AddressIdType addr);
    void streamingStarted(AddressIdType addr);
    void clientInfoRemoved(UniqueIDType uuid, AddressIdType address);
};

// Whether the spy of clientInfoRemoved recorded the address's record going. Earlier removals
// queued to the relay may come after the spy was made.
bool removedOf(const QSignalSpy &spy, const QString &address)
{
    return std::any_of(spy.begin(), spy.end(), [&](const QList<QVariant> &args) { return args.at(1).toString() == address; });
}

class TestConnectionsManager : public QObject {
    Q_OBJECT
    QThread m_thread;
    ConnectionsManager *m_manager = nullptr;
    std::unique_ptr<Relay> m_relay;

    template<typename F>
    auto onManager(F f)
    {
        decltype(f()) result {};
        QMetaObject::invokeMethod(m_manager, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }

private slots:
    void initTestCase()
    {
        ConnectionsManager::setAddressProvider([] { return QStringList {"192.168.1.20", "10.0.0.7"}; });
        m_manager = new ConnectionsManager;
        m_relay = std::make_unique<Relay>(m_manager);
        // The user allows every phone here; the question itself is the consent test's.
        m_manager->setPairingAsker([this](const ConnectionsManager::PairingRequest &r) { m_manager->answerPairing(r.id, true); });
        m_manager->moveToThread(&m_thread);
        m_thread.start();
    }
    void cleanupTestCase()
    {
        QMetaObject::invokeMethod(m_manager, [this] { delete m_manager; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // What a case queued on the manager (a server's removal, whose messages name the current case)
    // ends before Qt Test moves to the next case.
    void cleanup()
    {
        QMetaObject::invokeMethod(m_manager, [] {}, Qt::BlockingQueuedConnection);
    }

    void dialogue()
    {
        const quint16 port = m_manager->serverPortFor("source-1");
        QVERIFY(port != 0);
        QCOMPARE(m_manager->serverPortFor("source-1"), port);
        QVERIFY(m_manager->serverPortFor("source-2") != port);
        QSignalSpy updated(m_relay.get(), &Relay::deviceInfoUpdated);
        QSignalSpy started(m_relay.get(), &Relay::streamingStarted);

        Phone phone;
        QVERIFY(phone.connectTo("127.0.0.2", port));
        phone.send("connect", {{"connectType", "wifi"}}, 7, 3);
        // The PC asks the phone's name before the user is asked.
        auto askName = phone.next();
        QVERIFY(askName && askName->commandIndex == GetDeviceInfo);
        const ClientInfoPtr record = m_manager->clientInfo("127.0.0.2");
        QVERIFY(record);
        QCOMPARE(record->name, QString("127.0.0.2:%1").arg(phone.socket.localPort()));
        phone.sendDeviceInfo("Pixel");
        auto success = phone.next();
        QVERIFY(success);
        QCOMPARE(success->commandIndex, int(Success));
        QCOMPARE(success->header.headerWord2, 4);
        QCOMPARE(success->header.identify, 7);
        QCOMPARE(success->header.tag, 3);
        QCOMPARE(record->serverUuid, QString("source-1"));

        phone.send("getDeviceInfo", {}, 5, 6);
        auto mine = phone.next();
        QVERIFY(mine);
        QCOMPARE(mine->commandIndex, int(DeviceInfo));
        QCOMPARE(mine->header.headerWord2, 1);
        QCOMPARE(mine->header.identify, 5);
        QCOMPARE(mine->header.tag, 6);
        QCOMPARE(mine->command.value("os").toString(), QString("windows"));
        QCOMPARE(mine->command.value("id").toString(), ConnectionsManager::myDeviceInfo().at(0));
        auto ask = phone.next();
        QVERIFY(ask);
        QCOMPARE(ask->commandIndex, int(GetDeviceInfo));
        QCOMPARE(ask->header.identify, 0);
        QCOMPARE(ask->header.tag, 1);

        // Device information and the stream request in one write: the information is its own frame's.
        m_manager->setRtmpUrl("127.0.0.2", "rtmp://192.168.1.20:5000/live/key");
        phone.socket.write(Phone::frame("deviceInfo", {{"id", "A1"}, {"name", "Pixel"}, {"os", "android"}, {"osVersion", "14"}}) +
                           Phone::frame("createStream", {}, 9, 9));
        auto info = phone.next();
        QVERIFY(info);
        QCOMPARE(info->commandIndex, int(StreamInfo));
        QCOMPARE(info->command.value("streamType").toString(), QString("rtmp"));
        QCOMPARE(info->command.value("streamURL").toString(), QString("rtmp://192.168.1.20:5000/live/key"));
        QCOMPARE(info->header.identify, 9);
        // Once before the user was asked, once here.
        QTRY_COMPARE(updated.count(), 2);
        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(record->name, QString("Pixel"));
        QCOMPARE(record->os, QString("android"));
        QCOMPARE(record->osVersion, QString("14"));

        // Names outside the protocol and the PC's own commands get a failure.
        for (const char *bad : {"notification", "notDefine", "DEVICEINFO"}) {
            phone.send(bad);
            auto failure = phone.next();
            QVERIFY(failure);
            QCOMPARE(failure->commandIndex, int(Failure));
            QCOMPARE(failure->command.value("code").toInt(), -1);
            QCOMPARE(failure->command.value("domain").toStringList(), (QStringList {"192.168.1.20", "10.0.0.7"}));
        }
        // Mode changes reach the phone as notifications.
        emit m_manager->sigTrySendModeChanged("source-1", 1);
        auto note = phone.next();
        QVERIFY(note);
        QCOMPARE(note->command.value("info").toString(), QString("changedOutputModeToAudio"));

        // Disconnect from the phone removes the record without an answer.
        QSignalSpy removed(m_relay.get(), &Relay::clientInfoRemoved);
        phone.send("disconnect");
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), QString("source-1"));
        QVERIFY(!m_manager->clientInfo("127.0.0.2"));
    }

    void heldSource()
    {
        const quint16 port = m_manager->serverPortFor("held");
        Phone a, b, c;
        QVERIFY(a.connectTo("127.0.0.3", port) && b.connectTo("127.0.0.4", port) && c.connectTo("127.0.0.5", port));
        a.askToPair();
        QCOMPARE(a.pairingAnswer(), int(Success));
        QCOMPARE(m_manager->pairedAddressOf("held"), QString("127.0.0.3"));
        // The source has its phone: a second address is refused from its first word.
        for (Phone *p : {&b, &c}) {
            p->send("connect");
            auto reply = p->next();
            QVERIFY(reply && reply->commandIndex == AnotherDeviceConnected);
        }
        QVERIFY(m_manager->isConnectedTo("held", "127.0.0.3"));
        QVERIFY(!m_manager->isConnectedTo("source-1", "127.0.0.3"));
        onManager([&] {
            m_manager->serverHoldOn("held", " 127.0.0.3 ");
            return true;
        });
        QCOMPARE(m_manager->holderOf("held"), QString("127.0.0.3"));
        for (Phone *p : {&b, &c}) {
            auto used = p->next();
            QVERIFY(used && used->commandIndex == AnotherDeviceConnected);
            QCOMPARE(m_manager->clientInfo(p->socket.localAddress().toString())->state, 0);
            // Whatever a non-holder then sends is answered the same way.
            p->send("getCurrentStreamInfo");
            used = p->next();
            QVERIFY(used && used->commandIndex == AnotherDeviceConnected);
        }
        // The holder is answered normally; its first message is that answer.
        a.send("getCurrentStreamInfo");
        auto own = a.next();
        QVERIFY(own && own->commandIndex == StreamInfo);
        // The paired phone's connection dropping frees the source and lets the phone go.
        QSignalSpy gone(m_relay.get(), &Relay::clientInfoRemoved);
        a.socket.abort();
        QTRY_VERIFY(removedOf(gone, "127.0.0.3"));
        QVERIFY(!m_manager->isServerHeld("held"));
        QVERIFY(!m_manager->clientInfo("127.0.0.3"));
        emit m_manager->sigRemoveServer("held");
        auto bye = b.next();
        QVERIFY(bye && bye->commandIndex == Disconnect);
    }

    void duplicateAddressKeepsRecord()
    {
        const quint16 port = m_manager->serverPortFor("dup");
        Phone first;
        QVERIFY(first.connectTo("127.0.0.6", port));
        first.send("deviceInfo", {{"id", "X"}, {"name", "Phone X"}, {"os", "ios"}, {"osVersion", "17"}});
        QTRY_COMPARE(m_manager->clientInfo("127.0.0.6") ? m_manager->clientInfo("127.0.0.6")->os : QString(), QString("ios"));
        Phone second;
        QVERIFY(second.connectTo("127.0.0.6", port));
        QVERIFY(first.waitClosed());
        const ClientInfoPtr record = m_manager->clientInfo("127.0.0.6");
        QCOMPARE(record->id, QString("X"));
        second.askToPair();
        QCOMPARE(second.pairingAnswer(), int(Success));
        QCOMPARE(record->state, 1);
        emit m_manager->sigRemoveServer("dup");
    }

    // Server removal sends "disconnect"; the record goes when the phone closes, or after 100 ms.
    void removeServer_data()
    {
        QTest::addColumn<bool>("phoneCloses");
        QTest::newRow("phone closes") << true;
        QTest::newRow("timer") << false;
    }
    void removeServer()
    {
        QFETCH(bool, phoneCloses);
        const QString uuid = phoneCloses ? "gone-1" : "gone-2";
        const QString address = phoneCloses ? "127.0.0.7" : "127.0.0.8";
        const quint16 port = m_manager->serverPortFor(uuid);
        Phone phone;
        QVERIFY(phone.connectTo(address, port));
        phone.askToPair();
        QCOMPARE(phone.pairingAnswer(), int(Success));
        QSignalSpy removed(m_relay.get(), &Relay::clientInfoRemoved);
        emit m_manager->sigRemoveServer(uuid);
        auto bye = phone.next();
        QVERIFY(bye && bye->commandIndex == Disconnect);
        QCOMPARE(bye->header.identify, 0);
        if (phoneCloses)
            phone.socket.disconnectFromHost();
        QTRY_VERIFY(removedOf(removed, address));
        QVERIFY(!m_manager->clientInfo(address));
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!late.waitForConnected(2000) || late.waitForDisconnected(2000));
    }

    void badLengthCloses()
    {
        const quint16 port = m_manager->serverPortFor("bad");
        Phone phone;
        QVERIFY(phone.connectTo("127.0.0.9", port));
        QByteArray header(20, '\0');
        header[0] = 19;
        phone.socket.write(header);
        QVERIFY(phone.waitClosed());
        emit m_manager->sigRemoveServer("bad");
    }

    // A program whose event loop never quits (a test program) still has the process-wide
    // manager's thread finish its work before the application object is gone, not in exit.
    void threadEndsWithTheApplicationObject()
    {
        QProcess probe;
        probe.start(tvc::test::treePath(TVC_MOBILE_API_EXIT_PROBE), QStringList());
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(probe.readAllStandardOutput(), QByteArray("queued work done\napplication object gone\n"));
    }
};

TVC_TEST_GUILESS_MAIN(TestConnectionsManager)
#include "tst_connections_manager.moc"
