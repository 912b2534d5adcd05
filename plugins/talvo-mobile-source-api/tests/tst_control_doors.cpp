// Strangers at a phone control server, against the real manager on its own thread: first frames
// that are too large, never end or come too slowly are cut off; a server takes a few connections;
// the stream's address goes only to the phone that paired; a second address is refused while
// the paired phone is connected; the paired phone leaving is let go at once; a flood of
// connections holds a bounded number of descriptors; a stranger's frames do not fill the logs.
#include "TracelogFiles.h"
#include "TestEnvironment.h"
#include "ConnectionsManager.h"
#include "LoopbackFlood.h"
#include "PhoneSimulator.h"

#include <tracelog.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

using namespace connection_space;

using Phone = tvc::test::PhoneSimulator;
using tvc::test::folderBytes;

namespace {

constexpr int kFirstMessageMs = 1500;

QByteArray header(qint32 length)
{
    QByteArray bytes(20, '\0');
    const qint32 fields[5] = {length, 1, 1, 0, 1};
    for (int i = 0; i < 5; ++i)
        qToLittleEndian<qint32>(fields[i], bytes.data() + 4 * i);
    return bytes;
}


QByteArray folderText(const QString &folder)
{
    QByteArray text;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            text += file.readAll();
    }
    return text;
}

} // namespace

class TestControlDoors : public QObject {
    Q_OBJECT
    QThread m_thread;
    ConnectionsManager *m_manager = nullptr;
    int m_round = 0;

    QString nextUuid() { return QStringLiteral("door-%1").arg(++m_round); }

private slots:
    void initTestCase()
    {
        ConnectionsManager::setAddressProvider([] { return QStringList {"192.168.1.20"}; });
        ConnectionsManager::setFirstMessageTimeout(kFirstMessageMs);
        m_manager = new ConnectionsManager;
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
        ConnectionsManager::setFirstMessageTimeout(0);
    }

