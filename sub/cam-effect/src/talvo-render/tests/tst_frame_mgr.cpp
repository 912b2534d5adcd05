// The frame sink: render-thread waits, the frame results, colour data and the items it writes to
// the two rings, read back by a reader as the camera source would.

#include "CircleBufferIPC.h"
#include "TVCFrameMgr.h"

#include "LogCapture.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QtTest>

#include <cstring>
#include <sys/stat.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Feeds hand-built FFmpeg frames to a TVCFrameMgr and checks what comes out on both of its sides.
// Video goes in through OnVideoData and is taken with GetRenderFrame, where result code, pts,
// pixels and colour data are compared with the source. Audio goes in through OnAudioData and
// leaves as items in a shared ring, which a second reader, opened under the same prefix after
// InitRings, drains and compares byte for byte. Shared handles take the same route through a video
// ring. Source frames belong to the test and are often freed before the result is read, so the
// checks also rely on the sink keeping its own copy.
struct FrameDeleter {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Only the first row of plane 0 is filled, with the low seven bits of pts, so frames with
// different pts can be told apart by their pixels: pts 3014 gives 70. The other rows and planes
// stay unset, and a test that compares them has to fill them itself.
FramePtr videoFrame(AVPixelFormat format, std::int64_t pts, int width = 32, int height = 16)
{
    FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = format;
    frame->pts = pts;
    // The size and format must be set before this call, because the buffer is laid out from them.
    // The alignment of 32 can make linesize larger than the visible row.
    av_frame_get_buffer(frame.get(), 32);
    std::memset(frame->data[0], static_cast<int>(pts & 0x7F), static_cast<std::size_t>(frame->linesize[0]));
    return frame;
}

// Fills every plane with a byte pattern instead of real sound, since most tests compare bytes.
// With 0 samples no buffer is allocated, linesize[0] stays 0 and the fill loop writes nothing.
FramePtr audioFrame(AVSampleFormat format, int channels, int rate, int samples, std::int64_t pts)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    av_channel_layout_default(&frame->ch_layout, channels);
    frame->sample_rate = rate;
    frame->nb_samples = samples;
    frame->pts = pts;
    av_frame_get_buffer(frame.get(), 0);
    // Planar formats have one plane per channel, packed ones a single plane with the channels
    // interleaved. FFmpeg sets only linesize[0] for audio and it holds for each plane. Byte i of
    // plane p is (i * 13 + p * 101 + 1) modulo 256, so plane 0 starts with 1 and plane 1 with 102,
    // and swapped channels show up.
    const int planes = av_sample_fmt_is_planar(format) ? channels : 1;
    for (int p = 0; p < planes; ++p)
        for (int i = 0; i < frame->linesize[0]; ++i)
            frame->extended_data[p][i] = static_cast<std::uint8_t>(i * 13 + p * 101 + 1);
    return frame;
}

// One ring item as read back: the header and the whole data area, including what lies behind the
// samples.
struct AudioItem {
    AudioItemInfo info {};
    QByteArray data;
};

// Every audio item written since the reader began, oldest first.
QList<AudioItem> readAudio(CircleBufferIPC &reader)
{
    QList<AudioItem> items;
    for (;;) {
        AudioItem item;
        // A new buffer of full item size for each read, so bytes of an earlier item can't pass for
        // those of the next one.
        item.data.resize(AudioCircleBuffer::kDataBytes);
        // A failed read means the ring has nothing more, which ends the loop. A second call
        // therefore returns only what was written after the first.
        if (!reader.Read(&item.info, sizeof item.info, item.data.data(), item.data.size()))
            return items;
        items << item;
    }
}

// Reads every item from the first on (the sink's ring skips to the newest).
class AllItemsReader : public CircleBufferIPC {
public:
    // The name has to be the sink's prefix plus the ring's own name, or Open finds no ring to
    // attach to. The joined string is a temporary that lives until the base constructor returns.
    explicit AllItemsReader(const std::string &prefix)
        : CircleBufferIPC((prefix + "camera_audio_output").c_str(), 0, 28, 10, AudioCircleBuffer::kDataBytes)
    {
    }
    // Without this override a burst of items would be read as its newest one alone, and the tests
    // that count split items would fail.
    bool SkipToNewest() const override { return false; }
};

} // namespace

