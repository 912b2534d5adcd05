// A camera frame's whole road to another process: the frame sink, the GPU conversion, the copy
// into the shared output, the pool, and the video ring's item naming it, read by a second process
// the way the camera source reads them.

#include "CircleBufferIPC.h"
#include "SharedFramePool.h"
#include "TVCD3DHandler.h"
#include "TVCFormatConvert.h"
#include "TVCFrameMgr.h"
#include "TVCRenderData.h"
#include "TVCRenderObj.h"

#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// Any value but an empty one makes main() act as the reader; there is only one helper role.
const char *const kChildMode = "TVC_OUTPUT_ROAD_CHILD";

// The camera source's side: the newest video item, then the pixels its handle names.
int runChild(const QString &prefix)
{
    // The exit code names the step that failed: 2 for a ring that does not open, 3 for no item in
    // it, 4 for a handle without a readable frame.
    SharedHandleBuffer ring(prefix.toStdString());
    if (ring.Open() != 0)
        return 2;
    VideoItemInfo info {};
    std::uint64_t handle = 0;
    // One read fills two separate buffers, the description and the handle, so both belong to the
    // same item.
    if (!ring.Read(&info, sizeof info, &handle, sizeof handle))
        return 3;
    SharedFrame frame;
    if (!ReadSharedFrame(prefix.toStdString(), handle, frame))
        return 4;
    // Width, height and timestamp come from the ring, pitch and pixels from the pool, so the
    // parent's single comparison covers both.
    std::printf("%d %d %lld %u %s\n", info.width, info.height, static_cast<long long>(info.timestamp),
                frame.pitch,
                QByteArray(reinterpret_cast<const char *>(frame.pixels.data()), int(frame.pixels.size())).toHex().constData());
    return 0;
}

} // namespace

class TestOutputRoad : public QObject {
    Q_OBJECT
private slots:
    void convertedFramesReachAnotherProcess();
};

void TestOutputRoad::convertedFramesReachAnotherProcess()
{
    // The ring and the pool are given the same prefix, which is why the child needs only this one
    // argument.
    const std::string prefix = "{road-guid}";
    auto handler = std::make_shared<TVCD3DHandler>();
    handler->shaderFolder = tvc::test::treePathUtf8(TALVO_RENDER_SHADER_DIR "/");
    handler->SetSharedPrefix(prefix);
    QVERIFY(handler->Initialize());
    SetCurrentRenderHandler(handler);
    // Takes the handler down on every way out, also when a check returns early. It is declared
    // before the textures, so it runs after they are gone and while the local handler still
    // exists.
    struct Unpublish {
        ~Unpublish() { SetCurrentRenderHandler(nullptr); }
    } unpublish;

    const int width = 48, height = 24;
    TVCFrameMgr sink;
    QVERIFY(sink.InitRings(prefix));
    sink.SetColorInfo(2, 1, 0, 0);
    TVCRenderData data;
    data.handler = handler;
    TVCFormatConvert converter(&data, "/nonexistent/");
    TVCTexture2D input(width, height, kTextureFormatBGRA, false, true, "Input");
    TVCTexture2D output(width, height, kTextureFormatBGRA, true, "Output");
    QVERIFY(input.valid && output.valid && output.sharedHandle != 0);
    std::uint32_t luidLow = 0;
    std::int32_t luidHigh = 0;
    handler->GetAdapterLuid(luidLow, luidHigh);

    // The pattern and the timestamp both depend on the round, so an item or a frame left from
    // round 1 fails in round 2.
    for (int round = 1; round <= 2; ++round) {
        AVFrame *frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_NV12;
        frame->width = width;
        frame->height = height;
        frame->pts = 1000000LL * round;
        // The alignment can make rows longer than 48 bytes, so the loops below step by linesize
        // and not by width.
        av_frame_get_buffer(frame, 32);
        // The remainder keeps luma between 16 and 235, the limited video range.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame->data[0][y * frame->linesize[0] + x] = static_cast<std::uint8_t>(16 + (x * 4 + y * round) % 220);
        // NV12 has half as many chroma rows, with U and V bytes taking turns, so a row is still 48
        // bytes wide.
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width; ++x)
                frame->data[1][y * frame->linesize[1] + x] = static_cast<std::uint8_t>(100 + (x + y * 3 * round) % 60);
        video_data in {frame, 1, 0};
        sink.OnVideoData(&in);
        // Freed before GetRenderFrame() is called: the sink must have kept its own hold on the
        // picture.
        av_frame_free(&frame);

        render_frame_info info;
        QCOMPARE(sink.GetRenderFrame(info), int(TVCFrameMgr::kNewFrame));
        QVERIFY(converter.Convert(&info, &input));
        CopyTexture(&output, &input);
        // The copy is finished off before the item is pushed, as a reader may follow the handle as
        // soon as the ring shows it.
        handler->Flush();
        shared_handle_info item;
        // The time is taken from the frame the sink gave back, so the comparison at the end also
        // shows that it came through the sink unchanged.
        item.timestamp = info.frame->pts;
        item.width = width;
        item.height = height;
        item.shared_handle = output.sharedHandle;
        item.luid_low = luidLow;
        item.luid_high = luidHigh;
        item.push_audio = info.push_audio;
        QVERIFY(sink.PushSharedHandle(item));

        void *pixels = nullptr;
        std::uint32_t pitch = 0;
        QVERIFY(MapTexture(&input, &pixels, &pitch));
        // The expected pixels are the converter's own result, read back from the GPU. The test
        // therefore shows that they reach the other process unchanged, not that the colours are
        // right.
        const QByteArray expected(static_cast<const char *>(pixels), int(pitch * height));
        UnmapTexture(&input);

        QProcess reader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildMode, "1");
        reader.setProcessEnvironment(env);
        reader.start(QCoreApplication::applicationFilePath(), {QString::fromStdString(prefix)});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        // For round 1 the line starts with 48 24 1000000 192, where 192 is the tight pitch of 48 *
        // 4 bytes.
        QCOMPARE(reader.readAllStandardOutput().trimmed(),
                 QByteArray("48 24 ") + QByteArray::number(1000000LL * round) + " 192 " + expected.toHex());
    }
}

int main(int argc, char *argv[])
{
    const QString mode = qEnvironmentVariable(kChildMode);
    // The reader must not make an environment of its own: it finds the ring and the pool through
    // the runtime directory that the parent set and passed on.
    if (!mode.isEmpty())
        return runChild(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    tvc::test::TestEnvironment environment;
    const QString runtime = tvc::test::TestEnvironment::root() + "/run";
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QCoreApplication app(argc, argv);
    TestOutputRoad tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_output_road.moc"
