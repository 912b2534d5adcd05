// Camera frames into textures: the plane layouts, the GPU conversion of every format that has a
// code against a CPU reference from the colour matrices, the CPU path beside the GPU path, the
// test switch file, and the utility passes (flips, opacity, deinterlacers).

#include "TVCD3DHandler.h"
#include "TVCDeinterlacePass.h"
#include "TVCFlipPass.h"
#include "TVCFormatConvert.h"
#include "TVCFormatConvertPass.h"
#include "TVCFrameMgr.h"
#include "TVCHorFlipPass.h"
#include "TVCOpacityPass.h"
#include "TVCDefaultPass.h"
#include "TVCRenderData.h"
#include "TVCRenderObj.h"

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "TestPaths.h"
#include "TestSkip.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// Owner for frames from av_frame_alloc, so a test that returns early from a failed QVERIFY still
// gives its buffers back.
struct FrameDeleter {
    // av_frame_free wants the address of a pointer and sets it to null; here that is the by-value
    // parameter, so the unique_ptr's own pointer is not touched.
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Both sides are even, so the halved chroma planes divide exactly (16x8 for 4:2:0). The pixel
// indexing in the tests also assumes a read-back texture has rows of exactly kWidth * 4 = 128
// bytes.
constexpr int kWidth = 32;
constexpr int kHeight = 16;

// A picture whose colour changes slowly (chroma filters agree on it) and whose luma has detail.
QByteArray testPicture(bool smooth, unsigned seed = 1)
{
    // mt19937 gives the same sequence for the same seed everywhere, so a failing difference can be
    // reproduced; another seed gives an unrelated picture.
    std::mt19937 random(seed);
    QByteArray bgra(kWidth * kHeight * 4, '\0');
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            auto *p = reinterpret_cast<std::uint8_t *>(bgra.data()) + (y * kWidth + x) * 4;
            if (smooth) {
                // Blue runs from 70 to 85 and red from 170 to 155 across the picture. x / 2 gives
                // both pixels of a chroma pair the same value, so halving the chroma width loses
                // next to nothing.
                p[0] = static_cast<std::uint8_t>(70 + x / 2);
                p[1] = static_cast<std::uint8_t>(90 + y);
                p[2] = static_cast<std::uint8_t>(170 - x / 2);
            } else {
                p[0] = static_cast<std::uint8_t>(random());
                p[1] = static_cast<std::uint8_t>(random());
                p[2] = static_cast<std::uint8_t>(random());
            }
            // Alpha cycles through 200 to 203 and never reaches 255, so a pass that drops alpha or
            // forces it opaque can be told from one that copies it.
            p[3] = static_cast<std::uint8_t>(200 + (x % 4));
        }
    return bgra;
}

// The picture in `format`, made by libswscale.
FramePtr makeFrame(const QByteArray &bgra, AVPixelFormat format, int space, int range)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = kWidth;
    frame->height = kHeight;
    // A test that sends a second frame through the same sink has to raise this to 2 first, because
    // frameInfo accepts only a new frame.
    frame->pts = 1;
    // With an alignment of 32 a line may be longer than its pixels, so all access to the planes
    // goes through linesize.
    av_frame_get_buffer(frame.get(), 32);
    SwsContext *sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight, format, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr);
    const int *table = sws_getCoefficients(space == 1 ? SWS_CS_ITU601 : SWS_CS_ITU709);
    // The source is full-range RGB, hence the fixed 1; the destination is full range only for
    // range 2. Brightness 0 and contrast and saturation of 1 << 16 (1.0 in 16.16 fixed point)
    // leave the picture unadjusted.
    sws_setColorspaceDetails(sws, table, 1, table, range == 2 ? 1 : 0, 0, 1 << 16, 1 << 16);
    const std::uint8_t *src[1] = {reinterpret_cast<const std::uint8_t *>(bgra.constData())};
    const int stride[1] = {kWidth * 4};
    sws_scale(sws, src, stride, 0, kHeight, frame->data, frame->linesize);
    sws_freeContext(sws);
    return frame;
}

// x counts bytes, not pixels: callers multiply by the bytes per pixel and add the channel's offset
// themselves.
std::uint8_t at(const AVFrame *f, int plane, int x, int y)
{
    return f->data[plane][y * f->linesize[plane] + x];
}