// Each slot builds its own sink, so no state passes from one test to the next. The ring tests also
// use a different prefix each, which keeps their items apart.
class TestFrameMgr : public QObject {
    Q_OBJECT
private slots:
    void waitFollowsFps_data();
    void waitFollowsFps();
    void frameResults();
    void renderedFrameStaysWhole();
    void framesCopiedWhole_data();
    void framesCopiedWhole();
    void colourAndFormat_data();
    void colourAndFormat();
    void planarAudioItems();
    void interleavedAudioItems();
    void emptyAndRefusedAudio();
    void resampledAudio();
    void videoItem();
};

// The wait is half a frame period in whole milliseconds: 1000 / 30 is 33, half of it 16, and 25
// fps gives 40 / 2 = 20. A rate of zero or below has no period and gets the default of 16.
void TestFrameMgr::waitFollowsFps_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("wait");
    QTest::newRow("30") << 30 << 16;
    QTest::newRow("60") << 60 << 8;
    QTest::newRow("25") << 25 << 20;
    QTest::newRow("0") << 0 << 16;
    QTest::newRow("negative") << -5 << 16;
}

void TestFrameMgr::waitFollowsFps()
{
    TVCFrameMgr sink;
    // Checked before SetRenderFps, since this is the wait of a sink that hasn't been told a rate
    // yet.
    QCOMPARE(sink.WaitMs(), 16);
    QFETCH(int, fps);
    sink.SetRenderFps(fps);
    QTEST(sink.WaitMs(), "wait");
    // No frame has been delivered here, and the call must still return true.
    QVERIFY(sink.WaitForFrame());
}

// One sink goes through its results in order, and each step depends on the state the step before
// left behind. Moving a block changes what the later ones should return.
void TestFrameMgr::frameResults()
{
    tvc::test::LogCapture log;
    TVCFrameMgr sink;
    render_frame_info info;
    QCOMPARE(sink.GetRenderFrame(info), int(TVCFrameMgr::kNoCameraData));

    // Holds no frame. It must neither count as camera data nor stop the render thread's wait, and
    // it leaves the one "null data" line that is counted at the end.
    video_data none;
    sink.OnVideoData(&none);
    QVERIFY(sink.WaitForFrame());
    QCOMPARE(sink.GetRenderFrame(info), int(TVCFrameMgr::kNoCameraData));

    FramePtr first = videoFrame(AV_PIX_FMT_NV12, 1000);
    video_data data {first.get(), 1, 0};
    sink.OnVideoData(&data);
    // Cleared so that the checks below see values from this call and not from the earlier ones.
    info = {};
    QCOMPARE(sink.GetRenderFrame(info), int(TVCFrameMgr::kNewFrame));
    // A different pointer shows that the sink hands out its own copy. The loop further down relies
    // on this, because its source frames are gone before GetRenderFrame is called.
    QVERIFY(info.frame && info.frame != first.get());
    QCOMPARE(info.frame->pts, std::int64_t(1000));
    QCOMPARE(info.push_audio, std::uint8_t(1));
    QCOMPARE(info.video_format, 2);
    // The same frame is not rendered twice.
    QCOMPARE(sink.GetRenderFrame(info), int(TVCFrameMgr::kNothingNew));

    // After a device restart nothing is rendered until the next frame, though one is queued.
    sink.OnDeviceRestart();
    // Only built here. It is delivered after the next check, which must still find nothing new.
    FramePtr second = videoFrame(AV_PIX_FMT_NV12, 2000);
    QCOMPARE(sink.GetRenderFrame(info), int(TVCFrameMgr::kNothingNew));
    data.frame = second.get();
    sink.OnVideoData(&data);
    QCOMPARE(sink.GetRenderFrame(info), int(TVCFrameMgr::kNewFrame));
    QCOMPARE(info.frame->pts, std::int64_t(2000));

    // Of many queued frames the newest is rendered.
    for (int i = 0; i < 15; ++i) {
        // Freed at the end of each pass, so data.frame is valid only during OnVideoData. The pts
        // values run from 3000 to 3014 and the last one is expected.
        FramePtr frame = videoFrame(AV_PIX_FMT_NV12, 3000 + i);
        data.frame = frame.get();
        sink.OnVideoData(&data);
    }
    QCOMPARE(sink.GetRenderFrame(info), int(TVCFrameMgr::kNewFrame));
    QCOMPARE(info.frame->pts, std::int64_t(3014));

    // A format change is logged once, with both names.
    FramePtr bgra = videoFrame(AV_PIX_FMT_BGRA, 5000);
    data.frame = bgra.get();
    sink.OnVideoData(&data);
    // The count covers the whole test: the many NV12 frames before must not add such a line, only
    // the switch to BGRA.
    QCOMPARE(log.count("Input video format changed from [AV_PIX_FMT_NV12] to [AV_PIX_FMT_BGRA]", "cam-effect-render"), 1);
    QCOMPARE(log.count("Get data from video capture: null data", "cam-effect-render"), 1);
}

