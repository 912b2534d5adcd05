// The engine's display: initialised with an X window, it draws every canvas into it.
#include "PrivateXServer.h"
#include "TVCIRender.h"

#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/stat.h>

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// Copies the window's top left w by h pixels into a QImage, or gives a null image when Xlib
// returns none. The rectangle has to lie inside the mapped window and the screen: XGetImage
// otherwise raises a BadMatch error, and Xlib's default handler ends the process.
QImage grab(Display *x, Window window, int w, int h)
{
    XSync(x, False);
    XImage *image = XGetImage(x, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return {};
    // A pixel of a 24-bit window has nothing in its top byte, so 0xFF is or-ed in as alpha. The
    // window's background 0x00FF00 is thus read as 0xFF00FF00, the value the test compares with.
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < w; ++c)
            out.setPixel(c, y, QRgb(XGetPixel(image, c, y) | 0xFF000000u));
    // Frees the pixel data together with the XImage structure.
    XDestroyImage(image);
    return out;
}

} // namespace

// The X server is a member, so it outlives the display connection that the test opens and closes.
class tst_engine_display : public QObject {
    Q_OBJECT
    tvc::test::PrivateXServer server;

private slots:
    void canvasIsPresented()
    {
        QVERIFY(server.start("640x480x24"));
        // XOpenDisplay(nullptr) takes its server from DISPLAY, so the variable has to be set
        // first. The 640x480 screen has room for both window sizes used below.
        qputenv("DISPLAY", server.display().toLatin1());
        Display *x = XOpenDisplay(nullptr);
        QVERIFY(x);
        const int w = 320, h = 180;
        // The server paints the empty window in this green, which marks a window that has not been
        // drawn into yet.
        const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, w, h, 0, 0, 0x00FF00);
        // Expose events are selected before mapping. In the other order the first one could be
        // missed, and XWindowEvent below would block for good.
        XSelectInput(x, window, ExposureMask);
        XMapWindow(x, window);
        XEvent event;
        XWindowEvent(x, window, ExposureMask, &event);

        // lavfi's test picture, at the window's size.
        QTemporaryDir dir;
        const QString file = dir.filePath("frame.nv12");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=320x180", "-frames:v", "1", "-pix_fmt",
                                "nv12", "-f", "rawvideo", "-y", file});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // One NV12 frame without row padding: 320 * 180 luma bytes and then half as many for
        // chroma, 86400 in all.
        const QByteArray bytes = raw.readAll();

        auto render = CreateRender(nullptr);
        render_init_info info;
        info.window = window;
        info.resource_folder = tvc::test::treePathUtf8(FACESDK_MODEL_DIR "/..");
        // The process id keeps the prefixes of test processes running at the same time apart.
        info.channel_prefix = QStringLiteral("{display-%1}").arg(QCoreApplication::applicationPid()).toStdString();
        QCOMPARE(render->Init(&info), 0);
        auto sink = render->GetCamDataCallback();
        sink->SetColorInfo(2, 1, 0, 0);
        AVFrame *frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_NV12;
        frame->width = w;
        frame->height = h;
        frame->pts = 1000;
        // Format, width and height must be set before this call, which sizes the planes from them.
        // Rows may be padded, so the copies below go row by row and step by linesize.
        av_frame_get_buffer(frame, 32);
        for (int y = 0; y < h; ++y)
            std::memcpy(frame->data[0] + y * frame->linesize[0], bytes.constData() + y * w, size_t(w));
        // The interleaved chroma starts at byte 57600 (w * h). It has 90 rows of 160 U/V pairs, so
        // a row is again w bytes long.
        for (int y = 0; y < h / 2; ++y)
            std::memcpy(frame->data[1] + y * frame->linesize[1], bytes.constData() + w * h + y * w, size_t(w));
        video_data data {frame, 0, 0};
        sink->OnVideoData(&data);
        av_frame_free(&frame);

        // The window no longer shows its own green: testsrc2's colour bars are in it.
        QTRY_VERIFY_WITH_TIMEOUT(grab(x, window, w, h).pixel(w / 2, h / 2) != 0xFF00FF00u, 60000);
        const QImage shot = grab(x, window, w, h);
        int colours = 0;
        // Samples 80 pixels along row 60. The mask drops the low four bits of each channel, so
        // tiny differences in shade do not count as separate colours.
        QSet<QRgb> seen;
        for (int c = 0; c < w; c += 4)
            seen.insert(shot.pixel(c, h / 3) & 0xF0F0F0u);
        colours = seen.size();
        QVERIFY2(colours >= 6, qPrintable(QString::number(colours)));
        if (!qEnvironmentVariableIsEmpty("TVC_SCREENSHOT_DIR"))
            shot.save(qEnvironmentVariable("TVC_SCREENSHOT_DIR") + "/engine-display.png");

        // The window grows: the next frame fills all of it, not the old corner only.
        const int w2 = 480, h2 = 270;
        XResizeWindow(x, window, w2, h2);
        // Makes sure the server has applied the new size before the next frame goes to the engine.
        XSync(x, False);
        long long pts = 2000;
        // The condition itself sends a frame on each try, with a later timestamp than the one
        // before, because the new size is expected to show with a following frame.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     AVFrame *again = av_frame_alloc();
                                     again->format = AV_PIX_FMT_NV12;
                                     again->width = w;
                                     again->height = h;
                                     again->pts = pts++;
                                     av_frame_get_buffer(again, 32);
                                     for (int y = 0; y < h; ++y)
                                         std::memcpy(again->data[0] + y * again->linesize[0], bytes.constData() + y * w, size_t(w));
                                     for (int y = 0; y < h / 2; ++y)
                                         std::memcpy(again->data[1] + y * again->linesize[1],
                                                     bytes.constData() + w * h + y * w, size_t(w));
                                     video_data next {again, 0, 0};
                                     sink->OnVideoData(&next);
                                     av_frame_free(&again);
                                     const QImage grown = grab(x, window, w2, h2);
                                     // The picture's colours reach past the old width, at the top too.
                                     QSet<QRgb> right;
                                     // Row 67, from x = 330 up to the right edge. A picture still
                                     // drawn at the old size would leave one flat colour here,
                                     // short of the three asked for.
                                     for (int c = w + 10; c < w2 - 2; c += 4)
                                         right.insert(grown.pixel(c, h2 / 4) & 0xF0F0F0u);
                                     return right.size() >= 3;
                                 }()),
                                 60000);
        // The engine is shut down while the window it was given still exists.
        render->Uninit();
        XDestroyWindow(x, window);
        XCloseDisplay(x);
    }
};

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    const QString runtime = tvc::test::TestEnvironment::root() + "/run";
    // The XDG rules ask for a runtime folder that its owner alone can enter, hence mode 0700. It
    // is in place before the application object and the test are created.
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QCoreApplication app(argc, argv);
    tst_engine_display tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_engine_display.moc"
