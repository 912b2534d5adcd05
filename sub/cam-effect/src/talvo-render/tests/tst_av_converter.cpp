// The frame queue, the audio resampler and video rescaler, and the asynchronous delay filter.

#include "TVCAVConverter.h"
#include "TVCAsyncDelayFilter.h"
#include "TVCFrameQueue.h"

#include "TestEnvironment.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

namespace {

// av_frame_free wants the address of a pointer and nulls it; here that is the parameter's own
// copy.
struct FrameDeleter {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Fills the planes with a pattern that differs by column, row and plane, so that a mixed-up row or
// plane shows. Byte 5 of row 2 in plane 1 is 5 * 3 + 2 * 7 + 50 = 79; larger sums wrap at 256. The
// padding up to linesize is filled as well.
FramePtr videoFrame(int width, int height, AVPixelFormat format, std::int64_t pts = 0)
{
    FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = format;
    frame->pts = pts;
    av_frame_get_buffer(frame.get(), 32);
    av_frame_make_writable(frame.get());
    for (int p = 0; p < AV_NUM_DATA_POINTERS && frame->data[p]; ++p) {
        // The chroma planes of the two 4:2:0 formats have half the rows; writing `height` rows
        // there would run past the plane.
        const int rows = p == 0 ? height : (format == AV_PIX_FMT_NV12 || format == AV_PIX_FMT_YUV420P ? height / 2 : height);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < frame->linesize[p]; ++x)
                frame->data[p][y * frame->linesize[p] + x] = static_cast<std::uint8_t>(x * 3 + y * 7 + p * 50);
    }
    return frame;
}

// The samples are not filled in. Tests that look only at formats and counts use the frame as it
// is; the comparison with ffmpeg copies its own samples in. Layout, format and sample count must
// be set before av_frame_get_buffer, which sizes the planes from them.
FramePtr audioFrame(AVSampleFormat format, int channels, int rate, int samples, std::int64_t pts = 0)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    av_channel_layout_default(&frame->ch_layout, channels);
    frame->sample_rate = rate;
    frame->nb_samples = samples;
    frame->pts = pts;
    av_frame_get_buffer(frame.get(), 0);
    return frame;
}

} // namespace

// Qt Test runs the slots in turn and pairs delayRestarts with delayRestarts_data by name. The
// slots share no state: each builds its own queue, converter or filter.
class TestAVConverter : public QObject {
    Q_OBJECT
private slots:
    void queueReusesFrames();
    void resamplerBuffersAndPlanes();
    void resamplerFollowsTheSource();
    void resamplerMatchesFfmpeg();
    void rescalerConvertsAndFlips();
    void delayFillsThenPasses();
    void delayRestarts_data();
    void delayRestarts();
    void delaySettings();
};

void TestAVConverter::queueReusesFrames()
{
    TVCFrameQueue queue;
    // An empty queue gives no front, takes a pop without harm and refuses a null frame.
    QVERIFY(!queue.Front());
    queue.PopFront();
    QVERIFY(!queue.Push(nullptr));

    FramePtr first = videoFrame(64, 32, AV_PIX_FMT_NV12, 5);
    QVERIFY(queue.Push(first.get()));
    AVFrame *held = queue.Front();
    // The queue hands back a frame object of its own, not the caller's, with the same pts and
    // pixels.
    QVERIFY(held && held != first.get());
    QCOMPARE(held->pts, std::int64_t(5));
    QCOMPARE(held->data[1][3], first->data[1][3]);
    // Remembered to prove the reuse below: a popped frame becomes a spare, and the next push must
    // come out at the same address.
    const std::uint8_t *buffer = held->data[0];
    queue.PopFront();
    QCOMPARE(queue.SpareCount(), std::size_t(1));

    // The same size and format reuses the spare frame's buffers.
    QVERIFY(queue.Push(first.get()));
    QCOMPARE(queue.Front()->data[0], buffer);
    queue.PopFront();
    // Another size frees the spare and allocates anew.
    FramePtr other = videoFrame(32, 32, AV_PIX_FMT_NV12);
    QVERIFY(queue.Push(other.get()));
    QCOMPARE(queue.SpareCount(), std::size_t(0));
    QCOMPARE(queue.Front()->width, 32);
    queue.Clear();
    QVERIFY(!queue.Front());
}

