// The phone stream's decoders over FLV files that ffmpeg makes for the test: the picture formats
// (grey among them) and colour ranges, a format no conversion serves, AAC layouts (7 channels has
// none), a decoder without configuration, and damaged input.
#include "RtmpDecoder.h"

#include "LogCapture.h"
#include "MediaProbe.h"

#include <QFile>
#include <QTemporaryDir>
#include "TestEnvironment.h"

#include <QtTest>

#include <cstring>

extern "C" {
#include <libavcodec/codec_id.h>
}

using namespace rtmp;

namespace {

struct FlvTag {
    uint8_t type = 0;
    uint32_t timestamp = 0;
    QByteArray payload;
};

// Walks the tags of an FLV file in order. A file that cannot be opened, as when make returned an
// empty path, gives an empty list, so callers check the size before they index.
QList<FlvTag> readFlv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QList<FlvTag> tags;
    // Skips the 9-byte file header and the 4-byte size field that stands before the first tag.
    int pos = 9 + 4;
    while (pos + 11 <= bytes.size()) {
        const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData() + pos);
        FlvTag tag;
        tag.type = p[0];
        const int size = (p[1] << 16) | (p[2] << 8) | p[3];
        // The fourth timestamp byte holds the high eight bits, not the low ones, so it is shifted
        // above the other three.
        tag.timestamp = uint32_t((p[4] << 16) | (p[5] << 8) | p[6] | (p[7] << 24));
        // A tag whose payload runs past the end of the file is dropped, and reading stops there.
        if (pos + 11 + size > bytes.size())
            break;
        tag.payload = bytes.mid(pos + 11, size);
        tags << tag;
        // The 11-byte tag header, the payload and the trailing 4-byte size: a payload of 100 bytes
        // moves the position by 115.
        pos += 11 + size + 4;
    }
    return tags;
}

// Points into the payload without copying, so the QByteArray must outlive the use. The skip is not
// checked against the length: the tests pass 5 for the H.264 tag header, 2 for the AAC one and 0
// for raw data.
const uint8_t *bytesOf(const QByteArray &payload, int skip)
{
    return reinterpret_cast<const uint8_t *>(payload.constData()) + skip;
}

} // namespace

class TestRtmpDecoder : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Makes a file at most once per name, so tests that want the same stream share one ffmpeg run.
    // The name must therefore contain everything in which the arguments differ; otherwise a test
    // would silently get another one's file. An empty path reports that ffmpeg failed.
    QString make(const QString &name, const QStringList &arguments)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".flv"));
        if (!QFile::exists(path) && !tvc::test::runFfmpeg(QStringList(arguments) << QStringLiteral("-f")
                                                                                 << QStringLiteral("flv") << path))
            return {};
        return path;
    }
    // Without B-frames (-bf 0), pictures come out in the order in which they are stored, so the
    // test can match each one with the timestamp of its tag.
    QString video(const QString &pixelFormat, const QString &encoder = QStringLiteral("libx264"))
    {
        return make(encoder + pixelFormat, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10", "-frames:v", "5",
                                            "-c:v", encoder, "-preset", "ultrafast", "-bf", "0", "-pix_fmt", pixelFormat});
    }
    QString audio(int channels)
    {
        return make(QStringLiteral("aac%1").arg(channels),
                    {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.5", "-ac",
                     QString::number(channels), "-c:a", "aac"});
    }