    // What a stranger sends first, and whether the server waits out the first message's time
    // before it closes (true) or closes at once (false). The control row is a phone's connect.
    void firstBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("byteDelayMs");
        QTest::addColumn<bool>("closedAtTheDeadline");
        QTest::addColumn<bool>("answered");
        QTest::newRow("oversized") << header(1 << 20) + QByteArray(4096, 'x') << 0 << false << false;
        QTest::newRow("below the header") << header(19) << 0 << false << false;
        QTest::newRow("endless") << header(60000) + QByteArray(40, '{') << 100 << true << false;
        QTest::newRow("nothing") << QByteArray() << 0 << true << false;
        QTest::newRow("not a command") << header(25) + QByteArray("hello") << 0 << true << true;
        QTest::newRow("slow connect") << Phone::frame("connect") << 40 << true << false;
        QTest::newRow("a phone's connect stays") << Phone::frame("connect") << 0 << false << true;
    }
    void firstBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, byteDelayMs);
        QFETCH(bool, closedAtTheDeadline);
        QFETCH(bool, answered);
        const QString uuid = nextUuid();
        Phone stranger;
        QVERIFY(stranger.connectTo("127.0.0.20", m_manager->serverPortFor(uuid)));
        QElapsedTimer clock;
        clock.start();
        if (byteDelayMs == 0) {
            stranger.socket.write(bytes);
            stranger.socket.flush();
        }
        for (int i = 0; byteDelayMs && i < bytes.size() && stranger.socket.state() == QAbstractSocket::ConnectedState; ++i) {
            stranger.socket.write(bytes.mid(i, 1));
            stranger.socket.flush();
            stranger.socket.waitForReadyRead(byteDelayMs);
        }
        const bool stays = !closedAtTheDeadline && answered;
        if (stays) {
            // The positive control: a phone's first word is answered, and the deadline passes by it.
            QVERIFY(stranger.next());
            QVERIFY(!stranger.waitClosed(2 * kFirstMessageMs));
        } else {
            QVERIFY(stranger.waitClosed(20000));
            if (closedAtTheDeadline)
                QVERIFY2(clock.elapsed() >= kFirstMessageMs - 100, qPrintable(QString::number(clock.elapsed())));
            else
                QVERIFY2(clock.elapsed() < kFirstMessageMs, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(!stranger.frames.isEmpty() || stranger.reader.buffered() > 0 ||
                         stranger.socket.bytesAvailable() > 0,
                     answered);
        }
        QTRY_VERIFY(!m_manager->isConnectedTo(uuid, "127.0.0.20") || stays);
        emit m_manager->sigRemoveServer(uuid);
    }

    void connectionBound()
    {
        const QString uuid = nextUuid();
        const quint16 port = m_manager->serverPortFor(uuid);
        std::vector<std::unique_ptr<Phone>> phones;
        for (int i = 0; i < ConnectionsManager::kMaxServerConnections; ++i) {
            phones.push_back(std::make_unique<Phone>());
            QVERIFY(phones.back()->connectTo(QStringLiteral("127.0.1.%1").arg(i + 1), port));
            phones.back()->send("getDeviceInfo");
            QVERIFY(phones.back()->next());
        }
        Phone extra;
        QVERIFY(extra.connectTo("127.0.1.100", port));
        QVERIFY(extra.waitClosed(10000));
        QVERIFY(!m_manager->clientInfo("127.0.1.100"));
        // A phone that reconnects from an address it has is no stranger.
        Phone again;
        QVERIFY(again.connectTo("127.0.1.1", port));
        again.send("getDeviceInfo");
        QVERIFY(again.next());
        emit m_manager->sigRemoveServer(uuid);
    }

    void streamOnlyForThePairedPhone()
    {
        const QString uuid = nextUuid();
        const quint16 port = m_manager->serverPortFor(uuid);
        Phone stranger;
        QVERIFY(stranger.connectTo("127.0.0.21", port));
        QTRY_VERIFY(m_manager->clientInfo("127.0.0.21"));
        m_manager->setRtmpUrl("127.0.0.21", "rtmp://192.168.1.20:5000/live/key");
        // Asked without "connect": no address, a failure.
        for (const char *ask : {"getCurrentStreamInfo", "createStream"}) {
            stranger.send(ask);
            const auto answer = stranger.next();
            QVERIFY(answer);
            QCOMPARE(answer->commandIndex, int(Failure));
        }
        QVERIFY(!m_manager->isPairedWith(uuid, "127.0.0.21"));
        stranger.askToPair();
        QCOMPARE(stranger.pairingAnswer(), int(Success));
        QVERIFY(m_manager->isPairedWith(uuid, "127.0.0.21"));
        stranger.send("getCurrentStreamInfo");
        const auto info = stranger.next();
        QVERIFY(info && info->commandIndex == StreamInfo);
        QCOMPARE(info->command.value("streamURL").toString(), QString("rtmp://192.168.1.20:5000/live/key"));
        emit m_manager->sigRemoveServer(uuid);
    }

    void secondAddressRefusedAndPairedPhoneLetGo()
    {
        const QString uuid = nextUuid();
        const quint16 port = m_manager->serverPortFor(uuid);
        Phone phone, second;
        QVERIFY(phone.connectTo("127.0.0.22", port) && second.connectTo("127.0.0.23", port));
        QVERIFY(phone.pair("Pixel"));
        QTRY_VERIFY(m_manager->clientInfo("127.0.0.23"));
        m_manager->setRtmpUrl("127.0.0.23", "rtmp://192.168.1.20:5000/live/key");
        for (const char *word : {"connect", "getCurrentStreamInfo", "deviceInfo", "disconnect"}) {
            second.send(word);
            const auto answer = second.next();
            QVERIFY2(answer && answer->commandIndex == AnotherDeviceConnected, word);
        }
        QVERIFY(!m_manager->isPairedWith(uuid, "127.0.0.23"));
        QCOMPARE(m_manager->pairedAddressOf(uuid), QString("127.0.0.22"));
        QCOMPARE(m_manager->clientInfo("127.0.0.23")->name, QString("127.0.0.23:%1").arg(second.socket.localPort()));

        // The paired phone closing its connection leaves: its record goes at once.
        QSignalSpy removed(m_manager, &ConnectionsManager::clientInfoRemoved);
        phone.socket.disconnectFromHost();
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), uuid);
        QCOMPARE(removed.at(0).at(1).toString(), QString("127.0.0.22"));
        QVERIFY(!m_manager->clientInfo("127.0.0.22"));
        // A stranger's close keeps its record as the protocol has it, and frees nothing.
        Phone other;
        QVERIFY(other.connectTo("127.0.0.24", port));
        other.send("getDeviceInfo");
        QVERIFY(other.next());
        other.socket.disconnectFromHost();
        QTRY_VERIFY(!m_manager->isConnectedTo(uuid, "127.0.0.24"));
        QVERIFY(m_manager->clientInfo("127.0.0.24"));
        // The source is free again: the second phone may pair now.
        second.askToPair();
        QCOMPARE(second.pairingAnswer(), int(Success));
        QCOMPARE(m_manager->pairedAddressOf(uuid), QString("127.0.0.23"));
        emit m_manager->sigRemoveServer(uuid);
    }

    // Strangers flood a control server from 127.0.0.2 and ::1: the manager holds a bounded number
    // of their sockets, the paired phone goes on being answered, and a phone that comes later is
    // served too (told the source has its phone).
    void floodLeavesDescriptorsBounded()
    {
        const QString uuid = nextUuid();
        const quint16 port = m_manager->serverPortFor(uuid);
        Phone phone;
        QVERIFY(phone.connectTo("127.0.0.40", port));
        QVERIFY(phone.pair("Pixel"));
        m_manager->setRtmpUrl("127.0.0.40", "rtmp://192.168.1.20:5000/live/key");
        const int before = tvc::test::openDescriptors();
        const tvc::test::LoopbackFlood strangers(port, {"127.0.0.2", "::1"}, 400);
        QVERIFY(strangers.size() > 300);
        // The manager's share: what the process holds beyond the strangers' own ends. Per address
        // a few, plus what the server's queue holds before they are seen.
        const int bound = 2 * ConnectionsManager::kMaxSocketsPerAddress + 2 * 30;
        auto held = [&] { return tvc::test::openDescriptors() - before - strangers.size(); };
        QTest::qWait(500);
        QVERIFY2(held() <= bound, qPrintable(QString::number(held())));
        phone.send("getCurrentStreamInfo");
        const auto info = phone.nextOf(StreamInfo);
        QVERIFY(info);
        QCOMPARE(info->command.value("streamURL").toString(), QString("rtmp://192.168.1.20:5000/live/key"));
        // The strangers hold a few places each: a phone that comes now is served.
        Phone newcomer;
        QVERIFY(newcomer.connectTo("127.0.0.41", port));
        newcomer.send("getCurrentStreamInfo");
        const auto refused = newcomer.next();
        QVERIFY(refused);
        QCOMPARE(refused->commandIndex, int(AnotherDeviceConnected));
        QVERIFY2(held() <= bound, qPrintable(QString::number(held())));
        emit m_manager->sigRemoveServer(uuid);
    }

    // 100 MB of frames from an address that never paired grow the logs by less than 1 MB: their
    // kind is counted, their text is not written.
    void strangerCannotFillTheLogs()
    {
        const QString folder = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/tracelog");
        tvc_log_cleanup();
        const qint64 before = folderBytes(folder);
        const QString uuid = nextUuid();
        Phone stranger;
        QVERIFY(stranger.connectTo("127.0.0.31", m_manager->serverPortFor(uuid)));
        const QByteArray frame =
            Phone::frame("notification", {{"pad", QString(mobile_protocol::kMaxFrameLength - 200, QLatin1Char('x'))}});
        QVERIFY(frame.size() <= mobile_protocol::kMaxFrameLength && frame.size() > 60000);
        constexpr qint64 kTotal = 100ll << 20;
        int frames = 0;
        for (qint64 sent = 0; sent < kTotal; sent += frame.size(), ++frames) {
            stranger.socket.write(frame);
            while (stranger.socket.bytesToWrite() > (4 << 20))
                QVERIFY(stranger.socket.waitForBytesWritten(10000));
            stranger.reader.append(stranger.socket.readAll());
        }
        // Each frame is answered: the last answer shows that all were read.
        int answers = 0;
        while (answers < frames) {
            const auto answer = stranger.next(20000);
            QVERIFY2(answer, qPrintable(QString::number(answers)));
            QCOMPARE(answer->commandIndex, int(Failure));
            ++answers;
        }
        tvc_log_cleanup();
        const qint64 grown = folderBytes(folder) - before;
        QVERIFY2(grown < (1 << 20), qPrintable(QString::number(grown)));
        // The positive control: the frames were logged, counted by their kind.
        QVERIFY(folderText(folder).contains("phone control: a message from a phone not paired"));
        emit m_manager->sigRemoveServer(uuid);
    }
};

TVC_TEST_GUILESS_MAIN(TestControlDoors)
#include "tst_control_doors.moc"
