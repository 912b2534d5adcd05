// What the server does with the publisher's media: ffmpeg's push decoded into pictures and sound
// with their arrival times; only the publisher's own close ends them (a bare connection and a
// refused second publisher do not); damaged media from a raw publisher harms nothing; a publisher
// that never sends media is closed as silent.
#include "FakeRtmpOwner.h"
#include "RawRtmpClient.h"
#include "RtmpServer.h"

#include "TestChildProcess.h"

#include "TestEnvironment.h"

#include <QtTest>

using tvc::test::RawRtmpClient;

class TestRtmpMedia : public QObject {
    Q_OBJECT
    FakeRtmpOwner m_owner;
    RtmpServer m_server {&m_owner};

    std::string url() const
    {
        return "rtmp://127.0.0.1:" + std::to_string(m_server.GetPort()) + "/live/" + m_server.GetStreamKey();
    }
    int count(int FakeRtmpOwner::*field)
    {
        std::lock_guard<std::mutex> lock(m_owner.mutex);
        return m_owner.*field;
    }

private slots:
    void initTestCase()
    {
        m_owner.server = &m_server;
        QVERIFY(m_server.Start(true));
    }
    void cleanupTestCase() { m_server.Stop(); }

    void pushDecodesAndOnlyThePusherEndsIt()
    {
        tvc::test::TestChildProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25",
                      "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "4", "-c:v", "libx264",
                      "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-ac", "2", "-c:a", "aac", "-f", "flv", QString::fromStdString(url())});
        QTRY_VERIFY_WITH_TIMEOUT(count(&FakeRtmpOwner::videoFrames) > 10 && count(&FakeRtmpOwner::audioBlocks) > 10, 60000);
        {
            std::lock_guard<std::mutex> lock(m_owner.mutex);
            QCOMPARE(m_owner.width, 320u);
            QCOMPARE(m_owner.height, 240u);
            QCOMPARE(m_owner.videoFormat, VIDEO_FORMAT_I420);
            QVERIFY(m_owner.framesWithArrival > 0);
            QCOMPARE(m_owner.sampleRate, 48000u);
            QCOMPARE(m_owner.audioFormat, AUDIO_FORMAT_FLOAT_PLANAR);
            QCOMPARE(m_owner.speakers, SPEAKERS_STEREO);
            // Blocks of one packet follow each other by their samples.
            QVERIFY(std::is_sorted(m_owner.audioTimes.begin(), m_owner.audioTimes.end()));
        }
        // A port scan, and a second publisher that is refused, leave the phone's stream alone.
        {
            RawRtmpClient bare;
            QVERIFY(bare.connectTo(m_server.GetPort()));
            bare.close();
            RawRtmpClient second;
            QVERIFY(second.connectTo(m_server.GetPort()));
            QVERIFY(second.handshake());
            std::string code;
            QVERIFY(!second.publish("live", m_server.GetStreamKey(), &code));
            QCOMPARE(code, std::string("NetStream.Publish.Rejected"));
        }
        const int frames = count(&FakeRtmpOwner::videoFrames);
        QTRY_VERIFY_WITH_TIMEOUT(count(&FakeRtmpOwner::videoFrames) > frames + 5, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.GetConnectionCount(), size_t(1), 30000);
        QCOMPARE(m_owner.clears.load(), 0);
        QCOMPARE(count(&FakeRtmpOwner::audioEnds), 0);
        QVERIFY(ffmpeg.waitForFinished(60000));
        QTRY_COMPARE_WITH_TIMEOUT(m_owner.clears.load(), 1, 30000);
        QCOMPARE(count(&FakeRtmpOwner::audioEnds), 1);
    }

    void damagedMediaHarmsNothing()
    {
        const int clears = m_owner.clears.load();
        RawRtmpClient pusher;
        QVERIFY(pusher.connectTo(m_server.GetPort()));
        QVERIFY(pusher.handshake());
        QVERIFY(pusher.publish("live", m_server.GetStreamKey()));
        const std::string garbage(70000, '\x5a');
        const std::vector<std::pair<uint8_t, std::string>> messages = {
            {8, std::string("\xaf", 1)},                          // shorter than its header
            {9, std::string("\x17\x01\x00", 3)},                  // shorter than its header
            {9, std::string("\x17\x00\x00\x00\x00\x01\xff", 7)}, // a broken AVC configuration
            {9, std::string("\x17\x01\x00\x00\x00", 5) + garbage},
            {9, std::string("\x27\x01\x00\x00\x00", 5) + garbage.substr(0, 100)},
            {8, std::string("\xaf\x00\x12", 3)},                  // a cut AAC configuration
            {8, std::string("\xaf\x01", 2) + garbage.substr(0, 5000)},
            {8, std::string("\xaf\x01", 2)},
        };
        uint32_t timestamp = 0;
        for (const auto &[type, payload] : messages)
            QVERIFY(pusher.sendMessage(type, payload, 4, timestamp += 40, 1));
        pusher.close();
        QTRY_COMPARE_WITH_TIMEOUT(m_owner.clears.load(), clears + 1, 30000);
        QVERIFY(m_server.IsRunning());
    }

    void publisherWithoutMediaClosesAsSilent()
    {
        RawRtmpClient pusher;
        QVERIFY(pusher.connectTo(m_server.GetPort()));
        QVERIFY(pusher.handshake());
        QVERIFY(pusher.publish("live", m_server.GetStreamKey()));
        // Never an AVC header: the liveness window started at Publish.Start all the same.
        QVERIFY(pusher.waitClosed(30000));
    }
};

TVC_TEST_GUILESS_MAIN(TestRtmpMedia)
#include "tst_rtmp_media.moc"