private slots:
    // Every chroma layout and depth that H.264 carries is shown: libobs's own formats as they
    // are, the others converted to 8 bits of the same layout.
    void pictureFormatsAndRanges_data()
    {
        QTest::addColumn<QString>("pixelFormat");
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("range");
        QTest::newRow("yuv420p is partial") << "yuv420p" << "libx264" << int(VIDEO_FORMAT_I420) << int(VIDEO_RANGE_PARTIAL);
        QTest::newRow("yuvj420p is full") << "yuvj420p" << "libx264" << int(VIDEO_FORMAT_I420) << int(VIDEO_RANGE_FULL);
        QTest::newRow("4:4:4") << "yuv444p" << "libx264" << int(VIDEO_FORMAT_I444) << int(VIDEO_RANGE_PARTIAL);
        QTest::newRow("4:4:4 full") << "yuvj444p" << "libx264" << int(VIDEO_FORMAT_I444) << int(VIDEO_RANGE_FULL);
        QTest::newRow("4:2:2") << "yuv422p" << "libx264" << int(VIDEO_FORMAT_I422) << int(VIDEO_RANGE_PARTIAL);
        QTest::newRow("10-bit 4:2:0") << "yuv420p10le" << "libx264" << int(VIDEO_FORMAT_I420) << int(VIDEO_RANGE_PARTIAL);
        QTest::newRow("10-bit 4:4:4") << "yuv444p10le" << "libx264" << int(VIDEO_FORMAT_I444) << int(VIDEO_RANGE_PARTIAL);
        // The range in this row is not compared: the test returns for BGRA before it looks at
        // range and matrix.
        QTest::newRow("RGB") << "bgr24" << "libx264rgb" << int(VIDEO_FORMAT_BGRA) << int(VIDEO_RANGE_PARTIAL);
        // A monochrome stream comes as full-range 4:2:0 with neutral chroma.
        QTest::newRow("grey") << "gray" << "libx264" << int(VIDEO_FORMAT_I420) << int(VIDEO_RANGE_FULL);
        QTest::newRow("10-bit grey") << "gray10le" << "libx264" << int(VIDEO_FORMAT_I420) << int(VIDEO_RANGE_FULL);
    }
    void pictureFormatsAndRanges()
    {
        QFETCH(QString, pixelFormat);
        QFETCH(QString, encoder);
        QFETCH(int, format);
        QFETCH(int, range);
        const QList<FlvTag> tags = readFlv(video(pixelFormat, encoder));
        QVERIFY(tags.size() > 3);
        // ffmpeg may put a metadata tag first, in which case the configuration is the second tag.
        // The size check above makes index 1 valid.
        const FlvTag &header = tags.at(tags.at(0).type == 9 ? 0 : 1);
        // 0x17 is a keyframe (1) of H.264 (7), and packet type 0 in the next byte marks the
        // decoder configuration, which begins after five bytes.
        QCOMPARE(uint8_t(header.payload.at(0)), uint8_t(0x17));
        QCOMPARE(int(header.payload.at(1)), 0);
        DecoderState state;
        QCOMPARE(InitDecoder(state, AV_CODEC_ID_H264, true, bytesOf(header.payload, 5), size_t(header.payload.size() - 5)),
                 0);
        // Also when a check fails or the row ends early.
        auto freed = qScopeGuard([&state] { FreeDecoder(state); });
        obs_source_frame2 frame {};
        int frames = 0;
        for (const FlvTag &tag : tags) {
            // Packet type 1 carries coded pictures; the configuration (0) and the end-of-sequence
            // tag (2) are left out.
            if (tag.type != 9 || tag.payload.at(1) != 1)
                continue;
            // FLV counts milliseconds and the decoder is given nanoseconds, so a tag at 100
            // becomes 100000000. After a call that gives a picture, the value must still be that
            // of the tag just fed.
            int64_t time = int64_t(tag.timestamp) * 1000000;
            const DecodeResult result =
                DecodeVideo(state, bytesOf(tag.payload, 5), size_t(tag.payload.size() - 5), time, VIDEO_RANGE_DEFAULT, frame);
            QVERIFY(result.ok);
            if (!result.got)
                continue;
            ++frames;
            QCOMPARE(time, int64_t(tag.timestamp) * 1000000);
        }
        QVERIFY(frames > 0);
        QCOMPARE(int(frame.format), format);
        QCOMPARE(frame.width, 160u);
        QCOMPARE(frame.height, 120u);
        // testsrc2's first picture: its top left is a bright colour, never the black of an
        // empty or misread plane.
        QVERIFY(frame.data[0] && frame.linesize[0] >= 160);
        if (format == VIDEO_FORMAT_BGRA) {
            QVERIFY(frame.data[0][0] + frame.data[0][1] + frame.data[0][2] > 100);
        } else {
            QVERIFY(frame.data[1] && frame.data[2]);
            // Samples row 10, column 10 of the luma plane. Rows are linesize bytes apart, which
            // may be more than the width of 160.
            QVERIFY(frame.data[0][frame.linesize[0] * 10 + 10] > 40);
            if (pixelFormat.startsWith(QLatin1String("gray")))
                QVERIFY(qAbs(int(frame.data[1][frame.linesize[1] * 5 + 5]) - 128) <= 2);
        }
        if (format == VIDEO_FORMAT_BGRA)
            return;
        QCOMPARE(int(frame.range), range);
        float matrix[16];
        float low[3];
        float high[3];
        // The expected values come from libobs for BT.601 and the row's range, and memcmp demands
        // the same bits. The frame must therefore carry the parameters of exactly that colour
        // space and range, not merely similar ones.
        QVERIFY(video_format_get_parameters(VIDEO_CS_601, video_range_type(range), matrix, low, high));
        QCOMPARE(std::memcmp(matrix, frame.color_matrix, sizeof matrix), 0);
        QCOMPARE(low[0], frame.color_range_min[0]);

        // A range that changes recomputes the matrix.
        const video_range_type other = range == VIDEO_RANGE_FULL ? VIDEO_RANGE_PARTIAL : VIDEO_RANGE_FULL;
        // Clears what the decoder still holds, so that the next picture out belongs to the
        // keyframe fed below.
        FlushDecoder(state);
        // In spite of its name this becomes the first keyframe with picture data: the isEmpty test
        // stops later ones from replacing it. A keyframe is needed because it decodes without
        // earlier pictures.
        FlvTag last;
        for (const FlvTag &tag : tags)
            if (tag.type == 9 && tag.payload.at(1) == 1 && uint8_t(tag.payload.at(0)) == 0x17 && last.payload.isEmpty())
                last = tag;
        DecodeResult result;
        // The decoder may hold pictures back, so the same keyframe is fed up to eight times until
        // one comes out. Here the range is passed explicitly, where the first loop passed
        // VIDEO_RANGE_DEFAULT, and it must win over the stream's own. The frame is reused, so a
        // matrix left over from before would fail the comparison.
        for (int i = 0; i < 8 && !result.got; ++i) {
            int64_t time = 0;
            result = DecodeVideo(state, bytesOf(last.payload, 5), size_t(last.payload.size() - 5), time, other, frame);
        }
        QVERIFY(result.got);
        QCOMPARE(frame.range, other);
        QVERIFY(video_format_get_parameters(VIDEO_CS_601, other, matrix, low, high));
        QCOMPARE(std::memcmp(matrix, frame.color_matrix, sizeof matrix), 0);
        // Freed here so that the cleared pointers can be checked. The scope guard frees the same
        // state once more on the way out, so FreeDecoder has to accept a state it has already
        // freed.
        FreeDecoder(state);
        QVERIFY(!state.context && !state.frame);
    }

    void aacLayouts_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("layout");
        QTest::newRow("stereo") << 2 << int(SPEAKERS_STEREO);
        QTest::newRow("six is 5.1") << 6 << int(SPEAKERS_5POINT1);
        // The stream still decodes: only the speaker layout is unknown, while DecoderChannels must
        // go on reporting 7.
        QTest::newRow("seven has no layout") << 7 << int(SPEAKERS_UNKNOWN);
    }
    void aacLayouts()
    {
        QFETCH(int, channels);
        QFETCH(int, layout);
        const QList<FlvTag> tags = readFlv(audio(channels));
        QVERIFY(tags.size() > 3);
        DecoderState state;
        bool opened = false;
        int blocks = 0;
        obs_source_audio block {};
        for (const FlvTag &tag : tags) {
            if (tag.type != 8)
                continue;
            // In an AAC tag the second byte is 0 for the configuration and 1 for coded audio. The
            // decoder is opened from the former, which has to come before the first audio tag.
            if (tag.payload.at(1) == 0) {
                QCOMPARE(InitDecoder(state, AV_CODEC_ID_AAC, false, bytesOf(tag.payload, 2), size_t(tag.payload.size() - 2)), 0);
                opened = true;
                continue;
            }
            QVERIFY(opened);
            DecodeResult result = DecodeAudio(state, bytesOf(tag.payload, 2), size_t(tag.payload.size() - 2), block);
            // One packet may give more than one block. Calls with no data fetch the rest until got
            // is false, and running out must not count as an error, so ok is checked after the
            // loop.
            while (result.ok && result.got) {
                ++blocks;
                result = DecodeAudio(state, nullptr, 0, block);
            }
            QVERIFY(result.ok);
        }
        QVERIFY(blocks > 0);
        QCOMPARE(block.format, AUDIO_FORMAT_FLOAT_PLANAR);
        QCOMPARE(block.samples_per_sec, 48000u);
        QCOMPARE(int(block.speakers), layout);
        QCOMPARE(DecoderChannels(state), channels);
        FreeDecoder(state);
    }

    void noConfigurationStillOpens()
    {
        DecoderState video;
        QCOMPARE(InitDecoder(video, AV_CODEC_ID_H264, true, nullptr, 0), 0);
        QVERIFY(video.context);
        DecoderState audio;
        QCOMPARE(InitDecoder(audio, AV_CODEC_ID_AAC, false, nullptr, 0), 0);
        QVERIFY(audio.context);
        DecoderState none;
        // An unknown codec must fail with -1 and leave no context behind, which is why this state
        // is not freed below.
        QCOMPARE(InitDecoder(none, AV_CODEC_ID_NONE, false, nullptr, 0), -1);
        QVERIFY(!none.context);
        FreeDecoder(video);
        FreeDecoder(audio);
    }

    // A picture format that no conversion serves (a palette) is not shown, and named once however
    // many such pictures come.
    void unconvertibleFormatNamedOnce()
    {
        // PNG serves here because it can carry palette pictures, and the whole file is one packet
        // for the decoder, so nothing is skipped.
        const QString path = m_dir.filePath(QStringLiteral("palette.png"));
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10", "-frames:v", "1",
                                      "-pix_fmt", "pal8", path}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray picture = file.readAll();
        // The capture has to exist before the first picture is decoded, or the single log line
        // would be missed.
        tvc::test::LogCapture log;
        DecoderState state;
        QCOMPARE(InitDecoder(state, AV_CODEC_ID_PNG, true, nullptr, 0), 0);
        auto freed = qScopeGuard([&state] { FreeDecoder(state); });
        obs_source_frame2 frame {};
        // Decoding threads hold a few pictures back: enough of them for several to come out.
        for (int i = 0; i < 64; ++i) {
            int64_t time = 0;
            const DecodeResult result =
                DecodeVideo(state, bytesOf(picture, 0), size_t(picture.size()), time, VIDEO_RANGE_DEFAULT, frame);
            QVERIFY(!result.got);
            QCOMPARE(int(frame.format), int(VIDEO_FORMAT_NONE));
        }
        // Exactly one also proves that a picture did come out of the decoder: had all of them been
        // held back, the count would be 0.
        QCOMPARE(log.count(QStringLiteral("Phone picture format pal8 cannot be shown")), 1);
    }

    void damagedInputFailsWithoutHarm()
    {
        const QList<FlvTag> tags = readFlv(video(QStringLiteral("yuv420p")));
        QVERIFY(!tags.isEmpty());
        DecoderState state;
        QCOMPARE(InitDecoder(state, AV_CODEC_ID_H264, true, nullptr, 0), 0);
        obs_source_frame2 frame {};
        // Garbage, a cut keyframe and one byte: errors or no frame, never a crash.
        QByteArray garbage(4096, '\xff');
        QByteArray cut;
        // Takes the first coded picture without its five-byte tag header and keeps only a third of
        // the tag's length, so the data starts like a real picture and then breaks off.
        for (const FlvTag &tag : tags)
            if (tag.type == 9 && tag.payload.at(1) == 1 && cut.isEmpty())
                cut = tag.payload.mid(5, tag.payload.size() / 3);
        // All three inputs go to the same decoder in turn, so it must also survive data that
        // follows a failure. An error is accepted; what is not accepted is a result that claims a
        // picture while the frame has no format.
        for (const QByteArray &data : {garbage, cut, QByteArray(1, '\0')}) {
            int64_t time = 0;
            const DecodeResult result =
                DecodeVideo(state, bytesOf(data, 0), size_t(data.size()), time, VIDEO_RANGE_DEFAULT, frame);
            QVERIFY(!result.got || frame.format != VIDEO_FORMAT_NONE);
        }
        FreeDecoder(state);
    }
};

// The test class is defined in this .cpp, so the moc output has to be included at the end for
// Q_OBJECT and the private slots to work.
TVC_TEST_GUILESS_MAIN(TestRtmpDecoder)
#include "tst_rtmp_decoder.moc"
