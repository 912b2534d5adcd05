// The render engine end to end: FFmpeg's lavfi frames go into the frame sink, the render thread
// converts and filters them, and a reader process checks the video items and the pool's pixels
// the way the camera source reads them.
#include "CircleBufferIPC.h"
#include "SharedFramePool.h"
#include "TVCIRender.h"
#include "TVCSenseTime.h"

#include "TestEnvironment.h"
#include "tracelog-testing.h"
#include "TestPaths.h"
#include "TestSkip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

// Names the environment variable that turns this executable into the reader: read() sets it for
// the child process, and main() looks at it before anything else.
const char *const kChildMode = "TVC_RENDER_ENGINE_READER";
// Largest difference accepted per colour channel between the engine's pixels and referenceDiff's
// floating-point result.
constexpr int kLevels = 3;
const QString kShare = tvc::test::treePath(FACESDK_MODEL_DIR "/..");

// BGRA from NV12 with BT.709 partial range, chroma of the pixel's 2x2 block.
int referenceDiff(const QByteArray &nv12, int w, int h, const std::vector<std::uint8_t> &bgra, std::uint32_t pitch)
{
    // The buffer has to be tightly packed NV12: w * h luma bytes, then h / 2 rows of w bytes with
    // U and V interleaved. At 160x90 the chroma starts at byte 14400. Nothing here checks the
    // length.
    const auto *y = reinterpret_cast<const std::uint8_t *>(nv12.constData());
    const std::uint8_t *uv = y + w * h;
    int worst = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Luma 16 gives 0 and luma 235 gives 1.164383 * 219, which rounds to 255, so partial
            // range is stretched to the full one before the chroma is added.
            const double Y = 1.164383 * (y[r * w + c] - 16.0);
            // Four neighbouring pixels share one chroma pair: for row 3, column 5 the row is 1 and
            // the pair starts at 2 * 2, so U is uv[w + 4] and V is uv[w + 5].
            const double U = uv[(r / 2) * w + (c / 2) * 2] - 128.0, V = uv[(r / 2) * w + (c / 2) * 2 + 1] - 128.0;
            const double rgb[3] = {Y + 1.792741 * V, Y - 0.213249 * U - 0.532909 * V, Y + 2.112402 * U};
            for (int ch = 0; ch < 3; ++ch) {
                const int expected = int(std::lround(std::clamp(rgb[ch], 0.0, 255.0)));
                // rgb counts from red while the pool's bytes start with blue, hence 2 - ch. Rows
                // are stepped by pitch, which may exceed w * 4, and alpha is left out of the
                // comparison.
                worst = std::max(worst, std::abs(expected - bgra[r * pitch + c * 4 + (2 - ch)]));
            }
        }
    return worst;
}

// The camera source's side: waits for the item of the given timestamp (or the all-zero item),
// then prints its size, its handle and how far the pool's pixels are from the source frame.
int runReader(const QStringList &args)
{
    // The arguments are those read() passes: channel prefix, timestamp and the path of the raw
    // source frame. The path is used only when a real timestamp is asked for.
    const std::string prefix = args.value(0).toStdString();
    const long long timestamp = args.value(1).toLongLong();
    SharedHandleBuffer ring(prefix);
    // Each failure has its own exit code, which read() turns into "exit N": 2 for a ring that does
    // not open, 3 for the deadline, 4 for pool pixels that cannot be read, 5 for the source file.
    if (ring.Open() != 0)
        return 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        VideoItemInfo info {};
        std::uint64_t handle = 0;
        // An empty ring is no failure: the wait is bounded, so the loop gets back to the deadline
        // even if nothing is written any more.
        if (!ring.Read(&info, sizeof info, &handle, sizeof handle)) {
            ring.WaitDataChanged(50);
            continue;
        }
        // Timestamp 0 stands for the all-zero item, so no test frame read through this process may
        // carry pts 0. Items of real frames still in the ring are skipped.
        if (timestamp == 0) {
            if (info.width == 0 && info.height == 0 && info.timestamp == 0 && handle == 0) {
                std::printf("zero\n");
                return 0;
            }
            continue;
        }
        // Items of earlier or later frames are read and dropped; only an exact timestamp ends the
        // search.
        if (info.timestamp != timestamp)
            continue;
        SharedFrame frame;
        if (!ReadSharedFrame(prefix, handle, frame))
            return 4;
        QFile raw(args.value(2));
        if (!raw.open(QIODevice::ReadOnly))
            return 5;
        const int diff = referenceDiff(raw.readAll(), info.width, info.height, frame.pixels, frame.pitch);
        // Five fields separated by spaces: width, height, handle, largest difference, audio flag.
        // pixelsOff() and the tests pick them by position, so a change of order has to be made
        // there too.
        std::printf("%d %d %llu %d %d\n", info.width, info.height, static_cast<unsigned long long>(handle), diff,
                    int(info.has_audio));
        return 0;
    }
    return 3;
}