// BGRA of pixel (x, y), computed from the frame's bytes with the record's matrix and range.
std::array<int, 4> reference(const render_frame_info &info, int x, int y)
{
    const AVFrame *f = info.frame;
    // For a bottom-up record, output row 0 is the frame's last line, 15 of 16. The chroma rows
    // below are derived from sy rather than y, so they turn over together with the luma.
    const int sy = info.bottom_up ? f->height - 1 - y : y;
    // Converts one YUV triple the way the shader is expected to: clamp to the legal range,
    // multiply by the record's 3x4 matrix, round to bytes. Full range skips the record's limits
    // and clamps to 0..1 only.
    const auto rgb = [&](int Y, int U, int V) {
        const float in[3] = {Y / 255.0f, U / 255.0f, V / 255.0f};
        float v[4];
        for (int c = 0; c < 3; ++c) {
            const float lo = info.color_range == 2 ? 0.0f : info.color_range_min[c];
            const float hi = info.color_range == 2 ? 1.0f : info.color_range_max[c];
            v[c] = std::clamp(in[c], lo, hi);
        }
        // The constant 1 turns the fourth column of each matrix row into that row's offset.
        v[3] = 1.0f;
        std::array<int, 4> out {};
        for (int row = 0; row < 3; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += info.color_matrix[row * 4 + k] * v[k];
            // The matrix rows give red, green, blue while the result is in BGRA order, so row 0
            // lands in index 2 and row 2 in index 0.
            out[2 - row] = static_cast<int>(std::lround(std::clamp(s, 0.0f, 1.0f) * 255.0f));
        }
        // YUV formats must come out opaque. That includes YUVA444P, whose alpha plane is not read
        // here.
        out[3] = 255;
        return out;
    };
    switch (f->format) {
    // Chroma is taken from the nearest sample without filtering: pixel (5, 3) uses chroma sample
    // (2, 1). A converter that interpolates chroma would not match this on a noisy picture.
    case AV_PIX_FMT_YUV420P: return rgb(at(f, 0, x, sy), at(f, 1, x / 2, sy / 2), at(f, 2, x / 2, sy / 2));
    case AV_PIX_FMT_YUV422P: return rgb(at(f, 0, x, sy), at(f, 1, x / 2, sy), at(f, 2, x / 2, sy));
    case AV_PIX_FMT_YUVA444P: return rgb(at(f, 0, x, sy), at(f, 1, x, sy), at(f, 2, x, sy));
    // U and V alternate in plane 1, so x is rounded down to an even byte: pixel 5 takes U from
    // byte 4 and V from byte 5.
    case AV_PIX_FMT_NV12: return rgb(at(f, 0, x, sy), at(f, 1, (x / 2) * 2, sy / 2), at(f, 1, (x / 2) * 2 + 1, sy / 2));
    case AV_PIX_FMT_YUYV422:
        // Four bytes Y U Y V carry two pixels. Pixel 5 has its luma at byte 10 and shares U at
        // byte 9 and V at byte 11 with pixel 4.
        return rgb(at(f, 0, x * 2, sy), at(f, 0, (x / 2) * 4 + 1, sy), at(f, 0, (x / 2) * 4 + 3, sy));
    case AV_PIX_FMT_YVYU422:
        // Same layout as YUYV with the chroma bytes exchanged: pixel 5 takes U from byte 11 and V
        // from byte 9.
        return rgb(at(f, 0, x * 2, sy), at(f, 0, (x / 2) * 4 + 3, sy), at(f, 0, (x / 2) * 4 + 1, sy));
    case AV_PIX_FMT_UYVY422:
        // Here chroma comes first: pixel 5 has luma at byte 11, U at byte 8 and V at byte 10.
        return rgb(at(f, 0, x * 2 + 1, sy), at(f, 0, (x / 2) * 4, sy), at(f, 0, (x / 2) * 4 + 2, sy));
    case AV_PIX_FMT_RGBA:
        // Red and blue change places to reach BGRA order. The alpha byte is kept, unlike in the
        // YUV cases.
        return {at(f, 0, x * 4 + 2, sy), at(f, 0, x * 4 + 1, sy), at(f, 0, x * 4, sy), at(f, 0, x * 4 + 3, sy)};
    case AV_PIX_FMT_BGRA:
        return {at(f, 0, x * 4, sy), at(f, 0, x * 4 + 1, sy), at(f, 0, x * 4 + 2, sy), at(f, 0, x * 4 + 3, sy)};
    // The fourth byte is padding with no meaning, so the expected alpha is 255 whatever the frame
    // holds there.
    case AV_PIX_FMT_BGR0: return {at(f, 0, x * 4, sy), at(f, 0, x * 4 + 1, sy), at(f, 0, x * 4 + 2, sy), 255};
    case AV_PIX_FMT_GRAY8: {
        const float l = at(f, 0, x, sy) / 255.0f;
        const float lo = info.color_range == 2 ? 0.0f : info.color_range_min[0];
        const float hi = info.color_range == 2 ? 1.0f : info.color_range_max[0];
        // Grey uses no matrix, only a stretch of the legal range to 0..255. With limits of 16 and
        // 235, byte 126 becomes (126 - 16) / 219 * 255, which rounds to 128.
        const int g = static_cast<int>(std::lround(std::clamp((l - lo) / (hi - lo), 0.0f, 1.0f) * 255.0f));
        return {g, g, g, 255};
    }
    // All zeros, alpha included. A format added to the test rows needs its own case above, or its
    // pixels are compared with transparent black.
    default: return {};
    }
}