void TestAVConverter::resamplerBuffersAndPlanes()
{
    TVCAudioResampler resampler;
    AVFrame *out = nullptr;
    FramePtr input = audioFrame(AV_SAMPLE_FMT_FLTP, 2, 44100, 1024);
    // `out` is never freed in these tests; they only look at the frame a converter hands out.
    QVERIFY(!resampler.Resample(input.get(), &out)); // not configured

    TVCAudioParams params;
    params.src_format = AV_SAMPLE_FMT_FLTP;
    params.src_channels = 2;
    params.src_rate = 44100;
    params.dst_format = AV_SAMPLE_FMT_FLTP;
    params.dst_channels = 2;
    params.dst_rate = 48000;
    QVERIFY(resampler.Init(params));
    QVERIFY(resampler.Resample(input.get(), &out));
    // 1024 samples at 44100 Hz become 1024 * 48000 / 44100 = 1114.56 at 48000 Hz, so room for 1115
    // is needed.
    QCOMPARE(resampler.Capacity(), 1115);
    QCOMPARE(resampler.PlaneCount(), 2);
    // Planar stereo has one plane per channel. The packed S16 output below interleaves both
    // channels in data[0], so its second plane must be null.
    QVERIFY(out->data[0] && out->data[1] && !out->data[2]);
    QCOMPARE(out->sample_rate, 48000);
    QCOMPARE(out->format, int(AV_SAMPLE_FMT_FLTP));

    params.dst_format = AV_SAMPLE_FMT_S16;
    TVCAudioResampler packed;
    QVERIFY(packed.Init(params));
    QVERIFY(packed.Resample(input.get(), &out));
    QCOMPARE(packed.PlaneCount(), 1);
    QVERIFY(out->data[0] && !out->data[1]);

    TVCAudioParams bad = params;
    bad.dst_format = -1;
    TVCAudioResampler refused;
    QVERIFY(!refused.Init(bad));
    // The source format in `bad` was valid, so -1 here shows that a refused set of parameters is
    // not kept.
    QCOMPARE(refused.GetParams().src_format, -1);
}

void TestAVConverter::resamplerFollowsTheSource()
{
    TVCAudioParams params;
    params.src_format = AV_SAMPLE_FMT_S16;
    params.src_channels = 1;
    params.src_rate = 48000;
    params.dst_format = AV_SAMPLE_FMT_FLTP;
    params.dst_channels = 2;
    params.dst_rate = 48000;
    TVCAudioResampler resampler;
    QVERIFY(resampler.Init(params));
    AVFrame *out = nullptr;
    // Both frames in this test last 10 ms: 480 samples at 48000 Hz, then 320 at 32000 Hz.
    FramePtr mono = audioFrame(AV_SAMPLE_FMT_S16, 1, 48000, 480);
    QVERIFY(resampler.Resample(mono.get(), &out));
    // A stereo frame reconfigures from its own values; the output stays as asked.
    FramePtr stereo = audioFrame(AV_SAMPLE_FMT_FLT, 2, 32000, 320);
    QVERIFY(resampler.Resample(stereo.get(), &out));
    // The parameters now show the stereo frame's values although Init was called just once, for
    // mono.
    QCOMPARE(resampler.GetParams().src_channels, 2);
    QCOMPARE(resampler.GetParams().src_rate, 32000);
    QCOMPARE(out->ch_layout.nb_channels, 2);
    QCOMPARE(out->sample_rate, 48000);
    QCOMPARE(out->format, int(AV_SAMPLE_FMT_FLTP));
}