// Collects what the engine reports. Adapter changes come from the render thread while the test
// thread reads the lists, so each access takes the lock.
struct Events : TVCIRenderCallback {
    std::mutex lock;
    QList<int> codes;
    QList<std::u16string> adapters;
    void OnRenderEvent(std::int32_t code, std::int32_t value) override
    {
        std::lock_guard<std::mutex> g(lock);
        // Folds both numbers into one for easy comparison: code 2 with value 0 becomes 200. This
        // stays unambiguous only for values from 0 to 99.
        codes << code * 100 + value;
    }
    void OnAdapterChanged(const std::u16string &name) override
    {
        std::lock_guard<std::mutex> g(lock);
        adapters << name;
    }
    QList<int> takeCodes()
    {
        std::lock_guard<std::mutex> g(lock);
        // Empties the list while handing it over, so each check sees just the events since the
        // previous one.
        return std::exchange(codes, {});
    }
    int adapterCount()
    {
        std::lock_guard<std::mutex> g(lock);
        return adapters.size();
    }
};

// The reader's largest pixel difference when its item had the size w x h; 999 otherwise.
int pixelsOff(const QList<QByteArray> &line, int w, int h)
{
    // A reader that failed answers "timeout" or "exit 3", which splits into one or two fields; the
    // 999 then breaks every tolerance check instead of passing as a small difference.
    if (line.size() != 5 || line[0].toInt() != w || line[1].toInt() != h)
        return 999;
    return line[3].toInt();
}

// Counts the captured log records containing the text since the last clearCaptured(). Tests that
// expect an exact count therefore clear the capture just before the step they look at.
int countLines(const std::string &part)
{
    int n = 0;
    for (const auto &r : tracelog::testing::captured())
        n += r.type == "log" && r.message.find(part) != std::string::npos;
    return n;
}

} // namespace