void TestFrameMgr::renderedFrameStaysWhole()
{
    // The render thread reads the newest frame in place: the frames that come meanwhile, more
    // than the queue holds and of another size too, go elsewhere until the next GetRenderFrame.
    TVCFrameMgr sink;
    video_data data {};
    std::int64_t newest = 0;
    // Each call uses the next pts, so newest is at all times the pts of the last frame delivered.
    // The source is freed on return.
    const auto push = [&](int width) {
        FramePtr frame = videoFrame(AV_PIX_FMT_NV12, ++newest, width, 16);
        data.frame = frame.get();
        sink.OnVideoData(&data);
    };
    push(32);
    render_frame_info info;
    // Several rounds, so that the frame being held isn't the same place in the queue each time.
    // One push before the loop and 15 per round make the expected pts 1, 16, 31 and 46.
    for (int round = 0; round < 4; ++round) {
        QCOMPARE(sink.GetRenderFrame(info), int(TVCFrameMgr::kNewFrame));
        const AVFrame *rendered = info.frame;
        const std::int64_t pts = newest;
        QCOMPARE(rendered->pts, pts);
        const int width = rendered->width;
        // A copy of the first row, which videoFrame filled from pts. A later frame written over it
        // would change these bytes: in the first round they are 1, and the frames that follow
        // carry 2 to 16.
        const std::vector<std::uint8_t> before(rendered->data[0], rendered->data[0] + rendered->linesize[0]);
        for (int i = 0; i < 15; ++i)
            push(i % 2 ? 64 : 32);
        // The pointer from before the pushes is read again on purpose. Its pts, size and pixels
        // must all be unchanged until the next GetRenderFrame.
        QCOMPARE(rendered->pts, pts);
        QCOMPARE(rendered->width, width);
        QVERIFY(std::equal(before.begin(), before.end(), rendered->data[0]));
    }
}

// The odd sizes test the rounding of chroma planes. NV12 at 33 x 7 has 4 chroma rows of 34 bytes,
// and I420 at 9 x 1 still has one chroma row of 5 bytes; rounding down would lose the last row or
// column.
void TestFrameMgr::framesCopiedWhole_data()
{
    QTest::addColumn<int>("pixelFormat");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("NV12 720p") << int(AV_PIX_FMT_NV12) << 1280 << 720;
    QTest::newRow("NV12 odd") << int(AV_PIX_FMT_NV12) << 33 << 7;
    QTest::newRow("I420 odd") << int(AV_PIX_FMT_YUV420P) << 17 << 33;
    QTest::newRow("I420 one row") << int(AV_PIX_FMT_YUV420P) << 9 << 1;
    QTest::newRow("I422") << int(AV_PIX_FMT_YUV422P) << 30 << 11;
    QTest::newRow("YUY2") << int(AV_PIX_FMT_YUYV422) << 18 << 5;
    QTest::newRow("BGRA") << int(AV_PIX_FMT_BGRA) << 7 << 3;
    QTest::newRow("gray") << int(AV_PIX_FMT_GRAY8) << 5 << 9;
    QTest::newRow("paletted") << int(AV_PIX_FMT_PAL8) << 6 << 4;
}