void TestAVConverter::resamplerMatchesFfmpeg()
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    QVERIFY2(!ffmpeg.isEmpty(), "ffmpeg is part of the test set-up");
    // Two seconds of a 440/660 Hz stereo tone at 44.1 kHz, in chunks of 1024.
    const int rate = 44100, total = 2 * rate;
    // Interleaved: left at even indexes, right at odd ones. The different tones and levels would
    // reveal swapped channels.
    std::vector<float> input(static_cast<std::size_t>(total) * 2);
    for (int i = 0; i < total; ++i) {
        input[2 * i] = 0.5f * std::sin(2.0 * M_PI * 440.0 * i / rate);
        input[2 * i + 1] = 0.4f * std::sin(2.0 * M_PI * 660.0 * i / rate);
    }
    QTemporaryDir dir;
    QFile in(dir.filePath("in.raw"));
    QVERIFY(in.open(QIODevice::WriteOnly));
    in.write(reinterpret_cast<const char *>(input.data()), static_cast<qint64>(input.size() * sizeof(float)));
    in.close();
    QProcess process;
    // Raw little-endian floats both ways, with no header, so the output can be compared with ours
    // value by value.
    process.start(ffmpeg, {"-v", "error", "-f", "f32le", "-ar", "44100", "-ac", "2", "-i", in.fileName(), "-af",
                           "aresample=48000", "-f", "f32le", "-ar", "48000", "-y", dir.filePath("out.raw")});
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 0);
    QFile outFile(dir.filePath("out.raw"));
    QVERIFY(outFile.open(QIODevice::ReadOnly));
    const QByteArray reference = outFile.readAll();

    TVCAudioParams params;
    params.src_format = AV_SAMPLE_FMT_FLT;
    params.src_channels = 2;
    params.src_rate = rate;
    params.dst_format = AV_SAMPLE_FMT_FLT;
    params.dst_channels = 2;
    params.dst_rate = 48000;
    TVCAudioResampler resampler;
    QVERIFY(resampler.Init(params));
    std::vector<float> ours;
    for (int start = 0; start < total; start += 1024) {
        // The last chunk is short: 88200 = 86 * 1024 + 136.
        const int n = std::min(1024, total - start);
        FramePtr chunk = audioFrame(AV_SAMPLE_FMT_FLT, 2, rate, n);
        // Eight bytes for each sample time: two channels of four-byte floats.
        std::memcpy(chunk->data[0], &input[static_cast<std::size_t>(start) * 2], static_cast<std::size_t>(n) * 8);
        AVFrame *out = nullptr;
        QVERIFY(resampler.Resample(chunk.get(), &out));
        const auto *samples = reinterpret_cast<const float *>(out->data[0]);
        // The samples are gathered before the next call, and nb_samples counts per channel, hence
        // the factor of two.
        ours.insert(ours.end(), samples, samples + out->nb_samples * 2);
    }
    const auto *ref = reinterpret_cast<const float *>(reference.constData());
    // Counts floats of both channels, so the 200 allowed to be missing below are 100 sample times.
    // With an empty reference the unsigned subtraction wraps to a huge number and the check fails,
    // rather than passing with nothing compared.
    const std::size_t refCount = static_cast<std::size_t>(reference.size()) / sizeof(float);
    // All but the resampler's last pending samples, which only a flush would give.
    QVERIFY(ours.size() > refCount - 200);
    // The largest deviation over the part both outputs have, against tone levels of 0.5 and 0.4.
    float worst = 0;
    for (std::size_t i = 0; i < std::min(ours.size(), refCount); ++i)
        worst = std::max(worst, std::fabs(ours[i] - ref[i]));
    QVERIFY2(worst < 1e-4f, qPrintable(QString("largest difference %1").arg(worst)));
}

void TestAVConverter::rescalerConvertsAndFlips()
{
    TVCVideoRescaler rescaler;
    // Before Init, colour details and scaling are both refused, while the output format already
    // reads RGBA.
    QVERIFY(!rescaler.SetColorDetails(2, 1));
    QCOMPARE(rescaler.GetParams().dst_format, int(AV_PIX_FMT_RGBA));
    FramePtr input = videoFrame(16, 8, AV_PIX_FMT_BGRA, 42);
    AVFrame *out = nullptr;
    QVERIFY(!rescaler.Scale(input.get(), &out));

    TVCVideoParams params;
    params.src_format = AV_PIX_FMT_BGRA;
    params.src_width = 16;
    params.src_height = 8;
    params.dst_format = AV_PIX_FMT_RGBA;
    params.dst_width = 16;
    params.dst_height = 8;
    QVERIFY(rescaler.Init(params));
    QVERIFY(rescaler.SetColorDetails(2, 1));
    QVERIFY(rescaler.Scale(input.get(), &out));
    QCOMPARE(out->pts, std::int64_t(42));
    QCOMPARE(out->format, int(AV_PIX_FMT_RGBA));
    // BGRA to RGBA swaps bytes 0 and 2 of each pixel.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // Each side steps by its own linesize, as the rows of the two frames may be padded
            // differently.
            const std::uint8_t *s = input->data[0] + y * input->linesize[0] + x * 4;
            const std::uint8_t *d = out->data[0] + y * out->linesize[0] + x * 4;
            QCOMPARE(d[0], s[2]);
            QCOMPARE(d[2], s[0]);
            QCOMPARE(d[1], s[1]);
        }

    // The raw path with flip gives the rows upside down.
    QVERIFY(rescaler.ScaleRaw(input->data, input->linesize, 8, true));
    for (int y = 0; y < 8; ++y) {
        // With eight rows, output row 0 must equal input row 7, and row 7 input row 0.
        const std::uint8_t *s = input->data[0] + (7 - y) * input->linesize[0];
        const std::uint8_t *d = rescaler.RawPlanes()[0] + y * rescaler.RawLineSizes()[0];
        QCOMPARE(d[0], s[2]);
        // Byte 61 is the green of the last pixel, which the red and blue swap leaves in place; it
        // shows that the row was converted to its end.
        QCOMPARE(d[4 * 15 + 1], s[4 * 15 + 1]);
    }

    TVCVideoParams bad = params;
    bad.src_format = AV_PIX_FMT_NONE;
    QVERIFY(!rescaler.Init(bad));
    // A refused Init also stops the scaling that worked before, yet the parameters still read as
    // the last accepted ones.
    QVERIFY(!rescaler.Scale(input.get(), &out));
    QCOMPARE(rescaler.GetParams().src_format, int(AV_PIX_FMT_BGRA));
}