// The device for one test, together with a resource folder whose switch file selects the GPU.
// Tests declare it before their textures, passes and converters: locals are destroyed in reverse
// order, so those are gone before the handler is released.
struct Gpu {
    QTemporaryDir resources;
    std::shared_ptr<TVCD3DHandler> handler;
    TVCRenderData data;
    bool start()
    {
        handler = std::make_shared<TVCD3DHandler>();
        handler->shaderFolder = tvc::test::treePathUtf8(TALVO_RENDER_SHADER_DIR "/");
        if (!handler->Initialize())
            return false;
        // The converter gets the handler through data. Textures and passes take no handler
        // argument, so it is also registered as the current one before a test creates any.
        SetCurrentRenderHandler(handler);
        data.handler = handler;
        // These tests look at the GPU pass; on a software device the converter would take the
        // CPU path by itself.
        QFile config(resources.filePath("cam_session_test.json"));
        // True only if the file was opened and written. The local QFile closes on return, which
        // flushes the text before a converter looks for it.
        return config.open(QIODevice::WriteOnly) && config.write(R"({"FormatConversionTypeGPU": 1})") > 0;
    }
    ~Gpu()
    {
        // The references in data and handler are dropped first and the current handler is cleared
        // last, so the next test starts with none registered.
        data = {};
        handler.reset();
        SetCurrentRenderHandler(nullptr);
    }
};

// The resource path's file that puts the converter on the processor.
bool writeCpuSwitch(const QTemporaryDir &dir)
{
    // Same file name as in Gpu::start but in a directory of its own, so one test can hold a GPU
    // converter and a CPU converter side by side.
    QFile config(dir.filePath("cam_session_test.json"));
    return config.open(QIODevice::WriteOnly) && config.write(R"({"FormatConversionTypeGPU": 0})") > 0;
}

// Copies the whole mapped texture, including any row padding, since the size is pitch times
// height. A failed map gives an empty array, which the callers' size or pixel comparisons have to
// notice.
QByteArray readBack(TVCTexture2D &texture)
{
    void *data = nullptr;
    std::uint32_t pitch = 0;
    if (!MapTexture(&texture, &data, &pitch))
        return {};
    // The mapped pointer is good only until UnmapTexture, so the bytes are copied before that
    // call.
    QByteArray bytes(static_cast<const char *>(data), static_cast<int>(pitch * texture.height));
    UnmapTexture(&texture);
    return bytes;
}

// The frame as the render thread gets it from the frame sink.
bool frameInfo(TVCFrameMgr &sink, const AVFrame *frame, int space, int range, render_frame_info &info)
{
    // Space and range are set before the frame goes in, so that the record fetched afterwards
    // describes this frame with these colours.
    sink.SetColorInfo(space, range, 0, 0);
    video_data data {const_cast<AVFrame *>(frame), 0, 0};
    sink.OnVideoData(&data);
    // Any answer other than a new frame counts as failure, so a test cannot go on with a record
    // left from an earlier frame.
    return sink.GetRenderFrame(info) == TVCFrameMgr::kNewFrame;
}

// Colour bytes only: the GPU reads I444 without its alpha plane, libswscale keeps it.
int worstColourDifference(const QByteArray &a, const QByteArray &b)
{
    // Different sizes start at 999, above any possible byte difference of 255, so every tolerance
    // check fails on them.
    int worst = a.size() == b.size() ? 0 : 999;
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        if (i % 4 != 3)
            worst = std::max(worst, std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i]))));
    return worst;
}

} // namespace

// QtTest pairs each slot with the _data slot of the same name and runs it once per row. Each run
// builds its own device, sink and converters, so no row depends on another.
class TestFormatConvert : public QObject {
    Q_OBJECT
private slots:
    void planeLayouts_data();
    void planeLayouts();
    void gpuMatchesTheMatrices_data();
    void gpuMatchesTheMatrices();
    void cpuAgreesWithGpu_data();
    void cpuAgreesWithGpu();
    void softwareDeviceConvertsOnTheCpu();
    void cpuFollowsTheRange();
    void memoryConversionMatchesTheMatrices_data();
    void memoryConversionMatchesTheMatrices();
    void switchFile_data();
    void switchFile();
    void simplePasses();
    void deinterlacers_data();
    void deinterlacers();
};