void TestFrameMgr::framesCopiedWhole()
{
    // The sink's copy, in stripes and around the caches: every byte of every plane's rows, once.
    QFETCH(int, pixelFormat);
    QFETCH(int, width);
    QFETCH(int, height);
    const auto format = static_cast<AVPixelFormat>(pixelFormat);
    FramePtr frame = videoFrame(format, 7, width, height);
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
    int bytes[4] = {}, rows[4] = {};
    // Gives the bytes a row really uses, without the padding that frame->linesize includes.
    QVERIFY(av_image_fill_linesizes(bytes, format, width) >= 0);
    const int planes = av_pix_fmt_count_planes(format);
    for (int p = 0; p < planes; ++p) {
        // Planes 1 and 2 hold the chroma and are rounded up, so 7 rows become 4 when the height is
        // halved. Plane 0 and an alpha plane keep the full height.
        rows[p] = p == 1 || p == 2 ? AV_CEIL_RSHIFT(height, desc->log2_chroma_h) : height;
        if (desc->flags & AV_PIX_FMT_FLAG_PAL && p == 1)
            rows[p] = 1, bytes[p] = 1024;
        // Each row, column and plane shifts the value, so a row that is skipped, doubled or taken
        // from another plane is noticed. Byte 3 of row 2 in plane 1 is 21 + 26 + 29 = 76.
        for (int y = 0; y < rows[p]; ++y)
            for (int x = 0; x < bytes[p]; ++x)
                frame->data[p][y * frame->linesize[p] + x] = static_cast<std::uint8_t>(x * 7 + y * 13 + p * 29);
    }
    TVCFrameMgr sink;
    video_data data {frame.get(), 0, 0};
    sink.OnVideoData(&data);
    render_frame_info info;
    QCOMPARE(sink.GetRenderFrame(info), int(TVCFrameMgr::kNewFrame));
    // Compared row by row with each frame's own linesize, since the copy may be padded
    // differently. Only the used bytes count.
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < rows[p]; ++y)
            QVERIFY2(std::memcmp(info.frame->data[p] + y * info.frame->linesize[p],
                                 frame->data[p] + y * frame->linesize[p], static_cast<std::size_t>(bytes[p]))
                         == 0,
                     qPrintable(QString("plane %1 row %2").arg(p).arg(y)));
}

// Space 1 selects the 601 matrix, while 0, 2 and 3 all give 709. Range 2 is full and starts at 0,
// range 1 is partial and starts at 16 / 255. One matrix element is enough to tell the four
// combinations apart: 1.596027, 1.40752, 1.792741 and 1.581.
void TestFrameMgr::colourAndFormat_data()
{
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("pixelFormat");
    QTest::addColumn<int>("code");
    QTest::addColumn<float>("m02");
    QTest::addColumn<float>("min0");
    QTest::addColumn<bool>("bottomUp");
    QTest::newRow("601 partial I420") << 1 << 1 << int(AV_PIX_FMT_YUV420P) << 1 << 1.596027f << 16.0f / 255 << false;
    QTest::newRow("601 full NV12") << 1 << 2 << int(AV_PIX_FMT_NV12) << 2 << 1.40752f << 0.0f << false;
    QTest::newRow("709 partial YUY2") << 2 << 1 << int(AV_PIX_FMT_YUYV422) << 4 << 1.792741f << 16.0f / 255 << false;
    // bottomUp is expected for BGRA and BGR0 alone; RGBA below is not flipped.
    QTest::newRow("0 is 709, full, BGRA") << 0 << 2 << int(AV_PIX_FMT_BGRA) << 7 << 1.581f << 0.0f << true;
    QTest::newRow("3 is 709, BGR0") << 3 << 1 << int(AV_PIX_FMT_BGR0) << 8 << 1.792741f << 16.0f / 255 << true;
    QTest::newRow("YVYU") << 2 << 1 << int(AV_PIX_FMT_YVYU422) << 3 << 1.792741f << 16.0f / 255 << false;
    QTest::newRow("UYVY") << 2 << 1 << int(AV_PIX_FMT_UYVY422) << 5 << 1.792741f << 16.0f / 255 << false;
    QTest::newRow("RGBA") << 2 << 1 << int(AV_PIX_FMT_RGBA) << 6 << 1.792741f << 16.0f / 255 << false;
    QTest::newRow("GRAY8") << 2 << 1 << int(AV_PIX_FMT_GRAY8) << 9 << 1.792741f << 16.0f / 255 << false;
    QTest::newRow("YUVA444P") << 2 << 1 << int(AV_PIX_FMT_YUVA444P) << 10 << 1.792741f << 16.0f / 255 << false;
    QTest::newRow("YUVJ422P") << 2 << 1 << int(AV_PIX_FMT_YUVJ422P) << 12 << 1.792741f << 16.0f / 255 << false;
    // A format without a code gets 0, but the frame is still handed out as new.
    QTest::newRow("unknown format") << 2 << 1 << int(AV_PIX_FMT_RGB24) << 0 << 1.792741f << 16.0f / 255 << false;
}