// Qt Test runs the slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. The log capture and the face SDK's runtime check set up there serve all
// the tests between.
class tst_render_engine : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // One NV12 frame of lavfi's gradients, kept in a file for the reader.
    QString lavfiFrame(int w, int h, int seed)
    {
        // Size and seed are part of the name, so a frame is made once and later calls with the
        // same three numbers get the same file.
        const QString file = dir.filePath(QStringLiteral("frame-%1x%2-%3.nv12").arg(w).arg(h).arg(seed));
        if (QFile::exists(file))
            return file;
        QProcess ffmpeg;
        // Raw NV12 output has no header and no row padding, which is the layout that push() and
        // referenceDiff() index into.
        ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                QStringLiteral("gradients=s=%1x%2:seed=%3").arg(w).arg(h).arg(seed), "-frames:v",
                                "1", "-pix_fmt", "nv12", "-f", "rawvideo", "-y", file});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            return {};
        return file;
    }

    // Feeds one frame file to the sink the way a camera would. A failed check in here leaves only
    // this method; the caller goes on and then fails while waiting for the item.
    void push(TVCICamDataCallback &sink, const QString &file, int w, int h, long long pts, std::uint8_t audio = 0)
    {
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // Guards the copies below against reading past the end: 160x90 needs 14400 luma and 7200
        // chroma bytes, 21600 in all.
        QCOMPARE(bytes.size(), w * h * 3 / 2);
        AVFrame *frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_NV12;
        frame->width = w;
        frame->height = h;
        frame->pts = pts;
        // Format, width and height must be set before this call, as they decide the size of the
        // planes. The alignment of 32 can make linesize wider than w, so the planes are filled row
        // by row.
        av_frame_get_buffer(frame, 32);
        for (int y = 0; y < h; ++y)
            std::memcpy(frame->data[0] + y * frame->linesize[0], bytes.constData() + y * w, size_t(w));
        // The chroma plane has half the rows but the full width in bytes, since each pair of
        // columns holds one U and one V.
        for (int y = 0; y < h / 2; ++y)
            std::memcpy(frame->data[1] + y * frame->linesize[1], bytes.constData() + w * h + y * w, size_t(w));
        video_data data {frame, audio, 0};
        sink.OnVideoData(&data);
        // The frame is released as soon as OnVideoData returns, so a sink that works on another
        // thread needs its own reference or copy by then.
        av_frame_free(&frame);
    }

    // Runs this executable again as the reader and returns its trimmed line, or "timeout" or "exit
    // N". The separate process shows that the ring and the pool can be opened by name from outside
    // the engine's process.
    QByteArray read(const QString &prefix, long long timestamp, const QString &file = {})
    {
        QProcess reader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildMode, "1");
        reader.setProcessEnvironment(env);
        reader.start(QCoreApplication::applicationFilePath(), {prefix, QString::number(timestamp), file});
        // Longer than the reader's own 60 s, so a missing item normally comes back as exit code 3
        // and not as a killed process.
        if (!reader.waitForFinished(90000)) {
            reader.kill();
            // Waits for the killed child to end before the QProcess goes out of scope.
            reader.waitForFinished();
            return "timeout";
        }
        return reader.exitCode() == 0 ? reader.readAllStandardOutput().trimmed()
                                      : "exit " + QByteArray::number(reader.exitCode());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Tries ffmpeg once up front, so a machine without it fails here with a clear message and
        // not in each test. The frame is used again by framesReachTheReader().
        QVERIFY2(!lavfiFrame(160, 90, 1).isEmpty(), "ffmpeg's lavfi did not make a frame");
        // The program that does the check has to be named before STRuntimeCheck() is called on the
        // next line.
        TVCSenseTime::SetRuntimeCheckProgram(tvc::test::treePathUtf8(FACESDK_RUNTIME_CHECK));
        TVCSenseTime::GetInstance()->STRuntimeCheck(kShare.toStdString());
        tracelog::testing::startCapture();
    }

    // An engine without Init refuses filters: quietly while it has no callback, and with event 200
    // once it has one. Uninit without a preceding Init has to be harmless too.
    void beforeInit()
    {
        auto render = CreateRender(nullptr);
        QVERIFY(render);
        QVERIFY(!render->EnableFilter(FILTER_TYPE_SKIN_SMOOTH, "{}"));
        Events events;
        render->SetRenderCallback(&events);
        QVERIFY(!render->EnableFilter(FILTER_TYPE_SKIN_SMOOTH, "{}"));
        QCOMPARE(events.takeCodes(), QList<int>({200}));
        render->Uninit();
        QVERIFY(!render->GetCamDataCallback());
    }

    // One engine goes through all the steps in a row, and later steps lean on earlier ones: the
    // handles are compared across frames, and the event checks count from the previous
    // takeCodes().
    void framesReachTheReader()
    {
        Events events;
        auto render = CreateRender(&events);
        // The process id keeps the channel names of test runs going on at the same time apart.
        const QString prefix = QStringLiteral("{engine-%1}").arg(QCoreApplication::applicationPid());
        render_init_info info;
        info.resource_folder = kShare.toStdString();
        info.channel_prefix = prefix.toStdString();
        QCOMPARE(render->Init(&info), 0);
        QVERIFY(!render->GetVideoAdapter().empty());
        QVERIFY(!render->GetCurrentAdapterName().empty());
        auto sink = render->GetCamDataCallback();
        QVERIFY(sink);
        // The last two arguments are the vertical and the horizontal flip (see flippedFrames).
        // Both stay off because the reader compares pixels at the same position.
        sink->SetColorInfo(2, 1, 0, 0);

        // Two frames at 160x90: items with the frame's size and timestamp, one handle for both.
        // (On a software device the frames are converted on the processor, in fixed point: up to
        // 3 levels apart.)
        const QString a = lavfiFrame(160, 90, 1), b = lavfiFrame(160, 90, 2);
        push(*sink, a, 160, 90, 1000000, 1);
        // The reader process starts only after the push, so the item must still be readable in the
        // ring by the time the child opens it.
        QList<QByteArray> first = read(prefix, 1000000, a).split(' ');
        QVERIFY2(pixelsOff(first, 160, 90) <= kLevels, first.join(' ').constData());
        QCOMPARE(first.value(4), QByteArray("1"));
        push(*sink, b, 160, 90, 2000000);
        QList<QByteArray> second = read(prefix, 2000000, b).split(' ');
        QVERIFY2(pixelsOff(second, 160, 90) <= kLevels, second.join(' ').constData());
        // An unchanged size keeps the shared output, so a consumer can go on using the handle it
        // has already opened.
        QCOMPARE(second.value(2), first.value(2));

        // Filters that leave the picture as it is: skin smooth alone and segmentation mode 0.
        QVERIFY(render->EnableFilter(FILTER_TYPE_SKIN_SMOOTH, R"({"smooth":1})"));
        QVERIFY(render->EnableFilter(FILTER_TYPE_SEGMENTATION, R"({"vb_select_type":0})"));
        QVERIFY(!render->EnableFilter(FILTER_TYPE(16), "{}"));
        // The first look at the events since Init: the frames and the three calls above together
        // may leave exactly one, 200.
        QCOMPARE(events.takeCodes(), QList<int>({200}));
        // Beauty with a preset answers 4: on, and reported.
        QVERIFY(render->EnableFilter(FILTER_TYPE_BEAUTY, R"({"category":"Sharp"})"));
        QCOMPARE(events.takeCodes(), QList<int>({400}));
        // Beauty alters the pixels, so it has to be off again before the next frame is held
        // against the plain conversion.
        render->DisableFilter(FILTER_TYPE_BEAUTY);

        // Another resolution: a new output texture, so a new handle.
        const QString c = lavfiFrame(96, 54, 3);
        push(*sink, c, 96, 54, 3000000);
        QList<QByteArray> third = read(prefix, 3000000, c).split(' ');
        QVERIFY2(pixelsOff(third, 96, 54) <= kLevels, third.join(' ').constData());
        QVERIFY(third.value(2) != first.value(2));

        // No camera data: every round writes the all-zero item.
        video_data none {nullptr, 0, 0};
        sink->OnVideoData(&none);
        // Without a file argument the reader is only asked for the all-zero item, which it prints
        // as "zero".
        QCOMPARE(read(prefix, 0), QByteArray("zero"));

        // A move to another adapter: the render thread rebuilds and reports it; frames go on.
        const std::int32_t luid[2] = {0x1234, 5};
        QVERIFY(render->UpdateAdapterLuid(luid));
        // A null identifier is refused and must not start a second move; the adapter count of 1
        // further down would show it.
        QVERIFY(!render->UpdateAdapterLuid(nullptr));
        push(*sink, a, 160, 90, 4000000);
        // The change is reported by the render thread, so the count is polled. The frame was
        // pushed before the wait and has to survive the rebuild, as the next check reads it.
        QTRY_COMPARE_WITH_TIMEOUT(events.adapterCount(), 1, 60000);
        QVERIFY2(pixelsOff(read(prefix, 4000000, a).split(' '), 160, 90) <= kLevels, "after the move");
        QVERIFY(countLines("_Rebuild Initialize succeed.") >= 1);

        // Deinterlacing: the first frame after the switch only fills the history.
        SharedHandleBuffer ring(prefix.toStdString());
        QCOMPARE(ring.Open(), 0);
        VideoItemInfo item {};
        std::uint64_t handle = 0;
        // Empties the ring of items from the earlier steps, so that the list gathered below starts
        // with the deinterlaced frames.
        while (ring.Read(&item, sizeof item, &handle, sizeof handle)) {
        }
        render->SetDeinterlace(1, 0);
        sink->OnFirstVideoFrame(1, 333333, "test camera");
        tracelog::testing::clearCaptured();
        push(*sink, b, 160, 90, 5000000);
        // The second frame is held back until the log shows that the first was taken as history;
        // pushed together, the two could not be told apart by what the ring shows.
        QTRY_COMPARE_WITH_TIMEOUT(countLines("Deinterlace history restarted at 5000000"), 1, 60000);
        push(*sink, a, 160, 90, 5033333);
        QList<long long> seen;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     // Reading takes items out of the ring, so every timestamp is
                                     // kept in seen. When 5033333 arrives, an item for 5000000
                                     // would already be in the list.
                                     while (ring.Read(&item, sizeof item, &handle, sizeof handle))
                                         seen << item.timestamp;
                                     return seen.contains(5033333);
                                 }()),
                                 60000);
        QVERIFY(!seen.contains(5000000));

        // From here on only Uninit's own lines are counted; the two statistics lines and the
        // closing line are each expected once.
        tracelog::testing::clearCaptured();
        render->Uninit();
        QVERIFY(countLines("[format convert to texture] count") == 1);
        QVERIFY(countLines("[render all filters] count") == 1);
        QCOMPARE(countLines(" Render Engine has been UnInitialized"), 1);
        QVERIFY(!render->GetCamDataCallback());
    }

    // The pool's pixels of the item with this timestamp, read in this process.
    SharedFrame pixelsOf(SharedHandleBuffer &ring, const std::string &prefix, long long pts)
    {
        SharedFrame frame;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Items are consumed while searching, so the frames have to be asked for in the order they
        // were pushed. After 60 s an empty frame is returned, which the callers' size check
        // catches.
        while (std::chrono::steady_clock::now() < deadline) {
            VideoItemInfo item {};
            std::uint64_t handle = 0;
            if (!ring.Read(&item, sizeof item, &handle, sizeof handle)) {
                ring.WaitDataChanged(50);
                continue;
            }
            if (item.timestamp == pts && ReadSharedFrame(prefix, handle, frame))
                return frame;
        }
        return {};
    }

    // The frames of each flip setting through one engine, without an effect and with one that
    // leaves the picture as it is (skin smoothing without beauty).
    QList<std::vector<std::uint8_t>> flippedFrames(const std::string &folder, const std::string &prefix,
                                                   std::u16string &adapter)
    {
        // Eight frames come back, two per flip setting: even indexes without the effect, odd ones
        // with it. A failed Init gives an empty list.
        QList<std::vector<std::uint8_t>> frames;
        auto render = CreateRender(nullptr);
        render_init_info info;
        info.resource_folder = folder;
        info.channel_prefix = prefix;
        if (render->Init(&info) != 0)
            return frames;
        adapter = render->GetCurrentAdapterName();
        auto sink = render->GetCamDataCallback();
        SharedHandleBuffer ring(prefix);
        // Opened before the first push, so that the ring is already being followed when the first
        // item is written.
        ring.Open();
        const QString frame = lavfiFrame(160, 90, 4);
        long long pts = 1000;
        // The pairs are vertical, then horizontal. The last pair, both flips on, gives indexes 6
        // and 7, and directRoadMatchesTheGpuRoad() relies on this order.
        for (const auto &[flipV, flipH] : {std::pair<int, int> {0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
            sink->SetColorInfo(2, 1, std::uint8_t(flipV), std::uint8_t(flipH));
            // The previous round left the effect on; without this the even frames after the first
            // pair would no longer be the plain ones.
            render->DisableFilter(FILTER_TYPE_SKIN_SMOOTH);
            push(*sink, frame, 160, 90, ++pts);
            // Waiting for the pixels here also keeps the settings in step: the filter is switched
            // only after this frame has been drawn.
            frames << pixelsOf(ring, prefix, pts).pixels;
            render->EnableFilter(FILTER_TYPE_SKIN_SMOOTH, R"({"smooth":1})");
            push(*sink, frame, 160, 90, ++pts);
            frames << pixelsOf(ring, prefix, pts).pixels;
        }
        render->Uninit();
        return frames;
    }

    // On a software device the processor's conversion (and its effects) go straight into the
    // shared output; with each flip setting that gives the pixels of the GPU's passes, and the
    // two flips turn the picture over exactly.
    void directRoadMatchesTheGpuRoad()
    {
        // A folder of links to the real resources with one settings file added, so the GPU
        // conversion can be forced for one engine without touching the shared folder.
        QTemporaryDir gpu;
        QVERIFY(QDir().mkpath(gpu.filePath("beauty")));
        for (const QFileInfo &file : QDir(kShare + "/beauty").entryInfoList(QDir::Files))
            QVERIFY(QFile::link(file.absoluteFilePath(), gpu.filePath("beauty/" + file.fileName())));
        QFile config(gpu.filePath("beauty/cam_session_test.json"));
        QVERIFY(config.open(QIODevice::WriteOnly) && config.write(R"({"FormatConversionTypeGPU": 1})") > 0);
        config.close();
        const QString pid = QString::number(QCoreApplication::applicationPid());
        std::u16string adapter;
        const auto onGpu = flippedFrames(gpu.path().toStdString(), ("{engine-gpu-" + pid + "}").toStdString(), adapter);
        // The forced run's lines are dropped, so the count of the "CPU" line below belongs to the
        // automatic run alone.
        tracelog::testing::clearCaptured();
        const auto automatic = flippedFrames(kShare.toStdString(), ("{engine-direct-" + pid + "}").toStdString(), adapter);
        QCOMPARE(onGpu.size(), 8);
        QCOMPARE(automatic.size(), 8);
        // adapter holds the name from the second, automatic run. On a real graphics device both
        // runs would take the GPU passes and the comparison would show nothing.
        if (adapter.find(u"llvmpipe") == std::u16string::npos)
            TVC_SKIP_NEEDS_HARDWARE("a software rasterizer in place of the graphics device found (the processor road is taken only there)");
        QCOMPARE(countLines("Format conversion type: CPU (the device is a software rasterizer)"), 1);
        for (int i = 0; i < 8; ++i) {
            // 57600 bytes, which also means rows without padding; the pixel index y * 160 + x
            // below depends on that.
            QCOMPARE(automatic[i].size(), std::size_t(160 * 90 * 4));
            QCOMPARE(onGpu[i].size(), automatic[i].size());
            int worst = 0;
            for (std::size_t b = 0; b < automatic[i].size(); ++b)
                worst = std::max(worst, std::abs(int(automatic[i][b]) - int(onGpu[i][b])));
            QVERIFY2(worst <= 1, qPrintable(QString("frame %1: %2 levels").arg(i).arg(worst)));
        }
        // Index 0 is the unflipped frame and 6 the one with both flips, neither with the effect.
        // Reading them as 32-bit values compares whole pixels, alpha included.
        const auto *plain = reinterpret_cast<const std::uint32_t *>(automatic[0].data());
        const auto *turned = reinterpret_cast<const std::uint32_t *>(automatic[6].data());
        bool exact = true;
        // Both flips together are a half turn: pixel 0 of the turned frame must equal pixel 89 *
        // 160 + 159 = 14399 of the plain one.
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 160; ++x)
                exact = exact && turned[y * 160 + x] == plain[(89 - y) * 160 + (159 - x)];
        QVERIFY(exact);
    }

    // The person's region of a 1280x720 portrait frame with the background removed, with beauty
    // and skin smoothing off and on: the person stays.
    void personStaysWithBeauty()
    {
        QImage picture(1280, 720, QImage::Format_ARGB32);
        picture.fill(QColor(0, 160, 0));
        // The temporary painter ends with this statement, so the drawing is finished before the
        // image's bytes are read for the conversion.
        QPainter(&picture).drawImage(QRect(400, 80, 640, 640),
                                     QImage(QStringLiteral(FACESDK_PICTURES "/astronaut.png")));
        const QRect person(610, 180, 160, 160); // the face and hair
        AVFrame *frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_NV12;
        frame->width = 1280;
        frame->height = 720;
        QCOMPARE(av_frame_get_buffer(frame, 32), 0);
        // Format_ARGB32 keeps blue in the lowest byte, so on a little-endian machine its memory
        // order is BGRA.
        SwsContext *sws = sws_getContext(1280, 720, AV_PIX_FMT_BGRA, 1280, 720, AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr,
                                         nullptr, nullptr);
        const std::uint8_t *planes[1] = {picture.constBits()};
        const int strides[1] = {int(picture.bytesPerLine())};
        sws_scale(sws, planes, strides, 0, 720, frame->data, frame->linesize);
        sws_freeContext(sws);
        // Index 0 is the run without beauty and skin smoothing, index 1 the run with them. Each
        // run has its own engine and its own channel prefix.
        double share[2] = {0, 0};
        tracelog::testing::clearCaptured();
        for (int beautyOn = 0; beautyOn < 2; ++beautyOn) {
            auto render = CreateRender(nullptr);
            const QString prefix = QStringLiteral("{engine-person-%1-%2}").arg(QCoreApplication::applicationPid()).arg(beautyOn);
            render_init_info info;
            info.resource_folder = kShare.toStdString();
            info.channel_prefix = prefix.toStdString();
            QCOMPARE(render->Init(&info), 0);
            if (beautyOn) {
                QVERIFY(render->EnableFilter(FILTER_TYPE_BEAUTY, R"({"category":"Sharp"})"));
                QVERIFY(render->EnableFilter(FILTER_TYPE_SKIN_SMOOTH, R"({"smooth":0.8})"));
            }
            QVERIFY(render->EnableFilter(FILTER_TYPE_SEGMENTATION, R"({"vb_select_type":2})"));
            auto sink = render->GetCamDataCallback();
            sink->SetColorInfo(2, 1, 0, 0);
            SharedHandleBuffer ring(prefix.toStdString());
            QCOMPARE(ring.Open(), 0);
            // Frames go on until the person shows (the mask comes from a worker), or 60 s pass.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Timestamps start at 1, as 0 belongs to the all-zero item. The loop ends as soon as
            // the share reaches 0.9, so a quick worker keeps the test short.
            for (long long pts = 1; share[beautyOn] < 0.9 && std::chrono::steady_clock::now() < deadline; ++pts) {
                frame->pts = pts;
                video_data data {frame, 0, 0};
                sink->OnVideoData(&data);
                VideoItemInfo item {};
                std::uint64_t handle = 0;
                // Skips items of other frames until this one's arrives. The deadline is tested
                // here as well, or a lost item would keep the test waiting for good.
                while (!(ring.Read(&item, sizeof item, &handle, sizeof handle) && item.timestamp == pts)
                       && std::chrono::steady_clock::now() < deadline)
                    ring.WaitDataChanged(20);
                SharedFrame out;
                // Reached with another timestamp when the deadline ended the wait; such an item's
                // pixels are not counted.
                if (item.timestamp != pts || !ReadSharedFrame(prefix.toStdString(), handle, out))
                    continue;
                // The removed background is transparent, so alpha tells whether the person was
                // kept. Of the region's 160 * 160 = 25600 pixels at least 23040 must have an alpha
                // of 200 or more.
                int opaque = 0;
                for (int y = person.top(); y <= person.bottom(); ++y)
                    for (int x = person.left(); x <= person.right(); ++x)
                        opaque += out.pixels[y * out.pitch + x * 4 + 3] >= 200;
                share[beautyOn] = double(opaque) / (person.width() * person.height());
            }
            render->Uninit();
        }
        av_frame_free(&frame);
        // On a software device the effects are drawn on the processor, as the conversion is.
        if (countLines("Format conversion type: CPU (the device is a software rasterizer)") > 0)
            QCOMPARE(countLines("TVCFilterMgr effects drawn on the processor"), 2);
        QVERIFY2(share[0] >= 0.9, qPrintable(QString::number(share[0])));
        QVERIFY2(share[1] >= 0.9, qPrintable(QString::number(share[1])));
    }

    void emptyPresetFolder()
    {
        // A resource folder with the shaders but no beauty presets.
        QTemporaryDir res;
        QDir().mkpath(res.filePath("beauty"));
        // Linking only the .cso files lets Init succeed, so the refusal that follows comes from
        // the missing presets and not from the shaders.
        for (const QFileInfo &shader : QDir(kShare + "/beauty").entryInfoList({"*.cso"}))
            QVERIFY(QFile::link(shader.absoluteFilePath(), res.filePath("beauty/" + shader.fileName())));
        Events events;
        auto render = CreateRender(&events);
        render_init_info info;
        info.resource_folder = res.path().toStdString();
        info.channel_prefix = QStringLiteral("{engine-presets-%1}").arg(QCoreApplication::applicationPid()).toStdString();
        QCOMPARE(render->Init(&info), 0);
        QVERIFY(!render->EnableFilter(FILTER_TYPE_BEAUTY, "{}"));
        const QList<int> codes = events.takeCodes();
        // Other events may come along, so 600 only has to be among them.
        QVERIFY2(codes.contains(600), qPrintable(QString::number(codes.value(0))));
        render->Uninit();

        // Without shaders the GPU conversion cannot be made: 2.
        QTemporaryDir bare;
        auto second = CreateRender(nullptr);
        info.resource_folder = bare.path().toStdString();
        QCOMPARE(second->Init(&info), 2);
        second->Uninit();

        // No folder: the program's own data folder, which holds no shaders beside a test.
        auto third = CreateRender(nullptr);
        info.resource_folder.clear();
        tracelog::testing::clearCaptured();
        QCOMPARE(third->Init(&info), 2);
        // Naming the full path shows which folder an empty resource_folder falls back to, and the
        // count of 1 shows that this file was tried once.
        const QString expected = QCoreApplication::applicationDirPath() + "/data/talvo-studio/beauty/dxsDefaultVS.cso";
        QCOMPARE(countLines("cannot read " + expected.toStdString()), 1);
        third->Uninit();
    }

    void cleanupTestCase() { tracelog::testing::stopCapture(); }
};

// Plays two parts: the test program itself, or, when read() started it, the reader of a single
// item.
int main(int argc, char *argv[])
{
    // Has to come before the test environment is made: the child is to keep the environment
    // inherited from its parent, with the same runtime folder, and not set up one of its own.
    if (!qEnvironmentVariableIsEmpty(kChildMode)) {
        QStringList args;
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return runReader(args);
    }
    tvc::test::TestEnvironment environment;
    const QString runtime = tvc::test::TestEnvironment::root() + "/run";
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    // Set before any engine or reader starts, so that both sides see the same private runtime
    // folder; the children get it through the environment that read() copies.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QCoreApplication app(argc, argv);
    tst_render_engine tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_render_engine.moc"
