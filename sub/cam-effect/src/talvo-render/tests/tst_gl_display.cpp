// Drawing into a window through the OpenGL handler, on an X server of the test's own: the
// picture's top row at the window's top, the monitors seen through RandR, and a lost device
// found at Present.

#include "TVCD3DHandler.h"
#include "TVCDefaultPass.h"
#include "TVCGraphicsMgr.h"
#include "TVCRenderObj.h"

#include "LogCapture.h"
#include "PrivateXServer.h"
#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QtTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 32;

// Red over blue, as BGRA.
QByteArray twoBands()
{
    QByteArray bgra(kWidth * kHeight * 4, '\0');
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            char *p = bgra.data() + (y * kWidth + x) * 4;
            p[y < kHeight / 2 ? 2 : 0] = char(255);
            p[3] = char(255);
        }
    return bgra;
}

unsigned long pixelAt(Display *x, Window window, int px, int py)
{
    XSync(x, False);
    XImage *image = XGetImage(x, window, px, py, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
}

} // namespace

class TestGLDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void monitorsFromRandR();
    void drawsIntoTheWindow();

private:
    tvc::test::PrivateXServer server;
    Display *x = nullptr;
    Window window = 0;
};

void TestGLDisplay::initTestCase()
{
    QVERIFY(server.start("1280x480x24"));
    x = XOpenDisplay(server.display().toLatin1().constData());
    QVERIFY(x);
    window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, kWidth, kHeight, 0, 0, 0x00FF00);
    XSelectInput(x, window, ExposureMask);
    XMapWindow(x, window);
    XEvent event;
    XWindowEvent(x, window, ExposureMask, &event); // mapped and shown
}

void TestGLDisplay::cleanupTestCase()
{
    if (x) {
        XDestroyWindow(x, window);
        XCloseDisplay(x);
    }
}

void TestGLDisplay::monitorsFromRandR()
{
    qputenv("DISPLAY", server.display().toLatin1());
    QCOMPARE(QString::fromStdString(TVCGraphicsMgr::DescribeOutputs()),
             QString("(1) pos = {0, 0} size = {1280, 480} attached = 1 "));
    qunsetenv("DISPLAY");
    QVERIFY(TVCGraphicsMgr::DescribeOutputs().empty());
}

void TestGLDisplay::drawsIntoTheWindow()
{
    tvc::test::LogCapture log;
    auto handler = std::make_shared<TVCD3DHandler>();
    handler->shaderFolder = tvc::test::treePathUtf8(TALVO_RENDER_SHADER_DIR "/");
    handler->UseWindowSystem(server.display().toStdString());
    QVERIFY(handler->Initialize());
    SetCurrentRenderHandler(handler);
    // The handler lets go of the X server before the test does, also when a check fails.
    struct Unpublish {
        ~Unpublish() { SetCurrentRenderHandler(nullptr); }
    } unpublish;
    {
        TVCTexture2D source(kWidth, kHeight, kTextureFormatBGRA, true, false, "Source");
        const QByteArray picture = twoBands();
        QVERIFY(WriteTexture(&source, picture.constData(), kWidth, kHeight, kWidth * 4, false));
        TVCDisplay none(reinterpret_cast<void *>(window), 0, kHeight, "Empty");
        QVERIFY(!none.valid);
        TVCDisplay display(reinterpret_cast<void *>(static_cast<std::uintptr_t>(window)), kWidth, kHeight, "MainDisplay");
        QVERIFY(display.valid);
        TVCDefaultPass pass;
        QVERIFY(pass.Init());
        QVERIFY(pass.RenderToDisplay(&source, &display));
        // The picture's top (red) is at the window's top.
        QTRY_COMPARE(pixelAt(x, window, 10, 3), 0xFF0000ul);
        QCOMPARE(pixelAt(x, window, 10, kHeight - 3), 0x0000FFul);

        // Drawing into textures still keeps row 0 at the top after drawing into the window.
        TVCTexture2D target(kWidth, kHeight, kTextureFormatBGRA, false, true, "Target");
        pass.Render(&source, &target, true);
        void *data = nullptr;
        std::uint32_t pitch = 0;
        QVERIFY(MapTexture(&target, &data, &pitch));
        QCOMPARE(QByteArray(static_cast<const char *>(data), int(pitch * kHeight)).toHex(), picture.toHex());
        UnmapTexture(&target);

        // A lost device is found at Present: one rebuild, then the window draws again.
        handler->ForceDeviceLoss();
        QVERIFY(!pass.RenderToDisplay(&source, &display));
        QCOMPARE(log.count("_Rebuild Initialize succeed.", "cam-effect-render"), 1);
        QVERIFY(WriteTexture(&source, picture.constData(), kWidth, kHeight, kWidth * 4, true));
        QVERIFY(pass.RenderToDisplay(&source, &display));
        QTRY_COMPARE(pixelAt(x, window, 10, 3), 0x0000FFul);
    }
}

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestGLDisplay tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_gl_display.moc"
