// A phone pairs only when the user allows it, against the real manager on its own thread and a
// question the test answers: "Deny" and silence refuse, over IPv4 and IPv6, and hand out no stream
// address; "Allow" pairs. One question is open at a time, it closes when its phone leaves, and an
// address refused is not asked about again at once.
#include "TestEnvironment.h"
#include "ConnectionsManager.h"
#include "PhoneSimulator.h"

#include <QMutex>
#include <QThread>
#include <QtTest>

using namespace connection_space;

using Phone = tvc::test::PhoneSimulator;

namespace {

constexpr int kQuestionMs = 1500;

enum class Answer { Allow, Deny, Silence };

} // namespace

class TestPairingConsent : public QObject {
    Q_OBJECT
    QThread m_thread;
    ConnectionsManager *m_manager = nullptr;
    QList<ConnectionsManager::PairingRequest> m_asked;
    QList<quint64> m_withdrawn;
    int m_round = 0;

    QString nextUuid() { return QStringLiteral("consent-%1").arg(++m_round); }

    bool connectPhone(Phone &phone, const QString &address, quint16 port)
    {
        if (!address.contains(QLatin1Char(':')))
            return phone.connectTo(address, port);
        if (!phone.socket.bind(QHostAddress(address)))
            return false;
        phone.socket.connectToHost(QHostAddress::LocalHostIPv6, port);
        return phone.socket.waitForConnected(10000);
    }
    // The stream's address, or the command that came in its place.
    QVariant streamAnswer(Phone &phone, const char *ask)
    {
        phone.send(ask);
        const auto answer = phone.next();
        if (!answer)
            return {};
        if (answer->commandIndex == StreamInfo)
            return answer->command.value("streamURL").toString();
        return answer->commandIndex;
    }

private slots:
    void initTestCase()
    {
        ConnectionsManager::setAddressProvider([] { return QStringList {"192.168.1.20"}; });
        ConnectionsManager::setPairingQuestionTimeout(kQuestionMs);
        // Each row's phone asks afresh; the pause has a test of its own.
        ConnectionsManager::setRefusalPause(1);
        m_manager = new ConnectionsManager;
        // The questions and withdrawals reach the test's thread, as the studio's reach its own.
        m_manager->setPairingAsker(
            [this](const ConnectionsManager::PairingRequest &request) {
                QMetaObject::invokeMethod(this, [this, request] { m_asked << request; });
            },
            [this](quint64 id) { QMetaObject::invokeMethod(this, [this, id] { m_withdrawn << id; }); });
        m_manager->moveToThread(&m_thread);
        m_thread.start();
    }
    void cleanupTestCase()
    {
        QMetaObject::invokeMethod(m_manager, [this] { delete m_manager; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        ConnectionsManager::setPairingQuestionTimeout(0);
        ConnectionsManager::setRefusalPause(0);
    }
    void init()
    {
        m_asked.clear();
        m_withdrawn.clear();
    }

    void answer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("answer");
        QTest::newRow("IPv4 allowed") << "127.0.0.2" << "127.0.0.2" << int(Answer::Allow);
        QTest::newRow("IPv4 denied") << "127.0.0.3" << "127.0.0.3" << int(Answer::Deny);
        QTest::newRow("IPv4 unanswered") << "127.0.0.4" << "127.0.0.4" << int(Answer::Silence);
        // A peer without an IPv4 form has the record 0.0.0.0; the user is shown its own address.
        QTest::newRow("IPv6 denied") << "::1" << "0.0.0.0" << int(Answer::Deny);
        QTest::newRow("IPv6 unanswered") << "::1" << "0.0.0.0" << int(Answer::Silence);
    }
    void answer()
    {
        QFETCH(QString, address);
        QFETCH(QString, record);
        QFETCH(int, answer);
        const QString uuid = nextUuid();
        Phone phone;
        QVERIFY(connectPhone(phone, address, m_manager->serverPortFor(uuid)));
        QTRY_VERIFY(m_manager->clientInfo(record));
        m_manager->setRtmpUrl(record, "rtmp://192.168.1.20:5000/live/key");
        phone.askToPair();
        // The PC asks the phone's name first; the user sees it with the address.
        const auto askName = phone.nextOf(GetDeviceInfo);
        QVERIFY(askName);
        QVERIFY(m_asked.isEmpty());
        phone.sendDeviceInfo("Pixel <b>8</b>");
        QTRY_COMPARE(m_asked.size(), 1);
        QCOMPARE(m_asked.at(0).uuid, uuid);
        QCOMPARE(m_asked.at(0).deviceName, QString("Pixel <b>8</b>"));
        QCOMPARE(m_asked.at(0).address, address);
        // While the question is open the phone is not paired and gets no address.
        QVERIFY(!m_manager->isPairedWith(uuid, record));
        QCOMPARE(streamAnswer(phone, "getCurrentStreamInfo"), QVariant(int(Failure)));
        if (answer != int(Answer::Silence))
            m_manager->answerPairing(m_asked.at(0).id, answer == int(Answer::Allow));
        const int reply = phone.pairingAnswer("Pixel", 4 * kQuestionMs);
        if (answer == int(Answer::Allow)) {
            QCOMPARE(reply, int(Success));
            QVERIFY(m_manager->isPairedWith(uuid, record));
            QCOMPARE(streamAnswer(phone, "createStream"), QVariant("rtmp://192.168.1.20:5000/live/key"));
            QVERIFY(m_withdrawn.isEmpty());
        } else {
            QCOMPARE(reply, int(AnotherDeviceConnected));
            QVERIFY(!m_manager->isPairedWith(uuid, record));
            QCOMPARE(m_manager->pairedAddressOf(uuid), QString());
            for (const char *ask : {"getCurrentStreamInfo", "createStream"})
                QCOMPARE(streamAnswer(phone, ask), QVariant(int(Failure)));
            // Silence closes the question in the studio; a late "Allow" changes nothing.
            if (answer == int(Answer::Silence))
                QTRY_COMPARE(m_withdrawn, QList<quint64> {m_asked.at(0).id});
            m_manager->answerPairing(m_asked.at(0).id, true);
            QCOMPARE(streamAnswer(phone, "createStream"), QVariant(int(Failure)));
            QVERIFY(!m_manager->isPairedWith(uuid, record));
        }
        emit m_manager->sigRemoveServer(uuid);
    }

    // Strangers asking at once: the second is refused while the first's question is open, and
    // the address just refused is refused again without a question.
    void oneQuestionAtATime()
    {
        ConnectionsManager::setRefusalPause(0);
        auto restored = qScopeGuard([] { ConnectionsManager::setRefusalPause(1); });
        const QString uuid = nextUuid();
        const quint16 port = m_manager->serverPortFor(uuid);
        Phone first, second;
        QVERIFY(first.connectTo("127.0.0.5", port) && second.connectTo("127.0.0.6", port));
        first.askToPair();
        QVERIFY(first.nextOf(GetDeviceInfo));
        first.sendDeviceInfo("First");
        QTRY_COMPARE(m_asked.size(), 1);
        second.askToPair();
        QCOMPARE(second.pairingAnswer("Second"), int(AnotherDeviceConnected));
        QTest::qWait(200);
        QCOMPARE(m_asked.size(), 1);
        m_manager->answerPairing(m_asked.at(0).id, false);
        QCOMPARE(first.pairingAnswer("First"), int(AnotherDeviceConnected));
        // Asked again at once: refused without a question.
        first.askToPair();
        QCOMPARE(first.pairingAnswer("First"), int(AnotherDeviceConnected));
        // The positive control: another address is asked about, and may be allowed.
        second.askToPair();
        QVERIFY(second.nextOf(GetDeviceInfo));
        second.sendDeviceInfo("Second");
        QTRY_COMPARE(m_asked.size(), 2);
        QCOMPARE(m_asked.at(1).deviceName, QString("Second"));
        m_manager->answerPairing(m_asked.at(1).id, true);
        QCOMPARE(second.pairingAnswer("Second"), int(Success));
        QVERIFY(m_manager->isPairedWith(uuid, "127.0.0.6"));
        QVERIFY(!m_manager->isPairedWith(uuid, "127.0.0.5"));
        emit m_manager->sigRemoveServer(uuid);
    }

    // The question belongs to its connection: the phone leaving closes it, and an "Allow" given
    // after that pairs no one, also not the same address connecting again.
    void questionEndsWithItsConnection()
    {
        const QString uuid = nextUuid();
        const quint16 port = m_manager->serverPortFor(uuid);
        auto phone = std::make_unique<Phone>();
        QVERIFY(phone->connectTo("127.0.0.7", port));
        phone->askToPair();
        QVERIFY(phone->nextOf(GetDeviceInfo));
        phone->sendDeviceInfo("Leaving");
        QTRY_COMPARE(m_asked.size(), 1);
        phone->socket.abort();
        QTRY_COMPARE(m_withdrawn, QList<quint64> {m_asked.at(0).id});
        Phone again;
        QVERIFY(again.connectTo("127.0.0.7", port));
        QTRY_VERIFY(m_manager->isConnectedTo(uuid, "127.0.0.7"));
        m_manager->answerPairing(m_asked.at(0).id, true);
        QCOMPARE(streamAnswer(again, "getCurrentStreamInfo"), QVariant(int(Failure)));
        QVERIFY(!m_manager->isPairedWith(uuid, "127.0.0.7"));
        emit m_manager->sigRemoveServer(uuid);
    }
};

TVC_TEST_GUILESS_MAIN(TestPairingConsent)
#include "tst_pairing_consent.moc"