// Expected planes are written as width x height : texture format, in plane order. An empty string
// means LayoutPlanes must refuse the code.
void TestFormatConvert::planeLayouts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("planes");
    QTest::newRow("NV12 1280x720") << 2 << 1280 << 720 << "1280x720:5 640x360:6";
    // One texel holds two pixels, four bytes in all, so the width is halved and there is a single
    // plane.
    QTest::newRow("YUY2 1280x720") << 4 << 1280 << 720 << "640x720:2";
    // Three bytes per pixel are laid out as separate columns: 640 * 3 = 1920.
    QTest::newRow("BGR3 640x480") << 11 << 640 << 480 << "1920x480:5";
    // Halving an odd width rounds down: 641 gives 320 chroma columns, not 321.
    QTest::newRow("I420 odd width") << 1 << 641 << 480 << "641x480:5 320x240:5 320x240:5";
    // Chroma is halved in width only, and the fourth plane, alpha, has the full size again.
    QTest::newRow("I42A") << 14 << 64 << 32 << "64x32:5 32x32:5 32x32:5 64x32:5";
    QTest::newRow("BGRX") << 8 << 64 << 32 << "64x32:3";
    QTest::newRow("AYUV") << 16 << 64 << 32 << "64x32:2";
    QTest::newRow("unknown") << 17 << 64 << 32 << "";
}

void TestFormatConvert::planeLayouts()
{
    QFETCH(int, code);
    QFETCH(int, width);
    QFETCH(int, height);
    TVCFmtConvertTexInfo layout;
    QStringList planes;
    // LayoutPlanes needs no device, so this test has no Gpu. When it returns false the list stays
    // empty and joins to the empty string that the unknown row expects.
    if (TVCFormatConvertPass::LayoutPlanes(code, width, height, layout))
        for (int i = 0; i < layout.count; ++i)
            planes << QString("%1x%2:%3").arg(layout.widths[i]).arg(layout.heights[i]).arg(layout.formats[i]);
    QTEST(planes.join(' '), "planes");
}

void TestFormatConvert::gpuMatchesTheMatrices_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("range");
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12,    AV_PIX_FMT_YVYU422, AV_PIX_FMT_YUYV422,
                                     AV_PIX_FMT_UYVY422, AV_PIX_FMT_RGBA,    AV_PIX_FMT_BGRA,    AV_PIX_FMT_BGR0,
                                     AV_PIX_FMT_GRAY8,   AV_PIX_FMT_YUVA444P, AV_PIX_FMT_YUV422P};
    // Eleven formats, two matrices and two ranges make 44 rows, with names such as "yuv420p 601
    // partial".
    for (const AVPixelFormat format : formats)
        for (const int space : {1, 2})
            for (const int range : {1, 2})
                QTest::addRow("%s %s %s", av_get_pix_fmt_name(format), space == 1 ? "601" : "709",
                              range == 2 ? "full" : "partial")
                    << int(format) << space << range;
}

void TestFormatConvert::gpuMatchesTheMatrices()
{
    QFETCH(int, format);
    QFETCH(int, space);
    QFETCH(int, range);
    Gpu gpu;
    QVERIFY(gpu.start());
    TVCFrameMgr sink;
    // Noise is fine here, although libswscale filters its chroma: the reference is computed from
    // the frame's own bytes, not from the picture that went in.
    FramePtr frame = makeFrame(testPicture(false), static_cast<AVPixelFormat>(format), space, range);
    render_frame_info info;
    QVERIFY(frameInfo(sink, frame.get(), space, range, info));
    // A zero code means the sink has no format number for this pixel format, and there would be
    // nothing to convert.
    QVERIFY(info.video_format != 0);
    TVCFormatConvert converter(&gpu.data, gpu.resources.path().toStdString() + "/");
    QVERIFY(converter.UsesGpu());
    QVERIFY(converter.CheckGpu());
    TVCTexture2D target(kWidth, kHeight, kTextureFormatBGRA, false, true, "Input");
    QVERIFY(converter.Convert(&info, &target));
    const QByteArray out = readBack(target);
    // Besides catching an empty read-back, this proves that the rows carry no padding, which the
    // index (y * kWidth + x) * 4 below depends on.
    QCOMPARE(out.size(), kWidth * kHeight * 4);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto expected = reference(info, x, y);
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(static_cast<unsigned char>(out[(y * kWidth + x) * 4 + c])) - expected[c]));
        }
    // Two levels of 255 are allowed for rounding, on alpha as well as on the colours.
    QVERIFY2(worst <= 2, qPrintable(QString("largest difference %1").arg(worst)));
}

