// The source-data controller against the real connection manager on its own thread and phones
// on loopback: records and their QR, a replaced key that keeps its control server, the phone's
// dialogue turned into callbacks on the controller's thread, output modes, holds and publishing.
#include "TestEnvironment.h"
#include "ConnectionsManager.h"
#include "PhoneSimulator.h"
#include "SourceDataController.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtTest>

using namespace connection_space;
using tvc::test::PhoneSimulator;

namespace {

// Runs a SourceDataController on the test's thread against a ConnectionsManager on a worker
// thread, with simulated phones as peers. sourceObject turns a key into a request,
// createSourceData returns the record, and qrPort reads from its QR JSON the port a phone connects
// to, or 0 when there is no entry. The manager works asynchronously, so many checks poll or call
// syncManager first. The tests share one controller and one manager, so they use different keys
// and clear the callbacks they set.
quint16 qrPort(const QByteArray &qrData)
{
    return quint16(QJsonDocument::fromJson(qrData).object().value("endInfos").toArray().at(0).toObject().value("port").toInt());
}

// The RTMP port is the key's first section: "5001/live/a" gives 5001, and a section that is not a
// number gives 0. An empty type ends up as "wifi" in the record.
SourceUpdateObject sourceObject(const QString &key, void *userData = nullptr, const QString &type = QString())
{
    SourceUpdateObject source;
    source.key = key;
    source.rtmpPort = quint16(key.section('/', 0, 0).toUInt());
    source.userData = userData;
    source.connectionType = type;
    return source;
}

} // namespace

class TestSourceDataController : public QObject {
    Q_OBJECT
    QThread m_thread;
    // Owned by the test but living on m_thread, so it is also deleted there.
    ConnectionsManager *m_manager = nullptr;
    // Lives on the test's thread and is built on m_manager, so it is deleted before it.
    SourceDataController *m_controller = nullptr;

