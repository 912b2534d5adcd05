// The camera source's pure rules: device id texts, capability matching, buffering, raw plane
// layouts with their size checks, and raw audio packets.
#include "dshow-frames.h"
#include "dshow-settings.h"

#include "Text.h"

#include <QtTest>

using namespace dshowinput;
using DShow::VideoFormat;

namespace {

DShow::VideoCaps Caps(int minCx, int minCy, int maxCx, int maxCy, int64_t minI, int64_t maxI, VideoFormat f)
{
    DShow::VideoCaps c;
    c.minCX = minCx;
    c.minCY = minCy;
    c.maxCX = maxCx;
    c.maxCY = maxCy;
    c.minInterval = minI;
    c.maxInterval = maxI;
    c.format = f;
    return c;
}

} // namespace

class TestCameraRules : public QObject {
    Q_OBJECT
private slots:
    void deviceIdRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("id");
        QTest::newRow("escapes") << "Cam#1" << "USB\\a:b" << QByteArray("Cam#221:USB\\a#3Ab");
        QTest::newRow("plain") << "Test pattern camera" << "synthetic:Test pattern camera"
                               << QByteArray("Test pattern camera:synthetic#3ATest pattern camera");
        QTest::newRow("empty path") << "Cam" << "" << QByteArray("Cam:");
    }
    void deviceIdRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QByteArray, id);
        const std::u16string n(reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size()));
        const std::u16string p(reinterpret_cast<const char16_t *>(path.utf16()), size_t(path.size()));
        QCOMPARE(QByteArray::fromStdString(EncodeDeviceId(n, p)), id);
        std::u16string dn, dp;
        QVERIFY(DecodeDeviceId(id.toStdString(), dn, dp));
        QVERIFY(dn == n);
        QVERIFY(dp == p);
        QVERIFY(!DecodeDeviceId("", dn, dp));
        QVERIFY(!DecodeDeviceId("no separator", dn, dp));
    }

    void matchCaps()
    {
        DShow::VideoDevice dev;
        dev.caps = {Caps(640, 480, 1920, 1080, 333333, 666666, VideoFormat::YUY2),
                    Caps(1280, 720, 1280, 720, 166666, 333333, VideoFormat::MJPEG)};
        CapsMatch m;
        // 30000/1001 output: 333666 falls inside the YUY2 range.
        QVERIFY(MatchCaps(dev, CapsAll, 1280, 720, 333666, VideoFormat::YUY2, &m));
        QCOMPARE(m.nearest, int64_t(333666));
        // 17 above the maximum passes within tolerance and configures the maximum.
        QVERIFY(MatchCaps(dev, CapsAll, 1280, 720, 666666 + 17, VideoFormat::YUY2, &m));
        QCOMPARE(m.nearest, int64_t(666666));
        QVERIFY(!MatchCaps(dev, CapsAll, 1280, 720, 666666 + 21, VideoFormat::YUY2, &m));
        QVERIFY(m.formatFound);
        // A size only the YUY2 capability has, asked as MJPEG: no format found.
        QVERIFY(!MatchCaps(dev, CapsAll, 640, 480, 333333, VideoFormat::MJPEG, &m));
        QVERIFY(!m.formatFound);
        // Interval 0 gives the highest rate among matching capabilities.
        QVERIFY(MatchCaps(dev, CapsAll, 1280, 720, 0, VideoFormat::Any, &m));
        QCOMPARE(m.nearest, int64_t(166666));
        // Equal distances: the first listed wins.
        DShow::VideoDevice tie;
        tie.caps = {Caps(640, 480, 640, 480, 100, 100, VideoFormat::YUY2),
                    Caps(640, 480, 640, 480, 300, 300, VideoFormat::YUY2)};
        MatchCaps(tie, CapsAll, 640, 480, 200, VideoFormat::Any, &m);
        QCOMPARE(m.nearest, int64_t(100));
    }

    void buffering_data()
    {
        QTest::addColumn<int>("buffering");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("buffered");
        QTest::newRow("elgato") << 0 << 301 << "Elgato Cam Link 4K" << true;
        QTest::newRow("facecam") << 0 << 301 << "Elgato Facecam" << false;
        QTest::newRow("stream engine") << 0 << 400 << "AVerMedia Stream Engine" << true;
        QTest::newRow("h264") << 0 << 401 << "Webcam" << true;
        QTest::newRow("mjpeg") << 0 << 400 << "Webcam" << false;
        QTest::newRow("forced on") << 1 << 301 << "Webcam" << true;
        QTest::newRow("forced off") << 2 << 401 << "Elgato" << false;
    }
    void buffering()
    {
        QFETCH(int, buffering);
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(bool, buffered);
        QCOMPARE(UseBuffering(buffering, VideoFormat(format), name.toStdString()), buffered);
    }

    void rawPlanes()
    {
        std::vector<unsigned char> buffer(640 * 480 * 4);
        unsigned char *data = buffer.data();
        DShow::VideoConfig config;
        config.cx = 640;
        config.cy = 480;
        obs_source_frame2 frame = {};

        config.format = VideoFormat::I420;
        QVERIFY(SetRawVideoFrame(frame, config, false, data, 460800, 5));
        QCOMPARE(frame.format, VIDEO_FORMAT_I420);
        QCOMPARE(frame.data[1] - data, 307200);
        QCOMPARE(frame.data[2] - data, 384000);
        QCOMPARE(frame.linesize[1], 320u);
        QCOMPARE(frame.linesize[2], 320u);
        QCOMPARE(frame.timestamp, 500ull);
        QVERIFY(!SetRawVideoFrame(frame, config, false, data, 460799, 0)); // short planar sample

        config.format = VideoFormat::YV12;
        QVERIFY(SetRawVideoFrame(frame, config, false, data, 460800, 0));
        QCOMPARE(frame.format, VIDEO_FORMAT_I420);
        QCOMPARE(frame.data[2] - data, 307200);
        QCOMPARE(frame.data[1] - data, 384000);

        config.format = VideoFormat::XRGB;
        config.flipped = false;
        QVERIFY(SetRawVideoFrame(frame, config, false, data, 640 * 480 * 4, 0));
        QVERIFY(frame.flip);
        QVERIFY(SetRawVideoFrame(frame, config, true, data, 640 * 480 * 4, 0));
        QVERIFY(!frame.flip);

        config.format = VideoFormat::ARGB;
        QVERIFY(!SetRawVideoFrame(frame, config, false, data, 640 * 480 * 4 - 1, 0));

        config.format = VideoFormat::NV12;
        QVERIFY(SetRawVideoFrame(frame, config, false, data, 460800, 0));
        QCOMPARE(frame.data[1] - data, 307200);
        QCOMPARE(frame.linesize[1], 640u);

        config.format = VideoFormat::YUY2;
        QVERIFY(SetRawVideoFrame(frame, config, false, data, 614400, 0));
        QCOMPARE(frame.linesize[0], 1280u);
        QVERIFY(!frame.flip);
        QVERIFY(!SetRawVideoFrame(frame, config, false, data, 614399, 0));

        config.format = VideoFormat::MJPEG;
        QVERIFY(!SetRawVideoFrame(frame, config, false, data, 614400, 0));
    }

    void rawAudio()
    {
        std::vector<unsigned char> pcm(4800);
        DShow::AudioConfig config;
        config.sampleRate = 48000;
        config.format = DShow::AudioFormat::Wave16bit;
        config.channels = 2;
        obs_source_audio audio = {};
        QVERIFY(SetRawAudio(audio, config, pcm.data(), pcm.size(), 7));
        QCOMPARE(audio.frames, 1200u);
        QCOMPARE(audio.timestamp, 700ull);
        QCOMPARE(audio.speakers, SPEAKERS_STEREO);
        config.channels = 7;
        QVERIFY(!SetRawAudio(audio, config, pcm.data(), pcm.size(), 0));
        config.channels = 2;
        config.format = DShow::AudioFormat::Any;
        QVERIFY(!SetRawAudio(audio, config, pcm.data(), pcm.size(), 0));
    }

    void formatNames()
    {
        QCOMPARE(QByteArray::fromStdString(GetFormatName(VideoFormat::YUY2)), QByteArray("YUY2"));
        QCOMPARE(QByteArray::fromStdString(GetFormatName(VideoFormat(999))), QByteArray("VideoFormat.Unknown"));
    }
};

QTEST_APPLESS_MAIN(TestCameraRules)
#include "tst_camera_rules.moc"