void TestFormatConvert::cpuAgreesWithGpu_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("range");
    QTest::newRow("NV12 709 partial") << int(AV_PIX_FMT_NV12) << 2 << 1;
    QTest::newRow("I420 601 full") << int(AV_PIX_FMT_YUV420P) << 1 << 2;
    QTest::newRow("YUY2 601 partial") << int(AV_PIX_FMT_YUYV422) << 1 << 1;
    QTest::newRow("I444 709 full") << int(AV_PIX_FMT_YUVA444P) << 2 << 2;
    QTest::newRow("BGRA, bottom-up") << int(AV_PIX_FMT_BGRA) << 2 << 1;
    QTest::newRow("BGR0, bottom-up") << int(AV_PIX_FMT_BGR0) << 2 << 1;
}

void TestFormatConvert::softwareDeviceConvertsOnTheCpu()
{
    Gpu gpu;
    QVERIFY(gpu.start());
    // The automatic choice can be seen only where the device really is a software rasterizer, so
    // on other machines the test is skipped.
    if (!TVCFormatConvert::IsSoftwareRasterizer(gpu.handler->GetAdapterName()))
        TVC_SKIP_NEEDS_HARDWARE("a software rasterizer in place of the graphics device found");
    QVERIFY(TVCFormatConvert::IsSoftwareRasterizer(u"llvmpipe (LLVM 15.0.6, 256 bits)"));
    QVERIFY(!TVCFormatConvert::IsSoftwareRasterizer(u"AMD Radeon RX 6600 (radeonsi, navi23)"));
    for (const int format : {int(AV_PIX_FMT_NV12), int(AV_PIX_FMT_YUYV422), int(AV_PIX_FMT_YUVA444P)}) {
        TVCFrameMgr sink;
        FramePtr frame = makeFrame(testPicture(true), static_cast<AVPixelFormat>(format), 2, 1);
        render_frame_info info;
        QVERIFY(frameInfo(sink, frame.get(), 2, 1, info));
        QTemporaryDir plain; // no file: the converter chooses
        // Its switch file holds 1, which keeps this converter on the GPU path even on a software
        // device and makes it the yardstick for the automatic one.
        TVCFormatConvert onGpu(&gpu.data, gpu.resources.path().toStdString() + "/");
        TVCFormatConvert automatic(&gpu.data, plain.path().toStdString() + "/");
        // The choice is not made in the constructor: UsesGpu still says true here and turns false
        // during the first Convert. The log capture starts after construction, so the expected
        // line must come from Convert too.
        QVERIFY(automatic.UsesGpu());
        tvc::test::LogCapture log;
        TVCTexture2D a(kWidth, kHeight, kTextureFormatBGRA, false, true, "A");
        TVCTexture2D b(kWidth, kHeight, kTextureFormatBGRA, false, true, "B");
        QVERIFY(onGpu.Convert(&info, &a));
        QVERIFY(automatic.Convert(&info, &b));
        QVERIFY(!automatic.UsesGpu());
        QVERIFY(log.contains("Format conversion type: CPU (the device is a software rasterizer)", "cam-effect-render"));
        const int worst = worstColourDifference(readBack(a), readBack(b));
        QVERIFY2(worst <= 3, qPrintable(QString("largest difference %1").arg(worst)));
    }
}

// A camera that switches its range keeps its format and size: the processor path follows.
void TestFormatConvert::cpuFollowsTheRange()
{
    Gpu gpu;
    QVERIFY(gpu.start());
    QTemporaryDir cpuResources;
    QVERIFY(writeCpuSwitch(cpuResources));
    TVCFrameMgr sink;
    // The frame is encoded once, in partial range. Later only the declared range changes, so any
    // difference in the output comes from how the same bytes are read.
    FramePtr frame = makeFrame(testPicture(true), AV_PIX_FMT_NV12, 2, 1);
    render_frame_info info;
    QVERIFY(frameInfo(sink, frame.get(), 2, 1, info));
    TVCFormatConvert onCpu(&gpu.data, cpuResources.path().toStdString() + "/");
    TVCTexture2D a(kWidth, kHeight, kTextureFormatBGRA, false, true, "A");
    QVERIFY(onCpu.Convert(&info, &a));
    const QByteArray partial = readBack(a);
    // The new time stamp goes with the second delivery to the same sink; frameInfo must again
    // report a new frame.
    frame->pts = 2;
    QVERIFY(frameInfo(sink, frame.get(), 2, 2, info));
    QVERIFY(onCpu.Convert(&info, &a));
    // The top left pixel has red 170 and is stored as roughly Y 107 and V 164. Read as full range
    // that gives red near 164, about 6 levels lower, so a converter that kept the old range would
    // stay under this limit.
    QVERIFY(worstColourDifference(partial, readBack(a)) > 5);
}