void TestFrameMgr::colourAndFormat()
{
    QFETCH(int, space);
    QFETCH(int, range);
    QFETCH(int, pixelFormat);
    TVCFrameMgr sink;
    sink.SetColorInfo(space, range, 1, 0);
    // A colour space without an entry keeps what was there.
    sink.SetColorInfo(7, range, 1, 0);
    sink.OnFirstVideoFrame(1, 333333, "cam");
    FramePtr frame = videoFrame(static_cast<AVPixelFormat>(pixelFormat), 10);
    // The last value is passed through and comes back as info.reserved.
    video_data data {frame.get(), 0, 3};
    sink.OnVideoData(&data);
    render_frame_info info;
    QCOMPARE(sink.GetRenderFrame(info), int(TVCFrameMgr::kNewFrame));
    QTEST(info.video_format, "code");
    QTEST(info.color_matrix[2], "m02");
    QTEST(info.color_range_min[0], "min0");
    QCOMPARE(info.color_matrix[15], 1.0f);
    QCOMPARE(info.color_range, range);
    QCOMPARE(info.flip_vertical, std::uint8_t(1));
    QTEST(bool(info.bottom_up), "bottomUp");
    QCOMPARE(info.frame_interval, std::uint64_t(333333));
    QCOMPARE(info.reserved, std::uint8_t(3));
}

void TestFrameMgr::planarAudioItems()
{
    TVCFrameMgr sink;
    // The rings must exist before the reader opens them, and the reader must be open before the
    // first audio frame so that it sees the items from the start.
    QVERIFY(sink.InitRings("planar-"));
    AllItemsReader reader("planar-");
    QCOMPARE(reader.Open(), 0);
    // The same format as the frames below, so the samples pass unconverted and can be compared as
    // bytes.
    sink.SetAudioFormat(AV_SAMPLE_FMT_FLTP, 2, 48000);

    FramePtr small = audioFrame(AV_SAMPLE_FMT_FLTP, 2, 48000, 1024, 7000000000LL);
    sink.OnAudioData(small.get());
    // 4800 samples are twice what an item takes per channel, so this frame becomes two items and
    // the total is three.
    FramePtr large = audioFrame(AV_SAMPLE_FMT_FLTP, 2, 48000, 4800, 8000000000LL);
    sink.OnAudioData(large.get());
    const QList<AudioItem> items = readAudio(reader);
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0].info.frames, 1024);
    QCOMPARE(items[0].info.channels, 2);
    QCOMPARE(items[0].info.sample_rate, 48000);
    QCOMPARE(items[0].info.format, int(AV_SAMPLE_FMT_FLTP));
    QCOMPARE(items[0].info.timestamp, 7000000000LL);
    QCOMPARE(items[0].data.left(4096), QByteArray(reinterpret_cast<const char *>(small->extended_data[0]), 4096));
    // The second channel starts at byte 9600, the room for 2400 float samples, however few samples
    // the item has. Here 1024 samples fill only 4096 bytes of each slot.
    QCOMPARE(items[0].data.mid(9600, 4096), QByteArray(reinterpret_cast<const char *>(small->extended_data[1]), 4096));
    QCOMPARE(items[1].info.frames, 2400);
    QCOMPARE(items[2].info.frames, 2400);
    // The second half gets its own time: 2400 samples at 48000 Hz last 0.05 s, or 50000000 ns.
    QCOMPARE(items[2].info.timestamp - items[1].info.timestamp, 50000000LL);
    // The second item continues at sample 2400, which is byte 9600 of each source plane. The
    // pattern has the value 129 there and 1 at the start, so repeating the first half would fail.
    QCOMPARE(items[2].data.left(9600), QByteArray(reinterpret_cast<const char *>(large->extended_data[0]) + 9600, 9600));
    QCOMPARE(items[2].data.mid(9600), QByteArray(reinterpret_cast<const char *>(large->extended_data[1]) + 9600, 9600));

    // No samples: no item.
    FramePtr empty = audioFrame(AV_SAMPLE_FMT_FLTP, 2, 48000, 0, 9000000000LL);
    // Unlike a null frame, which gives an item of 0 frames, a frame without samples writes
    // nothing.
    sink.OnAudioData(empty.get());
    QVERIFY(readAudio(reader).isEmpty());
}