    // Everything the manager's thread was sent before this call has run there.
    void syncManager()
    {
        // A blocking queued call deadlocks when made from the receiver's own thread and never
        // returns without a running event loop, so call this only from the test's thread while
        // m_thread runs.
        QMetaObject::invokeMethod(m_manager, [] {}, Qt::BlockingQueuedConnection);
    }

private slots:
    void initTestCase()
    {
        ConnectionsManager::setAddressProvider([] { return QStringList {"192.168.1.20"}; });
        m_manager = new ConnectionsManager;
        // moveToThread needs an object without a parent and has to be called from the thread the
        // object lives on, so it follows construction directly.
        m_manager->moveToThread(&m_thread);
        m_thread.start();
        m_controller = new SourceDataController(m_manager);
        // The user allows every phone here; the question itself is the consent test's.
        m_controller->setPairingAsker([this](const MobilePairingQuestion &q) { m_controller->answerPairing(q.id, true); },
                                      {});
    }
    void cleanupTestCase()
    {
        delete m_controller;
        // Lets whatever the controller's destruction queued for the manager run before the manager
        // itself goes.
        syncManager();
        // This has to come before quit(): once the event loop has ended, the blocking call would
        // wait forever.
        QMetaObject::invokeMethod(m_manager, [this] { delete m_manager; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    void records()
    {
        SourceUpdateObject usb = sourceObject("5001/live/a", nullptr, "usb");
        // dynamicCast shares the reference count, so this pointer holds the same record as the
        // controller and keeps it alive after the key is removed.
        auto a = m_controller->createSourceData(usb).dynamicCast<SourceDataInfo>();
        QVERIFY(a);
        QCOMPARE(a->connectionType, QString("usb"));
        QCOMPARE(a->uuid, QString("5001/live/a"));
        QCOMPARE(qrPort(a->qrData), m_manager->serverPortFor("5001/live/a"));
        QVERIFY(!a->qrImage.isNull());
        QCOMPARE(m_controller->getQrData("5001/live/a"), a->qrData);

        SourceUpdateObject plain = sourceObject("5002/live/b");
        const auto b = m_controller->createSourceData(plain).dynamicCast<SourceDataInfo>();
        QCOMPARE(b->connectionType, QString("wifi"));
        QCOMPARE(b->rtmpUrlFor("10.0.0.7"), QString("rtmp://10.0.0.7:5002/live/b"));
        // Asking again for the same address adds nothing, because the record keeps its URLs in a
        // set.
        b->rtmpUrlFor("10.0.0.7");
        QCOMPARE(b->rtmpUrlsCopy(), (QSet<QString> {"rtmp://10.0.0.7:5002/live/b"}));
        QCOMPARE(m_controller->getSourceData("5002/live/b"), SourceUpdatePtr(b));

        // Missing keys are never errors.
        QVERIFY(!m_controller->getSourceData("nothing"));
        QVERIFY(m_controller->getQrData("nothing").isEmpty());
        QVERIFY(m_controller->getQrImage("nothing").isNull());
        QVERIFY(m_controller->refreshQrImage("nothing").isNull());
        m_controller->setOutputMode("nothing", 1);
        m_controller->clearClients("nothing");
        m_controller->removeSourceData("nothing");

        m_controller->removeSourceData("5001/live/a");
        m_controller->removeSourceData("5002/live/b");
        QVERIFY(!m_controller->getSourceData("5001/live/a"));
        // The records live on while held; their servers go with the last holder.
        syncManager();
        // The key is gone from the controller, but a still holds the record. Synchronising first
        // means that a removal already queued would have run by now and been noticed here.
        QVERIFY(m_manager->hasServer("5001/live/a"));
        a.reset();
        QTRY_VERIFY(!m_manager->hasServer("5001/live/a"));
    }

    // A record replaced under its key leaves the control server, and the phones on it, to the new one.
    void replacedKeyKeepsServer()
    {
        SourceUpdateObject source = sourceObject("5003/live/c");
        SourceUpdatePtr first = m_controller->createSourceData(source);
        const quint16 port = qrPort(first->qrData);
        PhoneSimulator phone;
        QVERIFY(phone.connectTo("127.0.0.9", port));
        QVERIFY(phone.pair());

        SourceUpdatePtr second = m_controller->createSourceData(source);
        // The port is unchanged, so a QR code shown before the replacement still leads to the
        // right server.
        QCOMPARE(qrPort(second->qrData), port);
        // Drops the test's hold on the replaced record. Its end must not close the server, because
        // the second record now stands for the same key.
        first.reset();
        syncManager();
        QVERIFY(m_manager->hasServer("5003/live/c"));
        QVERIFY(m_manager->isConnectedTo("5003/live/c", "127.0.0.9"));

        // Removing the current record does close it: "disconnect", then the connection.
        second.reset();
        m_controller->removeSourceData("5003/live/c");
        QVERIFY(phone.nextOf(Disconnect));
        QVERIFY(phone.waitClosed());
        QTRY_VERIFY(!m_manager->hasServer("5003/live/c"));
    }

    void phoneDialogue()
    {
        int userTag = 0;
        QThread *const controllerThread = QThread::currentThread();
        QStringList calls;
        bool offThread = false;
        // Collects the callbacks in order. A wrong user pointer adds "?" to the name, which breaks
        // the exact comparisons and is searched for at the end; a wrong thread is remembered in
        // offThread.
        auto note = [&](const QString &name, void *user) {
            offThread |= QThread::currentThread() != controllerThread;
            calls << (user == &userTag ? name : name + "?");
        };
        m_controller->setConnectedCallback([&](void *u) { note("connected", u); });
        m_controller->setDeviceInfoUpdatedCallback([&](void *u) { note("info", u); });
        m_controller->setDisconnectedCallback([&](void *u) { note("disconnected", u); });
        m_controller->setPhoneRemovedCallback([&](void *u) { note("removed", u); });
        m_controller->setPhoneRemovedWithAddressCallback([&](void *u, QString address) { note("removed " + address, u); });

        const QString key = "5004/live/d";
        SourceUpdateObject source = sourceObject(key, &userTag);
        const SourceUpdatePtr record = m_controller->createSourceData(source);
        PhoneSimulator phone;
        QVERIFY(phone.connectTo("127.0.0.6", qrPort(record->qrData)));
        QTRY_COMPARE(calls, QStringList {"connected"});
        // The URL is recorded when the phone connects, before it pairs, and has the loopback
        // address and not the injected 192.168.1.20.
        QCOMPARE(record->rtmpUrlsCopy(), (QSet<QString> {"rtmp://127.0.0.1:" + key}));

        QVERIFY(phone.pair("Pixel"));
        phone.sendDeviceInfo("Pixel 8");
        // The phone names itself before the user is asked, in the dialogue, and here once more.
        QTRY_COMPARE(calls, (QStringList {"connected", "info", "info", "info"}));
        // Names are kept by address, so "Pixel 8" replaces the earlier "Pixel" and does not add a
        // second entry.
        QCOMPARE(record->phoneNamesCopy(), (QMap<QString, QString> {{"127.0.0.6", "Pixel 8"}}));
        QCOMPARE(phone.requestStream(), "rtmp://127.0.0.1:" + key);

        // Only the paired phone's address may publish to this source.
        QVERIFY(m_controller->mayPublish(key, "127.0.0.6"));
        QVERIFY(!m_controller->mayPublish(key, "127.0.0.7"));
        QVERIFY(!m_controller->mayPublish("5099/live/z", "127.0.0.6"));

        // Modes reach the phone each time; 3 is no mode and sends nothing.
        m_controller->setOutputMode(key, 1);
        m_controller->setOutputMode(key, 1);
        m_controller->setOutputMode(key, 3);
        m_controller->setOutputMode(key, 0);
        QStringList infos;
        // Four calls give three messages: modes 1, 1, 3, 0 become audio, audio, nothing, all. The
        // 3 is sent before the 0, so a message for it would take the third place and fail the
        // comparison.
        for (int i = 0; i < 3; ++i) {
            const auto notification = phone.nextOf(Notification);
            QVERIFY(notification);
            infos << notification->command.value("info").toString();
        }
        QCOMPARE(infos, (QStringList {"changedOutputModeToAudio", "changedOutputModeToAudio", "changedOutputModeToAll"}));
        QCOMPARE(record->snapshot().outputMode, 0);

        // Holding records the phone's address as the server's holder and releasing empties it.
        // Both are polled, because the manager runs on another thread.
        m_controller->holdServer(key, true, "127.0.0.6");
        QTRY_COMPARE(m_manager->holderOf(key), QString("127.0.0.6"));
        m_controller->holdServer(key, false, QString());
        QTRY_VERIFY(m_manager->holderOf(key).isEmpty());

        phone.send("disconnect");
        QTRY_VERIFY(calls.contains("removed 127.0.0.6"));
        // indexOf matches whole strings, so "removed" does not find the entry with the address.
        // The plain callback has to come directly before the other; if it were missing, -1 + 1
        // would give 0, where "connected" stands.
        QCOMPARE(calls.indexOf("removed") + 1, calls.indexOf("removed 127.0.0.6"));
        QVERIFY(record->phoneNamesCopy().isEmpty());
        QVERIFY(!offThread);
        // Unlike indexOf, filter matches parts of strings, so this finds each name that note
        // marked.
        QVERIFY(calls.filter("?").isEmpty());
        // The controller outlives this test while the lambdas refer to its locals, so they are all
        // cleared. These four setters share a signature and fit one loop; the one with an address
        // takes another function type and is cleared separately.
        for (auto set : {&SourceDataController::setConnectedCallback, &SourceDataController::setDeviceInfoUpdatedCallback,
                          &SourceDataController::setDisconnectedCallback, &SourceDataController::setPhoneRemovedCallback})
            (m_controller->*set)({});
        m_controller->setPhoneRemovedWithAddressCallback({});
        m_controller->removeSourceData(key);
    }

    // A network change rebuilds every record's QR; copies taken before stay as they were.
    void networkChange()
    {
        SourceUpdateObject source = sourceObject("5005/live/e");
        const SourceUpdatePtr record = m_controller->createSourceData(source);
        const QImage before = m_controller->getQrImage("5005/live/e");
        // A deep copy, whereas before may share its pixels with the record's image. Comparing the
        // two at the end shows that the rebuild did not draw into an image already handed out.
        const QImage kept = before.copy();
        int changes = 0;
        m_controller->setNetworkChangedCallback([&] {
            ++changes;
            QVERIFY(m_controller->getSourceData("5005/live/e")); // the pool lock is recursive
        });
        // The provider is changed before the signal, because the rebuild takes its addresses from
        // it.
        ConnectionsManager::setAddressProvider([] { return QStringList {"10.0.0.9"}; });
        emit m_manager->sigNetConfigurationChanged();
        QTRY_COMPARE(changes, 1);
        // Read without polling: by the time the callback has counted the change, the new QR data
        // has to be in place.
        QVERIFY(m_controller->getQrData("5005/live/e").contains("10.0.0.9"));
        QVERIFY(m_controller->getQrImage("5005/live/e") != before);
        QCOMPARE(before, kept);
        // The provider is static, so the usual address is put back for whatever uses it next.
        ConnectionsManager::setAddressProvider([] { return QStringList {"192.168.1.20"}; });
        m_controller->setNetworkChangedCallback({});
        m_controller->removeSourceData("5005/live/e");
    }
};

TVC_TEST_MAIN_APP(QGuiApplication, TestSourceDataController)
#include "tst_source_data_controller.moc"