void TestFormatConvert::cpuAgreesWithGpu()
{
    QFETCH(int, format);
    QFETCH(int, space);
    QFETCH(int, range);
    Gpu gpu;
    QVERIFY(gpu.start());
    QTemporaryDir cpuResources;
    QVERIFY(writeCpuSwitch(cpuResources));
    TVCFrameMgr sink;
    // The smooth picture is needed because the two paths are compared with each other, and they
    // need not sample chroma alike.
    FramePtr frame = makeFrame(testPicture(true), static_cast<AVPixelFormat>(format), space, range);
    render_frame_info info;
    QVERIFY(frameInfo(sink, frame.get(), space, range, info));
    TVCFormatConvert onGpu(&gpu.data, gpu.resources.path().toStdString() + "/");
    TVCFormatConvert onCpu(&gpu.data, cpuResources.path().toStdString() + "/");
    // Without this check a switch file that was not picked up would let the test compare the GPU
    // path with itself.
    QVERIFY(!onCpu.UsesGpu());
    TVCTexture2D a(kWidth, kHeight, kTextureFormatBGRA, false, true, "A");
    TVCTexture2D b(kWidth, kHeight, kTextureFormatBGRA, false, true, "B");
    QVERIFY(onGpu.Convert(&info, &a));
    QVERIFY(onCpu.Convert(&info, &b));
    const int worst = worstColourDifference(readBack(a), readBack(b));
    QVERIFY2(worst <= 2, qPrintable(QString("largest difference %1").arg(worst)));
}

void TestFormatConvert::memoryConversionMatchesTheMatrices_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("flip");
    QTest::addColumn<bool>("mirror");
    QTest::newRow("NV12 709 partial") << int(AV_PIX_FMT_NV12) << 2 << 1 << 64 << 8 << false << false;
    // Odd sizes leave a last column and row with a chroma sample of their own: 53x7 needs 27x4
    // chroma samples, and column 52 uses sample 26.
    QTest::newRow("NV12 601 full, odd size") << int(AV_PIX_FMT_NV12) << 1 << 2 << 53 << 7 << false << false;
    QTest::newRow("I420 709 full") << int(AV_PIX_FMT_YUV420P) << 2 << 2 << 48 << 6 << false << false;
    QTest::newRow("I420 601 partial, odd size") << int(AV_PIX_FMT_YUV420P) << 1 << 1 << 37 << 5 << false << false;
    QTest::newRow("NV12 flipped and mirrored") << int(AV_PIX_FMT_NV12) << 2 << 1 << 40 << 6 << true << true;
    QTest::newRow("narrower than one round") << int(AV_PIX_FMT_NV12) << 2 << 1 << 10 << 4 << false << true;
}

// The processor's own NV12 and I420 conversion straight into memory: every byte of every plane
// random (chroma out of range too), each pixel within one level of the matrix's reference.
void TestFormatConvert::memoryConversionMatchesTheMatrices()
{
    QFETCH(int, format);
    QFETCH(int, space);
    QFETCH(int, range);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, flip);
    QFETCH(bool, mirror);
    Gpu gpu;
    QVERIFY(gpu.start());
    QTemporaryDir cpuResources;
    QVERIFY(writeCpuSwitch(cpuResources));
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->pts = 1;
    QCOMPARE(av_frame_get_buffer(frame.get(), 32), 0);
    std::mt19937 random(7);
    // The null third plane of NV12 ends the loop early. Chroma planes have only (height + 1) / 2
    // rows, 4 for a height of 7, so the inner test stops the writing there.
    for (int p = 0; p < 3 && frame->data[p]; ++p)
        for (int i = 0; i < frame->linesize[p] * height; ++i)
            if (p == 0 || i < frame->linesize[p] * ((height + 1) / 2))
                frame->data[p][i] = static_cast<std::uint8_t>(random());
    TVCFrameMgr sink;
    render_frame_info info;
    QVERIFY(frameInfo(sink, frame.get(), space, range, info));
    TVCFormatConvert onCpu(&gpu.data, cpuResources.path().toStdString() + "/");
    QVERIFY(onCpu.ConvertsToMemory(&info));
    // Twelve spare bytes per row make the pitch differ from the width, for example 224 instead of
    // 212 for 53 pixels. A converter that packed its rows would shift every row after the first.
    const int pitch = width * 4 + 12;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(pitch) * height, 0);
    QVERIFY(onCpu.ConvertToMemory(&info, out.data(), pitch, flip, mirror));
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Flip and mirror are applied to the coordinates handed to the reference: mirrored at
            // width 40, output column 0 must show source column 39.
            const auto want = reference(info, mirror ? width - 1 - x : x, flip ? height - 1 - y : y);
            const std::uint8_t *got = out.data() + y * pitch + x * 4;
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(got[c]) - want[static_cast<std::size_t>(c)]));
        }
    QVERIFY2(worst <= 1, qPrintable(QString("largest difference %1").arg(worst)));
    // Formats it does not convert stay with the textures' road.
    FramePtr yuy2 = makeFrame(testPicture(true), AV_PIX_FMT_YUYV422, 2, 1);
    yuy2->pts = 2;
    QVERIFY(frameInfo(sink, yuy2.get(), 2, 1, info));
    QVERIFY(!onCpu.ConvertsToMemory(&info));
    // The refusal has to come before anything is written, since out and pitch still belong to the
    // row's own picture and not to this 32x16 frame.
    QVERIFY(!onCpu.ConvertToMemory(&info, out.data(), pitch, false, false));
}

