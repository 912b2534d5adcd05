// A simulated phone pairs with a mobile source through the API's controller and the process-wide
// connection manager, gets the URL of the source's own RTMP server and pushes to it with ffmpeg,
// then GStreamer; a push from an address without a control connection is refused; a flood of
// strangers at both doors leaves the phone its stream; at quit the phone hears "disconnect".
#include "TestEnvironment.h"
#include "ConnectionsManager.h"
#include "LoopbackFlood.h"
#include "PhoneSimulator.h"
#include "RtmpServer.h"
#include "RtmpServerOwner.h"
#include "SourceDataController.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QtTest>

#include <mutex>
#include <vector>

using namespace connection_space;
using tvc::test::PhoneSimulator;

namespace {

// The source's side of its server: publishing is the API's answer for the source's key.
class PairedOwner : public rtmp::RtmpServerOwner {
public:
    void post_media_state(uint8_t state) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        states.push_back(state);
    }
    void post_output_mode_request() override {}
    void post_resolution(uint32_t, uint32_t) override {}
    int outputMode() const override { return 0; }
    bool mayPublish(const std::string &address) override
    {
        return api->mayPublish(key, QString::fromStdString(address));
    }
    std::vector<uint8_t> postedStates()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return states;
    }

    TVCMobileSourceAPI *api = nullptr;
    QString key;
    std::mutex mutex;
    std::vector<uint8_t> states;
};

} // namespace

class TestPhonePairing : public QObject {
    Q_OBJECT
    SourceDataController *m_controller = nullptr;
    PairedOwner m_owner;
    RtmpServer m_server {&m_owner};
    SourceUpdatePtr m_record;
    PhoneSimulator m_phone;

private slots:
    void initTestCase()
    {
        ConnectionsManager::setAddressProvider([] { return QStringList {"192.168.1.20"}; });
        m_controller = new SourceDataController;
        // The user allows the phone; the question itself is the consent test's.
        m_controller->setPairingAsker([this](const MobilePairingQuestion &q) { m_controller->answerPairing(q.id, true); },
                                      {});
        QVERIFY(m_server.Start(true));
        m_owner.api = m_controller;
        m_owner.key = QString::fromStdString(m_server.GetStreamIdentity());
        SourceUpdateObject source;
        source.key = m_owner.key;
        source.rtmpPort = m_server.GetPort();
        source.userData = &m_owner;
        m_record = m_controller->createSourceData(source);
    }
    void cleanupTestCase()
    {
        m_phone.stopPush();
        m_server.Stop();
    }

    void unpairedAddressRefused()
    {
        // No phone holds a control connection yet: ffmpeg's push is turned away.
        const QString url = QStringLiteral("rtmp://127.0.0.1:%1/%2/%3")
                                .arg(m_server.GetPort())
                                .arg(QString::fromStdString(m_server.GetAppName()),
                                     QString::fromStdString(m_server.GetStreamKey()));
        PhoneSimulator stranger;
        QVERIFY(stranger.startPush(url, 2));
        QVERIFY(stranger.pusher.waitForFinished(120000));
        QVERIFY(stranger.pusher.exitCode() != 0);
        QCOMPARE(m_server.GetMediaCounts().videoMessages, int64_t(0));
    }