void TestAVConverter::delayFillsThenPasses()
{
    TVCAsyncDelayFilter filter;
    QVERIFY(!filter.IsActive());
    filter.SetDelay(500, true);
    QVERIFY(filter.IsActive());
    QVERIFY(!filter.DelayFrame(nullptr));
    FramePtr frame = videoFrame(8, 8, AV_PIX_FMT_NV12);
    int firstOut = 0;
    for (int call = 1; call <= 20; ++call) {
        // Timestamps are in nanoseconds while SetDelay takes milliseconds; the step is one frame
        // at 30 per second.
        frame->pts = static_cast<std::int64_t>(call - 1) * 33333333;
        AVFrame *out = filter.DelayFrame(frame.get());
        if (!out)
            continue;
        if (!firstOut) {
            firstOut = call;
            // Fifteen steps make 499999995 ns, 5 ns short of the 500 ms, so the filter holds on
            // for a sixteenth: 16 * 33333333 = 533333328.
            QCOMPARE(frame->pts - out->pts, std::int64_t(533333328));
            QCOMPARE(out->pts, std::int64_t(0));
        } else {
            // One frame out per frame in, the delay kept.
            QCOMPARE(frame->pts - out->pts, std::int64_t(533333328));
        }
    }
    // Sixteen steps after call 1 is call 17, which gives out the first frame, pts 0.
    QCOMPARE(firstOut, 17);

    TVCAsyncDelayFilter none;
    // With a delay of zero, the very first frame comes straight back.
    none.SetDelay(0, true);
    frame->pts = 7;
    AVFrame *out = none.DelayFrame(frame.get());
    QVERIFY(out);
    QCOMPARE(out->pts, std::int64_t(7));
}

void TestAVConverter::delayRestarts_data()
{
    QTest::addColumn<qint64>("step");
    QTest::addColumn<bool>("restarted");
    // The limit itself still counts as continuous; one nanosecond more, or any step back, starts
    // the filling again.
    QTest::newRow("gap of one second") << qint64(1000000000) << false;
    QTest::newRow("gap of one second and 1 ns") << qint64(1000000001) << true;
    QTest::newRow("backwards") << qint64(-1) << true;
}

void TestAVConverter::delayRestarts()
{
    QFETCH(qint64, step);
    TVCAsyncDelayFilter filter;
    filter.SetDelay(100, true);
    FramePtr frame = videoFrame(8, 8, AV_PIX_FMT_NV12);
    // Output has started: every frame gives one out.
    std::int64_t pts = 5000000000LL;
    // Frames 40 ms apart pass the 100 ms delay at the fourth, 120 ms after the first, so six are
    // enough to have output running.
    for (int i = 0; i < 6; ++i, pts += 40000000) {
        frame->pts = pts;
        filter.DelayFrame(frame.get());
    }
    // The loop has already moved pts one step on. Taking 40 ms off again measures `step` from the
    // last frame sent.
    frame->pts = pts - 40000000 + step;
    const bool gotOne = filter.DelayFrame(frame.get()) != nullptr;
    // No output means that the filter is filling again. QTEST compares this with the row's
    // "restarted" column.
    QTEST(!gotOne, "restarted");
}

void TestAVConverter::delaySettings()
{
    TVCAsyncDelayFilter filter;
    filter.SetDelay(100, true);
    FramePtr frame = videoFrame(8, 8, AV_PIX_FMT_NV12);
    std::int64_t pts = 0;
    for (int i = 0; i < 5; ++i, pts += 40000000) {
        frame->pts = pts;
        filter.DelayFrame(frame.get());
    }
    // A shorter interval empties the held frames; the next frame starts filling again.
    filter.SetDelay(50, true);
    // With 50 ms to fill, the frames at 200 and 240 ms are held, being only 40 ms apart; the one
    // at 280 ms makes it 80 ms and brings the first output.
    frame->pts = pts;
    QVERIFY(!filter.DelayFrame(frame.get()));
    frame->pts = pts += 40000000;
    QVERIFY(!filter.DelayFrame(frame.get()));
    frame->pts = pts += 40000000;
    QVERIFY(filter.DelayFrame(frame.get()));
    // Switching off: active for one more frame, which releases every held frame; then idle.
    filter.SetDelay(50, false);
    // SetDelay alone doesn't make the filter idle. It takes one more DelayFrame call, which
    // returns null, before IsActive turns false.
    QVERIFY(filter.IsActive());
    frame->pts = pts += 40000000;
    QVERIFY(!filter.DelayFrame(frame.get()));
    QVERIFY(!filter.IsActive());
}

int main(int argc, char *argv[])
{
    // Built before the application object and, as locals go in reverse order, destroyed after it.
    tvc::test::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestAVConverter tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_av_converter.moc"