void TestFormatConvert::switchFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("gpu");
    QTest::addColumn<QString>("line");
    // A missing file is the normal case: the GPU is chosen and nothing is logged.
    QTest::newRow("no file") << QByteArray() << true << "";
    QTest::newRow("CPU") << QByteArray(R"({"FormatConversionTypeGPU": 0})") << false << "Format conversion type: CPU";
    // Any non-zero integer selects the GPU, not just 1.
    QTest::newRow("GPU") << QByteArray(R"({"FormatConversionTypeGPU": 3})") << true << "Format conversion type: GPU";
    QTest::newRow("key missing") << QByteArray(R"({"other": 0})") << true << "Format conversion type: GPU";
    QTest::newRow("not JSON") << QByteArray("{FormatConversion") << true << "is not a JSON object";
    QTest::newRow("not an integer") << QByteArray(R"({"FormatConversionTypeGPU": "0"})") << true << "is not an integer";
    // Cutting 0.5 down to 0 would select the CPU; the value must be rejected and the GPU kept.
    QTest::newRow("a fraction") << QByteArray(R"({"FormatConversionTypeGPU": 0.5})") << true << "is not an integer";
}

void TestFormatConvert::switchFile()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, line);
    // Capturing starts before the converter exists because the switch file is read, and its result
    // logged, in the constructor.
    tvc::test::LogCapture log;
    QTemporaryDir dir;
    if (!text.isEmpty()) {
        QFile file(dir.filePath("cam_session_test.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Reading the switch file needs no device, so null render data is enough here.
    TVCFormatConvert converter(nullptr, dir.path().toStdString() + "/");
    QTEST(converter.UsesGpu(), "gpu");
    if (line.isEmpty())
        QVERIFY(log.messages("cam-effect-render").isEmpty());
    else
        QVERIFY(log.contains(line, "cam-effect-render"));
    render_frame_info info;
    // A null target must be turned down with a log line. This comes after the check for an empty
    // log, which that line would spoil in the row without a file.
    QVERIFY(!converter.Convert(&info, nullptr));
    QVERIFY(log.contains("Format convert input param error", "cam-effect-render"));
}

void TestFormatConvert::simplePasses()
{
    tvc::test::LogCapture log;
    Gpu gpu;
    QVERIFY(gpu.start());
    const QByteArray picture = testPicture(false, 5);
    // Textures filled from memory are made with the flags true, false; those drawn into and read
    // back with false, true.
    TVCTexture2D source(kWidth, kHeight, kTextureFormatBGRA, true, false, "Source");
    TVCTexture2D target(kWidth, kHeight, kTextureFormatBGRA, false, true, "Target");
    QVERIFY(WriteTexture(&source, picture.constData(), kWidth, kHeight, kWidth * 4, false));
    const auto pixel = [&](const QByteArray &bytes, int x, int y) { return bytes.mid((y * kWidth + x) * 4, 4); };

    TVCDefaultPass copy;
    QVERIFY(copy.Init());
    copy.Render(&source, &target, true);
    QCOMPARE(readBack(target).toHex(), picture.toHex());

    TVCFlipPass flip;
    QVERIFY(flip.Init());
    flip.Render(&source, &target, true);
    QByteArray out = readBack(target);
    // Row 0 must show the source's row 15 while column 3 stays in place, so a pass that also
    // mirrored would fail.
    QCOMPARE(pixel(out, 3, 0).toHex(), pixel(picture, 3, kHeight - 1).toHex());

    TVCHorFlipPass mirror;
    QVERIFY(mirror.Init());
    mirror.Render(&source, &target, true);
    out = readBack(target);
    QCOMPARE(pixel(out, 0, 2).toHex(), pixel(picture, kWidth - 1, 2).toHex());

    TVCOpacityPass opacity;
    QVERIFY(opacity.Init());
    // The value reaches the shader only through UpdateBuffers, so the order is set, update,
    // render.
    opacity.SetOpacity(0.5f);
    opacity.UpdateBuffers();
    opacity.Render(&source, &target, true);
    out = readBack(target);
    // Only alpha is scaled. Colours stay byte for byte the same, so the pass does not premultiply;
    // alpha 200 at the first pixel becomes 100, give or take one.
    QCOMPARE(out.left(3).toHex(), picture.left(3).toHex());
    QVERIFY(std::abs(int(static_cast<unsigned char>(out[3])) - int(static_cast<unsigned char>(picture[3])) / 2) <= 1);

    TVCDeinterlacePass deinterlace;
    QVERIFY(deinterlace.Init());
    // Unlike the other passes, this one is not usable after Init alone: its shader depends on the
    // mode and is loaded by SetMode.
    QVERIFY(!deinterlace.ready);
    // No shader belongs to mode 9, so the pass logs that and stays not ready.
    deinterlace.SetMode(9, 0, false);
    QVERIFY(log.contains("empty deinterlace shader path, mode:9", "cam-effect-render"));
    QVERIFY(!deinterlace.ready);
    deinterlace.SetMode(5, 0, false);
    QVERIFY(deinterlace.ready);
    QCOMPARE(log.count("Deinterlace updated, mode:linear, shader:dxsDeinterlaceLinearPS.cso", "cam-effect-render"), 1);
    deinterlace.SetMode(5, 1, true); // same mode: no reload
    QCOMPARE(log.count("Deinterlace updated", "cam-effect-render"), 1);
}

void TestFormatConvert::deinterlacers_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("fieldOrder");
    QTest::newRow("discard, top field") << 1 << 0;
    QTest::newRow("discard, bottom field") << 1 << 1;
    // Blend averages both fields, so the field order does not enter the expected value and one row
    // is enough.
    QTest::newRow("blend") << 3 << 0;
    QTest::newRow("linear, top field") << 5 << 0;
    QTest::newRow("linear, bottom field") << 5 << 1;
}

void TestFormatConvert::deinterlacers()
{
    QFETCH(int, mode);
    QFETCH(int, fieldOrder);
    Gpu gpu;
    QVERIFY(gpu.start());
    // The previous frame is different noise and appears nowhere in the expected values, so a pass
    // that mixed it into these modes would show up.
    const QByteArray current = testPicture(false, 7), previous = testPicture(false, 8);
    TVCTexture2D cur(kWidth, kHeight, kTextureFormatBGRA, true, false, "Current");
    TVCTexture2D prev(kWidth, kHeight, kTextureFormatBGRA, true, false, "Previous");
    TVCTexture2D target(kWidth, kHeight, kTextureFormatBGRA, false, true, "Target");
    QVERIFY(WriteTexture(&cur, current.constData(), kWidth, kHeight, kWidth * 4, false));
    QVERIFY(WriteTexture(&prev, previous.constData(), kWidth, kHeight, kWidth * 4, false));
    TVCDeinterlacePass pass;
    QVERIFY(pass.Init());
    pass.SetMode(mode, fieldOrder, false);
    QVERIFY(pass.ready);
    // The size and the field settings must be in place before UpdateBuffers, and the buffers
    // before DrawFields.
    pass.SetSize(kWidth, kHeight);
    pass.UpdateBuffers();
    pass.DrawFields(&prev, &cur, &target, true);
    const QByteArray out = readBack(target);

    const auto c = [&](int x, int y, int ch) {
        y = std::clamp(y, 0, kHeight - 1);
        return static_cast<unsigned char>(current[(y * kWidth + x) * 4 + ch]) / 255.0f;
    };
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                float v = 0;
                const bool kept = (y & 1) == fieldOrder;
                // At the edges the missing neighbour is replaced by the one on the other side: row
                // 0 takes row 1 twice and row 15 takes row 14 twice, so the average is simply that
                // row.
                const int up = y - 1 >= 0 ? y - 1 : y + 1, down = y + 1 <= kHeight - 1 ? y + 1 : y - 1;
                // Mode 1 repeats the kept field's line: rows 6 and 7 both show row 6 for field
                // order 0 and row 7 for 1. Mode 3 gives both the mean of rows 6 and 7. Mode 5
                // leaves kept rows alone and fills the rest, so for field order 0 row 5 is the
                // mean of rows 4 and 6.
                if (mode == 1)
                    v = c(x, (y & ~1) + fieldOrder, ch);
                else if (mode == 3)
                    v = (c(x, y & ~1, ch) + c(x, (y & ~1) + 1, ch)) * 0.5f;
                else
                    v = kept ? c(x, y, ch) : (c(x, up, ch) + c(x, down, ch)) * 0.5f;
                const int expected = static_cast<int>(std::lround(v * 255.0f));
                worst = std::max(worst, std::abs(int(static_cast<unsigned char>(out[(y * kWidth + x) * 4 + ch])) - expected));
            }
    QVERIFY2(worst <= 1, qPrintable(QString("largest difference %1").arg(worst)));
}

int main(int argc, char *argv[])
{
    // Declared first, so it is in place before the application object and is destroyed after it
    // and the tests.
    tvc::test::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestFormatConvert tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_format_convert.moc"