void TestFrameMgr::interleavedAudioItems()
{
    TVCFrameMgr sink;
    QVERIFY(sink.InitRings("packed-"));
    AllItemsReader reader("packed-");
    QCOMPARE(reader.Open(), 0);
    sink.SetAudioFormat(AV_SAMPLE_FMT_S16, 2, 48000);
    FramePtr frame = audioFrame(AV_SAMPLE_FMT_S16, 2, 48000, 1024, 0);
    sink.OnAudioData(frame.get());
    // 4800 stereo S16 frames: 2400 per item, all in slot 0.
    FramePtr longer = audioFrame(AV_SAMPLE_FMT_S16, 2, 48000, 4800, 100);
    sink.OnAudioData(longer.get());
    const QList<AudioItem> items = readAudio(reader);
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0].info.frames, 1024);
    QCOMPARE(items[0].data.left(4096), QByteArray(reinterpret_cast<const char *>(frame->data[0]), 4096));
    // The unused rest of the item must be zero, the second slot included, as packed sound uses
    // only the first.
    QCOMPARE(items[0].data.mid(4096), QByteArray(AudioCircleBuffer::kDataBytes - 4096, '\0'));
    QCOMPARE(items[1].info.frames, 2400);
    QCOMPARE(items[2].info.frames, 2400);
    QCOMPARE(items[2].data.left(9600), QByteArray(reinterpret_cast<const char *>(longer->data[0]) + 9600, 9600));
}

void TestFrameMgr::emptyAndRefusedAudio()
{
    tvc::test::LogCapture log;
    TVCFrameMgr sink;
    QVERIFY(sink.InitRings("refused-"));
    AllItemsReader reader("refused-");
    QCOMPARE(reader.Open(), 0);
    sink.SetAudioFormat(AV_SAMPLE_FMT_FLTP, 2, 48000);
    FramePtr frame = audioFrame(AV_SAMPLE_FMT_FLTP, 2, 48000, 480, 0);
    // Puts non-zero bytes through the sink first; otherwise the zero check below couldn't tell a
    // cleared item from one with leftovers.
    sink.OnAudioData(frame.get());
    // A null frame: one item of 0 frames, zeros and not the bytes before.
    sink.OnAudioData(nullptr);
    QList<AudioItem> items = readAudio(reader);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[1].info.frames, 0);
    QCOMPARE(items[1].data, QByteArray(AudioCircleBuffer::kDataBytes, '\0'));

    // More planar channels than an item holds: refused, every frame gives an empty item.
    sink.SetAudioFormat(AV_SAMPLE_FMT_FLTP, 6, 48000);
    QVERIFY(log.contains("Audio output of 6 planar channels is not supported", "cam-effect-render"));
    FramePtr six = audioFrame(AV_SAMPLE_FMT_FLTP, 6, 48000, 480, 0);
    sink.OnAudioData(six.get());
    items = readAudio(reader);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].info.frames, 0);
    // The header still names the requested channel count although the item carries no sound.
    QCOMPARE(items[0].info.channels, 6);
}

