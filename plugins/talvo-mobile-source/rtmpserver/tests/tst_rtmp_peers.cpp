// The RTMP server against real peers on loopback: ffmpeg and GStreamer publish, rtmpdump plays,
// and the publishers that must be refused are.
#include "TestEnvironment.h"
#include "FakeRtmpOwner.h"
#include "MediaProbe.h"
#include "RtmpServer.h"
#include "TestChildProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using tvc::test::TestChildProcess;

namespace {

// The tags of an FLV file: counts of audio and video, and the two sequence headers.
struct FlvTags {
    int audio = 0;
    int video = 0;
    std::string audioHeader;
    std::string videoHeader;
};

// Gives empty tags when the file cannot be opened. Only whole tags are counted, and a sequence
// header counts as a tag too. For each kind the first header found is kept whole, so its payload
// can be compared with what the server stored.
FlvTags readFlv(const QString &path)
{
    FlvTags tags;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tags;
    const QByteArray data = file.readAll();
    // Nine bytes of file header and the four-byte previous-tag size that follows it: the first tag
    // starts at offset 13.
    int pos = 9 + 4;
    // A tag header is 11 bytes: type, three bytes of size, four of timestamp, three of stream id.
    // A file shorter than 24 bytes never enters the loop.
    while (pos + 11 <= data.size()) {
        const auto *p = reinterpret_cast<const uchar *>(data.constData() + pos);
        // The low five bits hold the tag type, 8 for audio and 9 for video; the bits above them
        // are flags.
        const int type = p[0] & 0x1F;
        // Big-endian 24-bit body size, for example 00 01 2C gives 300.
        const int size = (p[1] << 16) | (p[2] << 8) | p[3];
        // The last tag may be cut short while its writer is still at work; it is left out rather
        // than read past the end of data.
        if (pos + 11 + size > data.size())
            break;
        const std::string body(data.constData() + pos + 11, size_t(size));
        if (type == 8) {
            ++tags.audio;
            // The high four bits are the sound format, 10 for AAC, and a second byte of 0 marks
            // the sequence header. The cast comes before the shift because a signed char 0xAF is
            // -81 and would shift to -6, not to 0xA.
            if (size >= 2 && (uchar(body[0]) >> 4) == 0xA && body[1] == 0 && tags.audioHeader.empty())
                tags.audioHeader = body;
        } else if (type == 9) {
            ++tags.video;
            // 0x17 is a key frame (1) in AVC (7), and a second byte of 0 marks the sequence
            // header.
            if (size >= 2 && uchar(body[0]) == 0x17 && body[1] == 0 && tags.videoHeader.empty())
                tags.videoHeader = body;
        }
        // Header, body and the trailing four-byte tag size: a body of 300 bytes moves pos on by
        // 315.
        pos += 11 + size + 4;
    }
    return tags;
}

QString url(const RtmpServer &server, const QString &app, const QString &key)
{
    return QStringLiteral("rtmp://127.0.0.1:%1/%2/%3").arg(server.GetPort()).arg(app, key);
}

// True only for a normal exit with code 0. A failed start, a timeout and a crash all give false,
// and a program that overruns is killed before the return. Standard error is merged into the
// output, so the callers' readAll() shows the program's messages.
bool run(TestChildProcess &process, const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return false;
    if (!process.waitForFinished(timeoutMs)) {
        process.killAndWait();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The server's thread, and the decoders' threads it starts, leave the peers' reaping to this
// thread, which starts them.
bool startServer(RtmpServer &server)
{
    // Has to be a named local, so that it is still in force while Start() creates its threads; it
    // ends with the return.
    tvc::test::ChildSignalBlockedInNewThreads blocked;
    return server.Start(true);
}

// "-c copy" passes the encoded packets on unchanged, which lets a test compare the server's stored
// headers with those of the file. "-re" and "-stream_loop" are input options and must stand before
// "-i"; that is why refusalsAndPlayer puts its own in front of this list.
QStringList pushArguments(const QString &file, const QString &target, bool realTime)
{
    QStringList args {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error")};
    if (realTime)
        args << QStringLiteral("-re");
    return args << QStringLiteral("-i") << file << QStringLiteral("-c") << QStringLiteral("copy")
                << QStringLiteral("-f") << QStringLiteral("flv") << target;
}

} // namespace

class TestRtmpPeers : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Written once by initTestCase and only read afterwards; it goes away with m_dir.
    QString m_flv;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_flv = m_dir.filePath(QStringLiteral("push.flv"));
        TestChildProcess ffmpeg;
        QVERIFY2(run(ffmpeg, QStringLiteral("ffmpeg"),
                     {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=320x240:rate=25"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000"),
                      QStringLiteral("-t"), QStringLiteral("3"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                      QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-g"),
                      QStringLiteral("25"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-ac"),
                      QStringLiteral("2"), m_flv}),
                 ffmpeg.readAll().constData());
    }

    // Everything ffmpeg sends arrives: each tag counted, the stored headers those of the file.
    void ffmpegPublishes()
    {
        FakeRtmpOwner owner;
        RtmpServer server(&owner);
        owner.server = &server;
        QVERIFY(startServer(server));
        const FlvTags sent = readFlv(m_flv);
        // Guards the comparisons below against an empty or cut file. Three seconds at 25 frames
        // make about 75 video tags, and 48000 * 3 / 1024 samples about 140 AAC tags, so both
        // bounds leave room.
        QVERIFY(sent.video > 50 && sent.audio > 100 && !sent.videoHeader.empty() && !sent.audioHeader.empty());
        TestChildProcess ffmpeg;
        QVERIFY2(run(ffmpeg, QStringLiteral("ffmpeg"),
                     pushArguments(m_flv, url(server, "live", QString::fromStdString(server.GetStreamKey())), false)),
                 ffmpeg.readAll().constData());
        // State 1 comes with the accepted publish and 6 with its end. ffmpeg may exit before the
        // server has handled the close, hence the wait; the counts are read after it, when no more
        // media can come.
        QTRY_COMPARE_WITH_TIMEOUT(owner.postedStates(), (std::vector<uint8_t> {1, 6}), 30000);
        const RtmpMediaCounts counts = server.GetMediaCounts();
        QCOMPARE(counts.videoMessages, int64_t(sent.video));
        QCOMPARE(counts.audioMessages, int64_t(sent.audio));
        std::lock_guard<std::mutex> lock(owner.mutex);
        QCOMPARE(owner.lastVideoHeader, sent.videoHeader);
        QCOMPARE(owner.lastAudioHeader, sent.audioHeader);
        // A missing width becomes 0 and fails the comparison, instead of an empty optional being
        // read.
        QCOMPARE(CAmfValue::FindNumber(owner.lastMetadata, "width").value_or(0), 320.0);
    }

    void gstreamerPublishes()
    {
        FakeRtmpOwner owner;
        RtmpServer server(&owner);
        owner.server = &server;
        QVERIFY(startServer(server));
        const QString pipeline =
            QStringLiteral("videotestsrc num-buffers=75 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                           "openh264enc ! h264parse ! flvmux name=m streamable=true ! rtmp2sink location=%1 "
                           "audiotestsrc num-buffers=100 ! audio/x-raw,rate=48000,channels=2 ! voaacenc ! m.")
                .arg(url(server, "live", QString::fromStdString(server.GetStreamKey())));
        TestChildProcess gst;
        // No shell takes part: the pipeline is split at its spaces, so neither the address nor the
        // caps may contain one.
        QVERIFY2(run(gst, QStringLiteral("gst-launch-1.0"), QStringList {QStringLiteral("-e")} + pipeline.split(' ')),
                 gst.readAll().constData());
        QTRY_COMPARE_WITH_TIMEOUT(owner.postedStates(), (std::vector<uint8_t> {1, 6}), 30000);
        const RtmpMediaCounts counts = server.GetMediaCounts();
        // A lower bound, not an equality: the 75 frames are joined by at least a sequence header,
        // which counts as a video message too. The audio bound is looser still, about half of the
        // 100 buffers.
        QVERIFY2(counts.videoMessages >= 75, QByteArray::number(qlonglong(counts.videoMessages)));
        QVERIFY(counts.audioMessages >= 50);
        std::lock_guard<std::mutex> lock(owner.mutex);
        // The length is given because the literal holds a zero byte, at which a plain C string
        // comparison would end.
        QVERIFY(owner.lastVideoHeader.size() > 5 && owner.lastVideoHeader.compare(0, 2, "\x17\x00", 2) == 0);
        QVERIFY(owner.lastAudioHeader.size() > 2 && uchar(owner.lastAudioHeader[0]) >> 4 == 0xA);
        QCOMPARE(CAmfValue::FindNumber(owner.lastMetadata, "height").value_or(0), 240.0);
    }

    // Wrong app or key, a second pusher and an unpaired address are refused; rtmpdump plays only
    // with the key.
    void refusalsAndPlayer()
    {
        FakeRtmpOwner owner;
        RtmpServer server(&owner);
        owner.server = &server;
        QVERIFY(startServer(server));
        const QString key = QString::fromStdString(server.GetStreamKey());
        // The first target differs only in the case of the app name, the second only in the key.
        for (const QString &target : {url(server, "Live", key), url(server, "live", "x")}) {
            TestChildProcess refused;
            QVERIFY2(!run(refused, QStringLiteral("ffmpeg"), pushArguments(m_flv, target, false), 60000), qPrintable(target));
        }
        // Looped and sent in real time, so this publisher stays until it is killed; the
        // three-second file alone would end before the checks below are through.
        TestChildProcess pusher;
        pusher.setProcessChannelMode(QProcess::MergedChannels);
        pusher.start(QStringLiteral("ffmpeg"), QStringList {QStringLiteral("-stream_loop"), QStringLiteral("-1")} +
                                                   pushArguments(m_flv, url(server, "live", key), true));
        // The address is set once a publisher is accepted. If the second ffmpeg started earlier,
        // it could become the publisher itself.
        QTRY_VERIFY_WITH_TIMEOUT(!server.GetPhoneAddress().empty(), 30000);
        TestChildProcess second;
        QVERIFY(!run(second, QStringLiteral("ffmpeg"), pushArguments(m_flv, url(server, "live", key), false), 60000));

        const QString played = m_dir.filePath(QStringLiteral("played.flv"));
        TestChildProcess guess;
        // The exit result is left aside: what counts is that no video was written, and a file that
        // was never created reads as 0 as well.
        run(guess, QStringLiteral("rtmpdump"),
            {QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("-r"), url(server, "live", "guess"),
             QStringLiteral("-o"), m_dir.filePath(QStringLiteral("guess.flv")), QStringLiteral("-m"),
             QStringLiteral("20")}, 60000);
        QCOMPARE(readFlv(m_dir.filePath(QStringLiteral("guess.flv"))).video, 0);
        // A live play never ends by itself (rtmpdump's --stop does not apply to live streams): the
        // player is ended once it has written enough.
        TestChildProcess player;
        player.setProcessChannelMode(QProcess::MergedChannels);
        player.start(QStringLiteral("rtmpdump"), {QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("-r"),
                                                  url(server, "live", key), QStringLiteral("-o"), played,
                                                  QStringLiteral("-m"), QStringLiteral("20")});
        QVERIFY(player.waitForStarted(30000));
        // Each poll reads the growing file anew; readFlv stops at a tag that is only half written.
        QTRY_VERIFY_WITH_TIMEOUT(readFlv(played).video > 10, 60000);
        player.killAndWait();
        QString why;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(played), 320, 240, &why), qPrintable(why));
        pusher.killAndWait();
        // The old stream must be over before the next attempt, which would otherwise be refused
        // because a publisher exists and not because of its address. Two states in all also show
        // that the refused attempts posted none.
        QTRY_COMPARE_WITH_TIMEOUT(owner.postedStates().size(), size_t(2), 30000);

        // Only a paired address may publish.
        owner.allowOnly({"127.0.0.9"});
        TestChildProcess unpaired;
        QVERIFY(!run(unpaired, QStringLiteral("ffmpeg"), pushArguments(m_flv, url(server, "live", key), false), 60000));
        QCOMPARE(owner.postedStates().size(), size_t(2));
    }
};

TVC_TEST_GUILESS_MAIN(TestRtmpPeers)
#include "tst_rtmp_peers.moc"