    void pairsAndPublishes()
    {
        const QJsonObject end =
            QJsonDocument::fromJson(m_record->snapshot().qrData).object()["endInfos"].toArray()[0].toObject();
        QCOMPARE(end["host"].toString(), QString("192.168.1.20"));
        QVERIFY(m_phone.connectTo("127.0.0.1", quint16(end["port"].toInt())));
        // The controller hands the URL to the manager on its own thread.
        QTRY_VERIFY(!m_record->rtmpUrlsCopy().isEmpty());
        QVERIFY(m_phone.pair("Pixel"));
        const QString url = m_phone.requestStream();
        QCOMPARE(url, "rtmp://127.0.0.1:" + m_owner.key);

        QVERIFY(m_phone.startPush(url, 3));
        QVERIFY(m_phone.pusher.waitForFinished(120000));
        QCOMPARE(m_phone.pusher.exitCode(), 0);
        QVERIFY(m_server.GetMediaCounts().videoMessages > 0);
        QVERIFY(m_server.GetMediaCounts().audioMessages > 0);
        QTRY_VERIFY(!m_owner.postedStates().empty());
        QCOMPARE(m_owner.postedStates().front(), uint8_t(1));

        // The paired phone's address may publish again, here with GStreamer.
        QTRY_COMPARE(m_server.GetConnectionCount(), size_t(0));
        const int64_t before = m_server.GetMediaCounts().videoMessages;
        const QString pipeline =
            QStringLiteral("videotestsrc num-buffers=75 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                           "openh264enc ! h264parse ! flvmux name=m streamable=true ! rtmp2sink location=%1 "
                           "audiotestsrc num-buffers=100 ! audio/x-raw,rate=48000,channels=2 ! voaacenc ! m.")
                .arg(url);
        tvc::test::TestChildProcess gst;
        gst.setProcessChannelMode(QProcess::MergedChannels);
        gst.start(QStringLiteral("gst-launch-1.0"), QStringList {QStringLiteral("-e")} + pipeline.split(' '));
        QVERIFY(gst.waitForFinished(120000));
        QVERIFY2(gst.exitCode() == 0, gst.readAll().constData());
        QTRY_VERIFY(m_server.GetMediaCounts().videoMessages >= before + 75);
    }

    // Strangers flood both doors from 127.0.0.2: the process holds a bounded number of their
    // sockets, and the paired phone is still answered and publishes.
    void floodLeavesThePhoneItsStream()
    {
        const quint16 controlPort = quint16(
            QJsonDocument::fromJson(m_record->snapshot().qrData).object()["endInfos"].toArray()[0].toObject()["port"].toInt());
        const int before = tvc::test::openDescriptors();
        const tvc::test::LoopbackFlood control(controlPort, {"127.0.0.2"}, 300);
        const tvc::test::LoopbackFlood rtmp(m_server.GetPort(), {"127.0.0.2"}, 300);
        QVERIFY(control.size() > 250 && rtmp.size() > 250);
        // Per door a few per address, plus what the listeners' queues hold before they are seen.
        const int bound = ConnectionsManager::kMaxSocketsPerAddress + RtmpServer::kMaxConnectionsPerAddress + 30 + 8;
        auto held = [&] { return tvc::test::openDescriptors() - before - control.size() - rtmp.size(); };
        QTest::qWait(500);
        QVERIFY2(held() <= bound, qPrintable(QString::number(held())));
        QCOMPARE(m_phone.requestStream(), "rtmp://127.0.0.1:" + m_owner.key);
        const int64_t videoBefore = m_server.GetMediaCounts().videoMessages;
        QVERIFY(m_phone.startPush("rtmp://127.0.0.1:" + m_owner.key, 2));
        QVERIFY(m_phone.pusher.waitForFinished(120000));
        QCOMPARE(m_phone.pusher.exitCode(), 0);
        QVERIFY(m_server.GetMediaCounts().videoMessages > videoBefore);
        QVERIFY2(held() <= bound, qPrintable(QString::number(held())));
    }

    // Runs last: the program's quit ends the manager's thread.
    void quitSendsDisconnect()
    {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        const auto disconnect = m_phone.nextOf(Disconnect);
        QVERIFY(disconnect);
        QCOMPARE(disconnect->header.identify, 0);
    }
};

int main(int argc, char **argv)
{
    tvc::test::TestEnvironment environment;
    QGuiApplication app(argc, argv);
    TestPhonePairing test;
    return tvc::test::exec(&test, argc, argv);
}
#include "tst_phone_pairing.moc"