void TestFrameMgr::resampledAudio()
{
    tvc::test::LogCapture log;
    TVCFrameMgr sink;
    QVERIFY(sink.InitRings("resampled-"));
    AllItemsReader reader("resampled-");
    QCOMPARE(reader.Open(), 0);
    // Before any output format nothing can be converted: an empty item, a warning.
    FramePtr frame = audioFrame(AV_SAMPLE_FMT_S16, 1, 44100, 1024, 0);
    sink.OnAudioData(frame.get());
    QVERIFY(log.contains("Audio frame resample error", "cam-effect-render"));
    QList<AudioItem> items = readAudio(reader);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].info.frames, 0);

    sink.SetAudioFormat(AV_SAMPLE_FMT_FLTP, 2, 48000);
    for (int i = 0; i < 4; ++i)
        sink.OnAudioData(frame.get());
    items = readAudio(reader);
    // One input frame becomes about 1114 samples at 48 kHz, below the limit of 2400, so none is
    // split.
    QCOMPARE(items.size(), 4);
    int total = 0;
    for (const AudioItem &item : items) {
        QCOMPARE(item.info.format, int(AV_SAMPLE_FMT_FLTP));
        QCOMPARE(item.info.channels, 2);
        total += item.info.frames;
    }
    // 4 x 1024 at 44.1 kHz is 4458 at 48 kHz, less what the resampler still holds.
    QVERIFY(total > 4400 && total <= 4459);

    // A new output format is followed, not the old one.
    sink.SetAudioFormat(AV_SAMPLE_FMT_S16, 2, 48000);
    // The input is the same as before, so only the new output format can cause the change.
    sink.OnAudioData(frame.get());
    items = readAudio(reader);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].info.format, int(AV_SAMPLE_FMT_S16));
}

void TestFrameMgr::videoItem()
{
    TVCFrameMgr sink;
    QVERIFY(sink.InitRings("video-"));
    // Opened under the sink's prefix, like the audio readers, but as the ring type for shared
    // handles.
    SharedHandleBuffer reader("video-");
    QCOMPARE(reader.Open(), 0);
    shared_handle_info handle;
    handle.timestamp = 123456789;
    handle.width = 1280;
    handle.height = 720;
    handle.shared_handle = 3;
    handle.luid_low = 0x10;
    // A negative value shows whether the sign survives the way through the record.
    handle.luid_high = -1;
    handle.push_audio = 1;
    QVERIFY(sink.PushSharedHandle(handle));
    unsigned char record[30];
    std::uint64_t value = 0;
    // The handle travels as the item's 8 bytes of data, apart from the 30-byte record that
    // describes the picture.
    QVERIFY(reader.Read(record, 30, &value, 8));
    QCOMPARE(value, std::uint64_t(3));
    QCOMPARE(record[0], 0);
    QCOMPARE(record[1], 1);
    std::int32_t width = 0, high = 0;
    std::int64_t timestamp = 0;
    // The fields are packed without padding, so width starts at byte 2 and isn't aligned for an
    // int. Copying by offset avoids an unaligned read and pins the layout that both sides must
    // share.
    std::memcpy(&width, record + 2, 4);
    std::memcpy(&timestamp, record + 10, 8);
    std::memcpy(&high, record + 26, 4);
    QCOMPARE(width, 1280);
    QCOMPARE(timestamp, std::int64_t(123456789));
    QCOMPARE(high, -1);
    // All zero: no camera picture.
    QVERIFY(sink.PushSharedHandle(shared_handle_info {}));
    QVERIFY(reader.Read(record, 30, &value, 8));
    QCOMPARE(value, std::uint64_t(0));
    QCOMPARE(record[1], 0);
}

int main(int argc, char *argv[])
{
    // Created first, because the paths below are taken from its root.
    tvc::test::TestEnvironment environment;
    const QString runtime = tvc::test::TestEnvironment::root() + "/run";
    // The directory has to exist before its mode is set. A runtime directory is expected to be
    // open to its owner only, hence 0700.
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    // Set before the application object and the sinks exist, so that they find the test's own
    // directory and not the one of the user's session.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QCoreApplication app(argc, argv);
    TestFrameMgr tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_frame_mgr.moc"
